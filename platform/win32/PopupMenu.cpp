// Pop-up menus: the menu resource through LoadMenuW, shown with
// TrackPopupMenu, which returns the chosen command itself.
#include "platform/PopupMenu.h"

#include "platform/MessageLoop.h"
#include "platform/win32/WindowBackend.h"

#include <algorithm>

namespace plat {

namespace {

// Set only for the span of TrackPopupMenu in Track. It keeps Track from opening a second menu
// while one is open, and it lets ShowingMenuWindow skip the window search when this code has no
// menu up.
bool Showing = false;

HINSTANCE OrOwnModule(HINSTANCE module) {
    return module != nullptr ? module : GetModuleHandleW(nullptr);
}

// Reads the item at a position, recursing through submenus. A separator comes back with only
// Separator set, and a failed read comes back as a default MenuItem. The ids of command items the
// resource marks checked are appended to checked, so one list covers the whole tree.
MenuItem ReadItem(HMENU menu, int position, std::vector<UINT>& checked) {
    MenuItem item;
    wchar_t text[256] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_SUBMENU | MIIM_STATE;
    info.dwTypeData = text;
    // One slot less than the buffer, so the terminating null always fits and longer texts are cut.
    info.cch = 255;
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info)) {
        return item;
    }
    if ((info.fType & MFT_SEPARATOR) != 0) {
        item.Separator = true;
        return item;
    }
    item.Text = text;
    if (info.hSubMenu != nullptr) {
        item.Popup = true;
        const int count = GetMenuItemCount(info.hSubMenu);
        for (int i = 0; i < count; ++i) {
            item.Items.push_back(ReadItem(info.hSubMenu, i, checked));
        }
    } else {
        item.Id = info.wID;
        if ((info.fState & MFS_CHECKED) != 0) {
            checked.push_back(item.Id);
        }
    }
    return item;
}

// Builds a new popup tree from the items. After AppendMenuW each nested popup belongs to its
// parent, so destroying the top menu frees the whole tree.
HMENU BuildMenu(const std::vector<MenuItem>& items, const std::vector<UINT>& checked) {
    HMENU menu = CreatePopupMenu();
    for (const MenuItem& item : items) {
        if (item.Separator) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else if (item.Popup) {
            AppendMenuW(menu, MF_POPUP | MF_STRING,
                        reinterpret_cast<UINT_PTR>(BuildMenu(item.Items, checked)),
                        item.Text.c_str());
        } else {
            // The check mark comes from the checked list, not from the item, so CheckItem calls
            // show up the next time Track runs.
            const bool isChecked =
                std::find(checked.begin(), checked.end(), item.Id) != checked.end();
            AppendMenuW(menu, MF_STRING | (isChecked ? MF_CHECKED : MF_UNCHECKED), item.Id,
                        item.Text.c_str());
        }
    }
    return menu;
}

// The menu window of this process on the screen.
HWND ShowingMenuWindow() {
    if (!Showing) {
        return nullptr;
    }
    // Walks every top-level window of the menu class, passing the previous match to get the next
    // one.
    for (HWND window = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); window != nullptr;
         window = FindWindowExW(nullptr, window, L"#32768", nullptr)) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        // Menus of other programs share the class, so only a visible one of this process counts.
        if (process == GetCurrentProcessId() && ::IsWindowVisible(window)) {
            return window;
        }
    }
    return nullptr;
}

} // namespace

// Tries the native MENU resource first and takes the first popup of its bar, together with the
// checked ids read along the way. The bar is destroyed on both paths, because ReadItem has already
// copied everything out of it. Without a native menu, the text form is used.
bool CPopupMenu::Load(HINSTANCE module, WORD id) {
    HMENU bar = LoadMenuW(OrOwnModule(module), MAKEINTRESOURCEW(id));
    if (bar != nullptr) {
        std::vector<UINT> checked;
        for (int i = 0; i < GetMenuItemCount(bar); ++i) {
            MenuItem entry = ReadItem(bar, i, checked);
            if (entry.Popup) {
                Popup = std::move(entry);
                Checked = std::move(checked);
                DestroyMenu(bar);
                return true;
            }
        }
        DestroyMenu(bar);
        return false;
    }
    // A menu kept in the layer's own text form.
    MenuResource resource;
    if (!LoadMenuResource(module, id, resource)) {
        return false;
    }
    for (MenuItem& entry : resource.Items) {
        if (entry.Popup) {
            Popup = std::move(entry);
            // The text form carries no check state here, so earlier marks are dropped.
            Checked.clear();
            return true;
        }
    }
    return false;
}

// Keeps Checked free of duplicates; the result is true in every case.
bool CPopupMenu::CheckItem(UINT id, bool checked) {
    const auto found = std::find(Checked.begin(), Checked.end(), id);
    if (checked && found == Checked.end()) {
        Checked.push_back(id);
    } else if (!checked && found != Checked.end()) {
        Checked.erase(found);
    }
    return true;
}

bool CPopupMenu::IsChecked(UINT id) const {
    return std::find(Checked.begin(), Checked.end(), id) != Checked.end();
}

UINT CPopupMenu::Track(HWND owner, POINT at) {
    // 0 is also what TPM_RETURNCMD gives when nothing is chosen. It comes back when called off the
    // UI thread, when the menu has no items, or when a menu is already showing.
    if (!IsUiThread() || Popup.Items.empty() || Showing) {
        return 0;
    }
    HMENU menu = BuildMenu(Popup.Items, Checked);
    // Messages posted meanwhile wait for the command chosen here.
    CHoldPostedMessages hold;
    // Without the foreground a click elsewhere would not dismiss the menu.
    ::SetForegroundWindow(owner);
    Showing = true;
    const auto chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, at.x,
                       at.y, 0, owner, nullptr));
    Showing = false;
    // The menu and its submenus are freed after each use; the next Track builds them again.
    DestroyMenu(menu);
    return chosen;
}

bool IsPopupMenuShowing() {
    return ShowingMenuWindow() != nullptr;
}

bool GetPopupMenuRect(RECT* rect) {
    HWND window = ShowingMenuWindow();
    // rect is tested before the window, so a null rect never reaches GetWindowRect.
    return rect != nullptr && window != nullptr && ::GetWindowRect(window, rect) != FALSE;
}

} // namespace plat
