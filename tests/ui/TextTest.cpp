/*
 * Exercises the plat text functions with real fonts: face resolution, line height, measuring with
 * DT_CALCRECT on a null surface, prefix handling, and drawing into surface pixels. The drawing
 * cases cover colour, clipping, an opaque background and a see-through colour. Drawing checks read
 * the result back through the alpha channel, with Ink giving the box around every touched pixel.
 * FontHolder frees each created font when its test's scope ends.
 */
#include "platform/Text.h"

#include "platform/Surface.h"
#include "support/TestCanvas.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct Canvas : TestCanvas {
    using TestCanvas::TestCanvas;
    // Byte 3 of each pixel is alpha.
    int Alpha(int x, int y) const { return Surface.PixelAt(x, y)[3]; }
    // Bounding box of every pixel that is not fully transparent.
    RECT Ink() const {
        // Starts inverted, with left at the width and right at 0. With no ink, left stays at least
        // right and right stays 0, which the tests read as nothing drawn.
        RECT box{Surface.Width, Surface.Height, 0, 0};
        for (int y = 0; y < Surface.Height; ++y) {
            for (int x = 0; x < Surface.Width; ++x) {
                if (Alpha(x, y) != 0) {
                    box = {std::min(box.left, x), std::min(box.top, y),
                           std::max<int>(box.right, x + 1), std::max<int>(box.bottom, y + 1)};
                }
            }
        }
        return box;
    }
};

struct FontHolder {
    HFONT Font;
    explicit FontHolder(HFONT f) : Font(f) {}
    ~FontHolder() { plat::DeleteTextFont(Font); }
};

// The rectangle starts empty at (10, 20) so callers can see that measuring keeps the top-left
// corner and only moves right and bottom.
int Measure(HFONT font, std::wstring_view text, UINT format = 0, RECT* out = nullptr) {
    RECT r{10, 20, 10, 20};
    plat::DrawTextOnSurface(nullptr, {font}, text, &r, format | DT_CALCRECT);
    if (out != nullptr) {
        *out = r;
    }
    return r.right - r.left;
}

} // namespace

TEST(Text, ChineseFacesResolveToInstalledCjkFamilies) {
    struct Case {
        const wchar_t* face;
        const char* family;
    };
    // 宋体 maps to the serif CJK family, while 微软雅黑 and any unknown name map to the sans family.
    const Case cases[] = {
        {L"宋体", "Noto Serif CJK SC"},
        {L"微软雅黑", "Noto Sans CJK SC"},
        {L"NoSuchFaceAnywhere", "Noto Sans CJK SC"},
    };
    for (const Case& c : cases) {
        FontHolder font(plat::CreateTextFont(14, FW_DONTCARE, false, c.face));
        EXPECT_EQ(plat::GetTextFontFamily(font.Font), c.family);
    }
}

TEST(Text, CellHeightAndMeasuredRectangle) {
    FontHolder font(plat::CreateTextFont(16, FW_DONTCARE, false, L"宋体"));
    EXPECT_EQ(plat::GetTextLineHeight(font.Font), 16);

    RECT one;
    const int wide = Measure(font.Font, L"游戏中心", 0, &one);
    EXPECT_EQ(one.left, 10);
    EXPECT_EQ(one.top, 20);
    EXPECT_EQ(one.bottom - one.top, 16);
    // Han characters are square: four of them take about four character heights.
    EXPECT_NEAR(wide, 4 * 16 * 0.75, 4 * 16 * 0.3);
    EXPECT_EQ(Measure(font.Font, L"游戏"), Measure(font.Font, L"游戏中心") / 2);

    RECT two;
    const int twoLines = Measure(font.Font, L"游戏中心\r\nab", 0, &two);
    EXPECT_EQ(twoLines, wide) << "width of the widest line";
    // \r\n splits the text into two 16-pixel lines; below, with DT_SINGLELINE, \n is not a break
    // and one line remains.
    EXPECT_EQ(two.bottom - two.top, 32);
    RECT single;
    Measure(font.Font, L"游戏中心\nab", DT_SINGLELINE, &single);
    EXPECT_EQ(single.bottom - single.top, 16);

    RECT none{5, 5, 50, 50};
    // Empty text measures as 0 and collapses right onto left; bottom is not checked.
    EXPECT_EQ(plat::DrawTextOnSurface(nullptr, {font.Font}, L"", &none, DT_CALCRECT), 0);
    EXPECT_EQ(none.right, 5);
}

TEST(Text, PrefixCharactersUnlessNoPrefix) {
    FontHolder font(plat::CreateTextFont(14, FW_DONTCARE, false, L"微软雅黑"));
    // && is drawn as one & and a lone & is hidden, so a&b measures like ab; DT_NOPREFIX measures
    // the & as a character.
    EXPECT_EQ(Measure(font.Font, L"a&&b"), Measure(font.Font, L"a&b", DT_NOPREFIX));
    EXPECT_EQ(Measure(font.Font, L"a&b"), Measure(font.Font, L"ab"));
    EXPECT_GT(Measure(font.Font, L"a&b", DT_NOPREFIX), Measure(font.Font, L"ab"));
}

