// What reaches the screen under Wine: the back buffer composited by the
// toolkit's own drawing and copied out, repaints of only what was asked for,
// the colour key with its click-through, per-pixel alpha, and GDI text.
// Runs on a display of its own without a compositor (run-on-own-display.sh),
// where colour-keyed windows are drawn right.
#include "platform/Surface.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "tests/win32_windows/WindowTestSupport.h"
#include "ui/PictureDrawing.h"

#include <gtest/gtest.h>

using namespace wintest;

namespace {

const std::wstring CLASS = L"KelvoPaintingTest";
const std::wstring BACKGROUND_CLASS = L"KelvoPaintingBackground";

void Fill(PlatformSurface* s, const RECT& r, COLORREF c) {
    for (int y = std::max<int>(r.top, s->Clip.top); y < std::min<int>(r.bottom, s->Clip.bottom);
         ++y) {
        for (int x = std::max<int>(r.left, s->Clip.left); x < std::min<int>(r.right, s->Clip.right);
             ++x) {
            std::uint8_t* p = s->PixelAt(x, y);
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
            p[3] = 255;
        }
    }
}

// A 2x1 picture: premultiplied red at half opacity, then a key pixel.
CPicture HalfRedAndKey() {
    CPicture picture;
    picture.Create(2, 1, 32, true);
    std::uint8_t* p = picture.GetPixelAddress(0, 0);
    const std::uint8_t pixels[8] = {0, 0, 128, 128, 255, 128, 255, 255};
    std::copy(pixels, pixels + 8, p);
    return picture;
}

class Painting : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plat::InitializePlatform());
        RegisterTestClass(CLASS);
        RegisterTestClass(BACKGROUND_CLASS, {}, true, RGB(0, 160, 0));
        Log().clear();
        SetAnswer(nullptr);
    }
    void TearDown() override {
        SetAnswer(nullptr);
        for (HWND hwnd : Made) {
            plat::DestroyWindow(hwnd);
        }
        PumpFor(100);
    }
    HWND Show(const std::wstring& cls, int x, int y, int w, int h, DWORD exStyle = 0) {
        HWND hwnd = CreateTestWindow(cls, x, y, w, h, exStyle | WS_EX_TOOLWINDOW);
        Made.push_back(hwnd);
        return hwnd;
    }
    bool ShownAs(int x, int y, unsigned rgb) {
        return PumpUntil([&] { return ScreenPixel(x, y) == rgb; }, 10000);
    }
    std::vector<HWND> Made;
};

} // namespace

