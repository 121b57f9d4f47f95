/*
 * Checks how CPXImage::Draw chooses between an unscaled copy, a nine-piece slice, an alpha-blended
 * stretch and a colour-keyed draw. Each result is compared pixel for pixel with the same picture
 * drawn directly by the PictureDrawing routines. Each test fills a picture with FillPicture, sets
 * the image's mode fields and places it with SetRect. It then draws onto a TestCanvas whose
 * untouched pixels keep a known fill colour.
 */
#include "ui/Image.h"

#include "PictureFixtures.h"
#include "ui/PictureDrawing.h"

#include <gtest/gtest.h>

namespace {

// Every pixel a different colour, so a wrong source position shows.
std::uint32_t Pattern(int x, int y) {
    // Red carries x * 8 and green y * 8, so every pixel of these pictures of at most 30 a side is
    // distinct; for example Pattern(2, 3) is 0xFF101840.
    return 0xFF000000u | (static_cast<std::uint32_t>(x * 8) << 16) |
           (static_cast<std::uint32_t>(y * 8) << 8) | 0x40u;
}

// Takes the rectangle by value so a braced literal can be handed to SetRect, which wants a
// pointer.
void Place(CPXImage& image, RECT rect) {
    image.SetRect(&rect);
}

} // namespace

TEST(Image, OpaqueModeSlicesOnlyWhenStretchingAndTheMarginsFit) {
    struct Case {
        const char* what;
        SliceMargins margins;
        bool stretch;
        bool sliced; // else an unscaled copy at the surface's origin
    };
    // Horizontal margins of 14 + 15 equal the 29-pixel width, so that axis does not fit; the last
    // case adds vertical margins of 5 + 5, under the 30-pixel height, and is sliced.
    const Case cases[] = {
        {"margins 5: nine pieces", {5, 5, 5, 5}, true, true},
        {"no margins: copy at origin", {0, 0, 0, 0}, true, false},
        {"no stretching: copy at origin", {5, 5, 5, 5}, false, false},
        {"margins as wide as the picture, none vertical", {14, 0, 15, 0}, true, false},
        {"one axis fits", {14, 5, 15, 5}, true, true},
    };
    for (const Case& c : cases) {
        CPXImage image;
        FillPicture(image.Picture, 29, 30, 24, Pattern);
        image.TransparentMode = false;
        image.StretchPicture = c.stretch;
        image.SliceMargins = c.margins;
        // A 100 x 80 destination at (20, 10): when sliced, its first and last pixels (20, 10) and
        // (119, 89) must show the source corners (0, 0) and (28, 29).
        Place(image, {20, 10, 120, 90});

        TestCanvas drawn(130, 100, 0xFF00FF00);
        image.Draw(&drawn.Surface);
        TestCanvas expected(130, 100, 0xFF00FF00);
        if (c.sliced) {
            DrawPictureSliced(&expected.Surface, image.Picture, image.Rect, c.margins,
                              SlicePrimitive::Stretched);
            EXPECT_EQ(drawn.At(20, 10), Pattern(0, 0)) << c.what;
            EXPECT_EQ(drawn.At(119, 89), Pattern(28, 29)) << c.what;
        } else {
            DrawPictureAtOrigin(&expected.Surface, image.Picture, 29, 30);
            EXPECT_EQ(drawn.At(0, 0), Pattern(0, 0)) << c.what;
            // The copy covers only (0, 0) to (28, 29), so (29, 30) keeps the green fill.
            EXPECT_EQ(drawn.At(29, 30), 0xFF00FF00u) << c.what;
        }
        EXPECT_EQ(drawn.Bytes, expected.Bytes) << c.what;
    }
}

TEST(Image, OpaqueSliceOfTheLoginBackgroundKeepsCornersAtFivePixels) {
    CPXImage image;
    FillPicture(image.Picture, 29, 30, 24, Pattern);
    image.TransparentMode = false;
    image.SliceMargins = {5, 5, 5, 5};
    // Corners of 5 x 5 are copied unscaled, so the bottom-right one starts at 1164 - 5 = 1159 and
    // 704 - 5 = 699 and reads source columns 24 to 28 and rows 25 to 29.
    Place(image, {0, 0, 1164, 704});
    TestCanvas drawn(1164, 704);
    image.Draw(&drawn.Surface);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            ASSERT_EQ(drawn.At(x, y), Pattern(x, y));
            ASSERT_EQ(drawn.At(1159 + x, 699 + y), Pattern(24 + x, 25 + y));
        }
    }
    EXPECT_EQ(drawn.At(5, 5), Pattern(5, 5)) << "the centre starts at source (5, 5)";
    EXPECT_EQ(drawn.At(1158, 698), Pattern(23, 24)) << "and ends at (23, 24)";
}

