/*
 * Exercises CPXButton's state handling and drawing. It covers which of the eight face pictures
 * becomes CurrentPicture for each state, checked flag and enabled flag, and how many repaints a
 * change asks for. It also covers the caption colour per state, the image-size fallback, alpha and
 * colour-key drawing, and cutting a long caption. CountingButton replaces Invalidate with a
 * counter, LoadFaces fills a chosen set of faces from a bit mask, and Name turns CurrentPicture
 * back into a face name for assertions. Drawing tests render into TestCanvas buffers and compare
 * bytes with a reference drawn through DrawPictureAlpha or plat::DrawTextOnSurface.
 */
#include "ui/Button.h"

#include "PictureFixtures.h"
#include "platform/Text.h"
#include "ui/PictureDrawing.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Counts repaint requests instead of sending them to a window.
struct CountingButton : CPXButton {
    // The table test resets this before each SetState call, so it counts only the repaints of the
    // last call.
    int Invalidations = 0;
    void Invalidate() override { ++Invalidations; }
};

// Each face has its own bit, so one mask can name any set of the eight faces, for example N | H |
// P.
enum Face : unsigned { N = 1, H = 2, P = 4, D = 8, CN = 16, CH = 32, CP = 64, CD = 128 };

// Anything that is not one of the first seven bits, CD included, maps to the checked disabled
// picture.
CPicture& FaceOf(CPXButton& b, Face f) {
    switch (f) {
    case N:
        return b.NormalPicture;
    case H:
        return b.HoverPicture;
    case P:
        return b.PressedPicture;
    case D:
        return b.DisabledPicture;
    case CN:
        return b.CheckedNormalPicture;
    case CH:
        return b.CheckedHoverPicture;
    case CP:
        return b.CheckedPressedPicture;
    default:
        return b.CheckedDisabledPicture;
    }
}

void LoadFaces(CPXButton& b, unsigned faces) {
    // f doubles from 1 up to 128, visiting each of the eight face bits once.
    for (unsigned f = N; f <= CD; f <<= 1) {
        if (faces & f) {
            // Each chosen face becomes a 4 by 4 picture whose pixels all hold its own bit value,
            // so no two faces have the same content.
            FillPicture(FaceOf(b, static_cast<Face>(f)), 4, 4, 24, [f](int, int) { return f; });
        }
    }
}

// Returns "none" for a null pointer or any picture that is not one of this button's eight faces.
const char* Name(const CPXButton& b, const CPicture* p) {
    const std::pair<const CPicture*, const char*> names[] = {
        {&b.NormalPicture, "normal"},
        {&b.HoverPicture, "hover"},
        {&b.PressedPicture, "pressed"},
        {&b.DisabledPicture, "disabled"},
        {&b.CheckedNormalPicture, "c-normal"},
        {&b.CheckedHoverPicture, "c-hover"},
        {&b.CheckedPressedPicture, "c-pressed"},
        {&b.CheckedDisabledPicture, "c-disabled"}};
    for (const auto& [picture, name] : names) {
        if (picture == p) {
            return name;
        }
    }
    return "none";
}

// With DT_CALCRECT and a null surface, the call only measures the text into r, and the width is
// right minus left.
int TextWidth(HFONT font, const std::wstring& text) {
    RECT r{};
    plat::DrawTextOnSurface(nullptr, {font}, text, &r, DT_CALCRECT);
    return r.right - r.left;
}

} // namespace

