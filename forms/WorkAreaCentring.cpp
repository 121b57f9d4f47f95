/*
 * Computes the corner that centres a window's client area on the work area.
 */
#include "forms/WorkAreaCentring.h"

#include "platform/Desktop.h"
#include "platform/Window.h"

POINT CentredOnWorkArea(HWND hwnd) {
    RECT work{};
    RECT client{};
    plat::GetWorkArea(&work);
    plat::GetClientRect(hwnd, &client);
    // A 1920-wide work area and an 800-wide client area from 0 give x = (1920 + 0 - 800) / 2 =
    // 560.
    return POINT{(work.right + client.left - client.right) / 2,
                 (work.bottom + client.top - client.bottom) / 2};
}
