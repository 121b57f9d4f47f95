/*
 * Shows a modal GTK message dialog on the UI thread and maps its response to IDYES, IDNO or IDOK.
 * The dialog is parented to the owner only when that window is visible, not iconic and overlapping
 * the primary monitor; otherwise it is centred on the screen. ShowMessageBox hands RunBox to
 * RunOnUiThread and keeps a preset default when the platform cannot start or the task never runs.
 */
#include "platform/MessageBox.h"

#include "platform/MessageLoop.h"
#include "platform/TextCodec.h"
#include "platform/UiThread.h"
#include "platform/gtk/WindowRecords.h"

#include <gtk/gtk.h>

namespace plat {

namespace {

bool IsYesNo(UINT type) {
    // The low nibble is the button set; only MB_YESNO gets Yes and No, everything else a single OK
    // button.
    return (type & 0xF) == MB_YESNO;
}

GtkMessageType MessageType(UINT type) {
    // Bits 0xF0 pick the icon; anything unlisted shows no icon type.
    switch (type & 0xF0) {
    case MB_ICONERROR:
        return GTK_MESSAGE_ERROR;
    case MB_ICONQUESTION:
        return GTK_MESSAGE_QUESTION;
    case MB_ICONWARNING:
        return GTK_MESSAGE_WARNING;
    case MB_ICONINFORMATION:
        return GTK_MESSAGE_INFO;
    default:
        return GTK_MESSAGE_OTHER;
    }
}

int RunBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) {
    if (!InitializePlatform()) {
        return IsYesNo(type) ? IDNO : IDCANCEL;
    }
    gtkbackend::WindowRecord* ownerRecord = gtkbackend::FindRecord(owner);
    // An owner that is hidden or parked off the screen would take the box
    // out of sight with it; such a box is centred on the screen instead.
    GtkWindow* parent = nullptr;
    if (ownerRecord != nullptr && ownerRecord->Visible && !ownerRecord->Iconic) {
        GdkRectangle screen{};
        GdkDisplay* display = gdk_display_get_default();
        GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
        if (monitor == nullptr) {
            monitor = gdk_display_get_monitor(display, 0);
        }
        if (monitor != nullptr) {
            gdk_monitor_get_geometry(monitor, &screen);
        }
        const RECT& r = ownerRecord->Rect;
        // Strict overlap: with a monitor at 0,0 sized 1920x1080, an owner whose left edge is 1920
        // fails, since touching the edge is not overlap.
        if (r.right > screen.x && r.bottom > screen.y && r.left < screen.x + screen.width &&
            r.top < screen.y + screen.height) {
            parent = GTK_WINDOW(ownerRecord->Window);
        }
    }
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, MessageType(type),
                                               GTK_BUTTONS_NONE, "%s", WideToUtf8(text).c_str());
    GtkWindow* window = GTK_WINDOW(dialog);
    gtk_window_set_title(window, WideToUtf8(caption).c_str());
    gtk_window_set_position(window,
                            parent != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(window, TRUE);
    GtkWidget* defaultButton = nullptr;
    if (IsYesNo(type)) {
        // MB_DEFBUTTON2 makes No the default; otherwise Yes.
        GtkWidget* yes = gtk_dialog_add_button(GTK_DIALOG(dialog), "是(_Y)", GTK_RESPONSE_YES);
        GtkWidget* no = gtk_dialog_add_button(GTK_DIALOG(dialog), "否(_N)", GTK_RESPONSE_NO);
        defaultButton = (type & MB_DEFBUTTON2) != 0 ? no : yes;
    } else {
        defaultButton = gtk_dialog_add_button(GTK_DIALOG(dialog), "确定", GTK_RESPONSE_OK);
    }
    // Being the default lets Enter activate it, and focus makes it the keyboard target.
    gtk_widget_set_can_default(defaultButton, TRUE);
    gtk_widget_grab_default(defaultButton);
    gtk_widget_grab_focus(defaultButton);
    // Runs a nested main loop until a button is pressed or the dialog is closed.
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    // Closing a Yes/No box yields IDNO and an OK box IDOK, unlike the IDCANCEL returned when the
    // platform fails to start.
    switch (response) {
    case GTK_RESPONSE_YES:
        return IDYES;
    case GTK_RESPONSE_NO:
        return IDNO;
    case GTK_RESPONSE_OK:
        return IDOK;
    default:
        // Closed without a choice.
        return IsYesNo(type) ? IDNO : IDOK;
    }
}

} // namespace

int ShowMessageBox(HWND owner, std::wstring_view text, std::wstring_view caption, UINT type) {
    // RunBox takes owned strings; the caller blocks inside RunOnUiThread, so the captured
    // references stay valid.
    const std::wstring textCopy(text);
    const std::wstring captionCopy(caption);
    // Stays the answer when RunOnUiThread does not run the task.
    int answer = IsYesNo(type) ? IDNO : IDCANCEL;
    RunOnUiThread([&] { answer = RunBox(owner, textCopy, captionCopy, type); });
    return answer;
}

} // namespace plat
