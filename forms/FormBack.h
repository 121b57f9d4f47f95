// The backdrop of the login screen: the translucent artwork with soft edges,
// shown as a per-pixel-alpha window. The login window sits exactly on top of
// it; the backdrop is what the taskbar shows and what the user drags.
#pragma once

#include "platform/Resources.h"
#include "ui/Form.h"

class CFormBack : public CPXForm {
public:
    CFormBack();
    ~CFormBack() override;

    bool OnLButtonDown(UINT flags, POINT* pt) override;
    void OnMove() override;
    LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Makes the window and draws the artwork into it.
    virtual bool InitWindow();
    // The window alone, still without its artwork: start-up loads the login
    // page first and draws the backdrop while the page's processes start.
    void CreateBackdropWindow();

    // Renders the artwork once into the layered window, which keeps it and
    // stays where it is: made at the screen origin, or already placed.
    void DrawBackdrop();
    // Centres the backdrop (and through OnMove the login window) on the work
    // area and gives it its taskbar button; keepPosition shows it in place.
    void ShowCenteredOnWorkArea(bool keepPosition);

    // Decodes a PNG resource, premultiplies it rounding to nearest and draws
    // it at the surface's origin. False when nothing could be drawn.
    static bool PaintPngResource(const plat::ResourceData& resource, HSURFACE dc);
};

// Shows a form out of sight and without a taskbar button, so its window
// exists and paints while the login page loads.
void ShowOffscreen(CPXForm& form);
