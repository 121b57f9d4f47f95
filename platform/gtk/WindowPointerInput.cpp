// Pointer events become queued mouse messages: buttons with our own double
// clicks, motion, wheel, and the leave and hover tracking asked for.
#include "platform/Cursor.h"
#include "platform/gtk/MessageQueue.h"
#include "platform/gtk/WindowBackend.h"

#include <cstdlib>

namespace plat::gtkbackend {

namespace {

// The window the pointer last moved in or entered. It can outlive that window, which is why
// PointerTarget checks FindRecord and ForgetPointerWindow clears it.
HWND PointerHwnd = nullptr;

// GDK's button 3 is the right button and button 2 the middle one, hence the crossed mapping. Alt
// and the other modifiers are not reported.
WPARAM KeysFromState(guint state) {
    WPARAM keys = 0;
    if ((state & GDK_BUTTON1_MASK) != 0) {
        keys |= MK_LBUTTON;
    }
    if ((state & GDK_BUTTON3_MASK) != 0) {
        keys |= MK_RBUTTON;
    }
    if ((state & GDK_BUTTON2_MASK) != 0) {
        keys |= MK_MBUTTON;
    }
    if ((state & GDK_SHIFT_MASK) != 0) {
        keys |= MK_SHIFT;
    }
    if ((state & GDK_CONTROL_MASK) != 0) {
        keys |= MK_CONTROL;
    }
    return keys;
}

// Buttons above 3 give 0, and the press and release handlers then leave the event to the toolkit.
WPARAM ButtonKey(guint button) {
    switch (button) {
    case 1:
        return MK_LBUTTON;
    case 2:
        return MK_MBUTTON;
    case 3:
        return MK_RBUTTON;
    default:
        return 0;
    }
}

// Client coordinates of a pointer event, wherever inside the window it hit.
POINT ClientPoint(WindowRecord* record, GdkWindow* eventWindow, double x, double y, double rootX,
                  double rootY) {
    // An event on the window's own GdkWindow already has client coordinates. One from a subwindow,
    // such as a hosted child, is worked out from root coordinates: root (500, 300) with Rect.left
    // 400 and Rect.top 200 gives (100, 100).
    if (eventWindow == GdkOf(record)) {
        return POINT{static_cast<int>(x), static_cast<int>(y)};
    }
    return POINT{static_cast<int>(rootX) - record->Rect.left,
                 static_cast<int>(rootY) - record->Rect.top};
}

// A one-shot timer. The id is cleared first so that RestartHoverTimer never removes a source that
// has already finished. TME_HOVER is dropped, so each request gives at most one WM_MOUSEHOVER. No
// event time is at hand, so the time comes from the monotonic clock in milliseconds.
gboolean OnHoverTimer(gpointer data) {
    const HWND hwnd = FromData(data);
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return G_SOURCE_REMOVE;
    }
    record->HoverTimer = 0;
    if ((record->TrackFlags & TME_HOVER) != 0 && record->PointerInside) {
        record->TrackFlags &= ~TME_HOVER;
        MSG msg;
        msg.hwnd = hwnd;
        msg.message = WM_MOUSEHOVER;
        msg.wParam = record->PointerKeys;
        msg.lParam = PackPoint(record->PointerClient.x, record->PointerClient.y);
        msg.time = static_cast<DWORD>(g_get_monotonic_time() / 1000);
        msg.pt = POINT{record->Rect.left + record->PointerClient.x,
                       record->Rect.top + record->PointerClient.y};
        CMessageQueue::Instance().Post(msg);
    }
    return G_SOURCE_REMOVE;
}

// Each motion calls this, so hover fires only after the pointer has rested for HoverMs. Once
// TME_HOVER is cleared or the pointer is outside, it only removes the pending timer.
void RestartHoverTimer(WindowRecord* record) {
    if (record->HoverTimer != 0) {
        g_source_remove(record->HoverTimer);
        record->HoverTimer = 0;
    }
    if ((record->TrackFlags & TME_HOVER) != 0 && record->PointerInside) {
        record->HoverTimer = g_timeout_add(record->HoverMs, OnHoverTimer, Data(record->Handle));
    }
}

} // namespace

MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, guint32 time, double rootX,
                double rootY) {
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = time;
    msg.pt = POINT{static_cast<int>(rootX), static_cast<int>(rootY)};
    return msg;
}

