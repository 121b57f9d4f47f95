// Top-level windows: classes with a window procedure, handles, geometry,
// stacking, painting and layered (see-through) windows. Every function runs
// on the UI thread; called from another thread it is carried over to the UI
// thread and waited for (see UiThread.h), and once the message loop has
// ended such a call does nothing and returns the "failed" value.
//
// Handles are never reused: a destroyed window's handle stays a harmless
// value for which IsWindow is false and every call fails quietly.
#pragma once

#include "platform/Types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// A class icon: premultiplied blue, green, red, alpha bytes, rows top
// first, Width * 4 bytes a row (the layout of a PlatformSurface).
struct IconImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Bgra;
};

struct WindowClassInfo {
    std::wstring Name;
    UINT Style = 0; // CS_*; CS_DBLCLKS turns a quick second press into a double click
    WNDPROC Procedure = nullptr;
    IconImage Icon;             // empty: no icon
    HCURSOR Cursor = nullptr;   // null: the arrow
    bool HasBackground = false; // DefWindowProcedure erases with Background
    COLORREF Background = RGB(255, 255, 255);
    // The messages other processes may post to windows of this class (see
    // ClassMessages.h); any other message from outside is dropped unseen.
    std::vector<UINT> OutsideMessages;
};

// False when the name is empty, the procedure missing, or the name taken.
bool RegisterWndClass(const WindowClassInfo& info);

// Creates a window of a registered class. WM_GETMINMAXINFO, WM_NCCREATE,
// WM_NCCALCSIZE and WM_CREATE reach the class procedure before this
// returns; FALSE from WM_NCCREATE or -1 from WM_CREATE destroys the window
// and yields null. The window starts hidden unless style has WS_VISIBLE.
// owner makes it an owned window: kept above its owner and minimised with it.
HWND CreateWindowHandle(DWORD exStyle, std::wstring_view className, std::wstring_view title,
                        DWORD style, int x, int y, int width, int height, HWND owner,
                        void* createParam = nullptr);

// Destroys owned windows first, then sends WM_DESTROY and WM_NCDESTROY.
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);

// The default handling: WM_CLOSE destroys, WM_PAINT validates, WM_ERASEBKGND
// fills the class background, WM_SETCURSOR shows the class cursor,
// WM_SYSCOMMAND moves, sizes, minimises, maximises, restores or closes.
LRESULT DefWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

std::wstring GetWindowClassName(HWND hwnd);
bool SetWindowTitle(HWND hwnd, std::wstring_view title);
std::wstring GetWindowTitle(HWND hwnd);

// The style words. Of the extended style WS_EX_TOPMOST (keep above),
// WS_EX_TOOLWINDOW / WS_EX_APPWINDOW (taskbar button) and WS_EX_LAYERED take
// effect at once. Both return the previous value.
DWORD GetWindowStyle(HWND hwnd);
DWORD SetWindowStyle(HWND hwnd, DWORD style);
DWORD GetWindowExStyle(HWND hwnd);
DWORD SetWindowExStyle(HWND hwnd, DWORD exStyle);

// A pointer-sized value the owner of the window may keep with it.
std::intptr_t GetWindowUserData(HWND hwnd);
std::intptr_t SetWindowUserData(HWND hwnd, std::intptr_t value);

// Returns whether the window was visible before. Sends WM_SHOWWINDOW when
// the visibility changes; SW_MINIMIZE of a hidden window shows it minimised.
bool ShowWindow(HWND hwnd, int showCommand);
// insertAfter: HWND_TOP, HWND_BOTTOM, HWND_TOPMOST, HWND_NOTOPMOST or a
// window to go below. WM_MOVE / WM_SIZE are sent before this returns.
bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint);
bool IsWindowVisible(HWND hwnd);
bool IsIconic(HWND hwnd);
bool IsZoomed(HWND hwnd);
// Raises and activates; the window manager may decline when another
// program has the user's attention.
bool SetForegroundWindow(HWND hwnd);
// Keyboard input to the window itself rather than to a hosted child.
bool SetFocus(HWND hwnd);
HWND GetForegroundWindow();

// Client and window rectangles are the same size: windows have no frame.
bool GetClientRect(HWND hwnd, RECT* rect);
bool GetWindowRect(HWND hwnd, RECT* rect);
bool ClientToScreen(HWND hwnd, POINT* point);
bool ScreenToClient(HWND hwnd, POINT* point);

// Limits what is shown and hit to the union of the rectangles (client
// coordinates); null removes the limit.
bool SetWindowRegion(HWND hwnd, const RECT* rects, std::size_t count);

// Painting. The window keeps a back buffer as large as its client area. A
// paint pass sends WM_PAINT with wParam = the buffer (an HSURFACE whose Clip is
// the invalid area); BeginPaint hands out the same buffer and validates it,
// sending WM_ERASEBKGND first when an erase was asked for. What was painted
// stays in the buffer, so uncovering a window needs no WM_PAINT. Hosted
// children (browser views) are drawn over the buffer.
HSURFACE BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
bool EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase);
bool ValidateRect(HWND hwnd, const RECT* rect);
// RDW_INVALIDATE marks, RDW_UPDATENOW paints before returning.
bool RedrawWindow(HWND hwnd, const RECT* rect, UINT flags);
// Paints now when anything is invalid and the window is visible.
bool UpdateWindow(HWND hwnd);

// Layered windows (WS_EX_LAYERED). With LWA_COLORKEY, pixels of exactly
// colorKey are see-through and let clicks fall to the window below; with
// LWA_ALPHA the whole window is drawn with the given opacity.
bool SetLayeredWindowAttributes(HWND hwnd, COLORREF colorKey, BYTE alpha, DWORD flags);
// Per-pixel alpha: the window shows a copy of picture (premultiplied) from
// now on instead of its painted buffer, takes the picture's size and, when
// screenPosition is given, moves there. Pixels with alpha 0 let clicks
// through. Without a compositor the translucent parts show over black.
bool UpdateLayeredWindow(HWND hwnd, const POINT* screenPosition, const PlatformSurface& picture);

// Mouse tracking, one request at a time: TME_LEAVE posts WM_MOUSELEAVE when
// the pointer leaves (at once when it is already outside); TME_HOVER posts
// WM_MOUSEHOVER after the pointer has rested hoverMs in the window.
// Each fires once per request; TME_CANCEL withdraws the given kinds.
bool TrackMouseEvent(HWND hwnd, DWORD flags, DWORD hoverMs = HOVER_DEFAULT);

// Posts WM_TIMER (wParam id) to the window every ms milliseconds until
// KillTimer or the window's end; setting an id again restarts it with the
// new period. Nothing runs between ticks.
bool SetTimer(HWND hwnd, WPARAM id, UINT ms);
// False when no such timer ran.
bool KillTimer(HWND hwnd, WPARAM id);

} // namespace plat
