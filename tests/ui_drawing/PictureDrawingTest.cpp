/*
 * Checks the picture drawing primitives pixel by pixel on in-memory surfaces: the colour-keyed,
 * stretched, constant-alpha and per-pixel-alpha blits, the copy to the origin, and the nine-slice
 * layout and drawing built on them. Each test builds a small picture with MakePicture or
 * SolidPicture and fills a TestSurface with a known colour. It then draws and compares every byte
 * read back through At against values the test works out itself. Clip rectangles on the surface's
 * Clip field check that sampling is anchored to the destination rectangle rather than to the clip.
 * Failing calls must return FALSE and leave the surface unchanged.
 */
#include "ui/PictureDrawing.h"

#include "PictureTestSupport.h"

#include <gtest/gtest.h>

namespace {

const Bgra KEY{255, 128, 255, 255}; // RGB(255, 128, 255) as B, G, R, A
// Opaque, so constant-alpha cases over it see a destination alpha of 255, and any write by a draw
// shows up as a change from it.
const Bgra BACKGROUND{10, 20, 30, 255};

// Every pixel of the surface outside r still has the background colour.
void ExpectUntouchedOutside(const TestSurface& s, RECT r, Bgra background) {
    // Scans the whole surface, not only a border around r, so a stray write anywhere is caught; an
    // empty r such as {0, 0, 0, 0} makes it check every pixel.
    for (int y = 0; y < s.Surface.Height; ++y) {
        for (int x = 0; x < s.Surface.Width; ++x) {
            // r is half-open: right and bottom are the first column and row outside it.
            if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) {
                ASSERT_EQ(s.At(x, y), background) << x << "," << y;
            }
        }
    }
}

} // namespace

// Two source columns stretched to four map destination columns 0 and 1 to source column 0 and
// columns 2 and 3 to source column 1. The key match must be exact, so a red of 254 is drawn. The
// picture is 24-bit with no alpha byte, yet drawn pixels come out with alpha 255.
TEST(PictureDrawing, ColourKeyMatchesExactlyEvenWhenStretched) {
    // Left pixel is the key, right one differs from it in red only.
    CPicture picture = MakePicture(2, 1, 24, false, [](int x, int) {
        return x == 0 ? KEY : Bgra{255, 128, 254, 0};
    });
    TestSurface s(4, 2, BACKGROUND);
    EXPECT_TRUE(DrawPictureKeyed(s.Dc(), picture, 0, 0, 4, 2, 0, 0, 2, 1));
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(s.At(0, y), BACKGROUND);
        EXPECT_EQ(s.At(1, y), BACKGROUND);
        EXPECT_EQ(s.At(2, y), (Bgra{255, 128, 254, 255}));
        EXPECT_EQ(s.At(3, y), (Bgra{255, 128, 254, 255}));
    }
}

TEST(PictureDrawing, OpaquePictureAtFullAlphaIsAStretchedCopy) {
    const Bgra colours[4] = {{1, 2, 3, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}, {200, 210, 220, 0}};
    CPicture picture =
        MakePicture(2, 2, 24, false, [&](int x, int y) { return colours[y * 2 + x]; });
    // Over a fully transparent surface the copy must come out opaque.
    TestSurface s(6, 6, {0, 0, 0, 0});
    // A 2 x 2 picture doubled into the 4 x 4 block at (1, 1) of a 6 x 6 surface.
    EXPECT_TRUE(DrawPictureAlpha(picture, s.Dc(), 1, 1, 4, 4, 0, 0, 2, 2, 255));
    for (int y = 1; y < 5; ++y) {
        for (int x = 1; x < 5; ++x) {
            // Destination (x, y) takes source ((x - 1) / 2, (y - 1) / 2); for example (4, 2) takes
            // source (1, 0), which is colours[1].
            Bgra expected = colours[((y - 1) / 2) * 2 + (x - 1) / 2];
            // The 24-bit picture has no alpha byte, so full constant alpha must write 255 over the
            // surface's 0.
            expected[3] = 255;
            EXPECT_EQ(s.At(x, y), expected) << x << "," << y;
        }
    }
    ExpectUntouchedOutside(s, RECT{1, 1, 5, 5}, {0, 0, 0, 0});
}

