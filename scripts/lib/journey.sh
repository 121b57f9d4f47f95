# The player's journey through the launcher, driven from outside with real
# clicks and keys against the demo site. Sourced by scripts/demo, which sets
#   KELVO_LAUNCHER_PID  the running launcher
#   KELVO_SITE_LOG      the demo site's output (one line per request)
#   KELVO_SHOTS         the folder for the screenshots
#   KELVO_DATA_FOLDER   the launcher's data folder
#   KELVO_OFFERED       the version the site offers, if any
# and calls kelvo_run_journey.
#
# Each stage is a function journey_stage_<name> (dashes become underscores)
# that returns 0 once the launcher has reached it. A stage that fails calls
# journey_fail with what it waited for, so the run names it. To extend the
# journey, write the stage function and put its name into KELVO_JOURNEY
# where it belongs. A stage may call journey_shot itself to photograph a
# moment inside it; otherwise the screen is photographed when it is reached.

# Stages inside the game window (its modes, menus, the tray) belong between
# game-window and back-to-login.
KELVO_JOURNEY=(login-screen log-in game-window windowed refresh-menu refresh hidden-to-tray
  back-from-tray full-screen back-to-login close-and-confirm)
# With the demo site's --client-fail: the retry label first, then as usual.
KELVO_JOURNEY_CLIENT_FAIL=(network-error retry "${KELVO_JOURNEY[@]}")
# With the demo site's --offer-update: the offer, and the installer started.
KELVO_JOURNEY_UPDATE=(login-screen update-offer update-installed)

# Where the demo site's pages put their controls (tools/demo-site), in the
# client coordinates of the window that shows them. The login page sits in
# the login window's browser at (398, 196); the game page under the game
# window's 27-pixel title bar and 1-pixel frame.
LOGIN_ACCOUNT_FIELD=(541 294)
LOGIN_PASSWORD_FIELD=(541 354)
LOGIN_BUTTON=(541 464)
LOGIN_CLOSE_BUTTON=(994 132)
LOGIN_STATUS_LABEL=(503 376 320 26)
GAME_RETURN_LINK=(303 51)
# The game window's title bar: its buttons keep their distance from the
# right edge (x counted from there), the title from the left.
GAME_FULL_SCREEN_BUTTON=(41 13)
GAME_TRAY_BUTTON=(96 13)
GAME_REFRESH_BUTTON=(149 14)
GAME_TITLE=(600 13)
# The refresh menu drops from the refresh button's bottom-left corner.
GAME_REFRESH_MENU_CORNER=(168 23)
GAME_WINDOWED_SIZE=(1250 700)
GAME_TITLE_HEIGHT=27
# What the demo journey types and picks; the server field keeps its s12.
DEMO_ACCOUNT=demo
DEMO_GAME_TARGET="/game?entergame=1&wd_server=s12&account=$DEMO_ACCOUNT"

JOURNEY_REASON=""
JOURNEY_SHOT_TAKEN=0
JOURNEY_SHOT_NUMBER=0
JOURNEY_LOGIN_TARGET=""
JOURNEY_GAME_PAGES=""
JOURNEY_GAME_WINDOW=""
JOURNEY_GAME_PLACE=""

journey_fail() {
  JOURNEY_REASON=$1
  return 1
}

# journey_shot NAME: numbered screenshot in KELVO_SHOTS.
journey_shot() {
  JOURNEY_SHOT_NUMBER=$((JOURNEY_SHOT_NUMBER + 1))
  local file
  file=$(printf '%s/%02d-%s.png' "$KELVO_SHOTS" "$JOURNEY_SHOT_NUMBER" "$1")
  kelvo_screenshot "$file"
  echo "  screenshot: $file"
  JOURNEY_SHOT_TAKEN=1
}

# An ended launcher stays a zombie until it is waited for, so its state counts.
launcher_running() {
  local state
  state=$(sed 's/.*) //' "/proc/$KELVO_LAUNCHER_PID/stat" 2>/dev/null) && [[ $state != Z* ]]
}

# journey_wait SECONDS WHAT COMMAND...: waits for COMMAND; a launcher that
# ends meanwhile fails the stage at once.
journey_wait() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    launcher_running || journey_fail "the launcher ended while waiting for $what" || return 1
    [ "$SECONDS" -lt "$deadline" ] || journey_fail "$what: not within $seconds s" || return 1
    sleep 0.1
  done
}

