// The launcher's own window messages. Their numbers are part of the outside
// interface: installers and scripts post UM_CLOSE_FORM and UM_CONFIRM_QUIT to
// a running launcher (see kelvo-post), so they never change.
#pragma once

#include "platform/Types.h"

// Posted by the login window when its page hands over to the game; acted on
// by the window procedure whatever launcher window receives it.
constexpr UINT UM_ENTER_GAME = WM_USER + 200; // 1224
// Closes the login window at once, which ends the launcher.
constexpr UINT UM_CLOSE_FORM = WM_USER + 201; // 1225
// The game window's tray icon reports clicks with this.
constexpr UINT UM_TRAY_NOTIFY = WM_USER + 204; // 1228
// Asks the player whether to quit; Yes ends the launcher.
constexpr UINT UM_CONFIRM_QUIT = WM_USER + 206; // 1230
