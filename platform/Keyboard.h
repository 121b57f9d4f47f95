// The keyboard's state as the launcher last heard of it.
#pragma once

#include "platform/Types.h"

namespace plat {

// True while the key is held. Knows the modifiers VK_CONTROL, VK_SHIFT and
// VK_MENU; false for every other key and without a display.
bool IsKeyDown(UINT virtualKey);

} // namespace plat
