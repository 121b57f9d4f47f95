#!/usr/bin/env bash
# Logs in on the demo site's login page inside the launcher's login window,
# the way the demo's journey does (a name, a password, the button), so the
# page hands over to the game window. Used by bench/run between its login
# and game figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lib/screen.sh"
source "$root/scripts/lib/journey.sh"

login=$(kelvo_login_window)
[ -n "$login" ] || { echo "enter-game: no login window on screen" >&2; exit 1; }
kelvo_click_in "$login" "${LOGIN_ACCOUNT_FIELD[@]}"
xdotool type --delay 20 bench
kelvo_click_in "$login" "${LOGIN_PASSWORD_FIELD[@]}"
xdotool type --delay 20 bench
kelvo_click_in "$login" "${LOGIN_BUTTON[@]}"