// Each byte becomes (source * alpha + dest * (255 - alpha) + 127) / 255, with the source alpha
// taken as 255. For example, the fourth case's blue is (200 * 128 + 0 * 127 + 127) / 255 = 100,
// and black over the key at 254 gives (255 * 1 + 127) / 255 = 1.
TEST(PictureDrawing, ConstantAlphaBelowFullMixesOpaquePictures) {
    struct Case {
        Bgra Source;
        Bgra Dest;
        BYTE Alpha;
        Bgra Expected;
    };
    const Case cases[] = {
        // The key colour survives a 254 blend over itself, so keyed windows
        // keep their holes under such faces ...
        {KEY, KEY, 254, KEY},
        // ... while black over the key is no longer the key.
        {{0, 0, 0, 0}, KEY, 254, {1, 1, 1, 255}},
        {{255, 255, 255, 0}, {0, 0, 0, 255}, 254, {254, 254, 254, 255}},
        {{200, 100, 0, 0}, {0, 100, 200, 255}, 128, {100, 100, 100, 255}},
        {{255, 255, 255, 0}, {0, 0, 0, 0}, 128, {128, 128, 128, 128}},
        {{9, 9, 9, 0}, BACKGROUND, 0, BACKGROUND},
    };
    for (const Case& c : cases) {
        // A fresh 1 x 1 picture and surface per case, so cases cannot leak into each other.
        CPicture picture = SolidPicture(1, 1, 24, false, c.Source);
        TestSurface s(1, 1, c.Dest);
        EXPECT_TRUE(DrawPictureAlpha(picture, s.Dc(), 0, 0, 1, 1, 0, 0, 1, 1, c.Alpha));
        EXPECT_EQ(s.At(0, 0), c.Expected) << int(c.Alpha) << " source " << int(c.Source[0]);
    }
}

// Unstretched rows are mixed several pixels at a time: every byte still
// follows the formula, at the row's start, middle and ragged end.
TEST(PictureDrawing, ConstantAlphaRowsMixEveryPixelByTheFormula) {
    // A deterministic pattern that differs by column, row and channel, so a misplaced, shifted or
    // swapped byte shows up.
    auto byte = [](int x, int y, int c) {
        return static_cast<std::uint8_t>((x * 37 + y * 101 + c * 59 + x * y * 13) % 256);
    };
    // Both pixel sizes are drawn without an alpha channel, so they must give the same result.
    for (const int bits : {24, 32}) {
        CPicture picture = MakePicture(23, 3, bits, false, [&](int x, int y) {
            return Bgra{byte(x, y, 0), byte(x, y, 1), byte(x, y, 2), byte(x, y, 3)};
        });
        // Near-zero, half and near-full weights; alpha 0 and 255 are left to other tests.
        for (const BYTE alpha : {BYTE{1}, BYTE{128}, BYTE{254}}) {
            TestSurface s(30, 3, BACKGROUND);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < 30; ++x) {
                    std::uint8_t* p = s.Surface.PixelAt(x, y);
                    // The surface takes the same pattern with row and column swapped and channels
                    // 4 to 7, so its bytes differ from the picture's.
                    p[0] = byte(y, x, 4);
                    p[1] = byte(y, x, 5);
                    p[2] = byte(y, x, 6);
                    p[3] = byte(y, x, 7);
                }
            }
            // At reads from the Bytes vector, so this copy keeps the pixels from before the draw.
            const TestSurface before = s;
            // Columns 1 to 22 of the picture at column 5: 22 pixels.
            ASSERT_TRUE(DrawPictureAlpha(picture, s.Dc(), 5, 0, 22, 3, 1, 0, 22, 3, alpha));
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < 30; ++x) {
                    const Bgra old = before.At(x, y);
                    Bgra expected = old;
                    // Destination columns 5 to 26 are drawn; the rest, including the 3 columns
                    // past the end, must stay as they were.
                    if (x >= 5 && x < 27) {
                        // Destination column x takes source column x - 4, so column 5 takes 1 and
                        // column 26 takes 22.
                        const std::uint8_t* src = picture.GetPixelAddress(x - 4, y);
                        for (int c = 0; c < 4; ++c) {
                            // Without an alpha channel the source counts as fully opaque, even in
                            // the 32-bit picture whose fourth byte holds pattern data.
                            const unsigned from = c == 3 ? 255 : src[c];
                            // Adding 127 before dividing rounds to nearest: alpha 128 with bytes
                            // 255 over 0 gives (32640 + 127) / 255 = 128.
                            expected[c] = static_cast<std::uint8_t>(
                                (from * alpha + old[c] * (255u - alpha) + 127) / 255);
                        }
                    }
                    ASSERT_EQ(s.At(x, y), expected)
                        << bits << " bits, alpha " << int(alpha) << " at " << x << "," << y;
                }
            }
        }
    }
}

