// A label on a face of state pictures: normal, hover, pressed and disabled,
// each also in a checked variant. The form decides what a click means; the
// button only shows how the mouse treats it.
#pragma once

#include "ui/Label.h"
#include "ui/Picture.h"
#include "ui/PictureDrawing.h"
#include "ui/SkinPicture.h"

class CPXButton : public CPXLabel {
public:
    enum : int {
        STATE_NORMAL = 0,
        STATE_HOVER = 1,
        STATE_PRESSED = 2,
        STATE_RELEASED = 3, // released over the button; looks like hover
        STATE_REFRESH = 4,  // never stored: re-applies the face of the current state
    };

    CPXButton();
    ~CPXButton() override;

    bool OnLButtonDown(UINT flags, POINT* pt) override;
    bool OnLButtonUp(UINT flags, POINT* pt) override;
    bool OnMouseMove(UINT flags, POINT* pt) override;
    void Draw(HSURFACE hdc) override;
    void SetEnabled(bool enabled, bool redraw) override;

    virtual int GetImageWidth();
    virtual int GetImageHeight();
    virtual void SetState(int state, bool redraw);

    // Loads the three faces the mouse cycles through; the checked and
    // disabled faces are loaded by the form itself.
    void LoadStateImages(HINSTANCE module, WORD normalId, WORD hoverId, WORD pressedId);

    int State = STATE_NORMAL;
    bool FitToRect = true;
    bool StretchPicture = true;
    bool Checked = false;
    bool UseAlpha = false;
    ::SliceMargins SliceMargins{};
    ::SliceMargins TextPadding{};             // text area = Rect shrunk by these
    const CPicture* CurrentPicture = nullptr; // one of the faces below, never owned
    CPicture NormalPicture;
    CPicture HoverPicture;
    CPicture PressedPicture;
    CPicture DisabledPicture;
    CPicture CheckedNormalPicture;
    CPicture CheckedHoverPicture;
    CPicture CheckedPressedPicture;
    CPicture CheckedDisabledPicture;

private:
    void DrawFace(HSURFACE hdc);
    void DrawCaption(HSURFACE hdc);
};
