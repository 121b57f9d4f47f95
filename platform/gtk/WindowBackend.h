// Windows on GTK: one undecorated, app-paintable GtkWindow per handle, with
// a GtkOverlay for hosted children. Toolkit events become window messages:
// input is queued (so the loop's filters see it), painting, sizing, moving
// and activation are sent at once, as the window system would.
//
// What the files of the window backend share; each file's opening comment
// says which job it does. UI thread only, unless marked.
#pragma once

#include "platform/MessageLoop.h"
#include "platform/UiThread.h"
#include "platform/Window.h"
#include "platform/gtk/GtkWindowInternals.h"
#include "platform/gtk/WindowRecords.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace plat::gtkbackend {

inline std::uintptr_t Key(HWND hwnd) {
    return reinterpret_cast<std::uintptr_t>(hwnd);
}
inline gpointer Data(HWND hwnd) {
    return reinterpret_cast<gpointer>(hwnd);
}
inline HWND FromData(gpointer data) {
    return reinterpret_cast<HWND>(data);
}

inline int Width(const RECT& r) {
    return r.right - r.left;
}
inline int Height(const RECT& r) {
    return r.bottom - r.top;
}
inline bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline LPARAM PackPoint(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(static_cast<std::int16_t>(x)),
                      static_cast<WORD>(static_cast<std::int16_t>(y)));
}

inline GdkWindow* GdkOf(WindowRecord* record) {
    return record->Window != nullptr ? gtk_widget_get_window(record->Window) : nullptr;
}

// Runs work on the UI thread (at once when already there); fallback when
// it could not run because the loop has ended.
template <typename Result, typename Work>
Result OnUi(Result fallback, Work&& work) {
    if (IsUiThread()) {
        return work();
    }
    Result result = fallback;
    if (!RunOnUiThread([&] { result = work(); })) {
        return fallback;
    }
    return result;
}

// Without a compositor a per-pixel window shows the pixels from this alpha up
// as opaque and cuts the rest away.
constexpr std::uint32_t HARD_OUTLINE_ALPHA = 128;

// WindowRegistry.cpp: the table of live windows (any thread).
WindowRecord* AddRecord(std::unique_ptr<WindowRecord> record); // gives it its handle
std::unique_ptr<WindowRecord> TakeRecord(HWND hwnd);
std::vector<HWND> AllWindows();
std::vector<HWND> OwnedWindows(HWND owner);

// WindowClasses.cpp
WindowClassRecord* FindClass(std::wstring_view name);

// WindowPainting.cpp
void QueueScreenUpdate(WindowRecord* record, const RECT* rect);
void InvalidateAll(WindowRecord* record, bool erase);
// The buffer follows the client size (keeping what still fits).
void EnsureBuffer(WindowRecord* record);
// Lets the buffer go; the whole window is painted anew when next shown.
void ReleaseBuffer(WindowRecord* record);
void PaintNow(HWND hwnd, bool fromDraw);
gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data);

// WindowShapes.cpp
void ForgetSolidPixels(WindowRecord* record);
void ApplyShapes(WindowRecord* record);
gboolean OnMapped(GtkWidget*, GdkEvent*, gpointer data);
void WatchCompositing(GdkScreen* screen);

// LayeredWindow.cpp
// Makes the key pixels of area (of the whole buffer when nothing is known
// of it yet) clear in the buffer; true when which pixels are solid changed.
bool UpdateKeyed(WindowRecord* record, const cairo_rectangle_int_t& area);
// The solid pixels a colour-keyed window's painting left, as a region.
cairo_region_t* KeyedSolidRegion(WindowRecord* record);
cairo_surface_t* HardOutlinePicture(WindowRecord* record);
// The pixels of a window's picture (or its hard-outline form) as an image,
// fetched from the X server when it keeps them; the caller destroys it.
cairo_surface_t* PicturePixels(WindowRecord* record, cairo_surface_t* picture);

// WindowGeometry.cpp
void AdoptGeometry(HWND hwnd, const RECT& reported);
void NoteRequest(WindowRecord* record);
gboolean OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data);
bool OutsideEveryMonitor(const RECT& rect);

// WindowShowState.cpp
void MapNow(WindowRecord* record, bool activate);
void ShowNow(HWND hwnd, bool activate);
void HideNow(HWND hwnd);
gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data);
void OnActiveChanged(GObject* object, GParamSpec*, gpointer data);

// WindowAttributes.cpp
void ApplyTaskbarHint(WindowRecord* record);

// WindowPointerInput.cpp
MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, guint32 time, double rootX,
                double rootY);
gboolean OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer data);
gboolean OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer data);
gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data);
gboolean OnScroll(GtkWidget*, GdkEventScroll* event, gpointer data);
gboolean OnEnter(GtkWidget*, GdkEventCrossing* event, gpointer data);
gboolean OnLeave(GtkWidget*, GdkEventCrossing* event, gpointer data);
void ForgetPointerWindow(HWND hwnd);

// WindowKeyboardInput.cpp
gboolean OnKey(GtkWidget* widget, GdkEventKey* event, gpointer data);

// DefaultWindowProcedure.cpp
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data);

// WindowChildren.cpp
void AddChildAreas(WindowRecord* record, cairo_region_t* region);
gboolean OnChildPosition(GtkOverlay*, GtkWidget* child, GdkRectangle* allocation, gpointer);

} // namespace plat::gtkbackend