TEST_F(Painting, ToolkitCompositingReachesTheScreen) {
    const CPicture picture = HalfRedAndKey();
    std::vector<RECT> clips;
    SetAnswer([&](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_PAINT) {
            return false;
        }
        PAINTSTRUCT paint;
        HSURFACE surface = plat::BeginPaint(hwnd, &paint);
        clips.push_back(surface->Clip);
        Fill(surface, {0, 0, 120, 80}, RGB(0, 0, 255));
        // Half-transparent red over blue, and a keyed copy whose key pixel
        // leaves the blue alone.
        DrawPictureAlpha(picture, surface, 0, 0, 60, 80, 0, 0, 1, 1, 255);
        DrawPictureKeyed(surface, picture, 60, 0, 60, 80, 0, 0, 2, 1);
        plat::EndPaint(hwnd, &paint);
        result = 0;
        return true;
    });
    HWND hwnd = Show(CLASS, 200, 200, 120, 80, WS_EX_TOPMOST);
    plat::ShowWindow(hwnd, SW_SHOWNA);
    ASSERT_TRUE(ShownAs(230, 240, 0x80007F)) << std::hex << ScreenPixel(230, 240);
    // The keyed picture: its first column (half red, premultiplied) is
    // copied as it is, the key column not at all.
    EXPECT_TRUE(ShownAs(280, 240, 0x800000)) << std::hex << ScreenPixel(280, 240);
    EXPECT_TRUE(ShownAs(310, 240, 0x0000FF)) << std::hex << ScreenPixel(310, 240);
    ASSERT_FALSE(clips.empty());
    EXPECT_EQ(clips.front().right, 120);

    // Only what is invalidated is asked for again, and shown at once.
    clips.clear();
    SetAnswer([&](HWND h, UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_PAINT || h != hwnd) {
            return false;
        }
        PAINTSTRUCT paint;
        HSURFACE surface = plat::BeginPaint(h, &paint);
        clips.push_back(surface->Clip);
        Fill(surface, {0, 0, 120, 80}, RGB(255, 255, 0));
        plat::EndPaint(h, &paint);
        result = 0;
        return true;
    });
    const RECT part{10, 10, 30, 20};
    ASSERT_TRUE(plat::RedrawWindow(hwnd, &part, RDW_INVALIDATE | RDW_UPDATENOW));
    ASSERT_EQ(clips.size(), 1u) << "painted before RedrawWindow returned";
    EXPECT_EQ(clips[0].left, 10);
    EXPECT_EQ(clips[0].bottom, 20);
    EXPECT_TRUE(ShownAs(215, 215, 0xFFFF00));
    EXPECT_EQ(ScreenPixel(240, 240), 0x80007Fu) << "outside the part nothing changed";

    // Uncovered: copied from the buffer, the procedure is not asked.
    HWND cover = Show(BACKGROUND_CLASS, 190, 190, 60, 60, WS_EX_TOPMOST);
    plat::ShowWindow(cover, SW_SHOWNA);
    ASSERT_TRUE(ShownAs(215, 215, 0x00A000));
    clips.clear();
    plat::DestroyWindow(cover);
    EXPECT_TRUE(ShownAs(215, 215, 0xFFFF00));
    EXPECT_TRUE(ShownAs(230, 240, 0x80007F));
    EXPECT_TRUE(clips.empty());
}

TEST_F(Painting, ColourKeyShowsAndLetsClicksThrough) {
    HWND below = Show(BACKGROUND_CLASS, 400, 100, 200, 100);
    plat::ShowWindow(below, SW_SHOWNA);
    SetAnswer([&](HWND h, UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_PAINT || h == below) {
            return false;
        }
        PAINTSTRUCT paint;
        HSURFACE surface = plat::BeginPaint(h, &paint);
        Fill(surface, {0, 0, 100, 100}, SkinColorKey);
        Fill(surface, {100, 0, 200, 100}, RGB(200, 0, 0));
        plat::EndPaint(h, &paint);
        result = 0;
        return true;
    });
    HWND keyed = Show(CLASS, 400, 100, 200, 100, WS_EX_LAYERED | WS_EX_TOPMOST);
    ASSERT_TRUE(plat::SetLayeredWindowAttributes(keyed, SkinColorKey, 0, LWA_COLORKEY));
    plat::ShowWindow(keyed, SW_SHOWNA);
    EXPECT_TRUE(ShownAs(450, 150, 0x00A000)) << std::hex << ScreenPixel(450, 150);
    EXPECT_TRUE(ShownAs(550, 150, 0xC80000)) << std::hex << ScreenPixel(550, 150);
    // A click of the display itself (not one made inside Wine, which would
    // go to the window Wine finds at the point) on a solid pixel lands on
    // the keyed window, one on a key pixel on the window below. In this
    // order: once the window below has been clicked, Wine sends the next
    // click there too, wherever it is (a quirk of Wine's, not of ours).
    ASSERT_TRUE(ClickOnDisplay(550, 150));
    EXPECT_TRUE(PumpUntil([&] { return Received(keyed, WM_LBUTTONDOWN); }));
    ASSERT_TRUE(ClickOnDisplay(450, 150));
    EXPECT_TRUE(PumpUntil([&] { return Received(below, WM_LBUTTONDOWN); }));
    EXPECT_EQ(CountReceived(below, WM_LBUTTONDOWN), 1);
}

