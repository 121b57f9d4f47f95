#!/usr/bin/env bash
# cpack -G DEB from the existing build tree (nothing is rebuilt): the
# package's control data and file list, lintian without errors, and a real
# dpkg install and removal.
#
# dpkg installs into a staging root (dpkg --root) rather than into this
# machine's /usr: the tests run on developers' machines as well as on
# throwaway CI machines, the ordinary and sanitizer trees run at the same
# time, and a system-wide install would race apt and leave a package
# behind when a test is interrupted. The staging root's database is seeded
# with this machine's entries for exactly the packages named in Depends, so
# dpkg still refuses the package when a computed dependency is not a real,
# installed package at a satisfying version.
# Usage: DebPackageTest.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1
source_dir=$2
source "$(dirname "$0")/TestLib.sh"

for tool in cpack dpkg-deb dpkg-shlibdeps lintian fakeroot; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d /tmp/kelvo-deb-test.XXXXXX)
launcher_pid=
trap '[ -z "$launcher_pid" ] || kill "$launcher_pid" 2>/dev/null; rm -rf "$work"' EXIT
version=$(kelvo_source_version "$source_dir")

# A tree whose updates come unsigned over plain http (this one's loopback
# sites, unless configured with a key) is packaged only on explicit request.
unprotected=$(sed -n 's/^KELVO_UPDATE_PUBLIC_KEY:[A-Z]*=//p' "$build/CMakeCache.txt")
main_site=$(sed -n 's/^KELVO_MAIN_SITE:[A-Z]*=//p' "$build/CMakeCache.txt")
allowed=$(sed -n 's/^KELVO_ALLOW_UNSIGNED_UPDATES:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ -z "$unprotected" ] && [[ "${main_site,,}" == http://* ]] && [ "$allowed" != ON ]; then
  if cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/refused" >"$work/refused.log" 2>&1; then
    fail "cpack packaged a build with unsigned plain-http updates without being asked to"
  fi
  expect_contains "cpack's refusal" "$(cat "$work/refused.log")" "KELVO_ALLOW_UNSIGNED_UPDATES"
  [ ! -e "$work/refused" ] || [ -z "$(find "$work/refused" -name '*.deb')" ] ||
    fail "a refused cpack left a package behind"
fi

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" \
  -D KELVO_ALLOW_UNSIGNED_UPDATES=ON >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack -G DEB"
  finish
fi
deb=$work/out/kelvovarnhold_${version}_$(dpkg --print-architecture).deb
expect_file "$deb"

field() { dpkg-deb -f "$deb" "$1"; }
echo "--- dpkg-deb -I"
dpkg-deb -I "$deb"
expect_eq "Package" "$(field Package)" kelvovarnhold
expect_eq "Version" "$(field Version)" "$version"
expect_eq "Section" "$(field Section)" games
expect_eq "Architecture" "$(field Architecture)" "$(dpkg --print-architecture)"
# Computed by dpkg-shlibdeps from the programs' links, so the C library
# and the toolkit appear with version bounds.
depends=$(field Depends)
expect_contains "Depends" "$depends" "libc6 (>= "
expect_contains "Depends" "$depends" "libgtk-3-0 (>= "
expect_contains "Recommends" "$(field Recommends)" "fonts-noto-cjk | fonts-wqy-zenhei"

echo "--- dpkg-deb -c"
dpkg-deb -c "$deb"
listing=$(dpkg-deb -c "$deb")
expect_eq "packaged files" \
  "$(echo "$listing" | awk '$1 !~ /^d/ {sub(/^\.\//, "", $6); print $6}' | LC_ALL=C sort)" \
  "$(kelvo_expected_files)"
expect_eq "owners other than root/root" "$(echo "$listing" | awk '$2 != "root/root"')" ""
expect_eq "modes of the programs" \
  "$(echo "$listing" | awk '$6 ~ /bin\/|games\// && $1 !~ /^d/ {print $1}' | sort -u)" "-rwxr-xr-x"

echo "--- lintian"
lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges'
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian reports errors"

# Install, run, remove and purge in a staging root; dpkg insists on root,
# which fakeroot stands in for on a developer's machine.
dpkg() {
  if [ "$(id -u)" -eq 0 ]; then command dpkg "$@"; else fakeroot dpkg "$@"; fi
}
root=$work/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates"
: >"$admin/status"
for package in $(echo "$depends" | tr ',|' '\n\n' | sed 's/(.*//; s/ //g' | sort -u); do
  dpkg-query -s "$package" >>"$admin/status" 2>/dev/null && echo >>"$admin/status"
done
if ! dpkg --root="$root" -i "$deb" >"$work/dpkg-install.log" 2>&1; then
  cat "$work/dpkg-install.log" >&2
  fail "dpkg -i into the staging root"
fi
expect_eq "package state" "$(dpkg-query --admindir="$admin" -W -f '${Status}' kelvovarnhold)" \
  "install ok installed"
expect_eq "installed launcher --version" \
  "$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/games/kelvoVarnhold" --version)" "kelvoVarnhold $version"
# On the test display the installed launcher comes up as an installer
# starts it: its hidden window appears. It is ended by process id, since
# kelvo-post would reach every launcher window on the shared display.
if [ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null; then
  kelvo_expect_hidden_window "the installed launcher" "$work/launcher.log" \
    env HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" \
    "$root/usr/games/kelvoVarnhold" /setupsucc
else
  echo "note: no X display or xdotool here, the installed launcher is only asked for its version"
fi
expect_eq "installed kelvo-post without arguments" \
  "$("$root/usr/bin/kelvo-post" >/dev/null 2>&1; echo $?)" 2
expect_eq "installed files" "$(kelvo_list_files "$root" | grep -v '^var/lib/dpkg/')" "$(kelvo_expected_files)"

dpkg --root="$root" -r kelvovarnhold >"$work/dpkg-remove.log" 2>&1 || fail "dpkg -r: $(cat "$work/dpkg-remove.log")"
expect_eq "left behind after dpkg -r" "$(cd "$root" && find . -mindepth 1 -not -path './var*')" ""
dpkg --root="$root" -P kelvovarnhold >"$work/dpkg-purge.log" 2>&1 || fail "dpkg -P: $(cat "$work/dpkg-purge.log")"
expect_eq "database after dpkg -P" \
  "$(dpkg-query --admindir="$admin" -W -f '${Status}' kelvovarnhold 2>/dev/null)" ""
expect_eq "package files in the database after dpkg -P" "$(ls "$admin/info" | grep kelvovarnhold)" ""

finish