# wait_for_check SECONDS CHECK...: polls a check that calls journey_fail
# with what is wrong; at the deadline its last reason stands.
wait_for_check() {
  kelvo_poll "$1" "${@:2}" || "${@:2}"
}

site_log_lines() { wc -l <"$KELVO_SITE_LOG"; }
# site_log_has_since LINES LINE: LINE logged after the first LINES lines.
site_log_has_since() { tail -n "+$(($1 + 1))" "$KELVO_SITE_LOG" | grep -q -F -x -- "$2"; }
site_log_count() { grep -c -F -x -- "$1" "$KELVO_SITE_LOG" 2>/dev/null || true; }
site_log_has() { [ "$(site_log_count "$1")" -ge "${2:-1}" ]; }

# Position of a window as "x y", from "id x y w h".
window_origin() { awk '{ print $2, $3 }' <<<"$1"; }

# kelvo_click_in WINDOW_LINE X Y: click at client coordinates of a window.
kelvo_click_in() {
  local x y
  read -r x y < <(window_origin "$1")
  kelvo_click $((x + $2)) $((y + $3))
}

# kelvo_double_click_in WINDOW_LINE X Y: double click at client coordinates.
kelvo_double_click_in() {
  local x y
  read -r x y < <(window_origin "$1")
  kelvo_double_click $((x + $2)) $((y + $3))
}

# kelvo_click_from_right WINDOW_LINE DX Y: click DX pixels left of the
# window's right edge, Y below its top.
kelvo_click_from_right() {
  local x y w
  read -r _ x y w _ <<<"$1"
  kelvo_click $((x + w - $2)) $((y + $3))
}

login_screen_shown() { [ -n "$(kelvo_login_window)" ] && [ -n "$(kelvo_backdrop_window)" ]; }
login_screen_gone() { [ -z "$(kelvo_login_window)" ] && [ -z "$(kelvo_backdrop_window)" ]; }
game_window_shown() { [ -n "$(kelvo_game_window)" ]; }
game_window_gone() { [ -z "$(kelvo_game_window)" ]; }

# The login window centred on the work area (its left and top not added,
# divisions truncated) and the backdrop exactly under it.
check_login_screen_placed() {
  local work login back wl wt ww wh
  work=$(kelvo_work_area)
  read -r wl wt ww wh <<<"$work"
  login=$(kelvo_login_window)
  back=$(kelvo_backdrop_window)
  local expected="$(((wl + ww - 1164) / 2)) $(((wt + wh - 704) / 2))"
  [ "$(window_origin "$login")" = "$expected" ] ||
    journey_fail "login window at $(window_origin "$login"), expected centred at $expected (work area $work)" ||
    return 1
  [ "$(window_origin "$back")" = "$(window_origin "$login")" ] ||
    journey_fail "backdrop at $(window_origin "$back"), login window at $(window_origin "$login")" ||
    return 1
}

# Placement settles within moments of the windows appearing; what was
# still wrong at the deadline is the reason given.
wait_login_screen_placed() {
  kelvo_poll 5 check_login_screen_placed || { check_login_screen_placed || return 1; }
}

journey_stage_login_screen() {
  journey_wait 60 "the login window and its backdrop on the screen" login_screen_shown || return 1
  wait_login_screen_placed || return 1
  journey_wait 30 "the login page drawn" site_log_has "game GET /__demo/shown?page=login 204" ||
    return 1
  JOURNEY_LOGIN_TARGET=$(sed -n 's/^game GET \(\/client?[^ ]*\) 200$/\1/p' "$KELVO_SITE_LOG" | head -n 1)
  [ -n "$JOURNEY_LOGIN_TARGET" ] || journey_fail "the site never answered a login page request" || return 1
  echo "  login page: $JOURNEY_LOGIN_TARGET"
}

