// The one window procedure of the launcher's window class. It hands each
// message to the form that owns the target window and switches between the
// login stage and the game stage itself.
#pragma once

#include "platform/Types.h"

LRESULT LauncherWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Brings the login stage back once the game window has been destroyed.
void ReturnToLogin();

// Frees game forms whose windows are gone but that could not be freed while
// the loop ran; the entry point calls it after the message loop has ended.
void ReleaseFinishedGameForms();
