// The launcher's body, called from the backend's process entry.
#pragma once

#include "platform/Types.h"

// Runs the launcher for the program whose resources instance names and
// returns its exit code.
int LauncherMain(HINSTANCE instance);
