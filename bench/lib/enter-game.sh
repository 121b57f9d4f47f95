#!/usr/bin/env bash
# Logs in on the demo site's login page inside the launcher's login window:
# a click into the account field, a name, Return. The page then hands over to
# the game window. Used by bench/run between its login and game figures.
set -euo pipefail

# The viewable 1164-wide launcher window: the login window or its backdrop,
# which lie exactly on top of each other.
window=$(xdotool search --onlyvisible --classname Mydexil 2>/dev/null | while read -r id; do
  xwininfo -id "$id" | grep -q 'Width: 1164' && { echo "$id"; break; }
done)
[ -n "$window" ] || { echo "enter-game: no login window on screen" >&2; exit 1; }
read -r x y < <(xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }')
# The browser sits at (398, 196) in the login window; the account field at
# (18..268, 82..114) in the page.
xdotool mousemove --sync $((x + 398 + 140)) $((y + 196 + 98)) click 1
xdotool type --delay 20 bench
xdotool key Return
