// Keys that make a browser act instead of the page: reload, stop, print,
// find, open, new windows, history. The view keeps them from the engine.
#pragma once

#include <windows.h>

namespace plat::win32 {

bool IsBrowserShortcutKey(const MSG& msg);

} // namespace plat::win32