journey_stage_log_in() {
  local login
  login=$(kelvo_login_window)
  kelvo_click_in "$login" "${LOGIN_ACCOUNT_FIELD[@]}"
  xdotool type --delay 40 "$DEMO_ACCOUNT"
  kelvo_click_in "$login" "${LOGIN_PASSWORD_FIELD[@]}"
  xdotool type --delay 40 "secret"
  journey_shot log-in
  kelvo_click_in "$login" "${LOGIN_BUTTON[@]}"
  journey_wait 30 "the game window after the login" game_window_shown || return 1
  journey_wait 10 "the login window and backdrop hidden for the game" login_screen_gone || return 1
}

journey_stage_game_window() {
  journey_wait 30 "the game page requested by the game window" \
    site_log_has "game GET $DEMO_GAME_TARGET 200" || return 1
  journey_wait 30 "the game page drawn" site_log_has "game GET /__demo/shown?page=game 204" || return 1
  [ "$(site_log_count "game GET $DEMO_GAME_TARGET 200")" -eq 1 ] ||
    journey_fail "the game address was loaded more than once (the login view must not load it)" ||
    return 1
  [ "$(kelvo_launcher_windows | wc -l)" -eq 1 ] ||
    journey_fail "expected the game window alone on the screen, found: $(kelvo_launcher_windows | tr '\n' ';')" ||
    return 1
  wait_for_check 5 game_window_fills_work_area || return 1
}

# Full-screen means the work area's size from the screen's corner.
game_window_fills_work_area() {
  local work game
  work=$(kelvo_work_area)
  game=$(kelvo_game_window)
  [ "$(cut -d' ' -f2-5 <<<"$game")" = "0 0 $(cut -d' ' -f3-4 <<<"$work")" ] ||
    journey_fail "game window at $(cut -d' ' -f2-5 <<<"$game"), expected the work area $work from 0,0"
}

# Windowed means the windowed size centred on the work area (its left and
# top not added, divisions truncated).
game_window_windowed() {
  local work game wl wt ww wh
  work=$(kelvo_work_area)
  read -r wl wt ww wh <<<"$work"
  game=$(kelvo_game_window)
  local expected="$(((wl + ww - GAME_WINDOWED_SIZE[0]) / 2)) $(((wt + wh - GAME_WINDOWED_SIZE[1]) / 2))"
  expected+=" ${GAME_WINDOWED_SIZE[0]} ${GAME_WINDOWED_SIZE[1]}"
  [ "$(cut -d' ' -f2-5 <<<"$game")" = "$expected" ] ||
    journey_fail "game window at $(cut -d' ' -f2-5 <<<"$game"), expected $expected (work area $work)"
}

# wait_page_redrawn LINES: waits for the game page to report itself drawn
# at the size the game window now gives it (the window less its title bar
# and frame), later than the first LINES lines of the site's log. Until
# then the view may still show the old picture, or none.
wait_page_redrawn() {
  local w h size
  read -r _ _ _ w h <<<"$(kelvo_game_window)"
  size="$((w - 2))x$((h - GAME_TITLE_HEIGHT - 1))"
  journey_wait 30 "the game page drawn at its new size $size" \
    site_log_has_since "$1" "game GET /__demo/resized?page=game&size=$size 204"
}

journey_stage_windowed() {
  local lines
  lines=$(site_log_lines)
  kelvo_double_click_in "$(kelvo_game_window)" "${GAME_TITLE[@]}"
  wait_for_check 10 game_window_windowed || return 1
  wait_page_redrawn "$lines" || return 1
  journey_shot game-windowed
}

popup_shown() { [ -n "$(kelvo_popups)" ]; }
no_popup_shown() { [ -z "$(kelvo_popups)" ]; }
autostart_entry_absent() { [ ! -e "$KELVO_AUTOSTART_ENTRY" ]; }

# Clicks the refresh button and waits for its menu under the button.
open_refresh_menu() {
  local game corner menu x y w
  game=$(kelvo_game_window)
  kelvo_click_from_right "$game" "${GAME_REFRESH_BUTTON[@]}"
  journey_wait 10 "the refresh menu (\"刷新\", \"清理缓存\", \"开机启动\")" popup_shown ||
    return 1
  read -r _ x y w _ <<<"$game"
  corner="$((x + w - GAME_REFRESH_MENU_CORNER[0])) $((y + GAME_REFRESH_MENU_CORNER[1]))"
  menu=$(kelvo_popups | head -n 1)
  [ "$(window_origin "$menu")" = "$corner" ] ||
    journey_fail "refresh menu at $(window_origin "$menu"), expected under the button at $corner"
}