// Each channel is the source scaled by alpha / 255, plus the destination times 255 minus the
// scaled source alpha, over 255. For the first case, blue is 64 + 200 * 127 / 255, about 163.6, so
// 164, and alpha is 128 + 127 = 255. A fully transparent source leaves the destination, and over a
// transparent destination the source comes through unchanged.
TEST(PictureDrawing, PerPixelAlphaIsPremultipliedSourceOver) {
    struct Case {
        Bgra Source; // premultiplied
        Bgra Dest;
        BYTE Alpha;
        Bgra Expected;
    };
    const Case cases[] = {
        {{64, 64, 64, 128}, {200, 100, 0, 255}, 255, {164, 114, 64, 255}},
        {{64, 64, 64, 128}, {200, 100, 0, 255}, 128, {182, 107, 32, 255}},
        {{0, 0, 0, 0}, BACKGROUND, 255, BACKGROUND},
        {{10, 20, 30, 255}, {0, 0, 0, 0}, 255, {10, 20, 30, 255}},
        {{128, 64, 0, 128}, {0, 0, 0, 0}, 255, {128, 64, 0, 128}},
    };
    for (const Case& c : cases) {
        CPicture picture = SolidPicture(1, 1, 32, true, c.Source);
        TestSurface s(1, 1, c.Dest);
        EXPECT_TRUE(DrawPictureAlpha(picture, s.Dc(), 0, 0, 1, 1, 0, 0, 1, 1, c.Alpha));
        EXPECT_EQ(s.At(0, 0), c.Expected) << int(c.Alpha) << " source alpha " << int(c.Source[3]);
    }
}

// Three source columns stretched to seven: column i takes source (2i + 1) * 3 / 14, so columns 0
// and 1 take a, columns 2 to 4 take b and columns 5 and 6 take c.
TEST(PictureDrawing, StretchingTakesThePixelUnderEachCentreAndClippingKeepsIt) {
    const Bgra a{10, 0, 0, 0}, b{20, 0, 0, 0}, c{30, 0, 0, 0}, d{40, 0, 0, 0};
    const Bgra row[4] = {a, b, c, d};
    CPicture picture = MakePicture(4, 1, 24, false, [&](int x, int) { return row[x]; });

    TestSurface wide(7, 1, BACKGROUND);
    EXPECT_TRUE(DrawPictureStretched(wide.Dc(), picture, 0, 0, 7, 1, 0, 0, 3, 1));
    const Bgra expectedWide[7] = {a, a, b, b, b, c, c};
    for (int x = 0; x < 7; ++x) {
        // Only the blue byte is compared because it alone tells the source pixels apart.
        EXPECT_EQ(wide.At(x, 0)[0], expectedWide[x][0]) << x;
    }

    TestSurface narrow(2, 1, BACKGROUND);
    // Four columns shrunk to two: column 0 takes 1 * 4 / 4 = 1 (b) and column 1 takes 3 * 4 / 4 =
    // 3 (d).
    EXPECT_TRUE(DrawPictureStretched(narrow.Dc(), picture, 0, 0, 2, 1, 0, 0, 4, 1));
    EXPECT_EQ(narrow.At(0, 0)[0], b[0]);
    EXPECT_EQ(narrow.At(1, 0)[0], d[0]);

    TestSurface clipped(7, 1, BACKGROUND);
    // With the clip starting at column 3, columns 3 to 6 must keep the sources of the unclipped
    // draw. Sampling therefore counts from the destination's left edge, not the clip's.
    clipped.Surface.Clip = RECT{3, 0, 7, 1};
    EXPECT_TRUE(DrawPictureStretched(clipped.Dc(), picture, 0, 0, 7, 1, 0, 0, 3, 1));
    EXPECT_EQ(clipped.At(2, 0), BACKGROUND);
    for (int x = 3; x < 7; ++x) {
        EXPECT_EQ(clipped.At(x, 0)[0], expectedWide[x][0]) << x;
    }
}

