// What the Win32 backend keeps beside each window of a class registered
// through the layer. The window system itself holds everything else (styles,
// geometry, show state, owner, title); this is only what it has no slot for.
// Backend-internal; UI thread only.
#pragma once

#include "platform/Surface.h"
#include "platform/Types.h"
#include "platform/Window.h"

namespace plat::win32backend {

struct WindowClassRecord {
    WindowClassInfo Info;
    HICON Icon = nullptr;
    HBRUSH Background = nullptr;
};

struct WindowRecord {
    HWND Handle = nullptr;
    WindowClassRecord* Class = nullptr;

    // The back buffer: a top-down 32-bit DIB section as large as the client
    // area, which the toolkit composites into through Surface.
    HBITMAP Buffer = nullptr;
    HDC BufferDc = nullptr;
    HGDIOBJ BufferDcOldBitmap = nullptr;
    PlatformSurface Surface;

    // What the launcher asked to be repainted. The system's own update
    // region also grows when a window is uncovered; that part is copied from
    // the buffer without asking the procedure.
    HRGN Invalid = nullptr;
    bool ErasePending = false;
    bool Painting = false; // inside the procedure's WM_PAINT
    HDC PaintDc = nullptr; // the window's device context during a pass
    RECT PaintRect{};      // what the pass repaints (client coordinates)
};

} // namespace plat::win32backend
