#!/usr/bin/env bash
# Runs a cross-built test program under Wine on a display of its own: Xvfb
# with a window manager and a system tray but no compositor (Wine draws
# colour-keyed windows right only without one), and a Wine prefix of its
# own, whose desktop and tray belong to that display.
#   run-on-own-display.sh [--compositor] [--no-tray] program.exe [arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/display.sh"
source "$here/../../scripts/lib/wine.sh"

compositor=0
tray=1
while [ "${1:-}" = "--compositor" ] || [ "${1:-}" = "--no-tray" ]; do
  [ "$1" = "--compositor" ] && compositor=1
  [ "$1" = "--no-tray" ] && tray=0
  shift
done

work=$(mktemp -d /tmp/kelvo-own-display.XXXXXX)
pids=()
cleanup() {
  kelvo_wine_stop || true
  local pid
  for pid in "${pids[@]:-}"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

cc -O1 -o "$work/ready" "$here/../../scripts/lib/display_ready.c" -lX11
Xvfb -displayfd 3 -noreset -screen 0 1600x900x24 -nolisten tcp 3>"$work/number" \
  >"$work/xvfb.log" 2>&1 &
pids+=($!)
kelvo_wait_for Xvfb "${pids[0]}" "$work/xvfb.log" grep -q '[0-9]' "$work/number"
export DISPLAY=":$(tr -dc '0-9' <"$work/number")"
kelvo_wait_for Xvfb "${pids[0]}" "$work/xvfb.log" "$work/ready"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
kelvo_wait_for openbox "${pids[1]}" "$work/openbox.log" "$work/ready" --window-manager
# A tray at the bottom right, where a player's taskbar would have it.
if [ "$tray" = 1 ]; then
  trayer --edge bottom --align right --widthtype request --height 24 --transparent false \
    --tint 0x404040 >"$work/trayer.log" 2>&1 &
  pids+=($!)
fi
if [ "$compositor" = 1 ]; then
  xcompmgr >"$work/xcompmgr.log" 2>&1 &
  pids+=($!)
  kelvo_wait_for xcompmgr "${pids[-1]}" "$work/xcompmgr.log" "$work/ready" --compositor
fi

unset WINEPREFIX
kelvo_wine_start
"$here/../../scripts/lib/wine-run" "$@"
