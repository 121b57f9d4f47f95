// Modal message boxes: MessageBoxW on the UI thread, whichever thread asks.
#include "platform/MessageBox.h"

#include "platform/win32/WindowBackend.h"

#include <string>

namespace plat {

int ShowMessageBox(HWND owner, std::wstring_view text, std::wstring_view caption, UINT type) {
    const std::wstring body(text);
    const std::wstring title(caption);
    const bool question = (type & MB_TYPEMASK) == MB_YESNO;
    const int unanswered = question ? IDNO : IDCANCEL;
    return win32backend::OnUi(unanswered, [&] {
        const HWND parent = owner != nullptr && ::IsWindow(owner) ? owner : nullptr;
        const int answer = MessageBoxW(parent, body.c_str(), title.c_str(), type);
        // Only a failure to show the box answers 0; a question then counts
        // as declined.
        return answer != 0 ? answer : unanswered;
    });
}

} // namespace plat
