// Labels measured and drawn with real fonts; no window is needed because an
// unattached control's repaint requests go nowhere.
#include "ui/Label.h"

#include "platform/Surface.h"
#include "platform/Text.h"
#include "support/TestCanvas.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Canvas = TestCanvas;

// Measures with no surface and DT_CALCRECT, which only grows the rectangle to fit the text; this
// width is what the label's auto width should match.
int Width(HFONT font, const std::wstring& text) {
    RECT r{};
    plat::DrawTextOnSurface(nullptr, {font}, text, &r, DT_CALCRECT);
    return r.right - r.left;
}

// The same text drawn by hand where the label draws it: its rectangle's
// band of one text height, centred vertically.
Canvas Reference(const CPXLabel& label, HFONT font, const std::wstring& text, int w, int h) {
    Canvas canvas(w, h);
    RECT band = label.Rect;
    // For the 4-to-30 rectangle of the first test and a 16-pixel line, shrink is (26 - 16) / 2 = 5
    // and the band is rows 9 to 25; an odd leftover from the division stays inside the band.
    const int shrink = (band.bottom - band.top - plat::GetTextLineHeight(font)) / 2;
    band.top += shrink;
    band.bottom -= shrink;
    plat::DrawTextOnSurface(&canvas.Surface, {font, label.TextColor}, text, &band,
                            label.TextFormat);
    return canvas;
}

} // namespace

TEST(Label, AutoWidthFollowsTheMeasuredText) {
    CPXLabel label;
    label.SetFontSize(16, 0, false);
    const RECT start{10, 4, 20, 30};
    label.SetRect(&start);
    label.SetText(L"游戏论坛 forum", false);
    // SetText only reserves this width; the measured width arrives with Draw.
    EXPECT_EQ(label.Rect.right, 10 + 800) << "room for the repaint before measuring";

    Canvas canvas(300, 40);
    label.Draw(&canvas.Surface);
    // The byte comparison below passes only if the label draws with a font that renders exactly
    // like this one.
    HFONT font = plat::CreateTextFont(16, FW_DONTCARE, false, L"宋体");
    const int measured = Width(font, L"游戏论坛 forum");
    EXPECT_GT(measured, 60);
    // After drawing, the right edge is the left edge plus the measured width, and GetTextWidth
    // caches the same number.
    EXPECT_EQ(label.Rect.right, 10 + measured);
    EXPECT_EQ(label.GetTextWidth(), measured);
    EXPECT_EQ(canvas.Bytes, Reference(label, font, L"游戏论坛 forum", 300, 40).Bytes)
        << "the whole text is drawn when it fits";
    label.SetAutoWidth(true, -5);
    label.SetText(L"游戏论坛 forum", false);
    EXPECT_EQ(label.GetTextWidth(), measured) << "a negative limit caps nothing";
    plat::DeleteTextFont(font);
}

TEST(Label, TextBeyondMaxWidthIsCutWithEllipsis) {
    const std::wstring text = L"检测到您的网络异常，点击这里重试！";
    CPXLabel label;
    label.SetFontSize(14, 0, false);
    label.SetTextColor(RGB(255, 255, 0), false);
    const RECT start{5, 0, 5, 24};
    label.SetRect(&start);
    label.SetText(text.c_str(), false);
    // A limit of 60 caps both the rectangle and the cached width, and longer text is cut and ended
    // with an ellipsis.
    label.SetAutoWidth(true, 60);

    Canvas canvas(400, 24);
    label.Draw(&canvas.Surface);
    EXPECT_EQ(label.Rect.right, 5 + 60);
    EXPECT_EQ(label.GetTextWidth(), 60) << "the cached width is capped too";

    // Independently: the first prefix whose "..." form is wider than 60 - 16.
    HFONT font = plat::CreateTextFont(14, FW_DONTCARE, false, L"宋体");
    std::wstring expected;
    // Stops at the first prefix whose ellipsis form is wider than 44; if none is, expected ends as
    // all the text but its last character, plus the ellipsis.
    for (std::size_t i = 0; i < text.size(); ++i) {
        expected = text.substr(0, i) + L"...";
        if (Width(font, expected) > 44) {
            break;
        }
    }
    // Guards against the loop stopping at once with only the ellipsis.
    ASSERT_NE(expected, L"...");
    EXPECT_EQ(canvas.Bytes, Reference(label, font, expected, 400, 24).Bytes) << "drawn: cut text";
    plat::DeleteTextFont(font);
}

TEST(Label, FixedWidthLabelCutsWithoutResizing) {
    CPXLabel label;
    // Centred text in a 30-pixel rectangle with auto width off: the long text must be clipped, not
    // the rectangle grown.
    label.SetTextFormat(DT_CENTER);
    EXPECT_FALSE(label.AutoWidth);
    const RECT rect{0, 0, 30, 20};
    label.SetRect(&rect);
    label.SetText(L"abcdefghijklmnopqrstuvwxyz", false);
    Canvas canvas(100, 20);
    label.Draw(&canvas.Surface);
    EXPECT_EQ(label.Rect.right, 30);
    for (int y = 0; y < 20; ++y) {
        for (int x = 30; x < 100; ++x) {
            // Byte 3 is the canvas pixel's alpha, and zero means untouched.
            ASSERT_EQ(canvas.Surface.PixelAt(x, y)[3], 0) << "nothing drawn outside the label";
        }
    }
}