TEST(Text, DrawsColouredTextInsideRectAndClip) {
    FontHolder font(plat::CreateTextFont(20, FW_BOLD, false, L"微软雅黑"));
    Canvas canvas(120, 40);
    RECT r{10, 5, 110, 35};
    plat::DrawTextOnSurface(&canvas.Surface, {font.Font, RGB(255, 0, 0)}, L"游戏", &r,
                            DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    const RECT ink = canvas.Ink();
    ASSERT_LT(ink.left, ink.right) << "nothing drawn";
    EXPECT_GE(ink.left, r.left);
    EXPECT_LE(ink.right, r.right);
    // The rectangle's centre is (60, 20), and the centre of the ink box must be within 3 pixels of
    // it.
    EXPECT_NEAR((ink.left + ink.right) / 2, 60, 3) << "centred";
    EXPECT_NEAR((ink.top + ink.bottom) / 2, 20, 3) << "vertically centred";
    // Premultiplied pure red: blue and green stay 0, red never exceeds alpha.
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 120; ++x) {
            const std::uint8_t* p = canvas.Surface.PixelAt(x, y);
            ASSERT_EQ(p[0], 0);
            ASSERT_EQ(p[1], 0);
            // Red equal to alpha is how premultiplied full red looks at every coverage, including
            // 0 outside the glyphs.
            ASSERT_EQ(p[2], p[3]);
        }
    }

    Canvas clipped(120, 40);
    // Clip is a rectangle on the surface itself, and it is honoured on top of the text rectangle.
    clipped.Surface.Clip = {0, 0, 60, 40};
    plat::DrawTextOnSurface(&clipped.Surface, {font.Font, RGB(255, 0, 0)}, L"游戏", &r,
                            DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    const RECT half = clipped.Ink();
    EXPECT_LT(half.left, half.right);
    EXPECT_LE(half.right, 60);

    Canvas narrow(120, 40);
    RECT small{10, 5, 30, 35};
    // Format 0 allows wrapping, but the 20-pixel width still bounds the ink.
    plat::DrawTextOnSurface(&narrow.Surface, {font.Font, RGB(255, 0, 0)}, L"游戏游戏", &small, 0);
    EXPECT_LE(narrow.Ink().right, 30) << "text is clipped to its rectangle";
}

TEST(Text, OpaqueBackgroundFillsTheTextCells) {
    FontHolder font(plat::CreateTextFont(12, FW_DONTCARE, true, L"宋体"));
    Canvas canvas(80, 30);
    RECT r{0, 0, 80, 30};
    // Fields in order: font, text colour, whether the background is opaque, and its colour.
    plat::TextPaint paint{font.Font, RGB(255, 255, 0), true, RGB(0, 0, 255)};
    plat::DrawTextOnSurface(&canvas.Surface, paint, L"AB", &r, 0);
    const int width = Measure(font.Font, L"AB");
    // Row 11 is the last row of the 12-pixel cell, so the background must cover it even where no
    // glyph is.
    const std::uint8_t* corner = canvas.Surface.PixelAt(0, 11);
    EXPECT_EQ(corner[3], 255);
    EXPECT_EQ(canvas.Alpha(width + 2, 5), 0) << "background stops at the text";
    EXPECT_EQ(canvas.Alpha(1, 13), 0) << "and at the cell's height";
}

TEST(Text, EdgesOverTheSeeThroughColourAreSolidNotBlended) {
    FontHolder font(plat::CreateTextFont(20, FW_DONTCARE, false, L"宋体"));
    const std::uint32_t key = 0xFFFF80FF; // alpha, red 255, green 128, blue 255
    for (bool seeThrough : {true, false}) {
        Canvas canvas(80, 30);
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 80; ++x) {
                std::uint8_t* p = canvas.Surface.PixelAt(x, y);
                // Fills every pixel with the see-through colour, in blue, green, red, alpha byte
                // order.
                p[0] = 255, p[1] = 128, p[2] = 255, p[3] = 255;
            }
        }
        plat::TextPaint paint{font.Font, RGB(255, 255, 0)};
        paint.HasSeeThroughColor = seeThrough;
        paint.SeeThroughColor = RGB(255, 128, 255);
        RECT r{0, 0, 80, 30};
        plat::DrawTextOnSurface(&canvas.Surface, paint, L"游戏", &r, 0);
        int text = 0;
        int blended = 0;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 80; ++x) {
                const std::uint8_t* p = canvas.Surface.PixelAt(x, y);
                // Reassembles the bytes as 0xAARRGGBB, so opaque yellow text reads 0xFFFFFF00.
                const std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (p[3] << 24);
                if (v == 0xFFFFFF00u) {
                    ++text;
                } else if (v != key) {
                    ++blended;
                }
            }
        }
        // With the see-through colour set, each pixel is either full text colour or the untouched
        // key.
        if (seeThrough) {
            EXPECT_GT(text, 20);
            EXPECT_EQ(blended, 0) << "no fringe of mixed colours";
        } else {
            EXPECT_GT(blended, 10) << "antialiased edges elsewhere";
        }
    }
}

// A surface wider than the text machinery can take a mask for (its limit
// is 32767 pixels a side): the text is left out, nothing else happens.
TEST(Text, SurfaceTooWideForAMaskDrawsNothing) {
    Canvas wide(40000, 2);
    RECT r{0, 0, 40000, 2};
    // The call still returns a non-zero result for the text, yet no pixel changes.
    EXPECT_GT(plat::DrawTextOnSurface(&wide.Surface, {nullptr, RGB(255, 255, 255)}, L"wide", &r,
                                      DT_SINGLELINE),
              0);
    EXPECT_EQ(wide.Ink().right, 0);
}
