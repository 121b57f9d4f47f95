/*
 * Reports whether Ctrl, Shift or Alt is held from the default display's current modifier state;
 * VK_MENU maps to Mod1, and any other key, or no display, reads as not down.
 */
#include "platform/Keyboard.h"

#include <gtk/gtk.h>

namespace plat {

bool IsKeyDown(UINT virtualKey) {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) {
        return false;
    }
    const guint state = gdk_keymap_get_modifier_state(gdk_keymap_get_for_display(display));
    switch (virtualKey) {
    case VK_CONTROL:
        return (state & GDK_CONTROL_MASK) != 0;
    case VK_SHIFT:
        return (state & GDK_SHIFT_MASK) != 0;
    case VK_MENU:
        return (state & GDK_MOD1_MASK) != 0;
    default:
        return false;
    }
}

} // namespace plat
