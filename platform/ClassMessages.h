// Messages from other processes. A launcher window of class C can be found
// and posted to by any process on the same display; the message arrives in
// the window's queue exactly like a message posted from inside.
#pragma once

#include "platform/Types.h"

#include <string_view>

namespace plat {

// Posts to every top-level window of the class on the display and returns
// how many windows it was posted to (0 when none, or no display). Needs no
// window of its own and no running loop.
int PostMessageToClassWindows(std::wstring_view className, UINT message, WPARAM wParam,
                              LPARAM lParam);

} // namespace plat
