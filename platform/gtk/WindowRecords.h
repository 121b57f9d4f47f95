// What the GTK backend keeps for each window handle. Backend-internal; UI
// thread only except where marked.
#pragma once

#include "platform/Surface.h"
#include "platform/Types.h"
#include "platform/Window.h"

#include <cstdint>
#include <gtk/gtk.h>
#include <string>
#include <vector>

namespace plat::gtkbackend {

struct WindowClassRecord {
    WindowClassInfo Info;
    GdkPixbuf* Icon = nullptr;
};

enum class LayerMode { Plain, ColorKey, PerPixel };

struct WindowRecord {
    HWND Handle = nullptr;
    WindowClassRecord* Class = nullptr;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    std::wstring Title;
    HWND Owner = nullptr;
    std::intptr_t UserData = 0;
    bool Destroying = false;

    GtkWidget* Window = nullptr;
    GtkWidget* Overlay = nullptr;
    bool AlphaVisual = false; // the window's pixels carry alpha
    bool Composited = false;  // ...and a compositor on the screen honours it now

    RECT Rect{}; // screen coordinates, as last asked for or reported
    bool Visible = false;
    bool Parked = false; // shown, but kept unmapped while outside every monitor
    bool Iconic = false;
    bool Maximized = false;
    bool Active = false;

    // The back buffer (client size) and what goes on the screen. The buffer
    // is made when the window is first painted and let go while the window
    // is hidden (or shows a per-pixel picture instead); Surface keeps the
    // client size either way. A colour-keyed window's key pixels are made
    // clear in the buffer itself once painted, so it is shown as it is.
    cairo_surface_t* Buffer = nullptr;
    PlatformSurface Surface;
    bool Sized = false; // Surface has taken the client size at least once
    cairo_region_t* Invalid = nullptr;
    cairo_region_t* Asked = nullptr; // the invalid area handed to the current WM_PAINT
    bool ErasePending = false;
    bool Painting = false;
    bool PaintBegun = false; // BeginPaint ran during the current WM_PAINT
    // The per-pixel alpha picture and its hard-outline form (made when
    // needed), both kept by the X server once handed over, as the system
    // keeps a layered window's picture.
    cairo_surface_t* Picture = nullptr;
    cairo_surface_t* HardPicture = nullptr;
    int PictureWidth = 0;
    int PictureHeight = 0;

    LayerMode Layer = LayerMode::Plain;
    COLORREF ColorKey = 0;
    BYTE Alpha = 255;
    DWORD LayerFlags = 0;
    bool HasRegion = false;
    cairo_region_t* AppliedShape = nullptr; // outline last given to the window system
    // The solid pixels of what is shown (the keyed buffer or Picture) as a
    // region; null until first needed.
    cairo_region_t* SolidPixels = nullptr;
    // A colour-keyed window's solid pixels, one bit each, rows of
    // SolidMaskWords words: painting compares against it, so the outline is
    // only worked out again when painting changed which pixels are clear.
    std::vector<std::uint64_t> SolidMask;
    int SolidMaskWords = 0;
    bool SolidMaskValid = false;
    std::vector<RECT> Region;

    // Mouse tracking.
    DWORD TrackFlags = 0;
    DWORD HoverMs = 400;
    guint HoverTimer = 0;
    bool PointerInside = false;
    POINT PointerClient{};
    WPARAM PointerKeys = 0;

    // The last button press, for drags started from it and double clicks.
    guint PressButton = 0;
    double PressRootX = 0;
    double PressRootY = 0;
    guint32 PressTime = 0;
    guint ClickButton = 0;
    guint32 ClickTime = 0;
    int ClickX = 0;
    int ClickY = 0;
    bool ClickWasDouble = false;

    HCURSOR AppliedCursor = nullptr;
    // The window manager answers our geometry requests in order, so until it
    // reports the one we asked for last, any other report may be the answer
    // to an earlier request and must not undo the later one.
    bool RequestPending = false;
    RECT Requested{};
    guint SettleTimer = 0;
    RECT Reported{};
    // Minimising and restoring are answered in order too: until the report
    // of the state last asked for arrives, a contrary one is stale.
    bool IconicPending = false;
    bool IconicReported = false;
    guint IconicSettleTimer = 0;
    guint ShapeSettleTimer = 0;
};

// Any thread.
bool IsLiveWindow(HWND hwnd);

// UI thread.
WindowRecord* FindRecord(HWND hwnd);
LRESULT CallProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// WM_SETCURSOR, as the system sends it before each mouse message.
void BeforeMouseMessage(const MSG& msg);
bool TranslateKeyMessage(const MSG& msg);
// Records the class name in the window's WM_CLASS, where other processes
// look for it.
void SetClassHint(GdkWindow* window, const std::string& className);
// Global X event filters: messages from other processes.
void InstallEventFilters();
// Applies a cursor to the window's toolkit window.
void ApplyCursor(WindowRecord* record, HCURSOR cursor);
// The window under the pointer, or the one it last left, or null.
HWND PointerTarget();

} // namespace plat::gtkbackend
