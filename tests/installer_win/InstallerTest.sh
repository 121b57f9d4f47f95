#!/usr/bin/env bash
# InstallerTest.sh INSTALLER PROBE KIND [SIGNED-FILES]
# The NSIS installer under Wine, in a prefix of its own (the installer
# changes Program Files, the machine's registry and the Run key, which the
# other tests of the shared prefix use): silent install, the installed
# program, an install over a running launcher, the silent upgrade, silent
# uninstall with and without the player's data.
# KIND says what the installer carries: "recording" (the recording program,
# which logs how it was started) or "launcher" (the launcher itself).
# SIGNED-FILES, the folder MakeSignedFiles.sh made, adds a signed installer:
# it, the program and the uninstaller it installs carry the signer's
# signature.
set -euo pipefail
installer=$1 probe=$2 kind=$3 signed_files=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/wine.sh"

work=$(mktemp -d /tmp/kelvo-installer-test.XXXXXX)
background=()
finish() {
  local pid
  for pid in "${background[@]}"; do kill "$pid" 2>/dev/null || true; done
  kelvo_wine_stop
  rm -rf "$work"
}
trap finish EXIT
ms_since() { echo $((($(date +%s%N) - $1) / 1000000)); }
started=$(date +%s%N)
kelvo_wine_start "$work/prefix"
echo "prefix ready in $(ms_since "$started") ms"

wine() { "$KELVO_WINE" "$@"; }
probe() { wine "$probe" "$@"; }
fail() {
  echo "FAIL: $*" >&2
  [ ! -f "$work/record.log" ] || { echo "--- record.log" >&2; cat "$work/record.log" >&2; }
  exit 1
}
# Runs a command, prints its time, fails on a non-zero exit code.
timed() {
  local what=$1 t0 rc=0
  shift
  t0=$(date +%s%N)
  "$@" || rc=$?
  echo "$what: exit $rc in $(ms_since "$t0") ms"
  [ $rc -eq 0 ] || fail "$what ended with $rc"
}

export KELVO_RECORD_LOG='Z:'$(echo "$work/record.log" | tr / '\\')
record() { cat "$work/record.log" 2>/dev/null || true; }

drive_c=$WINEPREFIX/drive_c
program_dir="$drive_c/Program Files/kelvoVarnhold"
win_program='C:\Program Files\kelvoVarnhold\kelvoVarnhold.exe'
desktop_link='C:\users\Public\Desktop\kelvoVarnhold.lnk'
menu_link='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\kelvoVarnhold.lnk'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\kelvoVarnhold'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
data_dir="$drive_c/users/$(id -un)/AppData/Roaming/kelvo游戏/kelvo_vhld"

cp "$installer" "$work/kelvo_vhld.exe"
installer_win='Z:'$(echo "$work/kelvo_vhld.exe" | tr / '\\')

reg_value() { wine reg query "$1" /v "$2" 2>/dev/null | sed -n "s/^ *$2 *REG_[A-Z]* *//p" | tr -d '\r'; }
# The launcher writes a new settings file as UTF-16 with its byte-order mark
# (what the profile functions read back losslessly) and keeps an existing
# ANSI file as it is: both are read here.
ini_text() {
  if [ "$(od -An -tx1 -N2 "$1" 2>/dev/null | tr -d ' \n')" = fffe ]; then
    iconv -f UTF-16 -t UTF-8 "$1"
  else
    cat "$1"
  fi 2>/dev/null
}
ini_value() { ini_text "$1" | sed -n "s/^$2=//p" | tr -d '\r'; }

# Starts the installed program in the background; its Wine exit code is
# kept in $work/<name>.rc once it ends.
start_program() {
  local name=$1
  shift
  ( rc=0; wine "$win_program" "$@" || rc=$?; echo $rc >"$work/$name.rc" ) &
  background+=($!)
}
wait_rc() {
  local name=$1 i
  for i in $(seq 1 300); do
    [ ! -f "$work/$name.rc" ] || { cat "$work/$name.rc"; return 0; }
    sleep 0.1
  done
  echo timeout
}

