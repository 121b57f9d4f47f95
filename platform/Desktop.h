// The desktop around the launcher's windows.
#pragma once

#include "platform/Types.h"

namespace plat {

// The primary monitor's area not taken by panels, in screen coordinates.
bool GetWorkArea(RECT* area);
// The whole primary monitor, panels included, in screen coordinates: where a
// page's full-screen element goes.
bool GetMonitorArea(RECT* area);

// Shows the desktop, or brings the windows back when it is already shown.
// Works without any window of our own; false without a display or a window
// manager that offers it.
bool ToggleShowDesktop();
// Whether the window manager currently shows the desktop.
bool IsShowingDesktop();

} // namespace plat