journey_stage_refresh_menu() {
  local pages before
  pages=$(site_log_count "game GET $DEMO_GAME_TARGET 200")
  before=$(kelvo_game_window)
  open_refresh_menu || return 1
  journey_shot refresh-menu
  # Escape closes it without doing anything.
  xdotool key Escape
  journey_wait 10 "the refresh menu closed by Escape" no_popup_shown || return 1
  [ "$(kelvo_game_window)" = "$before" ] ||
    journey_fail "the game window moved from $before to $(kelvo_game_window) after Escape" || return 1
  autostart_entry_absent || journey_fail "Escape made the launcher start at login" || return 1
  JOURNEY_GAME_PAGES=$pages
}

journey_stage_refresh() {
  local pages=${JOURNEY_GAME_PAGES:-$(site_log_count "game GET $DEMO_GAME_TARGET 200")} drawn
  drawn=$(site_log_count "game GET /__demo/shown?page=game 204")
  open_refresh_menu || return 1
  # The first item, "刷新".
  xdotool key --delay 100 Down Return
  journey_wait 10 "the refresh menu closed by Return" no_popup_shown || return 1
  journey_wait 30 "the game page requested again after \"刷新\"" \
    site_log_has "game GET $DEMO_GAME_TARGET 200" $((pages + 1)) || return 1
  journey_wait 30 "the game page drawn again" \
    site_log_has "game GET /__demo/shown?page=game 204" $((drawn + 1)) || return 1
  # Escape before did not reload as well.
  [ "$(site_log_count "game GET $DEMO_GAME_TARGET 200")" -eq $((pages + 1)) ] ||
    journey_fail "the game page was loaded $(($(site_log_count "game GET $DEMO_GAME_TARGET 200") - pages)) times, expected once" ||
    return 1
  autostart_entry_absent || journey_fail "\"刷新\" made the launcher start at login" || return 1
  wait_for_check 5 game_window_windowed || return 1
}

tray_icon_shown() { [ -n "$(kelvo_tray_icon)" ]; }
no_tray_icon() { [ -z "$(kelvo_tray_icon)" ]; }
game_window_state_is() { [ "$(kelvo_window_state "$JOURNEY_GAME_WINDOW")" = "$1" ]; }

journey_stage_hidden_to_tray() {
  local game
  game=$(kelvo_game_window)
  JOURNEY_GAME_WINDOW=${game%% *}
  JOURNEY_GAME_PLACE=$game
  kelvo_click_from_right "$game" "${GAME_TRAY_BUTTON[@]}"
  journey_wait 10 "the launcher's icon in the system tray" tray_icon_shown || return 1
  # Hidden, not minimised: no taskbar button left, the icon is the way back.
  kelvo_poll 10 game_window_state_is withdrawn ||
    journey_fail "the game window is $(kelvo_window_state "$JOURNEY_GAME_WINDOW"), expected hidden (unmapped, not minimised)" ||
    return 1
  [ -z "$(kelvo_launcher_windows)" ] ||
    journey_fail "launcher windows still on the screen: $(kelvo_launcher_windows | tr '\n' ';')" || return 1
  # The pointer resting on the icon shows its tooltip for the photograph.
  local x y w h
  read -r _ x y w h <<<"$(kelvo_tray_icon)"
  kelvo_pointer_to $((x + w / 2)) $((y + h / 2))
  journey_wait 10 "the tray icon's tooltip \"kelvoVarnhold\"" popup_shown || return 1
}

game_window_placed_as_before() {
  [ "$(kelvo_game_window)" = "$JOURNEY_GAME_PLACE" ] ||
    journey_fail "game window at \"$(kelvo_game_window)\", expected \"$JOURNEY_GAME_PLACE\" as before the tray"
}

journey_stage_back_from_tray() {
  local icon x y w h
  icon=$(kelvo_tray_icon)
  read -r _ x y w h <<<"$icon"
  kelvo_click $((x + w / 2)) $((y + h / 2))
  journey_wait 10 "the game window back from the tray" game_window_state_is viewable || return 1
  journey_wait 10 "the tray icon gone" no_tray_icon || return 1
  # In the mode it had: the same place and size.
  wait_for_check 5 game_window_placed_as_before || return 1
}

