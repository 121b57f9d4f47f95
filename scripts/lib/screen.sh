# Looks at the launcher from outside, the way a player's desktop sees it:
# xdotool finds its windows by their class, xwininfo and xprop read where
# they are, import photographs the screen. Sourced by scripts/demo.

KELVO_WINDOW_CLASS=Mydexil
# The class the toolkit gives the launcher's other windows: its popup
# menus, tooltips and the tray icon.
KELVO_PROGRAM_CLASS=KelvoVarnhold

# kelvo_poll SECONDS COMMAND...: runs COMMAND every tenth of a second until
# it succeeds (0) or SECONDS have passed (1).
kelvo_poll() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# The work area as "left top width height".
kelvo_work_area() {
  xprop -root -notype _NET_WORKAREA 2>/dev/null |
    sed -n 's/^_NET_WORKAREA = \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\).*/\1 \2 \3 \4/p'
}

# One line per viewable launcher window: "id x y width height owned", where
# owned is 1 for a window that has an owner (the login window over its
# backdrop) and 0 otherwise.
kelvo_launcher_windows() {
  local id info owned
  for id in $(xdotool search --onlyvisible --class "^$KELVO_WINDOW_CLASS\$" 2>/dev/null); do
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    grep -q 'Map State: IsViewable' <<<"$info" || continue
    owned=0
    xprop -id "$id" WM_TRANSIENT_FOR 2>/dev/null | grep -q 'window id' && owned=1
    awk -v id="$id" -v owned="$owned" '
      /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
      /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF }
      END { print id, x, y, w, h, owned }' <<<"$info"
  done
}

# The login window, its backdrop and the game window, each as
# "id x y width height"; nothing when that window is not on the screen.
kelvo_login_window() { kelvo_launcher_windows | awk '$4 == 1164 && $5 == 704 && $6 == 1 { print $1, $2, $3, $4, $5; exit }'; }
kelvo_backdrop_window() { kelvo_launcher_windows | awk '$4 == 1164 && $5 == 704 && $6 == 0 { print $1, $2, $3, $4, $5; exit }'; }
kelvo_game_window() { kelvo_launcher_windows | awk '!($4 == 1164 && $5 == 704) { print $1, $2, $3, $4, $5; exit }'; }

# A viewable top-level window with exactly this title (message boxes); its id.
kelvo_titled_window() {
  local id
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && { echo "$id"; return 0; }
  done
  return 1
}

# kelvo_pointer_to X Y: moves the pointer there and waits until it is.
# xdotool's wait would last until its own time-out for a pointer that is
# there already (a second click on the same button).
kelvo_pointer_to() {
  [ "$(xdotool getmouselocation 2>/dev/null | sed -n 's/^x:\([0-9]*\) y:\([0-9]*\) .*/\1 \2/p')" = "$1 $2" ] ||
    xdotool mousemove --sync "$1" "$2"
}

# kelvo_click X Y: a real left click (XTEST) at a screen position.
kelvo_click() {
  kelvo_pointer_to "$1" "$2"
  xdotool click 1
}

# kelvo_double_click X Y: two left clicks well inside the toolkit's
# double-click time.
kelvo_double_click() {
  kelvo_pointer_to "$1" "$2"
  xdotool click --repeat 2 --delay 80 1
}

# "id x y width height" of a window from xwininfo's report on it.
window_geometry_of() {
  awk -v id="$1" '
    /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
    /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF }
    END { print id, x, y, w, h }' <<<"$2"
}

# kelvo_window_state ID: "viewable", "minimised" (iconic), "withdrawn"
# (unmapped without being iconic: hidden) or "gone".
kelvo_window_state() {
  local info
  info=$(xwininfo -id "$1" 2>/dev/null) || { echo gone; return; }
  if grep -q 'Map State: IsViewable' <<<"$info"; then
    echo viewable
  elif xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; then
    echo minimised
  else
    echo withdrawn
  fi
}

# The launcher's popup menus and tooltips on the screen, one "id x y width
# height" line each: viewable override-redirect windows of its program class.
kelvo_popups() {
  local id info
  for id in $(xdotool search --onlyvisible --class "^$KELVO_PROGRAM_CLASS\$" 2>/dev/null); do
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    grep -q 'Map State: IsViewable' <<<"$info" || continue
    grep -q 'Override Redirect State: yes' <<<"$info" || continue
    window_geometry_of "$id" "$info"
  done
}

# The system tray's panel (trayer) as "id x y width height"; nothing while
# it is not on the screen.
kelvo_tray_panel() {
  local id info
  for id in $(xdotool search --onlyvisible --class '^trayer$' 2>/dev/null); do
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    grep -q 'Map State: IsViewable' <<<"$info" || continue
    window_geometry_of "$id" "$info"
    return 0
  done
}

# The launcher's icon in the system tray as "id x y width height": its
# viewable window embedded somewhere inside the tray's panel.
kelvo_tray_icon() {
  local panel id info
  panel=$(kelvo_tray_panel)
  [ -n "$panel" ] || return 0
  for id in $(xwininfo -tree -id "${panel%% *}" 2>/dev/null |
    awk -v class=" \"$KELVO_PROGRAM_CLASS\")" 'index($0, class) { print $1 }'); do
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    grep -q 'Map State: IsViewable' <<<"$info" || continue
    window_geometry_of "$id" "$info"
    return 0
  done
}

# kelvo_screenshot FILE: the whole screen as a PNG once it has stopped
# changing (two photographs in a row alike), or after 5 s as it is then.
kelvo_screenshot() {
  local file=$1 previous current size tries=0
  previous=$(mktemp /tmp/kelvo-shot.XXXXXX)
  current=$(mktemp /tmp/kelvo-shot.XXXXXX)
  size=$(xdpyinfo | awk '/dimensions:/ { print $2; exit }')
  import -window root -depth 8 "rgb:$previous" 2>/dev/null
  while [ $tries -lt 50 ]; do
    sleep 0.1
    import -window root -depth 8 "rgb:$current" 2>/dev/null
    cmp -s "$previous" "$current" && break
    mv "$current" "$previous"
    current=$(mktemp /tmp/kelvo-shot.XXXXXX)
    tries=$((tries + 1))
  done
  convert -size "$size" -depth 8 "rgb:$current" "$file"
  rm -f "$previous" "$current"
}
