/*
 * Draws a single picture into the control's rectangle, choosing between slicing by SliceMargins,
 * stretching or placing it in Rect, and drawing at the picture's own size, according to
 * TransparentMode, StretchPicture and UseAlpha.
 */
#include "ui/Image.h"

namespace {
constexpr BYTE IMAGE_ALPHA = 255;
} // namespace

CPXImage::CPXImage() {
    TypeName = L"CPXImage";
}

CPXImage::~CPXImage() = default;

int CPXImage::GetImageWidth() {
    return Picture.IsNull() ? 0 : Picture.GetWidth();
}

int CPXImage::GetImageHeight() {
    return Picture.IsNull() ? 0 : Picture.GetHeight();
}

void CPXImage::Draw(HSURFACE hdc) {
    if (!Visible || Picture.IsNull()) {
        return;
    }
    const int iw = GetImageWidth();
    const int ih = GetImageHeight();
    const int w = Rect.right - Rect.left;
    const int h = Rect.bottom - Rect.top;
    const bool sliced =
        SlicesHorizontally(SliceMargins, iw, w) || SlicesVertically(SliceMargins, ih, h);

    if (!TransparentMode) {
        // Opaque mode slices only when stretching is on; otherwise the picture is drawn at its own
        // size whatever Rect holds.
        if (StretchPicture && sliced) {
            DrawPictureSliced(hdc, Picture, Rect, SliceMargins, SlicePrimitive::Stretched);
        } else {
            DrawPictureAtOrigin(hdc, Picture, iw, ih);
        }
        return;
    }

    const SlicePrimitive primitive = UseAlpha ? SlicePrimitive::Alpha : SlicePrimitive::Keyed;
    if (sliced) {
        DrawPictureSliced(hdc, Picture, Rect, SliceMargins, primitive);
        return;
    }
    DrawPictureInRect(hdc, Picture, Rect, StretchPicture, UseAlpha, IMAGE_ALPHA);
}