journey_stage_full_screen() {
  local lines
  lines=$(site_log_lines)
  kelvo_click_from_right "$(kelvo_game_window)" "${GAME_FULL_SCREEN_BUTTON[@]}"
  wait_for_check 10 game_window_fills_work_area || return 1
  wait_page_redrawn "$lines" || return 1
  journey_shot game-full-screen
}

journey_stage_back_to_login() {
  kelvo_click_in "$(kelvo_game_window)" "${GAME_RETURN_LINK[@]}"
  journey_wait 30 "the game window closed by the return link" game_window_gone || return 1
  journey_wait 30 "the login screen shown again" login_screen_shown || return 1
  wait_login_screen_placed || return 1
  journey_wait 30 "the identical login address requested again" \
    site_log_has "game GET $JOURNEY_LOGIN_TARGET 200" 2 || return 1
  journey_wait 30 "the login page drawn again" site_log_has "game GET /__demo/shown?page=login 204" 2 ||
    return 1
}

# Clicks the login window's close button and waits for the question.
ask_to_close() {
  kelvo_click_in "$(kelvo_login_window)" "${LOGIN_CLOSE_BUTTON[@]}"
  journey_wait 30 "the question \"此操作将退出游戏，是否继续？\"" box_shown
}

# answer_box TITLE KEYS...: types KEYS into the message box with that title.
answer_box() {
  local box title=$1
  shift
  box=$(kelvo_titled_window "$title") || journey_fail "the box \"$title\" went away" || return 1
  xdotool windowactivate --sync "$box" key "$@"
}

box_shown() { kelvo_titled_window "${1:-提示}" >/dev/null; }
no_box() { ! box_shown "$@"; }
launcher_ended() { ! launcher_running; }

journey_stage_close_and_confirm() {
  ask_to_close || return 1
  journey_shot close-question
  # Return takes the default button, No: the launcher stays.
  answer_box 提示 Return || return 1
  journey_wait 10 "the question gone after No" no_box || return 1
  launcher_running || journey_fail "the launcher ended although the answer was No" || return 1
  journey_wait 5 "the login screen still there after No" login_screen_shown || return 1
  ask_to_close || return 1
  answer_box 提示 alt+y || return 1
  kelvo_poll 30 launcher_ended || journey_fail "the launcher still runs 30 s after Yes" || return 1
  wait "$KELVO_LAUNCHER_PID"
  local code=$?
  [ "$code" -eq 0 ] || journey_fail "the launcher ended with code $code, expected 0" || return 1
}

# The yellow pixels of the login window's status label, one "x y" line each
# in the label's own coordinates; nothing while the browser covers it.
status_label_pixels() {
  local x y
  read -r x y < <(window_origin "$(kelvo_login_window)")
  import -window root png:- 2>/dev/null |
    convert - -crop "${LOGIN_STATUS_LABEL[2]}x${LOGIN_STATUS_LABEL[3]}+$((x + LOGIN_STATUS_LABEL[0]))+$((y + LOGIN_STATUS_LABEL[1]))" \
      +repage -fuzz 15% -fill white -opaque yellow -fill black +opaque white txt:- 2>/dev/null |
    sed -n 's/^\([0-9]*\),\([0-9]*\):.*#FFFFFF.*/\1 \2/p'
}
status_label_shown() { [ "$(status_label_pixels | wc -l)" -gt 20 ]; }

# A screen point on the label's underline. Only the text's own pixels take
# clicks: the window is colour-keyed, so the gaps between the letters let
# the click through to the backdrop.
status_label_click_point() {
  local x y
  read -r x y < <(window_origin "$(kelvo_login_window)")
  status_label_pixels | awk -v ox=$((x + LOGIN_STATUS_LABEL[0])) -v oy=$((y + LOGIN_STATUS_LABEL[1])) '
    { count[$2]++; xs[$2] = xs[$2] " " $1 }
    END {
      for (row in count) if (count[row] > best) { best = count[row]; line = row }
      if (best == 0) exit 1
      n = split(xs[line], px, " ")
      print ox + px[int((n + 1) / 2)], oy + line
    }'
}

