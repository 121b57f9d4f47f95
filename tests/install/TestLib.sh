# Small assertion helpers shared by the install tests. A failed check is
# reported and counted; the test ends with status 1 if any failed.
kelvo_failures=0

fail() {
  echo "FAIL: $*" >&2
  kelvo_failures=$((kelvo_failures + 1))
}

expect_eq() { # what actual expected
  [ "$2" = "$3" ] || fail "$1: got [$2], expected [$3]"
}

expect_contains() { # what text needle
  case "$2" in
    *"$3"*) ;;
    *) fail "$1: [$3] not found in [$2]" ;;
  esac
}

expect_file() {
  [ -f "$1" ] || fail "missing file $1"
}

finish() {
  if [ "$kelvo_failures" -ne 0 ]; then
    echo "$kelvo_failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}

# The launcher's version number as the source states it.
kelvo_source_version() { # source-dir
  sed -n 's/.*LAUNCHER_VERSION = \([0-9][0-9]*\);.*/\1/p' "$1/app/GlobalModule.h"
}

# Every file (not folder) below a root, relative to it, sorted.
kelvo_list_files() { # root
  (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
}

# The files an installation under the prefix /usr must hold, sorted.
kelvo_expected_files() {
  local id=example.kelvo.varnhold size
  {
    echo usr/bin/kelvo-post
    echo usr/games/kelvoVarnhold
    echo "usr/share/applications/$id.desktop"
    echo usr/share/doc/kelvovarnhold/changelog.gz
    echo usr/share/doc/kelvovarnhold/copyright
    for size in 16 24 32 48 64 128 256; do
      echo "usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    done
    echo usr/share/man/man1/kelvo-post.1.gz
    echo usr/share/man/man6/kelvoVarnhold.6.gz
    echo "usr/share/metainfo/$id.metainfo.xml"
  } | LC_ALL=C sort
}

# Starts a launcher in /setupsucc mode (the caller gives the whole command,
# environment included), waits up to 30 s for its hidden window to show
# that it came up, and ends it by process id: kelvo-post would reach every
# launcher on the shared test display. Fails with the launcher's log.
# The caller's EXIT trap ends "$launcher_pid" if this is cut short.
kelvo_expect_hidden_window() { # what log command...
  local what=$1 log=$2 found=
  shift 2
  "$@" >"$log" 2>&1 &
  launcher_pid=$!
  for _ in $(seq 300); do
    if xdotool search --pid "$launcher_pid" --class Mydexil >/dev/null 2>&1; then found=1; break; fi
    kill -0 "$launcher_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$found" ] || fail "$what showed no window: $(cat "$log")"
  kill "$launcher_pid" 2>/dev/null
  wait "$launcher_pid" 2>/dev/null
  launcher_pid=
}
