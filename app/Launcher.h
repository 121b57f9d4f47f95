// The launcher's top level: its window class, the choice of a run mode, the
// first windows and the message loop.
#pragma once

#include "platform/Types.h"

// One class for the backdrop, login and game windows, routed by
// LauncherWndProc. False when the class could not be registered.
bool RegisterWindowClass(HINSTANCE instance);

// Chooses the run mode from the command line, creates the first windows and
// runs the message loop; returns the loop's exit code.
int RunLauncher();

class CGlobalModule;

// The backdrop and the login window at their size, both created and kept
// out of sight until the login page's first result places them.
void BuildLoginStage(CGlobalModule& module);

// Pumps messages until the quit message, with the application object as
// the one message filter; returns the quit message's code.
int RunMessageLoop();

// What RunLauncher returns when its first window could not be created:
// nothing would ever end the message loop.
constexpr int LAUNCHER_EXIT_NO_WINDOW = 1;
