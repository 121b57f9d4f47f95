// The four shortcut buttons the login window and the game window both carry:
// each opens one of the operator's pages in the desktop's browser, never in
// the launcher's own view.
#pragma once

#include "ui/Button.h"

struct ShortcutButtons {
    const CPXButton* Home;
    const CPXButton* Pay;
    const CPXButton* Forum;
    const CPXButton* Service;
};

// Opens the page behind control when it is one of the shortcut buttons;
// false, and nothing opened, for any other control.
bool OpenShortcutPage(const ShortcutButtons& buttons, const CPXBaseControl* control);
