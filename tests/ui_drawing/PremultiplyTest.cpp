/*
 * Checks both premultiply passes on 32-bit alpha pictures: PremultiplyAlpha truncates each colour
 * byte times alpha over 255, and PremultiplyAlphaRounded rounds it. Both leave alpha itself alone
 * and refuse pictures they cannot handle.
 */
#include "PictureTestSupport.h"
#include "ui/SkinPicture.h"

#include <gtest/gtest.h>

TEST(Premultiply, TruncatingAndRoundedVariantsPerPixel) {
    struct Case {
        Bgra Straight;
        Bgra Truncated; // what skin pictures get
        Bgra Rounded;   // what the layered backdrop gets
    };
    // With alpha 128, a byte of 1 gives 128 / 255, about 0.5, so 0 truncated and 1 rounded. Alpha
    // 254 gives 0 against 1 the same way, alpha 0 zeroes every colour byte and alpha 255 leaves
    // them as they are.
    const Case cases[] = {
        {{255, 128, 1, 128}, {128, 64, 0, 128}, {128, 64, 1, 128}},
        {{255, 255, 255, 128}, {128, 128, 128, 128}, {128, 128, 128, 128}},
        {{1, 1, 1, 254}, {0, 0, 0, 254}, {1, 1, 1, 254}},
        {{200, 100, 50, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {{200, 100, 50, 255}, {200, 100, 50, 255}, {200, 100, 50, 255}},
    };
    for (const Case& c : cases) {
        // Two pixels, so each pass must go past the first one.
        CPicture truncated = SolidPicture(2, 1, 32, true, c.Straight);
        CPicture rounded = SolidPicture(2, 1, 32, true, c.Straight);
        ASSERT_TRUE(PremultiplyAlpha(truncated));
        ASSERT_TRUE(PremultiplyAlphaRounded(rounded));
        for (int x = 0; x < 2; ++x) {
            const std::uint8_t* t = truncated.GetPixelAddress(x, 0);
            const std::uint8_t* r = rounded.GetPixelAddress(x, 0);
            EXPECT_EQ((Bgra{t[0], t[1], t[2], t[3]}), c.Truncated) << int(c.Straight[3]);
            EXPECT_EQ((Bgra{r[0], r[1], r[2], r[3]}), c.Rounded) << int(c.Straight[3]);
        }
    }
}

TEST(Premultiply, OnlyThirtyTwoBitPicturesAreTouched) {
    CPicture rgb = SolidPicture(3, 2, 24, false, {10, 20, 30, 0});
    // A 24-bit picture is refused by both passes, and its bytes must stay as they were.
    EXPECT_FALSE(PremultiplyAlpha(rgb));
    EXPECT_FALSE(PremultiplyAlphaRounded(rgb));
    const std::uint8_t* p = rgb.GetPixelAddress(2, 1);
    // A 24-bit pixel has three bytes, so only those are compared and the fourth is a fixed 0 on
    // both sides.
    EXPECT_EQ((Bgra{p[0], p[1], p[2], 0}), (Bgra{10, 20, 30, 0}));

    CPicture empty;
    // An empty picture is refused too.
    EXPECT_FALSE(PremultiplyAlpha(empty));
}
