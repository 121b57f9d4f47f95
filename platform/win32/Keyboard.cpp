// The modifiers' state as the UI thread's input last reported it.
#include "platform/Keyboard.h"

#include "platform/win32/WindowBackend.h"

namespace plat {

bool IsKeyDown(UINT virtualKey) {
    if (virtualKey != VK_CONTROL && virtualKey != VK_SHIFT && virtualKey != VK_MENU) {
        return false;
    }
    return win32backend::OnUi(
        false, [&] { return (GetKeyState(static_cast<int>(virtualKey)) & 0x8000) != 0; });
}

} // namespace plat
