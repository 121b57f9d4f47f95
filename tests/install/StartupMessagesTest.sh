#!/usr/bin/env bash
# How the launcher starts when it cannot, or is only asked for information:
# without a usable display it prints one line naming what is missing and
# exits 1 at once; --help and --version answer and exit 0 without reading or
# writing the settings; in a Wayland session with XWayland it picks X11.
# Usage: StartupMessagesTest.sh LAUNCHER
set -uo pipefail
launcher=$1
source "$(dirname "$0")/TestLib.sh"

work=$(mktemp -d /tmp/kelvo-startup-test.XXXXXX)
launcher_pid=
cleanup() {
  [ -z "$launcher_pid" ] || kill "$launcher_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config
mkdir -p "$HOME"
data_folder=$XDG_DATA_HOME/kelvo游戏/kelvo_vhld
settings=$data_folder/Dexil.ini

# Runs the launcher with extra environment settings (NAME=VALUE words up to
# "--") and arguments, no display unless given; fills out, err and status.
# A launcher still running after 60 s counts as hung (status 124).
run_launcher() {
  local assignments=()
  while [ "$1" != "--" ]; do assignments+=("$1"); shift; done
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE -u GDK_BACKEND "${assignments[@]}" \
    timeout -k 5 60 "$launcher" "$@" >"$work/out" 2>"$work/err"
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

# A display number nothing listens on.
free_display=4711
while [ -e "/tmp/.X11-unix/X$free_display" ]; do free_display=$((free_display + 1)); done

# No usable display: one line on stderr, nothing on stdout, exit code 1.
no_xwayland='kelvoVarnhold: this Wayland session has no XWayland (DISPLAY is not set); the launcher needs an X11 display'
while IFS='|' read -r environment expected; do
  # shellcheck disable=SC2086  # the environment column is a list of words
  run_launcher $environment -- 
  expect_eq "exit code with [$environment]" "$status" 1
  expect_eq "message with [$environment]" "$err" "$expected"
  expect_eq "stdout with [$environment]" "$out" ""
done <<CASES
|kelvoVarnhold: no X11 display: DISPLAY is not set
DISPLAY=|kelvoVarnhold: no X11 display: DISPLAY is not set
WAYLAND_DISPLAY=wayland-0|$no_xwayland
XDG_SESSION_TYPE=wayland|$no_xwayland
DISPLAY=:$free_display|kelvoVarnhold: cannot open the X11 display ":$free_display"
DISPLAY=:$free_display WAYLAND_DISPLAY=wayland-0|kelvoVarnhold: cannot open the X11 display ":$free_display" (is XWayland running?)
CASES

# --help and --version: answered without a display, exit 0, and the
# settings file keeps its bytes and its time stamp; nothing is created
# beside it (not even the lock file a settings read would leave).
rm -rf "$XDG_DATA_HOME"
mkdir -p "$data_folder"
printf '[Common]\nRunCount=7\n[Install]\nInstallTime=2026-01-02 03:04:05\n' >"$settings"
touch -d '2026-01-02 03:04:05' "$settings"
snapshot() { (cd "$XDG_DATA_HOME" && find . -printf '%p %s %T@\n' | LC_ALL=C sort && sha256sum "$settings"); }
before=$(snapshot)
usage_needles=(/setupsucc /uninstallsucc /ShowDeskTop /autorun kelvo-post Dexil.ini XDG_DATA_HOME)
while IFS='|' read -r args kind; do
  # shellcheck disable=SC2086
  run_launcher -- $args
  expect_eq "exit code of [$args]" "$status" 0
  expect_eq "stderr of [$args]" "$err" ""
  if [ "$kind" = version ]; then
    expect_eq "output of [$args]" "$out" "kelvoVarnhold $(sed -n 's/.*LAUNCHER_VERSION = \([0-9]*\);.*/\1/p' \
      "$(dirname "$0")/../../app/GlobalModule.h")"
  else
    for needle in "${usage_needles[@]}"; do expect_contains "output of [$args]" "$out" "$needle"; done
  fi
  expect_eq "settings folder after [$args]" "$(snapshot)" "$before"
done <<CASES
--version|version
--help|usage
-h|usage
/setupsucc --version|version
/uninstallsucc --help|usage
CASES

# Only whole arguments ask: a longer word, or a program named like the
# option, is an ordinary start (here one without a display).
run_launcher -- --versions /help
expect_eq "exit code of --versions" "$status" 1
env -u DISPLAY -u WAYLAND_DISPLAY bash -c 'exec -a --help "$1"' sh "$launcher" >/dev/null 2>&1
expect_eq "exit code of a program named --help" "$?" 1

# With no settings at all, asking for the version creates no data folder.
rm -rf "$XDG_DATA_HOME"
run_launcher -- --version
expect_eq "exit code of --version in a fresh home" "$status" 0
[ ! -e "$XDG_DATA_HOME" ] || fail "--version created $(find "$XDG_DATA_HOME")"

# The same harness does see a start: one without a display still reads the
# settings and counts itself before it finds no display.
mkdir -p "$data_folder"
printf '[Common]\nRunCount=7\n' >"$settings"
run_launcher --
expect_eq "exit code of a start without display" "$status" 1
grep -q '^RunCount=8' "$settings" || fail "a start without display was not counted: $(cat "$settings")"

# A Wayland session with XWayland: the launcher takes the X11 display even
# when the session asks GTK for Wayland. The hidden window of /setupsucc
# shows that it came up; the launcher is then ended by its process id, as
# kelvo-post would reach every launcher on the shared test display.
if [ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null; then
  kelvo_expect_hidden_window "a launcher on $DISPLAY with Wayland settings" "$work/wayland.log" \
    env WAYLAND_DISPLAY=wayland-kelvo-test XDG_SESSION_TYPE=wayland GDK_BACKEND=wayland \
    "$launcher" /setupsucc
else
  echo "note: no X display or xdotool here, the XWayland case is left out"
fi

finish