// Every visible column, whatever the scale, offset and clip, takes the source
// column under its centre: ((2i + 1) * wSrc) / (2 * wDest) from xSrc.
TEST(PictureDrawing, StretchedColumnsFollowTheCentreRuleAtAnyScale) {
    struct Case {
        int WSrc, XSrc, WDest, XDest, ClipLeft, ClipRight;
    };
    const Case cases[] = {
        {19, 5, 1154, 5, 0, 1164},  // the login skin's middle across the window
        {19, 5, 1154, 5, 600, 700}, // the same, repainting a button's width
        {200, 0, 29, 0, 0, 29},     // shrinking by a non-whole factor
        {7, 1, 3, 2, 3, 5},         // shrinking, clipped on both sides
        {3, 0, 250, -40, 0, 200},   // starting left of the surface
        {13, 0, 13, 1, 0, 200},     // equal sizes
    };
    // The blue byte records the source column, and 256 columns give every column its own byte
    // value.
    CPicture picture = MakePicture(256, 1, 24, false, [](int x, int) {
        return Bgra{static_cast<std::uint8_t>(x), 0, 0, 255};
    });
    for (const Case& c : cases) {
        // The surface is as wide as the widest case's window, so every destination column can land
        // on it.
        TestSurface s(1164, 1, BACKGROUND);
        s.Surface.Clip = RECT{c.ClipLeft, 0, c.ClipRight, 1};
        ASSERT_TRUE(
            DrawPictureStretched(s.Dc(), picture, c.XDest, 0, c.WDest, 1, c.XSrc, 0, c.WSrc, 1));
        for (int x = 0; x < 1164; ++x) {
            const bool drawn =
                x >= std::max(c.XDest, c.ClipLeft) && x < std::min(c.XDest + c.WDest, c.ClipRight);
            // i counts from the destination's left edge, which may lie left of the surface (XDest
            // -40) or of the clip.
            const long long i = x - c.XDest;
            // For the first case, column 600 has i = 595, and 1191 * 19 / 2308 = 9 picks source
            // column 5 + 9 = 14.
            const int expected =
                drawn ? c.XSrc + static_cast<int>((2 * i + 1) * c.WSrc / (2LL * c.WDest))
                      : BACKGROUND[0];
            ASSERT_EQ(s.At(x, 0)[0], expected) << "case " << &c - cases << " column " << x;
        }
    }
}