journey_stage_network_error() {
  journey_wait 60 "the login screen after the failed login page" login_screen_shown || return 1
  wait_login_screen_placed || return 1
  JOURNEY_LOGIN_TARGET=$(sed -n 's/^game GET \(\/client?[^ ]*\) 503$/\1/p' "$KELVO_SITE_LOG" | head -n 1)
  [ -n "$JOURNEY_LOGIN_TARGET" ] || journey_fail "the site never failed a login page request" || return 1
  journey_wait 10 "the retry label \"检测到您的网络异常，点击这里重试！\"" status_label_shown || return 1
}

journey_stage_retry() {
  local before
  before=$(window_origin "$(kelvo_login_window)")
  curl -fsS "http://127.0.0.1:47801/__demo/client-fail?on=0" >/dev/null ||
    journey_fail "the demo site did not take the switch back" || return 1
  local point
  point=$(status_label_click_point) || journey_fail "no retry label to click" || return 1
  kelvo_click $point
  journey_wait 30 "the login page requested again after the click on the label" \
    site_log_has "game GET $JOURNEY_LOGIN_TARGET 200" || return 1
  journey_wait 30 "the login page drawn" site_log_has "game GET /__demo/shown?page=login 204" || return 1
  [ "$(window_origin "$(kelvo_login_window)")" = "$before" ] ||
    journey_fail "the login window moved from $before after the retry" || return 1
}

journey_stage_update_offer() {
  journey_wait 60 "the update offer \"升级提醒\"" box_shown 升级提醒 || return 1
  site_log_has "main GET /app.ini 200" || journey_fail "an offer without the descriptor fetched" || return 1
  journey_shot update-offer
  answer_box 升级提醒 Return || return 1
}

installer_recorded() { grep -q ' args: \[/S\] \[/PXUPGRADE\]$' "$KELVO_DATA_FOLDER/demo-installer.log" 2>/dev/null; }

journey_stage_update_installed() {
  journey_wait 10 "the login screen hidden for the update" login_screen_gone || return 1
  kelvo_poll 60 installer_recorded ||
    journey_fail "the installer's note in $KELVO_DATA_FOLDER/demo-installer.log (started with /S /PXUPGRADE)" ||
    return 1
  site_log_has "main GET /kelvo_vhld.exe 200" || journey_fail "an installer that was never fetched" || return 1
  kelvo_poll 30 launcher_ended || journey_fail "the launcher still runs 30 s after starting the installer" ||
    return 1
  wait "$KELVO_LAUNCHER_PID"
  local code=$?
  [ "$code" -eq 0 ] || journey_fail "the launcher ended with code $code, expected 0" || return 1
  grep -qx "lastUpgradeVer=$KELVO_OFFERED" "$KELVO_DATA_FOLDER/Upgrade/LastUpgrade.ini" 2>/dev/null ||
    journey_fail "LastUpgrade.ini does not record $KELVO_OFFERED" || return 1
  echo "  installer note: $(tail -n 1 "$KELVO_DATA_FOLDER/demo-installer.log")"
}

# Seconds since an earlier $EPOCHREALTIME, to a tenth.
elapsed_since() {
  awk -v from="${1/,/.}" -v to="${EPOCHREALTIME/,/.}" 'BEGIN { printf "%.1f", to - from }'
}

# kelvo_run_journey STAGE...: runs the stages in order; 0 when all were
# reached, else 1 after naming the stage that was not.
kelvo_run_journey() {
  local stage started
  for stage in "$@"; do
    echo "stage $stage"
    started=$EPOCHREALTIME
    JOURNEY_SHOT_TAKEN=0
    if ! "journey_stage_${stage//-/_}"; then
      echo "FAILED: stage \"$stage\" was not reached: $JOURNEY_REASON" >&2
      echo "  launcher windows on the screen: $(kelvo_launcher_windows | tr '\n' ';')" >&2
      journey_shot "failed-$stage"
      return 1
    fi
    [ "$JOURNEY_SHOT_TAKEN" -eq 1 ] || journey_shot "$stage"
    echo "  reached after $(elapsed_since "$started") s"
  done
}
