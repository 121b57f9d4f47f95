// Key events become queued key messages, and WM_CHAR follows a WM_KEYDOWN
// the loop translates.
#include "platform/gtk/MessageQueue.h"
#include "platform/gtk/WindowBackend.h"

namespace plat::gtkbackend {

namespace {

// Key of the last WM_KEYDOWN taken, and the character it makes.
MSG LastKeyDown{};

wchar_t LastKeyChar = 0;

// Lower- and upper-case letters both give the upper-case code, so GDK_KEY_c and GDK_KEY_C both
// give 'A' + 2 = 'C'. Function keys go by their offset from F1, so F3 gives VK_F1 + 2. Any key not
// listed gives 0, which OnKey treats as a key it does not handle.
UINT VirtualKey(guint keyval) {
    if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) {
        return 'A' + (keyval - GDK_KEY_a);
    }
    if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) {
        return 'A' + (keyval - GDK_KEY_A);
    }
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) {
        return '0' + (keyval - GDK_KEY_0);
    }
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) {
        return VK_F1 + (keyval - GDK_KEY_F1);
    }
    switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
        return VK_RETURN;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
        return VK_TAB;
    case GDK_KEY_BackSpace:
        return VK_BACK;
    case GDK_KEY_Escape:
        return VK_ESCAPE;
    case GDK_KEY_space:
        return VK_SPACE;
    case GDK_KEY_Delete:
        return VK_DELETE;
    case GDK_KEY_Insert:
        return VK_INSERT;
    case GDK_KEY_Home:
        return VK_HOME;
    case GDK_KEY_End:
        return VK_END;
    case GDK_KEY_Page_Up:
        return VK_PRIOR;
    case GDK_KEY_Page_Down:
        return VK_NEXT;
    case GDK_KEY_Left:
        return VK_LEFT;
    case GDK_KEY_Right:
        return VK_RIGHT;
    case GDK_KEY_Up:
        return VK_UP;
    case GDK_KEY_Down:
        return VK_DOWN;
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
        return VK_SHIFT;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
        return VK_CONTROL;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
        return VK_MENU;
    default:
        return 0;
    }
}

} // namespace

// Returns TRUE once a message is posted, and FALSE when the key is left to the toolkit: an unknown
// window, a focused hosted child, or an unmapped key.
gboolean OnKey(GtkWidget* widget, GdkEventKey* event, gpointer data) {
    const HWND hwnd = FromData(data);
    if (FindRecord(hwnd) == nullptr) {
        return FALSE;
    }
    // Keys for a hosted child that has the focus go to the child.
    if (gtk_window_get_focus(GTK_WINDOW(widget)) != nullptr) {
        return FALSE;
    }
    const UINT vk = VirtualKey(event->keyval);
    if (vk == 0) {
        return FALSE;
    }
    const bool press = event->type == GDK_KEY_PRESS;
    // Holding Alt, or pressing Alt itself, turns the message into its WM_SYS variant.
    const bool alt = (event->state & GDK_MOD1_MASK) != 0 || vk == VK_MENU;
    const UINT message =
        press ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    // Repeat count 1 in the low word and the low byte of the hardware keycode in bits 16 to 23. A
    // release also sets the top two bits, the previous-state and transition bits of a keystroke
    // lParam.
    LPARAM lParam = 1 | (static_cast<LPARAM>(event->hardware_keycode & 0xFF) << 16);
    if (!press) {
        lParam |= static_cast<LPARAM>(0xC0000000u);
    }
    const MSG msg = MakeMessage(hwnd, message, vk, lParam, event->time, 0, 0);
    // Only a plain WM_KEYDOWN is remembered, so a WM_SYSKEYDOWN never gets a WM_CHAR. Return gives
    // '\r'. A key without a Unicode character gives 0, which stops TranslateKeyMessage.
    if (message == WM_KEYDOWN) {
        LastKeyDown = msg;
        const gunichar c = gdk_keyval_to_unicode(event->keyval);
        LastKeyChar = (vk == VK_RETURN) ? L'\r' : static_cast<wchar_t>(c);
    }
    CMessageQueue::Instance().Post(msg);
    return TRUE;
}

// Only the most recent WM_KEYDOWN is translated, matched field by field. Clearing LastKeyChar
// means a second call for the same message returns false and posts no second WM_CHAR.
bool TranslateKeyMessage(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || LastKeyChar == 0 || msg.hwnd != LastKeyDown.hwnd ||
        msg.wParam != LastKeyDown.wParam || msg.lParam != LastKeyDown.lParam ||
        msg.time != LastKeyDown.time) {
        return false;
    }
    MSG charMsg = msg;
    charMsg.message = WM_CHAR;
    charMsg.wParam = static_cast<WPARAM>(LastKeyChar);
    LastKeyChar = 0;
    CMessageQueue::Instance().PostFront(charMsg);
    return true;
}

} // namespace plat::gtkbackend
