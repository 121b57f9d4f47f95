// What a window does with a message its procedure leaves to the default:
// erasing, the class cursor, system commands (move and size drags, minimise,
// maximise, close), and the window manager's close button.
#include "platform/Cursor.h"
#include "platform/gtk/WindowBackend.h"

#include <algorithm>

namespace plat::gtkbackend {

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    const HWND hwnd = FromData(data);
    if (FindRecord(hwnd) != nullptr) {
        // A command waiting in a nested loop finishes before the window
        // is asked to close.
        if (ArePostedMessagesHeld()) {
            PostWindowMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else {
            CallProcedure(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
    }
    // The window goes when its procedure destroys it, not before.
    return TRUE;
}

} // namespace plat::gtkbackend

namespace plat {

using namespace gtkbackend;

LRESULT DefWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* record = FindRecord(hwnd);
    if (record == nullptr) {
        return 0;
    }
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_ERASEBKGND: {
        // Only ever our own back buffer: a wParam that came from anywhere
        // else is no surface to draw on.
        auto* surface = reinterpret_cast<PlatformSurface*>(wParam);
        if (surface != &record->Surface || !record->Class->Info.HasBackground) {
            return 0;
        }
        const COLORREF colour = record->Class->Info.Background;
        const std::uint32_t pixel =
            0xFF000000u | (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
        const RECT& clip = surface->Clip;
        for (int y = std::max(0, clip.top); y < std::min(surface->Height, clip.bottom); ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(surface->Pixels + y * surface->Stride);
            for (int x = std::max(0, clip.left); x < std::min(surface->Width, clip.right); ++x) {
                row[x] = pixel;
            }
        }
        return 1;
    }
    case WM_SETCURSOR:
        if (LOWORD(static_cast<std::uintptr_t>(lParam)) == HTCLIENT) {
            SetCursor(record->Class->Info.Cursor != nullptr ? record->Class->Info.Cursor
                                                            : LoadSystemCursor(CursorId::Arrow));
            return TRUE;
        }
        return FALSE;
    case WM_SYSCOMMAND: {
        const WPARAM command = wParam & 0xFFF0;
        GtkWindow* window = GTK_WINDOW(record->Window);
        const guint button = record->PressButton != 0 ? record->PressButton : 1;
        const gint rootX = static_cast<gint>(record->PressRootX);
        const gint rootY = static_cast<gint>(record->PressRootY);
        if (command == SC_MOVE) {
            gtk_window_begin_move_drag(window, static_cast<gint>(button), rootX, rootY,
                                       record->PressTime);
        } else if (command == SC_SIZE) {
            static const GdkWindowEdge edges[] = {
                GDK_WINDOW_EDGE_WEST,       GDK_WINDOW_EDGE_EAST,       GDK_WINDOW_EDGE_NORTH,
                GDK_WINDOW_EDGE_NORTH_WEST, GDK_WINDOW_EDGE_NORTH_EAST, GDK_WINDOW_EDGE_SOUTH,
                GDK_WINDOW_EDGE_SOUTH_WEST, GDK_WINDOW_EDGE_SOUTH_EAST};
            const WPARAM edge = wParam & 0x000F;
            if (edge >= WMSZ_LEFT && edge <= WMSZ_BOTTOMRIGHT) {
                gtk_window_begin_resize_drag(window, edges[edge - 1], static_cast<gint>(button),
                                             rootX, rootY, record->PressTime);
            }
        } else if (command == SC_MINIMIZE) {
            ShowWindow(hwnd, SW_MINIMIZE);
        } else if (command == SC_MAXIMIZE) {
            ShowWindow(hwnd, SW_SHOWMAXIMIZED);
        } else if (command == SC_RESTORE) {
            ShowWindow(hwnd, SW_RESTORE);
        } else if (command == SC_CLOSE) {
            CallProcedure(hwnd, WM_CLOSE, 0, 0);
        }
        return 0;
    }
    default:
        return 0;
    }
}

} // namespace plat