// Rows that sample the same source row are copies of the first of them; a
// clip starting inside such a run must still sample that row itself.
TEST(PictureDrawing, StretchedRowsFollowTheCentreRuleWhereTheyRepeat) {
    struct Case {
        int Bits;
        RECT Clip;
    };
    const Case cases[] = {
        {24, RECT{0, 0, 40, 40}},
        {24, RECT{3, 5, 37, 31}}, // starts and ends inside repeated rows
        {32, RECT{0, 7, 40, 40}},
    };
    // Blue holds the column and green the row. The second picture is 32-bit with alpha 255, so
    // both pictures should draw as opaque.
    CPicture pictures[2] = {
        MakePicture(5, 4, 24, false,
                    [](int x, int y) {
                        return Bgra{std::uint8_t(x), std::uint8_t(y), 9, 0};
                    }),
        MakePicture(5, 4, 32, true,
                    [](int x, int y) {
                        return Bgra{std::uint8_t(x), std::uint8_t(y), 9, 255};
                    }),
    };
    for (const Case& c : cases) {
        const CPicture& picture = pictures[c.Bits == 32 ? 1 : 0];
        // The stretched blit and the alpha blit at 255 must give identical pixels.
        for (int primitive = 0; primitive < 2; ++primitive) {
            TestSurface s(40, 40, BACKGROUND);
            s.Surface.Clip = c.Clip;
            // Destination (2, 1) 33 x 35 from the source's (1, 0) 4 x 4.
            if (primitive == 0) {
                ASSERT_TRUE(DrawPictureStretched(s.Dc(), picture, 2, 1, 33, 35, 1, 0, 4, 4));
            } else {
                ASSERT_TRUE(DrawPictureAlpha(picture, s.Dc(), 2, 1, 33, 35, 1, 0, 4, 4, 255));
            }
            for (int y = 0; y < 40; ++y) {
                for (int x = 0; x < 40; ++x) {
                    const bool drawn =
                        x >= std::max(2, int{c.Clip.left}) && x < std::min(35, int{c.Clip.right}) &&
                        y >= std::max(1, int{c.Clip.top}) && y < std::min(36, int{c.Clip.bottom});
                    // Rows 1 to 9 all sample source row 0, since (2 * 8 + 1) * 4 / 70 = 0, and row
                    // 10 gives 19 * 4 / 70 = 1. The second clip's top of 5 lies inside that run
                    // and must still get row 0.
                    const Bgra expected =
                        drawn ? Bgra{std::uint8_t(1 + (2 * (x - 2) + 1) * 4 / 66),
                                     std::uint8_t((2 * (y - 1) + 1) * 4 / 70), 9, 255}
                              : BACKGROUND;
                    ASSERT_EQ(s.At(x, y), expected) << "case " << &c - cases << " primitive "
                                                    << primitive << " at " << x << "," << y;
                }
            }
        }
    }
}

// Every primitive is drawn with the clip {2, 3, 5, 7}. Pixels (2, 3) and (4, 6), the clip's first
// and last, must change, and nothing outside it may.
TEST(PictureDrawing, EveryBlitStaysInsideTheClipRectangle) {
    const Bgra colour{1, 2, 3, 255};
    CPicture opaque = SolidPicture(8, 8, 24, false, colour);
    CPicture translucent = SolidPicture(8, 8, 32, true, colour);
    using Draw = BOOL (*)(HSURFACE, const CPicture&);
    const Draw draws[] = {
        [](HSURFACE dc, const CPicture& p) {
            // A destination 12 x 12 from (-2, -2) runs past every edge of the surface as well as
            // the clip.
            return DrawPictureAlpha(p, dc, -2, -2, 12, 12, 0, 0, 8, 8, 255);
        },
        [](HSURFACE dc, const CPicture& p) {
            // Unstretched at 254, which blends {1, 2, 3} over the background and so still changes
            // the clipped pixels.
            return DrawPictureAlpha(p, dc, 0, 0, 8, 8, 0, 0, 8, 8, 254);
        },
        [](HSURFACE dc, const CPicture& p) {
            return DrawPictureKeyed(dc, p, -2, -2, 12, 12, 0, 0, 8, 8);
        },
        [](HSURFACE dc, const CPicture& p) {
            return DrawPictureStretched(dc, p, 0, 0, 8, 8, 0, 0, 8, 8);
        },
        [](HSURFACE dc, const CPicture& p) { return DrawPictureAtOrigin(dc, p, 8, 8); },
    };
    // The 24-bit picture without alpha and the 32-bit one with alpha go through the same draws.
    for (const CPicture* picture : {&opaque, &translucent}) {
        for (const Draw draw : draws) {
            TestSurface s(8, 8, BACKGROUND);
            s.Surface.Clip = RECT{2, 3, 5, 7};
            EXPECT_TRUE(draw(s.Dc(), *picture));
            EXPECT_NE(s.At(2, 3), BACKGROUND);
            EXPECT_NE(s.At(4, 6), BACKGROUND);
            ExpectUntouchedOutside(s, s.Surface.Clip, BACKGROUND);
        }
    }
    // A clip reaching past the surface is cut at its edges.
    TestSurface s(4, 4, BACKGROUND);
    // A clip larger than the 4 x 4 surface must be cut to it, or the 200 x 200 stretch would write
    // outside the pixel buffer.
    s.Surface.Clip = RECT{-100, -100, 100, 100};
    EXPECT_TRUE(DrawPictureStretched(s.Dc(), opaque, -50, -50, 200, 200, 0, 0, 8, 8));
    // The colour is opaque, so the pixel equals it exactly whichever primitive path is taken.
    EXPECT_EQ(s.At(3, 3), colour);
}

