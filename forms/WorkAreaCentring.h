// Where the login screen's windows go on the work area.
#pragma once

#include "platform/Types.h"

// The top-left corner that centres the window's client area on the work
// area. The work area's own left and top are deliberately not added, and
// both login windows use this one sum, so the two always land on each other.
POINT CentredOnWorkArea(HWND hwnd);
