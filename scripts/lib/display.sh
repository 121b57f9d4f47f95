# Starts a private X display with a window manager that speaks EWMH, a
# compositing manager and a session bus, for tests and the headless demo.
# Everything started here is stopped when the calling shell exits.

kelvo_wait_for() {
  local what=$1 tries=0
  shift
  until "$@" >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ $tries -gt 300 ]; then echo "$what did not start" >&2; return 1; fi
    sleep 0.1
  done
}

kelvo_start_display() {
  # Xvfb picks a free display number itself and reports it, so several
  # displays can start at the same time without racing for a number.
  local numberfile
  numberfile=$(mktemp /tmp/kelvo-display.XXXXXX)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp +extension Composite +extension RANDR \
    3>"$numberfile" >/tmp/kelvo-xvfb-$$.log 2>&1 &
  KELVO_DISPLAY_PIDS=($!)
  trap kelvo_stop_display EXIT
  kelvo_wait_for "Xvfb" grep -q '[0-9]' "$numberfile" || return 1
  export DISPLAY=":$(tr -dc '0-9' <"$numberfile")"
  rm -f "$numberfile"
  kelvo_wait_for "Xvfb" xdpyinfo || return 1
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    eval "$(dbus-launch --sh-syntax)"
    KELVO_DISPLAY_PIDS+=("$DBUS_SESSION_BUS_PID")
  fi
  openbox --sm-disable >/tmp/kelvo-openbox-$$.log 2>&1 &
  KELVO_DISPLAY_PIDS+=($!)
  xcompmgr >/tmp/kelvo-xcompmgr-$$.log 2>&1 &
  KELVO_DISPLAY_PIDS+=($!)
  # Ready once the window manager has announced itself on the root window.
  kelvo_wait_for "openbox" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
}

kelvo_stop_display() {
  local pid
  for pid in "${KELVO_DISPLAY_PIDS[@]:-}"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
}