// Each call below should fail: a null surface, an empty picture, or a source or destination
// rectangle that is not inside the picture or has no area.
TEST(PictureDrawing, RefusesMissingTargetsAndSourcesOutsideThePicture) {
    CPicture picture = SolidPicture(4, 4, 24, false, {1, 2, 3, 0});
    CPicture empty;
    TestSurface s(4, 4, BACKGROUND);
    EXPECT_FALSE(DrawPictureKeyed(nullptr, picture, 0, 0, 4, 4, 0, 0, 4, 4));
    EXPECT_FALSE(DrawPictureStretched(nullptr, picture, 0, 0, 4, 4, 0, 0, 4, 4));
    EXPECT_FALSE(DrawPictureAtOrigin(nullptr, picture, 4, 4));
    EXPECT_FALSE(DrawPictureAlpha(picture, nullptr, 0, 0, 4, 4, 0, 0, 4, 4, 255));
    EXPECT_FALSE(DrawPictureAlpha(empty, s.Dc(), 0, 0, 4, 4, 0, 0, 4, 4, 255));
    // Source columns 1 to 4 run one past the 4-wide picture.
    EXPECT_FALSE(DrawPictureStretched(s.Dc(), picture, 0, 0, 4, 4, 1, 0, 4, 4));
    EXPECT_FALSE(DrawPictureStretched(s.Dc(), picture, 0, 0, 4, 4, -1, 0, 2, 2));
    // A zero destination width is refused rather than drawing nothing.
    EXPECT_FALSE(DrawPictureKeyed(s.Dc(), picture, 0, 0, 0, 4, 0, 0, 4, 4));
    EXPECT_FALSE(DrawPictureAlpha(picture, s.Dc(), 0, 0, 4, 4, 0, 0, 4, -4, 255));
    // The empty rectangle makes the helper check that none of the failed calls wrote any pixel.
    ExpectUntouchedOutside(s, RECT{0, 0, 0, 0}, BACKGROUND);

    // The copy to the origin takes what the picture has of the asked area.
    EXPECT_TRUE(DrawPictureAtOrigin(s.Dc(), SolidPicture(2, 2, 24, false, {7, 7, 7, 0}), 50, 50));
    // The 2 x 2 picture is drawn whole and opaque although 50 x 50 was asked for.
    EXPECT_EQ(s.At(1, 1), (Bgra{7, 7, 7, 255}));
    ExpectUntouchedOutside(s, RECT{0, 0, 2, 2}, BACKGROUND);
}

// For a 1164 x 704 destination and a 29 x 30 picture with margins of 5, corners stay 5 x 5. The
// middle stretches 19 x 20 source pixels (29 - 10 by 30 - 10) to 1154 x 694, and the right and
// bottom edges start at 1164 - 5 = 1159 and 704 - 5 = 699 in the destination, and at 24 and 25 in
// the source.
TEST(PictureSlicing, NinePiecesOfTheSkinTileAcrossTheLoginWindow) {
    SlicePiece pieces[9];
    ASSERT_EQ(ComputeSlicePieces(RECT{0, 0, 1164, 704}, 29, 30, SliceMargins{5, 5, 5, 5}, pieces),
              9);
    // Pieces come in row-major order from the top left; each lists destination x, y, width and
    // height, then source x, y, width and height.
    const SlicePiece expected[9] = {
        {0, 0, 5, 5, 0, 0, 5, 5},        {5, 0, 1154, 5, 5, 0, 19, 5},
        {1159, 0, 5, 5, 24, 0, 5, 5},    {0, 5, 5, 694, 0, 5, 5, 20},
        {5, 5, 1154, 694, 5, 5, 19, 20}, {1159, 5, 5, 694, 24, 5, 5, 20},
        {0, 699, 5, 5, 0, 25, 5, 5},     {5, 699, 1154, 5, 5, 25, 19, 5},
        {1159, 699, 5, 5, 24, 25, 5, 5},
    };
    for (int i = 0; i < 9; ++i) {
        const SlicePiece& p = pieces[i];
        const SlicePiece& e = expected[i];
        EXPECT_EQ((std::array{p.XDest, p.YDest, p.WDest, p.HDest, p.XSrc, p.YSrc, p.WSrc, p.HSrc}),
                  (std::array{e.XDest, e.YDest, e.WDest, e.HDest, e.XSrc, e.YSrc, e.WSrc, e.HSrc}))
            << "piece " << i;
    }
}

