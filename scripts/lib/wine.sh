# A private Wine prefix for running the cross-built Windows programs:
#   kelvo_wine_start [folder]   makes the prefix (a fresh temporary folder
#                               when none is given), keeps its wineserver
#                               running and exports what scripts/lib/wine-run
#                               and the tests need;
#   kelvo_wine_stop             ends that wineserver and removes the prefix
#                               if kelvo_wine_start made it.
# Nothing outside the prefix is touched: no menu entries, no add-on
# downloads, no messages from Wine itself.

KELVO_WINE=/usr/lib/wine/wine64

kelvo_wine_start() {
  local folder=${1:-}
  if [ -z "$folder" ]; then
    folder=$(mktemp -d /tmp/kelvo-wine.XXXXXX)
    KELVO_WINE_OWNED=$folder
  else
    mkdir -p "$folder"
    KELVO_WINE_OWNED=
  fi
  export WINEPREFIX=$folder WINEARCH=win64 WINEDEBUG=-all
  # Menu entries in the home folder (winemenubuilder), and the .NET and HTML
  # engine add-ons Wine would offer to download while it sets up a prefix.
  export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d"
  # Kept running between programs, so each one starts in well under a
  # second instead of bringing up a server of its own; it ends by itself a
  # while after the last program should the caller never get to
  # kelvo_wine_stop.
  wineserver -p"${KELVO_WINE_PERSIST_SECONDS:-120}"
  if [ ! -d "$WINEPREFIX/drive_c/windows/system32" ]; then
    WINEDLLOVERRIDES="$WINEDLLOVERRIDES;mshtml=d" "$KELVO_WINE" wineboot -i >"$WINEPREFIX/wineboot.log" 2>&1 || true
  fi
  # Ready once a program of its own runs to the end.
  if ! "$KELVO_WINE" cmd.exe /c exit 0 >>"$WINEPREFIX/wineboot.log" 2>&1; then
    echo "wine: the prefix in $WINEPREFIX does not run programs:" >&2
    cat "$WINEPREFIX/wineboot.log" >&2
    return 1
  fi
  # The desktop process is started by the first program that makes a window
  # and keeps that program's output open for the whole session: a test
  # runner reading a test's output would wait for the session's end. Here
  # it gets the set-up log instead (a window of rundll32's own brings it up).
  "$KELVO_WINE" rundll32.exe user32.dll,GetDesktopWindow </dev/null >>"$WINEPREFIX/wineboot.log" 2>&1 || true
  # One program of the prefix kept running between the tests: once the last
  # one ends, Wine stops the prefix's system services, and the next window
  # then waits some ten seconds for them to come back. "pause" waits on a
  # pipe that delivers no key while the calling shell lives, so it too ends
  # by itself should the caller never get to kelvo_wine_stop.
  local caller=$$
  ( echo "$BASHPID" >"$WINEPREFIX/.kelvo-keepalive"
    while kill -0 "$caller" 2>/dev/null; do sleep 2; done ) |
    "$KELVO_WINE" cmd.exe /c pause >/dev/null 2>&1 &
}

kelvo_wine_stop() {
  [ -n "${WINEPREFIX:-}" ] || return 0
  if [ -f "$WINEPREFIX/.kelvo-keepalive" ]; then
    kill "$(cat "$WINEPREFIX/.kelvo-keepalive")" 2>/dev/null || true
    rm -f "$WINEPREFIX/.kelvo-keepalive"
  fi
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  if [ -n "${KELVO_WINE_OWNED:-}" ] && [ "$KELVO_WINE_OWNED" = "$WINEPREFIX" ]; then
    rm -rf "$KELVO_WINE_OWNED"
  fi
  unset WINEPREFIX KELVO_WINE_OWNED
}