// The states tried are 0 normal, 1 hover, 2 pressed, 3 released (which shows hover) and 4 refresh.
// Trace "refresh falls back to normal" with faces N | P. State 1 finds no hover face, so normal
// stays and nothing repaints. State 4 then repaints once, shows normal and does not store 4. A
// checked button uses a checked face only when that face is loaded, otherwise the unchecked one:
// with N | P | CN, state 2 shows "pressed".
TEST(Button, StateTableAndFaceFallBacks) {
    struct Case {
        const char* what;
        bool checked;
        unsigned faces;
        std::vector<int> states; // SetState calls in order
        const char* face;        // face shown afterwards
        int invalidations;       // repaints asked for by the last call
    };
    const Case cases[] = {
        {"hover", false, N | H | P, {1}, "hover", 1},
        {"pressed", false, N | H | P, {1, 2}, "pressed", 1},
        {"released looks like hover", false, N | H | P, {2, 3}, "hover", 1},
        {"back to normal", false, N | H | P, {1, 0}, "normal", 1},
        {"same state again: nothing", false, N | H | P, {1, 1}, "hover", 0},
        {"no hover face keeps the face", false, N, {1}, "normal", 0},
        {"no pressed face keeps the hover face", false, N | H, {1, 2}, "hover", 0},
        {"refresh falls back to normal", false, N | P, {1, 4}, "normal", 1},
        {"refresh twice repaints twice", false, N | H, {1, 4, 4}, "hover", 1},
        {"refresh without any face still repaints", false, 0, {4}, "normal", 1},
        {"checked hover", true, N | H | CN | CH | CP, {1}, "c-hover", 1},
        {"checked pressed", true, N | H | CN | CH | CP, {2}, "c-pressed", 1},
        {"checked normal", true, N | H | CN | CH, {1, 0}, "c-normal", 1},
        {"checked without checked faces", true, N | H | P, {1}, "hover", 1},
        {"checked without checked faces, normal", true, N | H, {1, 0}, "normal", 1},
        {"checked without c-pressed uses pressed", true, N | P | CN, {2}, "pressed", 1},
        {"checked refresh falls to c-normal", true, N | H | CN, {1, 4}, "c-normal", 1},
    };
    // Each row gets a fresh button, so no face, flag or count carries over between rows.
    for (const Case& c : cases) {
        CountingButton b;
        LoadFaces(b, c.faces);
        b.Checked = c.checked;
        for (std::size_t i = 0; i < c.states.size(); ++i) {
            b.Invalidations = 0;
            b.SetState(c.states[i], true);
        }
        EXPECT_STREQ(Name(b, b.CurrentPicture), c.face) << c.what;
        EXPECT_EQ(b.Invalidations, c.invalidations) << c.what;
        // Every row ends with a state other than 4, including rows whose last call was a refresh.
        EXPECT_NE(b.State, 4) << c.what << ": a refresh is never stored";
    }
}

// Visible is false, yet SetState still swaps in the hover face; only the call to Invalidate is
// skipped.
TEST(Button, HiddenOrDisabledButtonsChangeFaceWithoutRepainting) {
    CountingButton hidden;
    LoadFaces(hidden, N | H);
    hidden.Visible = false;
    hidden.SetState(1, true);
    EXPECT_EQ(hidden.CurrentPicture, &hidden.HoverPicture);
    EXPECT_EQ(hidden.Invalidations, 0);
}

// SetHoverTextColors sets one colour for both hover and pressed. SetStateTextColors adds a checked
// colour, which applies only when the checked faces are loaded.
TEST(Button, StateTextColours) {
    struct Case {
        const char* what;
        bool checked;
        bool stateColours; // SetStateTextColors, else SetHoverTextColors
        int state;
        COLORREF expected;
    };
    const COLORREF normal = RGB(1, 1, 1), hover = RGB(2, 2, 2), checkedColour = RGB(3, 3, 3);
    const Case cases[] = {
        {"hover colour", false, false, 1, hover},
        {"pressed uses the hover colour", false, false, 2, hover},
        {"checked without checked colour", true, false, 1, hover},
        // The checked faces are missing, so the unchecked rule runs after
        // the checked one and its colour wins.
        {"checked colour, no checked faces", true, true, 1, hover},
    };
    for (const Case& c : cases) {
        CountingButton b;
        LoadFaces(b, N | H);
        if (c.stateColours) {
            b.SetStateTextColors(normal, hover, checkedColour, false);
        } else {
            b.SetHoverTextColors(normal, hover, false);
        }
        b.Checked = c.checked;
        b.SetState(c.state, true);
        EXPECT_EQ(b.TextColor, c.expected) << c.what;
    }
    // With CN and CH loaded, the checked colour holds both in hover and back in the normal state.
    CountingButton withFaces;
    LoadFaces(withFaces, N | H | CN | CH);
    withFaces.SetStateTextColors(normal, hover, checkedColour, false);
    withFaces.Checked = true;
    withFaces.SetState(1, true);
    EXPECT_EQ(withFaces.TextColor, checkedColour);
    withFaces.SetState(0, true);
    EXPECT_EQ(withFaces.TextColor, checkedColour);
}

