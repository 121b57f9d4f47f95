# Starts a private X display with a window manager that speaks EWMH, a
# compositing manager and a session bus, for tests and the headless demo.
# Everything started here is stopped when the calling shell exits.

kelvo_start_display() {
  local number=99
  while [ -e "/tmp/.X${number}-lock" ] || [ -e "/tmp/.X11-unix/X${number}" ]; do
    number=$((number + 1))
  done
  Xvfb ":${number}" -screen 0 1920x1080x24 -nolisten tcp +extension Composite +extension RANDR \
    >/tmp/kelvo-xvfb-${number}.log 2>&1 &
  KELVO_DISPLAY_PIDS=($!)
  export DISPLAY=":${number}"
  local tries=0
  until xdpyinfo >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ]; then echo "Xvfb did not start" >&2; return 1; fi
    sleep 0.1
  done
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    eval "$(dbus-launch --sh-syntax)"
    KELVO_DISPLAY_PIDS+=("$DBUS_SESSION_BUS_PID")
  fi
  openbox --sm-disable >/tmp/kelvo-openbox-${number}.log 2>&1 &
  KELVO_DISPLAY_PIDS+=($!)
  xcompmgr >/tmp/kelvo-xcompmgr-${number}.log 2>&1 &
  KELVO_DISPLAY_PIDS+=($!)
  # Wait until the window manager has announced itself on the root window.
  tries=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ]; then echo "openbox did not start" >&2; return 1; fi
    sleep 0.1
  done
  trap kelvo_stop_display EXIT
}

kelvo_stop_display() {
  local pid
  for pid in "${KELVO_DISPLAY_PIDS[@]:-}"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
}
