# Starts a private X display with a window manager that speaks EWMH, a
# compositing manager and a session bus, for tests and the headless demo.
# kelvo_start_display returns only once every service is really up, and
# fails loudly (with the service's log) when one is not. Everything started
# here is stopped when the calling shell exits.

KELVO_DISPLAY_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# kelvo_wait_for WHAT PID LOG COMMAND...: polls COMMAND until it succeeds;
# gives up when the service's process PID has ended or after 30 seconds.
kelvo_wait_for() {
  local what=$1 pid=$2 log=$3 tries=0
  shift 3
  until "$@" >/dev/null 2>&1; do
    tries=$((tries + 1))
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "$what ended while starting; its output:" >&2
      cat "$log" >&2 2>/dev/null
      return 1
    fi
    if [ $tries -gt 300 ]; then
      echo "$what did not come up within 30 seconds; its output:" >&2
      cat "$log" >&2 2>/dev/null
      return 1
    fi
    sleep 0.1
  done
}

kelvo_start_display() {
  local numberfile ready log_prefix=/tmp/kelvo-display-$$
  numberfile=$(mktemp /tmp/kelvo-display.XXXXXX)
  ready=$(mktemp /tmp/kelvo-display-ready.XXXXXX)
  KELVO_DISPLAY_PIDS=()
  trap kelvo_stop_display EXIT
  # A small X client that tells whether the compositor owns its selection
  # and the window manager has announced itself.
  if ! cc -O1 -o "$ready" "$KELVO_DISPLAY_LIB_DIR/display_ready.c" -lX11 2>"$log_prefix-cc.log"; then
    echo "could not build the display check:" >&2
    cat "$log_prefix-cc.log" >&2
    return 1
  fi
  KELVO_DISPLAY_FILES=("$numberfile" "$ready")

  # Xvfb picks a free display number itself and reports it, so several
  # displays can start at the same time without racing for a number.
  # -noreset: by default the server resets itself whenever its last client
  # disconnects (our own readiness probe included), and a client connecting
  # during that reset is refused ("Can't open display").
  Xvfb -displayfd 3 -noreset -screen 0 1920x1080x24 -nolisten tcp +extension Composite \
    +extension RANDR 3>"$numberfile" >"$log_prefix-xvfb.log" 2>&1 &
  local xvfb=$!
  KELVO_DISPLAY_PIDS+=("$xvfb")
  kelvo_wait_for "Xvfb" "$xvfb" "$log_prefix-xvfb.log" grep -q '[0-9]' "$numberfile" || return 1
  export DISPLAY=":$(tr -dc '0-9' <"$numberfile")"
  kelvo_wait_for "Xvfb" "$xvfb" "$log_prefix-xvfb.log" "$ready" || return 1
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    eval "$(dbus-launch --sh-syntax)"
    KELVO_DISPLAY_PIDS+=("$DBUS_SESSION_BUS_PID")
  fi

  openbox --sm-disable >"$log_prefix-openbox.log" 2>&1 &
  local wm=$!
  KELVO_DISPLAY_PIDS+=("$wm")
  xcompmgr >"$log_prefix-xcompmgr.log" 2>&1 &
  local compositor=$!
  KELVO_DISPLAY_PIDS+=("$compositor")
  kelvo_wait_for "openbox" "$wm" "$log_prefix-openbox.log" "$ready" --window-manager || return 1
  kelvo_wait_for "xcompmgr" "$compositor" "$log_prefix-xcompmgr.log" "$ready" --compositor ||
    return 1
  # Both still there once the other has settled (a second window manager or
  # compositor on the display would have made one of them quit).
  "$ready" --window-manager --compositor && kill -0 "$wm" "$compositor" 2>/dev/null || {
    echo "the window manager or the compositor of $DISPLAY went away" >&2
    return 1
  }
}

kelvo_stop_display() {
  local pid
  for pid in "${KELVO_DISPLAY_PIDS[@]:-}"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  rm -f "${KELVO_DISPLAY_FILES[@]:-}"
}