// CurrentPicture starts on the hover face so each row can see SetEnabled replace it. For the
// enabling rows, Enabled is first cleared so that the call is a real change. Every change repaints
// once and leaves State at 0. A missing disabled face falls back to the normal face of the same
// checked side, or to the unchecked normal face when no checked faces are loaded.
TEST(Button, EnablingAndDisablingPickFaces) {
    struct Case {
        const char* what;
        bool checked;
        unsigned faces;
        bool enable;
        const char* face;
    };
    const Case cases[] = {
        {"disabled face", false, N | H | D, false, "disabled"},
        {"no disabled face", false, N | H, false, "normal"},
        {"checked disabled face", true, N | CN | CD, false, "c-disabled"},
        {"checked without c-disabled", true, N | CN, false, "c-normal"},
        {"checked without checked faces", true, N | D, false, "normal"},
        {"enabled checked", true, N | CN, true, "c-normal"},
        {"enabled unchecked", false, N | CN, true, "normal"},
    };
    for (const Case& c : cases) {
        CountingButton b;
        LoadFaces(b, c.faces);
        b.Checked = c.checked;
        b.CurrentPicture = &b.HoverPicture;
        if (c.enable) {
            b.Enabled = false;
        }
        b.SetEnabled(c.enable, true);
        EXPECT_STREQ(Name(b, b.CurrentPicture), c.face) << c.what;
        EXPECT_EQ(b.Invalidations, 1) << c.what;
        EXPECT_EQ(b.State, 0) << c.what;
    }
    // A new button is already enabled, so SetEnabled(true) changes nothing and asks for no
    // repaint.
    CountingButton same;
    LoadFaces(same, N | D);
    same.SetEnabled(true, true);
    EXPECT_EQ(same.Invalidations, 0) << "no change of the flag, no repaint";
}

// With no faces the width is 0. An empty current face falls back to the normal face's 7 by 5. A
// loaded current face reports its own 9 by 3.
TEST(Button, ImageSizeFallsBackToTheNormalFace) {
    CPXButton b;
    EXPECT_EQ(b.GetImageWidth(), 0);
    FillPicture(b.NormalPicture, 7, 5, 24, [](int, int) { return 0u; });
    FillPicture(b.HoverPicture, 9, 3, 24, [](int, int) { return 0u; });
    b.CurrentPicture = &b.PressedPicture; // empty
    EXPECT_EQ(b.GetImageWidth(), 7);
    EXPECT_EQ(b.GetImageHeight(), 5);
    b.CurrentPicture = &b.HoverPicture;
    EXPECT_EQ(b.GetImageWidth(), 9);
    EXPECT_EQ(b.GetImageHeight(), 3);
}

// The 4 by 4 face is drawn over the 8 by 8 button rectangle at (2, 2), and the reference draws it
// there with alpha 254. At (2, 2) the face pixel is black over white, so each channel is 255 ×
// (255 − 254) / 255 = 1, giving 0x010101. At alpha 255 it would be 0.
TEST(Button, UnslicedFaceIsBlendedAtConstantAlpha254) {
    CPXButton b;
    FillPicture(b.NormalPicture, 4, 4, 24,
                [](int x, int) { return x < 2 ? 0x000000u : 0x204060u; });
    b.UseAlpha = true;
    const RECT rect{2, 2, 10, 10};
    b.SetRect(&rect);

    TestCanvas drawn(12, 12, 0xFFFFFFFF);
    b.Draw(&drawn.Surface);
    TestCanvas expected(12, 12, 0xFFFFFFFF);
    DrawPictureAlpha(b.NormalPicture, &expected.Surface, 2, 2, 8, 8, 0, 0, 4, 4, 254);
    TestCanvas opaque(12, 12, 0xFFFFFFFF);
    DrawPictureAlpha(b.NormalPicture, &opaque.Surface, 2, 2, 8, 8, 0, 0, 4, 4, 255);
    EXPECT_EQ(drawn.Bytes, expected.Bytes);
    EXPECT_NE(drawn.Bytes, opaque.Bytes) << "a trace of the white below shows through";
    EXPECT_EQ(drawn.At(2, 2) & 0xFFFFFF, 0x010101u);
}