// The margins are given as left, top, right and bottom. In these cases an axis is cut only when it
// has a margin and its two margins add up to less than both the picture and the destination along
// it; otherwise that axis stays one piece.
TEST(PictureSlicing, AxesSliceOnlyWhenTheMarginsLeaveAMiddle) {
    struct Case {
        SliceMargins Margins;
        RECT Dest;
        int Pieces;
        SlicePiece Second; // the middle piece of a three-piece slice
    };
    const Case cases[] = {
        // horizontal only: full height pieces
        {{3, 0, 4, 0}, RECT{10, 20, 110, 60}, 3, {13, 20, 93, 40, 3, 0, 22, 30}},
        // vertical only: full width pieces
        {{0, 2, 0, 6}, RECT{0, 0, 50, 90}, 3, {0, 2, 50, 82, 0, 2, 29, 22}},
        // horizontal margins summing to the picture's width do not slice
        {{10, 2, 19, 2}, RECT{0, 0, 200, 100}, 3, {0, 2, 200, 96, 0, 2, 29, 26}},
        // nor do margins as wide as the destination
        {{3, 0, 4, 0}, RECT{0, 0, 7, 30}, 1, {}},
        {{0, 0, 0, 0}, RECT{0, 0, 60, 60}, 1, {}},
    };
    for (const Case& c : cases) {
        SlicePiece pieces[9];
        const int n = ComputeSlicePieces(c.Dest, 29, 30, c.Margins, pieces);
        ASSERT_EQ(n, c.Pieces) << c.Margins.Left << "," << c.Margins.Top;
        // Only three-piece results carry a middle piece to compare.
        if (n == 3) {
            const SlicePiece& p = pieces[1];
            const SlicePiece& e = c.Second;
            EXPECT_EQ(
                (std::array{p.XDest, p.YDest, p.WDest, p.HDest, p.XSrc, p.YSrc, p.WSrc, p.HSrc}),
                (std::array{e.XDest, e.YDest, e.WDest, e.HDest, e.XSrc, e.YSrc, e.WSrc, e.HSrc}));
        }
    }
}

// Corner pixels must come out unscaled in columns 1 and 6 and rows 1 and 5, while the middle
// source pixel (1, 1) fills the 4 x 3 block between them.
TEST(PictureSlicing, CornersKeepTheirPixelsAndTheMiddleStretches) {
    // 3 x 3 picture, each pixel its own colour, margins 1: drawn into 6 x 5.
    CPicture picture = MakePicture(3, 3, 24, false, [](int x, int y) {
        return Bgra{static_cast<std::uint8_t>(10 * (y * 3 + x + 1)), 0, 0, 0};
    });
    // All three primitives must give the same pixels; no colour of this picture equals the key, so
    // the keyed draw writes everything.
    for (const SlicePrimitive primitive :
         {SlicePrimitive::Alpha, SlicePrimitive::Keyed, SlicePrimitive::Stretched}) {
        TestSurface s(8, 7, BACKGROUND);
        DrawPictureSliced(s.Dc(), picture, RECT{1, 1, 7, 6}, SliceMargins{1, 1, 1, 1}, primitive);
        const auto source = [](int x, int y) {
            return static_cast<std::uint8_t>(10 * (y * 3 + x + 1));
        };
        for (int y = 1; y < 6; ++y) {
            for (int x = 1; x < 7; ++x) {
                const int sx = x == 1 ? 0 : (x == 6 ? 2 : 1);
                const int sy = y == 1 ? 0 : (y == 5 ? 2 : 1);
                EXPECT_EQ(s.At(x, y), (Bgra{source(sx, sy), 0, 0, 255})) << x << "," << y;
            }
        }
        ExpectUntouchedOutside(s, RECT{1, 1, 7, 6}, BACKGROUND);
    }
}