# --- The installer file -------------------------------------------------------
[ "$(probe version "$installer_win" | tr -d '\r')" = "1.0.0.0 1.0.0.0" ] || fail "installer version"
echo "installer: $(wc -c <"$installer") bytes"

# --- Silent install into the fresh prefix ---------------------------------------
timed "silent install" wine "$installer_win" /S
[ -f "$program_dir/kelvoVarnhold.exe" ] || fail "program not installed"
[ -f "$program_dir/uninst.exe" ] || fail "uninstaller not written"
[ ! -e "$program_dir/kelvoVarnhold.exe.new" ] || fail "temporary program file left"
[ "$(probe icon-groups "$win_program" | tr -d '\r' | cut -d' ' -f1)" = 151 ] ||
  fail "the program's first icon group is not 151"
for link in "$desktop_link" "$menu_link"; do
  shortcut=$(probe shortcut "$link" | tr -d '\r') || fail "no shortcut $link"
  [ "$shortcut" = "$win_program||$win_program|0" ] || fail "shortcut $link: $shortcut"
done
[ "$(reg_value "$uninstall_key" DisplayName)" = kelvoVarnhold ] || fail "uninstall entry name"
[ "$(reg_value "$uninstall_key" DisplayVersion)" = 1.0.0.0 ] || fail "uninstall entry version"
[ "$(reg_value "$uninstall_key" UninstallString)" = '"C:\Program Files\kelvoVarnhold\uninst.exe"' ] ||
  fail "uninstall command: $(reg_value "$uninstall_key" UninstallString)"
[ "$(reg_value "$uninstall_key" QuietUninstallString)" = '"C:\Program Files\kelvoVarnhold\uninst.exe" /S' ] ||
  fail "quiet uninstall command"
[ "$(reg_value "$uninstall_key" DisplayIcon)" = "$win_program,-151" ] || fail "uninstall entry icon"
[ "$(reg_value "$uninstall_key" InstallLocation)" = 'C:\Program Files\kelvoVarnhold' ] ||
  fail "install location"
# The hand-over: the launcher was started unseen with /setupsucc and closed
# again; nothing of it runs any more.
probe wait-no-windows 100 >/dev/null || fail "a launcher window is left after installing"
if [ "$kind" = recording ]; then
  record | grep -qF "[\"$win_program\" /setupsucc]" ||
    fail "the installer did not hand over with /setupsucc"
  record | grep -q '^close ' || fail "the /setupsucc launcher was not closed"
else
  [ -n "$(ini_value "$data_dir/Dexil.ini" InstallTime)" ] || fail "no InstallTime after /setupsucc"
  [ -z "$(ini_value "$data_dir/Dexil.ini" RunCount)" ] || fail "/setupsucc counted a start"
fi
rm -f "$work/record.log"

# --- The installed program runs ---------------------------------------------------
start_program first
probe wait-windows 20000 1 visible >/dev/null || fail "the installed program shows no window"
probe post 1225 >/dev/null
[ "$(wait_rc first)" = 0 ] || fail "the installed program did not end with 0 on UM_CLOSE_FORM"
rm -f "$work/record.log"

# --- A second install over a running launcher closes it first ----------------------
start_program running
probe wait-windows 20000 1 visible >/dev/null || fail "the launcher to install over did not start"
inode_before=$(stat -c %i "$program_dir/kelvoVarnhold.exe")
timed "install over a running launcher" wine "$installer_win" /S
[ "$(wait_rc running)" = 0 ] || fail "the running launcher did not end with 0"
[ "$(stat -c %i "$program_dir/kelvoVarnhold.exe")" != "$inode_before" ] || fail "the program was not replaced"
if [ "$kind" = recording ]; then
  first_close=$(record | grep -n '^close ' | head -1 | cut -d: -f1)
  setup_start=$(record | grep -n '/setupsucc\]' | head -1 | cut -d: -f1)
  [ -n "$first_close" ] && [ -n "$setup_start" ] && [ "$first_close" -lt "$setup_start" ] ||
    fail "the running launcher was not closed before the new one was handed over to"
fi
rm -f "$work/record.log"

