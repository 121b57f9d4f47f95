// One skin picture in a rectangle: window backgrounds, title-bar strips,
// frames and small decorations.
#pragma once

#include "ui/BaseControl.h"
#include "ui/Picture.h"
#include "ui/PictureDrawing.h"

class CPXImage : public CPXBaseControl {
public:
    CPXImage();
    ~CPXImage() override;

    void Draw(HSURFACE hdc) override;

    virtual int GetImageWidth();
    virtual int GetImageHeight();

    bool UseAlpha = false;
    CPicture Picture;
    // false: opaque copies, for backgrounds that nothing shows through.
    bool TransparentMode = true;
    ::SliceMargins SliceMargins{};
    bool StretchPicture = true;
};