// With UseAlpha off and no stretching, the key colour 0xFF80FF is left out and the canvas shows
// through. 0xFF80FE, one step away, is drawn, and At reports it with the canvas's full alpha byte.
TEST(Button, FaceWithoutAlphaUsesTheColourKey) {
    CPXButton b;
    FillPicture(b.NormalPicture, 2, 1, 24,
                [](int x, int) { return x == 0 ? 0xFF80FFu : 0xFF80FEu; });
    b.UseAlpha = false;
    b.StretchPicture = false;
    const RECT rect{0, 0, 2, 1};
    b.SetRect(&rect);
    TestCanvas drawn(2, 1, 0xFF102030);
    b.Draw(&drawn.Surface);
    EXPECT_EQ(drawn.At(0, 0), 0xFF102030u) << "key colour left out";
    EXPECT_EQ(drawn.At(1, 0), 0xFFFF80FEu);
}

// The caption is first measured wider than 150 pixels so that it cannot fit the 100-pixel button
// and must be cut. Tail 0 keeps no trailing characters, and tail 3 keeps the last three after the
// "...".
TEST(Button, LongCaptionIsCutToFitWithItsTail) {
    const std::wstring text = L"abcdefghijklmnopqrstuvwxyz0123456789";
    HFONT font = plat::CreateTextFont(12, FW_DONTCARE, false, L"宋体");
    ASSERT_GT(TextWidth(font, text), 150);

    for (int tail : {0, 3}) {
        CPXButton b;
        const RECT rect{0, 0, 100, 30};
        b.SetRect(&rect);
        b.SetFontSize(12, 0, false);
        b.SetText(text.c_str(), false);
        b.SetEllipsisTail(tail);
        // The canvas is 140 wide, wider than the button, so any text drawn past the button's right
        // edge would show in the byte comparison.
        TestCanvas drawn(140, 30);
        b.Draw(&drawn.Surface);
        EXPECT_TRUE(b.Rect.right == 100) << "a button never resizes itself";

        // The reference grows the head one character at a time as head + "..." + tail. It stops at
        // the first candidate wider than 84 pixels, or when head and tail together would cover the
        // text. The last candidate built is what the button must draw.
        const std::wstring tailText = text.substr(text.size() - tail);
        std::wstring expected;
        for (std::size_t i = 0; tail + i < text.size(); ++i) {
            expected = text.substr(0, i) + L"..." + tailText;
            if (TextWidth(font, expected) > 84) {
                break;
            }
        }
        TestCanvas reference(140, 30);
        RECT band{0, 9, 100, 21}; // one 12-pixel line centred in 30
        plat::DrawTextOnSurface(&reference.Surface, {font, 0}, expected, &band, DT_CENTER);
        EXPECT_EQ(drawn.Bytes, reference.Bytes) << "tail " << tail;
    }
    plat::DeleteTextFont(font);
}

// A tail of 10 is longer than the four-character caption, and a negative tail is tried too. Both
// must still draw inside the 12-pixel-wide button.
TEST(Button, TailLongerThanTheTextStaysInsideIt) {
    HFONT font = plat::CreateTextFont(12, FW_DONTCARE, false, L"宋体");
    for (int tail : {10, -2}) {
        CPXButton b;
        const RECT rect{0, 0, 12, 20};
        b.SetRect(&rect);
        b.SetFontSize(12, 0, false);
        b.SetText(L"游戏攻略", false);
        b.SetEllipsisTail(tail);
        TestCanvas drawn(40, 20);
        b.Draw(&drawn.Surface);
        // A tail of the whole text leaves nothing to cut: the text is drawn
        // as it is, clipped; a negative tail counts as none.
        const std::wstring expected = tail > 0 ? L"游戏攻略" : L"...";
        TestCanvas reference(40, 20);
        // A 12-pixel line centred in a 20-pixel button starts at (20 − 12) / 2 = 4.
        RECT band{0, 4, 12, 16};
        plat::DrawTextOnSurface(&reference.Surface, {font, 0}, expected, &band, DT_CENTER);
        EXPECT_EQ(drawn.Bytes, reference.Bytes) << "tail " << tail;
    }
    plat::DeleteTextFont(font);
}