TEST(Label, FontNameAndSizeOrderDecideTheHeight) {
    struct Case {
        bool nameFirst;
        const wchar_t* face;
        int size;
        int exact;
        int expected;
    };
    // Only 微软雅黑 without an exact height depends on call order: name first gives 9, size first 14.
    // An exact height of 16 wins in either order, and 宋体 keeps the size.
    const Case cases[] = {
        {true, L"微软雅黑", 14, 0, 9},   {false, L"微软雅黑", 14, 0, 14},
        {true, L"微软雅黑", 14, 16, 16}, {false, L"微软雅黑", 14, 16, 16},
        {true, L"宋体", 14, 0, 14},      {true, L"宋体", 14, 16, 16},
    };
    for (const Case& c : cases) {
        CPXLabel label;
        if (c.nameFirst) {
            label.SetFontName(c.face, false);
            label.SetFontSize(c.size, c.exact, false);
        } else {
            label.SetFontSize(c.size, c.exact, false);
            label.SetFontName(c.face, false);
        }
        EXPECT_EQ(label.FontHeight, c.expected) << c.nameFirst << " " << c.size << "/" << c.exact;
    }
}

TEST(Label, HoverChangesColourOnlyWithHoverEffects) {
    CPXLabel plain;
    const RECT rect{0, 0, 50, 20};
    plain.SetRect(&rect);
    plain.SetTextColor(RGB(1, 2, 3), false);
    POINT inside{10, 10};
    POINT outside{60, 10};
    // Without hover colours, moving inside neither changes the colour nor marks the label hovered.
    plain.OnMouseMove(0, &inside);
    EXPECT_EQ(plain.TextColor, RGB(1, 2, 3));
    EXPECT_FALSE(plain.Hovered);

    CPXLabel link;
    link.SetRect(&rect);
    // The first colour is used with the pointer outside and the second while hovered, as the
    // checks below show.
    link.SetHoverTextColors(RGB(10, 10, 10), RGB(200, 0, 0), false);
    link.OnMouseMove(0, &inside);
    EXPECT_TRUE(link.Hovered);
    EXPECT_EQ(link.TextColor, RGB(200, 0, 0));
    link.OnMouseMove(0, &outside);
    EXPECT_FALSE(link.Hovered);
    EXPECT_EQ(link.TextColor, RGB(10, 10, 10));

    link.SetEnabled(false, false);
    link.OnMouseMove(0, &inside);
    EXPECT_FALSE(link.Hovered) << "a disabled label never takes the hover look";
}

TEST(Label, UnderlineChangeWaitsForTheNextFontCreation) {
    CPXLabel link;
    const RECT rect{0, 0, 60, 20};
    link.SetRect(&rect);
    link.SetText(L"重试", false);
    Canvas first(60, 20);
    link.Draw(&first.Surface);
    HFONT before = link.Font;
    ASSERT_NE(before, nullptr);

    // Underline is recorded at once but the font in use is kept, so the next draw is identical to
    // the first.
    link.SetHoverUnderline(true, false, false);
    EXPECT_EQ(link.Underline, 1);
    Canvas second(60, 20);
    link.Draw(&second.Surface);
    EXPECT_EQ(link.Font, before) << "no new font yet";
    EXPECT_EQ(first.Bytes, second.Bytes) << "still drawn without underline";

    POINT inside{5, 5};
    POINT outside{100, 100};
    // Entering and then leaving makes the label build a new font, which now carries the underline
    // even with the pointer outside.
    link.OnMouseMove(0, &inside);
    link.OnMouseMove(0, &outside);
    Canvas third(60, 20);
    link.Draw(&third.Surface);
    // An underline is a row of ink as wide as the text below the glyphs.
    const int textWidth = link.Rect.right - link.Rect.left;
    // The most inked pixels in any single row: an underline fills nearly the whole text width,
    // while glyph rows do not.
    int bestRow = 0;
    for (int y = 0; y < 20; ++y) {
        int inked = 0;
        for (int x = 0; x < textWidth; ++x) {
            inked += third.Surface.PixelAt(x, y)[3] != 0;
        }
        bestRow = std::max(bestRow, inked);
    }
    EXPECT_GE(bestRow, textWidth - 2) << "underlined after hover and leave";
}

TEST(Label, SettersThatChangeNothingDoNothing) {
    CPXLabel label;
    // The colour equals the current background, so the call changes nothing, not even the opaque
    // flag.
    label.SetBkColor(0, true);
    EXPECT_FALSE(label.OpaqueBk) << "same colour: the opaque flag is ignored";
    label.SetBkColor(RGB(0, 0, 9), true);
    EXPECT_TRUE(label.OpaqueBk);

    label.SetTextColor(0, false);
    // A new text colour does not require a new font.
    EXPECT_FALSE(label.FontDirty);
    label.SetBold(false, false);
    EXPECT_FALSE(label.FontDirty);
    label.SetBold(true, false);
    EXPECT_EQ(label.FontWeight, FW_BOLD);
    EXPECT_TRUE(label.FontDirty);

    HFONT own = plat::CreateTextFont(12, 0, false, L"宋体");
    label.SetFont(own);
    // A measured height of 12, the size the font was made with, shows the handle still works after
    // being set twice.
    label.SetFont(own); // handing back the font in use must not free it
    RECT r{};
    EXPECT_EQ(plat::DrawTextOnSurface(nullptr, {label.Font}, L"x", &r, DT_CALCRECT), 12);
}