// GDK's own 2BUTTON and 3BUTTON press events are consumed with TRUE, so each click reaches the
// queue only once, as a plain press.
gboolean OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer data) {
    const HWND hwnd = FromData(data);
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr || event->type != GDK_BUTTON_PRESS) {
        // The toolkit's own double-click events are replaced by ours below.
        return TRUE;
    }
    const WPARAM buttonKey = ButtonKey(event->button);
    if (buttonKey == 0) {
        return FALSE;
    }
    record->PressButton = event->button;
    record->PressRootX = event->x_root;
    record->PressRootY = event->y_root;
    record->PressTime = event->time;
    const POINT pt =
        ClientPoint(record, event->window, event->x, event->y, event->x_root, event->y_root);

    // These defaults stay in force if the settings lookup does not write the values.
    gint doubleTime = 400;
    gint doubleDistance = 5;
    g_object_get(gtk_widget_get_settings(record->Window), "gtk-double-click-time", &doubleTime,
                 "gtk-double-click-distance", &doubleDistance, nullptr);
    // After a click that counted as double, the next one is a plain press again. Four quick clicks
    // therefore give down, double, down, double. The time check is unsigned: ClickTime 1000 and
    // time 1300 give 300, which is within 400.
    const bool isDouble = (record->Class->Info.Style & CS_DBLCLKS) != 0 &&
                          !record->ClickWasDouble && record->ClickButton == event->button &&
                          event->time - record->ClickTime <= static_cast<guint32>(doubleTime) &&
                          std::abs(pt.x - record->ClickX) <= doubleDistance &&
                          std::abs(pt.y - record->ClickY) <= doubleDistance;
    record->ClickWasDouble = isDouble;
    record->ClickButton = event->button;
    record->ClickTime = event->time;
    record->ClickX = pt.x;
    record->ClickY = pt.y;

    UINT message = 0;
    switch (event->button) {
    case 1:
        message = isDouble ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
        break;
    case 2:
        message = isDouble ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN;
        break;
    // Only button 3 reaches here, since buttons without a ButtonKey have already returned.
    default:
        message = isDouble ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN;
        break;
    }
    CMessageQueue::Instance().Post(
        MakeMessage(hwnd, message, KeysFromState(event->state) | buttonKey, PackPoint(pt.x, pt.y),
                    event->time, event->x_root, event->y_root));
    return TRUE;
}

gboolean OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
    const HWND hwnd = FromData(data);
    WindowRecord* record = FindRecord(hwnd);
    const WPARAM buttonKey = ButtonKey(event->button);
    if (record == nullptr || buttonKey == 0) {
        return FALSE;
    }
    const POINT pt =
        ClientPoint(record, event->window, event->x, event->y, event->x_root, event->y_root);
    const UINT message = event->button == 1   ? WM_LBUTTONUP
                         : event->button == 2 ? WM_MBUTTONUP
                                              : WM_RBUTTONUP;
    // GDK's state describes the moment before the event, so the released button is removed from
    // the keys.
    CMessageQueue::Instance().Post(
        MakeMessage(hwnd, message, KeysFromState(event->state) & ~buttonKey, PackPoint(pt.x, pt.y),
                    event->time, event->x_root, event->y_root));
    return TRUE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
    const HWND hwnd = FromData(data);
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return FALSE;
    }
    const POINT pt =
        ClientPoint(record, event->window, event->x, event->y, event->x_root, event->y_root);
    record->PointerInside = true;
    PointerHwnd = hwnd;
    record->PointerClient = pt;
    record->PointerKeys = KeysFromState(event->state);
    RestartHoverTimer(record);
    // Position and keys are stored for WM_MOUSEHOVER, which has no event of its own to read them
    // from. The message goes through PostMouseMove rather than Post.
    CMessageQueue::Instance().PostMouseMove(MakeMessage(hwnd, WM_MOUSEMOVE, record->PointerKeys,
                                                        PackPoint(pt.x, pt.y), event->time,
                                                        event->x_root, event->y_root));
    return TRUE;
}

