// Modal message boxes.
#pragma once

#include "platform/Types.h"

#include <string_view>

namespace plat {

// type: MB_OK or MB_YESNO, optionally MB_DEFBUTTON2 (the second button is
// the default) and an MB_ICON*. Modal for owner (may be null). Returns IDOK,
// IDYES or IDNO. Closing the box without choosing answers IDOK for an OK box
// and IDNO for a yes/no box. From another thread the box is shown on the UI
// thread and waited for; once the message loop has ended nothing is shown
// and the answer is IDCANCEL for an OK box and IDNO for a yes/no box, so a
// question never counts as agreed to.
int ShowMessageBox(HWND owner, std::wstring_view text, std::wstring_view caption, UINT type);

} // namespace plat