# --- The silent upgrade starts the launcher again for the player ----------------------
start_program upgraded
probe wait-windows 20000 1 visible >/dev/null || fail "the launcher to upgrade did not start"
timed "silent upgrade" wine "$installer_win" /S /PXUPGRADE
[ "$(wait_rc upgraded)" = 0 ] || fail "the upgraded launcher did not end with 0"
probe wait-windows 20000 1 visible >/dev/null || fail "the launcher was not started again after the upgrade"
if [ "$kind" = recording ]; then
  record | grep -F "shown [\"$win_program\"" | grep -qv -e /setupsucc -e /uninstallsucc ||
    fail "the launcher was not started again in normal mode"
fi
probe post 1225 >/dev/null
probe wait-no-windows 20000 >/dev/null || fail "the launcher started after the upgrade did not close"
rm -f "$work/record.log"

# --- Silent uninstall keeps the player's data ---------------------------------------
mkdir -p "$data_dir"
printf '[Common]\r\nRefer=kept\r\n' >"$data_dir/Dexil.ini"
wine reg add "$run_key" /v kelvoVarnhold /d "\"$win_program\" /autorun" /f >/dev/null
start_program uninstalling
probe wait-windows 20000 1 visible >/dev/null || fail "the launcher to uninstall under did not start"
# NSIS uninstallers copy themselves away and return at once; _?= keeps
# this one in place, so it returns when it has finished.
timed "silent uninstall" wine 'C:\Program Files\kelvoVarnhold\uninst.exe' /S '_?=C:\PROG~FBU\kelvoVarnhold'
[ "$(wait_rc uninstalling)" = 0 ] || fail "the launcher running during the uninstall did not end with 0"
[ ! -e "$program_dir/kelvoVarnhold.exe" ] || fail "the program was not removed"
for link in "$desktop_link" "$menu_link"; do
  [ ! -e "$(wine winepath -u "$link" 2>/dev/null)" ] || fail "shortcut $link left"
done
! wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstall entry is left"
[ -z "$(reg_value "$run_key" kelvoVarnhold)" ] || fail "the Run value is left"
[ "$(ini_value "$data_dir/Dexil.ini" Refer)" = kept ] || fail "the player's settings were not kept"
if [ "$kind" = recording ]; then
  record | grep -q '/uninstallsucc\]' || fail "the uninstaller did not hand over with /uninstallsucc"
else
  # One start for the launcher running during the uninstall, one for the
  # hand-over: /uninstallsucc counts like a normal start.
  [ "$(ini_value "$data_dir/Dexil.ini" RunCount)" = 2 ] || fail "/uninstallsucc did not count its start"
fi
probe wait-no-windows 100 >/dev/null || fail "a launcher window is left after uninstalling"
# Running in place, the uninstaller could not remove itself.
rm -rf "$program_dir"

# --- ... and removes it when asked ----------------------------------------------------
timed "silent install again" wine "$installer_win" /S
timed "silent uninstall with the data" \
  wine 'C:\Program Files\kelvoVarnhold\uninst.exe' /S /REMOVEDATA '_?=C:\PROG~FBU\kelvoVarnhold'
[ ! -e "$data_dir" ] || fail "the player's data folder was not removed on request"
[ ! -e "$(dirname "$data_dir")" ] || fail "the empty parent of the data folder is left"

# --- A signed installer signs what it installs ----------------------------------------
if [ -n "$signed_files" ]; then
  signer=$(tr -d ': ' <"$signed_files/signer.sha1" | tr 'A-F' 'a-f')
  signed_win='Z:'$(echo "$signed_files/signed-installer.exe" | tr / '\\')
  timed "signed install" wine "$signed_win" /S
  for file in "$signed_win" "$win_program" 'C:\Program Files\kelvoVarnhold\uninst.exe'; do
    signature=$(probe signature "$file" | tr -d '\r') || fail "$file is not signed: $signature"
    [ "$(echo "$signature" | cut -d' ' -f2)" = "$signer" ] || fail "$file: signed by another: $signature"
  done
fi
echo "PASS"