TEST(Image, TransparentModeBlendsOrKeysTheWholePicture) {
    // Stretched to fill: a 102 x 1 strip over 1000 x 10.
    CPXImage strip;
    FillPicture(strip.Picture, 102, 1, 24, [](int x, int) { return 0x101010u * (x % 8); });
    strip.UseAlpha = true;
    Place(strip, {0, 0, 1000, 10});
    // The canvas is two rows taller than the rectangle, so row 10 can show that nothing is drawn
    // below it.
    TestCanvas drawn(1000, 12, 0xFFFFFFFF);
    strip.Draw(&drawn.Surface);
    TestCanvas expected(1000, 12, 0xFFFFFFFF);
    DrawPictureAlpha(strip.Picture, &expected.Surface, 0, 0, 1000, 10, 0, 0, 102, 1, 255);
    EXPECT_EQ(drawn.Bytes, expected.Bytes);
    // The last column takes the last source pixel, 101 % 8 = 5, drawn fully opaque.
    EXPECT_EQ(drawn.At(999, 9), 0xFF000000u | 0x101010u * (101 % 8));
    EXPECT_EQ(drawn.At(0, 10), 0xFFFFFFFFu);

    // Natural size, left-aligned and centred vertically: 25 x 25 in (10, 0, 100, 41).
    CPXImage logo;
    FillPicture(logo.Picture, 25, 25, 32, Pattern);
    logo.UseAlpha = true;
    logo.StretchPicture = false;
    // The rectangle is 41 high, so (41 - 25) / 2 = 8 puts the logo on rows 8 to 32 and columns 10
    // to 34; the pixels just outside stay transparent.
    Place(logo, {10, 0, 100, 41});
    TestCanvas placed(110, 45);
    logo.Draw(&placed.Surface);
    EXPECT_EQ(placed.At(10, 8), Pattern(0, 0));
    EXPECT_EQ(placed.At(34, 32), Pattern(24, 24));
    EXPECT_EQ(placed.At(10, 7), 0u);
    EXPECT_EQ(placed.At(35, 8), 0u);

    // Loaded from a bitmap: the colour key leaves the destination alone.
    CPXImage keyed;
    // The first pixel's colour is the one the keyed draw skips, as the destination check below
    // shows.
    FillPicture(keyed.Picture, 2, 1, 24, [](int x, int) { return x == 0 ? 0xFF80FFu : 0x123456u; });
    keyed.UseAlpha = false;
    Place(keyed, {0, 0, 2, 1});
    TestCanvas under(2, 1, 0xFF0000FF);
    keyed.Draw(&under.Surface);
    EXPECT_EQ(under.At(0, 0), 0xFF0000FFu);
    EXPECT_EQ(under.At(1, 0), 0xFF123456u);
}

TEST(Image, TransparentSlicingAndTheStrictMarginTest) {
    CPXImage image;
    FillPicture(image.Picture, 29, 30, 32, Pattern);
    image.UseAlpha = true;
    Place(image, {3, 4, 83, 64});

    image.SliceMargins = {5, 5, 5, 5};
    TestCanvas sliced(90, 70);
    image.Draw(&sliced.Surface);
    TestCanvas expected(90, 70);
    DrawPictureSliced(&expected.Surface, image.Picture, image.Rect, image.SliceMargins,
                      SlicePrimitive::Alpha);
    EXPECT_EQ(sliced.Bytes, expected.Bytes);

    // 14 + 15 = 29, the picture's width: not sliced, one stretched draw.
    image.SliceMargins = {14, 0, 15, 0};
    TestCanvas whole(90, 70);
    image.Draw(&whole.Surface);
    TestCanvas stretched(90, 70);
    // The expected result is one stretch of the whole 29 x 30 source over the 80 x 60 rectangle.
    DrawPictureAlpha(image.Picture, &stretched.Surface, 3, 4, 80, 60, 0, 0, 29, 30, 255);
    EXPECT_EQ(whole.Bytes, stretched.Bytes);
    EXPECT_NE(whole.Bytes, sliced.Bytes);
}

TEST(Image, NothingIsDrawnWhenHiddenOrEmpty) {
    CPXImage empty;
    Place(empty, {0, 0, 4, 4});
    EXPECT_EQ(empty.GetImageWidth(), 0);
    EXPECT_EQ(empty.GetImageHeight(), 0);
    TestCanvas canvas(4, 4, 0xFF010203);
    empty.Draw(&canvas.Surface);

    CPXImage hidden;
    FillPicture(hidden.Picture, 4, 4, 24, Pattern);
    hidden.TransparentMode = false;
    Place(hidden, {0, 0, 4, 4});
    // Hidden, the image draws nothing even with a picture; the empty image before it has no
    // picture, and the one canvas must keep its fill through both draws.
    hidden.SetVisible(false, false);
    hidden.Draw(&canvas.Surface);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(canvas.At(x, y), 0xFF010203u);
        }
    }
}
