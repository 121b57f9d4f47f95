// Creating and destroying windows of the layer's classes: the system's own
// CreateWindowExW and DestroyWindow, which send the creation and destruction
// messages to the class's procedure themselves.
#include "platform/win32/WindowBackend.h"

#include <string>

namespace plat {

using namespace win32backend;

HWND CreateWindowHandle(DWORD exStyle, std::wstring_view className, std::wstring_view title,
                        DWORD style, int x, int y, int width, int height, HWND owner,
                        void* createParam) {
    InitializePlatform();
    return OnUi(static_cast<HWND>(nullptr), [&]() -> HWND {
        // Only the layer's classes: a window of any other class would reach
        // a procedure that knows nothing of the back buffer or the screening
        // of outside messages.
        if (FindClass(className) == nullptr) {
            return nullptr;
        }
        const std::wstring name(className);
        const std::wstring text(title);
        return CreateWindowExW(exStyle, name.c_str(), text.c_str(), style, x, y, width, height,
                               owner, nullptr, ModuleHandle(), createParam);
    });
}

bool DestroyWindow(HWND hwnd) {
    return OnUi(false, [&] { return IsLayerWindow(hwnd) && ::DestroyWindow(hwnd) != FALSE; });
}

bool IsWindow(HWND hwnd) {
    return hwnd != nullptr && ::IsWindow(hwnd) != FALSE;
}

} // namespace plat
