// Pop-up menus built from the executable's menu resources and run where they
// are opened: Track returns the chosen command, so the caller acts on it
// right away. UI thread only.
#pragma once

#include "platform/Resources.h"
#include "platform/Types.h"

#include <vector>

namespace plat {

class CPopupMenu {
public:
    // The first pop-up of menu resource id; false when the menu or its
    // pop-up is missing.
    bool Load(HINSTANCE module, WORD id);
    // Shows a check mark at the command (or takes it away).
    bool CheckItem(UINT id, bool checked);
    bool IsChecked(UINT id) const;
    const std::vector<MenuItem>& Items() const { return Popup.Items; }
    // Shows the menu with its top-left corner at screen point at and waits
    // until a command is chosen (returned) or the menu is dismissed with
    // Escape or a click elsewhere (0). Messages posted to the launcher's
    // windows meanwhile stay queued for after the menu.
    UINT Track(HWND owner, POINT at);

private:
    MenuItem Popup;
    std::vector<UINT> Checked;
};

// True while a menu of Track is on the screen; for tests and screenshots.
bool IsPopupMenuShowing();
// Screen rectangle of the menu on the screen; false when none is.
bool GetPopupMenuRect(RECT* rect);

} // namespace plat
