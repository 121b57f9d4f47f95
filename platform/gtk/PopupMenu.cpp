/*
 * Builds a GTK menu from the first popup of a loaded menu resource, shows it at a screen point and
 * returns the command id of the chosen item, or 0 when none is chosen. Load stores the popup and
 * CheckItem keeps a list of checked ids; Track turns the checked entries into check items. Track
 * runs a nested main loop that ends one idle turn after the menu deactivates, and the activate
 * handler records the choice into a TrackState on Track's stack. While the loop runs, ShowingMenu
 * points at the menu so that IsPopupMenuShowing and GetPopupMenuRect can report on it.
 */
#include "platform/PopupMenu.h"

#include "platform/MessageLoop.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <gtk/gtk.h>

namespace plat {

namespace {

// The menu on the screen, while Track runs (Track never nests: a second
// menu first dismisses the first).
GtkWidget* ShowingMenu = nullptr;

// Handlers receive this struct's address, so Track must disconnect them and destroy the menu
// before it goes out of scope.
struct TrackState {
    GMainLoop* Loop = nullptr;
    UINT Chosen = 0;
    // Nonzero while the idle that ends the loop is still pending.
    guint QuitSource = 0;
};

void OnItemActivated(GtkMenuItem* item, gpointer data) {
    auto* state = static_cast<TrackState*>(data);
    // Reads the id that AddItems stored on each command item; 0 means nothing was chosen.
    state->Chosen = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), "kelvo-command"));
}

gboolean QuitTrack(gpointer data) {
    auto* state = static_cast<TrackState*>(data);
    // Cleared first so that Track does not remove a source that has already finished.
    state->QuitSource = 0;
    g_main_loop_quit(state->Loop);
    return G_SOURCE_REMOVE;
}

void OnDeactivated(GtkMenuShell*, gpointer data) {
    // The chosen item is activated right after the menu deactivates, so the
    // wait ends one turn of the loop later.
    auto* state = static_cast<TrackState*>(data);
    // A second deactivation must not queue a second quit.
    if (state->QuitSource == 0) {
        state->QuitSource = g_idle_add_full(G_PRIORITY_HIGH, QuitTrack, data, nullptr);
    }
}

// Recurses into submenus with the same state, so a choice at any depth reaches Track.
void AddItems(GtkWidget* shell, const std::vector<MenuItem>& items,
              const std::vector<UINT>& checked, TrackState& state) {
    for (const MenuItem& entry : items) {
        GtkWidget* item = nullptr;
        if (entry.Separator) {
            item = gtk_separator_menu_item_new();
        } else {
            const std::string label = WideToUtf8(entry.Text);
            // Linear search, so every entry whose id is in the list shows checked.
            const bool isChecked =
                std::find(checked.begin(), checked.end(), entry.Id) != checked.end();
            if (isChecked) {
                item = gtk_check_menu_item_new_with_label(label.c_str());
                gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), TRUE);
            } else {
                item = gtk_menu_item_new_with_label(label.c_str());
            }
            // Submenu owners carry no command and never set Chosen.
            if (entry.Popup) {
                GtkWidget* sub = gtk_menu_new();
                AddItems(sub, entry.Items, checked, state);
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), sub);
            } else {
                g_object_set_data(G_OBJECT(item), "kelvo-command", GUINT_TO_POINTER(entry.Id));
                g_signal_connect(item, "activate", G_CALLBACK(OnItemActivated), &state);
            }
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(shell), item);
        gtk_widget_show(item);
    }
}

} // namespace

// Only the first top-level popup is kept. On any failure, Popup and Checked are left as they were.
bool CPopupMenu::Load(HINSTANCE module, WORD id) {
    MenuResource resource;
    if (!LoadMenuResource(module, id, resource)) {
        return false;
    }
    for (MenuItem& entry : resource.Items) {
        if (entry.Popup) {
            Popup = std::move(entry);
            Checked.clear();
            return true;
        }
    }
    return false;
}

// Always succeeds, and never stores an id twice.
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

UINT CPopupMenu::Track(HWND, POINT at) {
    if (!InitializePlatform() || Popup.Items.empty()) {
        return 0;
    }
    if (ShowingMenu != nullptr) {
        gtk_menu_shell_cancel(GTK_MENU_SHELL(ShowingMenu));
    }
    TrackState state;
    GtkWidget* menu = gtk_menu_new();
    AddItems(menu, Popup.Items, Checked, state);
    // Anchored to the root window, so a hidden owner (the tray menu's) does
    // not matter.
    GdkWindow* root = gdk_get_default_root_window();
    // A 1x1 rectangle with north-west gravity on both sides puts the menu's top-left corner at the
    // point.
    const GdkRectangle anchor{at.x, at.y, 1, 1};
    gtk_menu_set_screen(GTK_MENU(menu), gdk_window_get_screen(root));
    state.Loop = g_main_loop_new(nullptr, FALSE);
    const gulong deactivated =
        g_signal_connect(menu, "deactivate", G_CALLBACK(OnDeactivated), &state);
    // Messages posted meanwhile wait for the command chosen here.
    CHoldPostedMessages hold;
    gtk_menu_popup_at_rect(GTK_MENU(menu), root, &anchor, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, nullptr);
    // A menu that could not pop up, for example without a grab, is never run.
    if (gtk_widget_get_visible(menu)) {
        ShowingMenu = menu;
        // Escape and clicks elsewhere take the grab away and deactivate it.
        g_main_loop_run(state.Loop);
        ShowingMenu = nullptr;
    } else {
        state.Chosen = 0;
    }
    // Disconnected before destruction so that nothing reaches OnDeactivated with a state that is
    // about to go away.
    g_signal_handler_disconnect(menu, deactivated);
    // An idle left pending would call QuitTrack on a dead state and loop.
    if (state.QuitSource != 0) {
        g_source_remove(state.QuitSource);
    }
    gtk_widget_destroy(menu);
    g_main_loop_unref(state.Loop);
    return state.Chosen;
}

bool IsPopupMenuShowing() {
    return ShowingMenu != nullptr && gtk_widget_get_mapped(ShowingMenu);
}

bool GetPopupMenuRect(RECT* rect) {
    if (!IsPopupMenuShowing() || rect == nullptr) {
        return false;
    }
    // The popup's toplevel window gives the on-screen origin and size.
    GtkWidget* top = gtk_widget_get_toplevel(ShowingMenu);
    GdkWindow* window = gtk_widget_get_window(top);
    if (window == nullptr) {
        return false;
    }
    int x = 0;
    int y = 0;
    gdk_window_get_origin(window, &x, &y);
    rect->left = x;
    rect->top = y;
    rect->right = x + gdk_window_get_width(window);
    rect->bottom = y + gdk_window_get_height(window);
    return true;
}

} // namespace plat
