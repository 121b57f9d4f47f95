#!/usr/bin/env bash
# cmake --install into a staging folder: exactly the expected files, a menu
# entry and metainfo the desktop's own validators accept, icons of the sizes
# their folders promise, one version number everywhere, and a menu entry
# that still starts the launcher under an awkward prefix.
# Usage: StagingInstallTest.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1
source_dir=$2
source "$(dirname "$0")/TestLib.sh"

for tool in desktop-file-validate appstreamcli identify; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d /tmp/kelvo-install-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
stage=$work/stage
id=example.kelvo.varnhold

if ! DESTDIR=$stage cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  fail "cmake --install"
  finish
fi

expect_eq "installed files" "$(kelvo_list_files "$stage")" "$(kelvo_expected_files)"
for program in usr/games/kelvoVarnhold usr/bin/kelvo-post; do
  [ -x "$stage/$program" ] || fail "$program is not executable"
done

# One version: the program's, the metainfo's newest release, the Debian
# changelog's and the manual page's.
version=$(kelvo_source_version "$source_dir")
expect_eq "--version of the installed launcher" \
  "$(env -u DISPLAY -u WAYLAND_DISPLAY "$stage/usr/games/kelvoVarnhold" --version)" "kelvoVarnhold $version"
metainfo=$stage/usr/share/metainfo/$id.metainfo.xml
expect_eq "newest release in the metainfo" \
  "$(grep -o '<release version="[^"]*"' "$metainfo" | head -1)" "<release version=\"$version\""
expect_eq "changelog version" \
  "$(zcat "$stage/usr/share/doc/kelvovarnhold/changelog.gz" | head -1)" \
  "kelvovarnhold ($version) unstable; urgency=medium"
expect_contains "manual page" "$(zcat "$stage/usr/share/man/man6/kelvoVarnhold.6.gz" | head -1)" \
  "\"kelvoVarnhold $version\""

# The menu entry.
entry=$stage/usr/share/applications/$id.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
expect_eq "Exec" "$(grep '^Exec=' "$entry")" 'Exec="/usr/games/kelvoVarnhold"'
expect_eq "TryExec" "$(grep '^TryExec=' "$entry")" 'TryExec=/usr/games/kelvoVarnhold'
expect_eq "Icon" "$(grep '^Icon=' "$entry")" "Icon=$id"
expect_eq "Categories" "$(grep '^Categories=' "$entry")" 'Categories=Game;'
# The launcher's windows carry this class, so docks group them under the entry.
expect_eq "StartupWMClass" "$(grep '^StartupWMClass=' "$entry")" 'StartupWMClass=Mydexil'
grep -q '^Name=.' "$entry" || fail "no Name"
grep -q '^Comment=.' "$entry" || fail "no Comment"

for size in 16 24 32 48 64 128 256; do
  icon=$stage/usr/share/icons/hicolor/${size}x${size}/apps/$id.png
  expect_eq "icon size in ${size}x${size}" "$(identify -format '%wx%h %m' "$icon" 2>&1)" "${size}x${size} PNG"
done

# The metainfo: valid (informational notes allowed), names the menu entry,
# and shows every screenshot of docs/screenshots/ under the published address.
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
expect_contains "launchable" "$(cat "$metainfo")" "<launchable type=\"desktop-id\">$id.desktop</launchable>"
expect_contains "description" "$(cat "$metainfo")" "<description>"
screenshot_url=$(sed -n 's/^KELVO_SCREENSHOT_URL:[A-Z]*=//p' "$build/CMakeCache.txt")
shopt -s nullglob
for shot in "$source_dir"/docs/screenshots/*.png; do
  expect_contains "screenshot" "$(cat "$metainfo")" "<image type=\"source\">$screenshot_url/$(basename "$shot")</image>"
done

# A prefix with a blank, a dollar and a percent sign: the Exec line quotes
# them so that the desktop starts exactly the installed file.
odd_prefix='/opt/kelvo games/$HOME%u'
odd_stage=$work/odd
if DESTDIR=$odd_stage cmake --install "$build" --prefix "$odd_prefix" >"$work/odd.log" 2>&1; then
  odd_entry=$odd_stage$odd_prefix/share/applications/$id.desktop
  desktop-file-validate "$odd_entry" || fail "desktop-file-validate $odd_entry"
  expect_eq "Exec under an awkward prefix" "$(grep '^Exec=' "$odd_entry")" \
    'Exec="/opt/kelvo games/\\$HOME%%u/games/kelvoVarnhold"'
  expect_eq "TryExec under an awkward prefix" "$(grep '^TryExec=' "$odd_entry")" \
    'TryExec=/opt/kelvo games/$HOME%u/games/kelvoVarnhold'
  [ -x "$odd_stage$odd_prefix/games/kelvoVarnhold" ] || fail "launcher missing under the awkward prefix"
else
  cat "$work/odd.log" >&2
  fail "cmake --install with an awkward prefix"
fi

finish
