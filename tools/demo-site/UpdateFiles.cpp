#include "DemoPages.h"

namespace demo {

std::string UpdateDescriptor(const DemoOptions& options) {
    // Offering the launcher's own version means "nothing new".
    std::string ini = "[version]\r\ncurrentversion=";
    ini += options.OfferedVersion.empty() ? "1000" : options.OfferedVersion;
    ini += "\r\n";
    if (!options.UpgradeRange.empty()) {
        ini += "upgraderange=" + options.UpgradeRange + "\r\n";
    }
    return ini;
}

std::string InstallerScript() {
    // A stand-in installer that only leaves a note, so a person running the
    // demo can see that the update reached it and with which arguments.
    return R"SH(#!/bin/sh
# kelvoVarnhold demo installer. It installs nothing: it appends one line
# (time, user, arguments) to demo-installer.log in the launcher's data folder
# and ends.
here=$(cd "$(dirname "$0")" 2>/dev/null && pwd)
if [ "$(basename "$here")" = "Upgrade" ]; then
  # Started by the launcher from <data folder>/Upgrade/.
  data=$(dirname "$here")
else
  data="${XDG_DATA_HOME:-$HOME/.local/share}/kelvo游戏/kelvo_vhld"
fi
mkdir -p "$data" || exit 1
log="$data/demo-installer.log"
{
  printf '%s uid=%s args:' "$(date '+%Y-%m-%d %H:%M:%S')" "$(id -u)"
  for arg in "$@"; do printf ' [%s]' "$arg"; done
  printf '\n'
} >>"$log" || exit 1
# Elevated through pkexec: leave the note owned by the player, not by root.
if [ -n "${PKEXEC_UID:-}" ] && [ "$(id -u)" -eq 0 ]; then
  chown "$PKEXEC_UID" "$log" 2>/dev/null || true
fi
echo "kelvoVarnhold demo installer: recorded in $log" >&2
exit 0
)SH";
}

} // namespace demo