gboolean OnScroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
    const HWND hwnd = FromData(data);
    if (FindRecord(hwnd) == nullptr) {
        return FALSE;
    }
    // Up gives +WHEEL_DELTA and down gives -WHEEL_DELTA. A smooth delta_y is negated and scaled,
    // so 0.5 gives -60. Left, right and purely horizontal smooth scrolls give 0 and are consumed
    // without a message.
    int delta = 0;
    if (event->direction == GDK_SCROLL_UP) {
        delta = WHEEL_DELTA;
    } else if (event->direction == GDK_SCROLL_DOWN) {
        delta = -WHEEL_DELTA;
    } else if (event->direction == GDK_SCROLL_SMOOTH) {
        delta = static_cast<int>(-event->delta_y * WHEEL_DELTA);
    }
    if (delta == 0) {
        return TRUE;
    }
    // The cast to WORD stores a negative delta in two's complement, so -120 becomes 0xFF88 in the
    // high word.
    const WPARAM wParam = (KeysFromState(event->state) & 0xFFFF) |
                          (static_cast<WPARAM>(static_cast<WORD>(delta)) << 16);
    // The wheel reports screen coordinates.
    CMessageQueue::Instance().Post(
        MakeMessage(hwnd, WM_MOUSEWHEEL, wParam,
                    PackPoint(static_cast<int>(event->x_root), static_cast<int>(event->y_root)),
                    event->time, event->x_root, event->y_root));
    return TRUE;
}

gboolean OnEnter(GtkWidget*, GdkEventCrossing* event, gpointer data) {
    const HWND hwnd = FromData(data);
    WindowRecord* record = FindRecord(hwnd);
    // Crossings caused by grabs and ungrabs are ignored. Only a real entry sets the cursor.
    if (record == nullptr || event->mode != GDK_CROSSING_NORMAL) {
        return FALSE;
    }
    record->PointerInside = true;
    PointerHwnd = hwnd;
    ApplyCursor(record, GetCursor());
    return FALSE;
}

gboolean OnLeave(GtkWidget*, GdkEventCrossing* event, gpointer data) {
    const HWND hwnd = FromData(data);
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr || event->mode != GDK_CROSSING_NORMAL) {
        return FALSE;
    }
    // Moving onto a hosted child counts as leaving, as it does for a
    // child window elsewhere.
    record->PointerInside = false;
    if (record->HoverTimer != 0) {
        g_source_remove(record->HoverTimer);
        record->HoverTimer = 0;
    }
    // Leave tracking is one-shot: posting WM_MOUSELEAVE clears every tracking flag. Hover tracking
    // is dropped on any leave.
    if ((record->TrackFlags & TME_LEAVE) != 0) {
        record->TrackFlags = 0;
        CMessageQueue::Instance().Post(
            MakeMessage(hwnd, WM_MOUSELEAVE, 0, 0, event->time, event->x_root, event->y_root));
    }
    record->TrackFlags &= ~TME_HOVER;
    return FALSE;
}

void BeforeMouseMessage(const MSG& msg) {
    // The hit-test code is HTCLIENT in the low word and the mouse message in the high word. Wheel
    // messages, which carry screen coordinates, get no WM_SETCURSOR.
    if (msg.hwnd != nullptr && msg.message != WM_MOUSEWHEEL) {
        CallProcedure(msg.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(msg.hwnd),
                      MAKELPARAM(static_cast<WORD>(HTCLIENT), static_cast<WORD>(msg.message)));
    }
}

void ForgetPointerWindow(HWND hwnd) {
    if (PointerHwnd == hwnd) {
        PointerHwnd = nullptr;
    }
}

HWND PointerTarget() {
    return FindRecord(PointerHwnd) != nullptr ? PointerHwnd : nullptr;
}

} // namespace plat::gtkbackend

namespace plat {

using namespace gtkbackend;

bool TrackMouseEvent(HWND hwnd, DWORD flags, DWORD hoverMs) {
    return OnUi(false, [&] {
        WindowRecord* record = FindRecord(hwnd);
        if (record == nullptr) {
            return false;
        }
        const DWORD kinds = flags & (TME_HOVER | TME_LEAVE);
        // A cancel clears only the kinds named in flags, and RestartHoverTimer then drops a
        // pending hover timer.
        if ((flags & TME_CANCEL) != 0) {
            record->TrackFlags &= ~kinds;
            RestartHoverTimer(record);
            return true;
        }
        if ((kinds & TME_LEAVE) != 0) {
            // Asking for leave tracking while the pointer is already outside posts WM_MOUSELEAVE
            // at once, instead of waiting for a leave that will not come.
            if (!record->PointerInside) {
                PostWindowMessage(hwnd, WM_MOUSELEAVE, 0, 0);
            } else {
                record->TrackFlags |= TME_LEAVE;
            }
        }
        if ((kinds & TME_HOVER) != 0) {
            // HOVER_DEFAULT becomes 400 ms. Asking again restarts the countdown.
            record->HoverMs = hoverMs == HOVER_DEFAULT ? 400 : hoverMs;
            record->TrackFlags |= TME_HOVER;
            RestartHoverTimer(record);
        }
        return true;
    });
}

} // namespace plat
