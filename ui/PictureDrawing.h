// Putting pictures onto a drawing surface: alpha blending, colour-key
// transparency, opaque copies and sliced stretching.
//
// Common rules of every blit here:
// - FALSE without drawing when the destination or the picture is missing,
//   a width or height is below 1, or the source rectangle leaves the picture
//   (DrawPictureAtOrigin instead copies what of its area the picture has).
// - Only pixels inside the destination's Clip rectangle (and the surface)
//   change; clipping never changes which source pixel lands where.
// - Stretching samples the nearest pixel: destination pixel i of a span of
//   wDest takes source pixel xSrc + ((2i + 1) * wSrc) / (2 * wDest), the one
//   under the destination pixel's centre. Equal sizes copy 1:1.
// - A 24-bit picture (or one without the alpha flag) counts as opaque:
//   whatever it puts down has alpha 255.
// Painting allocates and decodes nothing.
#pragma once

#include "platform/Surface.h"
#include "platform/Types.h"
#include "ui/Picture.h"

// The transparent colour of colour-keyed drawing and of the login window.
constexpr COLORREF SkinColorKey = RGB(255, 128, 255);

// Source-over blending with a constant alpha. With the picture's alpha flag
// set its pixels are taken as premultiplied (each product divided by 255
// rounded to nearest):
//   s = src * constantAlpha / 255 (all four bytes; skipped at 255)
//   dst = s + dst * (255 - s.alpha) / 255
// Without it the constant alpha alone mixes the two:
//   dst = (src * constantAlpha + dst * (255 - constantAlpha) + 127) / 255
// so constant alpha 255 is an opaque (stretching) copy.
BOOL DrawPictureAlpha(const CPicture& picture, HSURFACE dest, int xDest, int yDest, int wDest,
                      int hDest, int xSrc, int ySrc, int wSrc, int hSrc, BYTE constantAlpha);

// Copies every pixel whose colour is not exactly SkinColorKey.
BOOL DrawPictureKeyed(HSURFACE dest, const CPicture& picture, int xDest, int yDest, int wDest,
                      int hDest, int xSrc, int ySrc, int wSrc, int hSrc);

// Opaque copy, stretching when the sizes differ.
BOOL DrawPictureStretched(HSURFACE dest, const CPicture& picture, int xDest, int yDest, int wDest,
                          int hDest, int xSrc, int ySrc, int wSrc, int hSrc);

// Opaque 1:1 copy of the picture's area (0, 0, w, h) to the surface's (0, 0).
BOOL DrawPictureAtOrigin(HSURFACE dest, const CPicture& picture, int w, int h);

// A control's unsliced picture in its rectangle: stretched over all of it, or
// at its own size from the left edge, centred vertically when shorter.
// Blended at constantAlpha when useAlpha, colour-keyed otherwise.
void DrawPictureInRect(HSURFACE dest, const CPicture& picture, const RECT& rect, bool stretch,
                       bool useAlpha, BYTE constantAlpha);

// Slice margins in picture pixels, as controls store them.
struct SliceMargins {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// The test a slicing control applies per axis: the margins must leave part
// of the picture and of the destination for the middle.
inline bool SlicesHorizontally(const SliceMargins& m, int pictureWidth, int destWidth) {
    const int sum = m.Left + m.Right;
    return sum >= 1 && sum < pictureWidth && sum < destWidth;
}
inline bool SlicesVertically(const SliceMargins& m, int pictureHeight, int destHeight) {
    const int sum = m.Top + m.Bottom;
    return sum >= 1 && sum < pictureHeight && sum < destHeight;
}

enum class SlicePrimitive {
    Alpha,     // DrawPictureAlpha at constant alpha 255
    Keyed,     // DrawPictureKeyed
    Stretched, // DrawPictureStretched
};

// One piece of a sliced draw: a source rectangle of the picture and where it
// goes, both as (x, y, width, height).
struct SlicePiece {
    int XDest, YDest, WDest, HDest;
    int XSrc, YSrc, WSrc, HSrc;
};

// The pieces in drawing order: nine when both axes slice, three (full
// height) when only the horizontal one does, three (full width) when only
// the vertical one does, and the whole picture into the whole rectangle when
// neither does. Returns how many of pieces[] were filled.
int ComputeSlicePieces(const RECT& dest, int pictureWidth, int pictureHeight,
                       const SliceMargins& margins, SlicePiece pieces[9]);

// Corners keep their size, edges stretch along one axis, the centre along
// both; nothing is tiled.
void DrawPictureSliced(HSURFACE dest, const CPicture& picture, const RECT& destRect,
                       const SliceMargins& margins, SlicePrimitive primitive);