TEST_F(Painting, PerPixelAlphaPicture) {
    HWND below = Show(BACKGROUND_CLASS, 400, 300, 200, 100);
    plat::ShowWindow(below, SW_SHOWNA);
    HWND layered = Show(CLASS, 0, 0, 10, 10, WS_EX_LAYERED | WS_EX_TOPMOST);
    std::vector<std::uint8_t> pixels(200 * 100 * 4, 0);
    PlatformSurface picture{pixels.data(), 200, 100, 200 * 4, RECT{0, 0, 200, 100}};
    Fill(&picture, {100, 0, 200, 100}, RGB(0, 0, 220));
    const POINT at{400, 300};
    ASSERT_TRUE(plat::UpdateLayeredWindow(layered, &at, picture));
    plat::ShowWindow(layered, SW_SHOWNA);
    RECT rect{};
    plat::GetWindowRect(layered, &rect);
    EXPECT_EQ(rect.left, 400);
    EXPECT_EQ(rect.right - rect.left, 200) << "takes the picture's size";
    EXPECT_TRUE(ShownAs(550, 350, 0x0000DC)) << std::hex << ScreenPixel(550, 350);
    ASSERT_TRUE(ClickOnDisplay(550, 350));
    EXPECT_TRUE(PumpUntil([&] { return Received(layered, WM_LBUTTONDOWN); }));
    ASSERT_TRUE(ClickOnDisplay(450, 350));
    EXPECT_TRUE(PumpUntil([&] { return Received(below, WM_LBUTTONDOWN); }))
        << "fully transparent pixels let the pointer through";
}

TEST_F(Painting, ChineseTextThroughGdi) {
    HFONT font = plat::CreateTextFont(-16, FW_NORMAL, false, L"微软雅黑");
    HFONT song = plat::CreateTextFont(-16, FW_NORMAL, false, L"宋体");
    ASSERT_NE(font, nullptr);
    EXPECT_FALSE(plat::GetTextFontFamily(font).empty());
    EXPECT_FALSE(plat::GetTextFontFamily(song).empty());
    EXPECT_GE(plat::GetTextLineHeight(font), 16);

    const std::wstring text = L"进入游戏 Play";
    RECT measure{0, 0, 0, 0};
    const int height = plat::DrawTextOnSurface(nullptr, {font}, text, &measure,
                                               DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(height, plat::GetTextLineHeight(font));
    EXPECT_GT(measure.right, 16 * 4) << "four Chinese characters and a word";
    EXPECT_EQ(measure.bottom, height);

    // Drawn over the key colour: every text pixel is either the text colour
    // or untouched, never a blend that would fringe once the key is cut.
    std::vector<std::uint8_t> pixels(200 * 40 * 4);
    PlatformSurface surface{pixels.data(), 200, 40, 200 * 4, RECT{0, 0, 200, 40}};
    Fill(&surface, {0, 0, 200, 40}, SkinColorKey);
    plat::TextPaint paint;
    paint.Font = font;
    paint.Color = RGB(0, 0, 0);
    paint.HasSeeThroughColor = true;
    paint.SeeThroughColor = SkinColorKey;
    RECT box{0, 0, 200, 40};
    plat::DrawTextOnSurface(&surface, paint, text, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    int black = 0;
    int other = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 200; ++x) {
            const std::uint8_t* p = surface.PixelAt(x, y);
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) {
                ++black;
            } else if (!(p[0] == 255 && p[1] == 128 && p[2] == 255)) {
                ++other;
            }
        }
    }
    EXPECT_GT(black, 50) << "the glyphs were drawn";
    EXPECT_EQ(other, 0);

    // Over an ordinary colour the edges blend, and drawing stays inside the
    // surface's clip.
    Fill(&surface, {0, 0, 200, 40}, RGB(255, 255, 255));
    surface.Clip = RECT{0, 0, 100, 40};
    paint.HasSeeThroughColor = false;
    plat::DrawTextOnSurface(&surface, paint, text, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    int grey = 0;
    int outside = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 200; ++x) {
            const std::uint8_t* p = surface.PixelAt(x, y);
            grey += p[0] > 0 && p[0] < 255 ? 1 : 0;
            outside += x >= 100 && p[0] != 255 ? 1 : 0;
        }
    }
    EXPECT_GT(grey, 0) << "antialiased edges";
    EXPECT_EQ(outside, 0);
    plat::DeleteTextFont(font);
    plat::DeleteTextFont(song);
}
