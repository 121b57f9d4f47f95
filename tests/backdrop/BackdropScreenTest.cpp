// The login screen as the user sees it: the backdrop artwork composited
// with its soft edges over what lies behind, a colour-keyed form with the
// shortcut buttons on top, and clicks on fully transparent pixels falling
// through to the window below. Needs the display, window manager and
// compositor of the test run; the screenshot is kept for people to look at.
#include "TestSupport.h"
#include "app/GlobalModule.h"
#include "forms/FormBack.h"
#include "platform/Cursor.h"
#include "platform/Desktop.h"
#include "platform/Resources.h"
#include "platform/Surface.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/PictureDrawing.h"
#include "ui/SkinPicture.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace backdrop_test;

namespace {

// Window classes of the two plain windows registered in the test; each has a solid background of
// the colour below, which is what the comparison expects to see through transparent artwork.
constexpr const wchar_t* BELOW_CLASS = L"KelvoBackdropBelow";
constexpr const wchar_t* DESKTOP_CLASS = L"KelvoBackdropDesktop";
constexpr COLORREF DESKTOP_COLOUR = RGB(30, 144, 255);
constexpr COLORREF BELOW_COLOUR = RGB(220, 40, 40);
// Written relative to the working directory; its absolute path is printed once the screen has
// settled.
constexpr const char* SCREENSHOT = "backdrop_screenshot.png";

struct Rgb {
    int R = 0, G = 0, B = 0;
};

// True when every channel differs by at most tolerance: (100, 100, 100) and (104, 97, 100) are
// near at 4, not at 3.
bool Near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.R - b.R) <= tolerance && std::abs(a.G - b.G) <= tolerance &&
           std::abs(a.B - b.B) <= tolerance;
}

std::ostream& operator<<(std::ostream& os, Rgb c) {
    return os << "(" << c.R << ", " << c.G << ", " << c.B << ")";
}

Rgb FromColorRef(COLORREF c) {
    return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

// Rows are packed, four bytes a pixel, red first.
struct Screenshot {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgba;
    // Pixel (3, 2) of a 10-wide shot starts at byte (2 * 10 + 3) * 4 = 92; alpha is ignored.
    Rgb At(int x, int y) const {
        const std::uint8_t* p = &Rgba[(static_cast<std::size_t>(y) * Width + x) * 4];
        return {p[0], p[1], p[2]};
    }
};

// Captures the root window with ImageMagick's import into path, then reads it back through
// libpng's simplified API; a failing command or read gives nullopt.
std::optional<Screenshot> TakeScreenshot(const char* path) {
    const std::string command = std::string("import -window root ") + path;
    if (std::system(command.c_str()) != 0) {
        return std::nullopt;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        return std::nullopt;
    }
    // Asking for RGBA after the header is read makes libpng convert whatever the file holds; with
    // a row stride of 0 the rows come out packed as At expects.
    image.format = PNG_FORMAT_RGBA;
    Screenshot shot;
    shot.Width = static_cast<int>(image.width);
    shot.Height = static_cast<int>(image.height);
    shot.Rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, shot.Rgba.data(), 0, nullptr)) {
        return std::nullopt;
    }
    return shot;
}

// A stand-in for the login window built only from the toolkit: the
// colour-keyed background with the shortcut buttons and the status label
// where the launcher puts them.
struct ScreenLoginForm : CPXForm {
    CPXImage Background;
    CPXButton CloseButton, MinimizeButton, HomeButton, ServiceButton, PayButton, ForumButton;
    CPXLabel StatusLabel;

    // The rectangle is set before Create so the window gets that size; the form is then made
    // layered with SkinColorKey as colour key, so pixels it paints in that colour are not shown
    // and the owner window behind shows through.
    void Build(HWND owner) {
        const RECT whole{0, 0, 1164, 704};
        SetRect(&whole);
        Create(TEST_CLASS, L"login", nullptr, owner);
        // Registered under its handle in RoutedForms; the destructor erases the same entry.
        RoutedForms()[Hwnd] = this;
        plat::SetWindowExStyle(Hwnd, plat::GetWindowExStyle(Hwnd) | WS_EX_LAYERED);
        plat::SetLayeredWindowAttributes(Hwnd, SkinColorKey, 0, LWA_COLORKEY);

        Background.UseAlpha = LoadSkinPicture(nullptr, Background.Picture, 183);
        Background.SliceMargins = {5, 5, 5, 5};
        Background.TransparentMode = false;
        Background.SetRect(&whole);
        AddControl(&Background);
        struct Face {
            CPXButton* Button;
            WORD Normal, Hover;
            RECT Rect;
        };
        // Image resource ids for the normal and hover faces and each button's rectangle in form
        // coordinates; the hover id is passed for both of the last two states.
        const Face buttons[] = {
            {&MinimizeButton, 192, 193, {948, 122, 971, 145}},
            {&CloseButton, 188, 189, {978, 116, 1011, 148}},
            {&HomeButton, 194, 195, {360, 152, 466, 193}},
            {&PayButton, 198, 199, {481, 152, 587, 193}},
            {&ServiceButton, 200, 201, {877, 152, 983, 193}},
            {&ForumButton, 190, 191, {759, 152, 865, 193}},
        };
        for (const Face& s : buttons) {
            s.Button->SetRect(&s.Rect);
            s.Button->LoadStateImages(nullptr, s.Normal, s.Hover, s.Hover);
            s.Button->Cursor = plat::LoadSystemCursor(plat::CursorId::Hand);
            AddControl(s.Button);
        }
        const RECT status{503, 376, 823, 402};
        StatusLabel.SetRect(&status);
        StatusLabel.OwnerWindow = Hwnd;
        StatusLabel.SetTextColor(RGB(255, 255, 0), false);
        StatusLabel.SetUnderline(true, false);
        StatusLabel.SetFontSize(26, 0, false);
        StatusLabel.SetText(L"检测到您的网络异常，点击这里重试！", false);
        AddControl(&StatusLabel);
    }
    ~ScreenLoginForm() override {
        RoutedForms().erase(Hwnd);
        Close();
    }
};

// Frameless popup of exactly rect, painted at once with its class background.
HWND ShowPlainWindow(const wchar_t* className, RECT rect) {
    const HWND hwnd =
        plat::CreateWindowHandle(0, className, L"plain", WS_POPUP, rect.left, rect.top,
                                 rect.right - rect.left, rect.bottom - rect.top, nullptr);
    plat::ShowWindow(hwnd, SW_SHOWNORMAL);
    plat::UpdateWindow(hwnd);
    return hwnd;
}

// The pointer tool runs while this thread keeps the message loop going,
// until the tool is done and what it caused has arrived.
void RunAside(const std::string& command, const std::function<bool()>& arrived) {
    std::atomic<bool> finished{false};
    std::thread tool([command, &finished] {
        std::system(command.c_str());
        finished = true;
    });
    // First wait up to 15 s for the tool and its effect together; if the tool is still running
    // after that, keep pumping up to 60 s more so that join is reached only once the tool is done.
    PumpUntil([&] { return finished && arrived(); }, 15000);
    if (!finished) {
        PumpUntil([&] { return finished.load(); }, 60000);
    }
    tool.join();
}

RECT WindowRect(HWND hwnd) {
    RECT rect{};
    plat::GetWindowRect(hwnd, &rect);
    return rect;
}

} // namespace

TEST(BackdropScreen, ArtworkWithSoftEdgesOverTheDesktopAndClicksFallThrough) {
    UsePrivateFolders();
    if (!OpenDisplay()) {
        GTEST_SKIP() << "no display";
    }
    ASSERT_EQ(std::system("command -v import >/dev/null && command -v xdotool >/dev/null"), 0)
        << "imagemagick and xdotool are needed";
    // Static, so the two classes are registered once per process even when the test runs again; ok
    // is placed last in the && so both registrations are attempted even after one fails.
    static bool registered = [] {
        bool ok = true;
        for (auto [name, colour] :
             {std::pair{BELOW_CLASS, BELOW_COLOUR}, std::pair{DESKTOP_CLASS, DESKTOP_COLOUR}}) {
            plat::WindowClassInfo info;
            info.Name = name;
            info.Procedure = TestWndProc;
            info.HasBackground = true;
            info.Background = colour;
            ok = plat::RegisterWndClass(info) && ok;
        }
        return ok;
    }();
    ASSERT_TRUE(registered);

    CGlobalModule module;
    module.WindowClass = TEST_CLASS;
    module.Title = L"kelvoVarnhold";

    RECT work{};
    ASSERT_TRUE(plat::GetWorkArea(&work));
    // Where the backdrop is expected once centred: a work area 1920 wide and 1040 high gives (378,
    // 168).
    const int backX = (work.right - 1164) / 2;
    const int backY = (work.bottom - 704) / 2;

    // Behind everything: a desktop-coloured window over the whole screen and
    // a red window under the backdrop's transparent top-left corner.
    const HWND desktop = ShowPlainWindow(DESKTOP_CLASS, {0, 0, work.right, work.bottom});
    // Starts 100 left of and 80 above the backdrop's corner and reaches 180 right and 150 down
    // into it, so part of it lies under the artwork.
    const RECT belowRect{backX - 100, backY - 80, backX + 180, backY + 150};
    const HWND below = ShowPlainWindow(BELOW_CLASS, belowRect);
    PumpFor(300);

    CFormBack& back = module.FormBack;
    const RECT whole{0, 0, 1164, 704};
    back.SetRect(&whole);
    back.InitWindow();
    RoutedForms()[back.GetHwnd()] = &back;
    ShowOffscreen(back);
    ScreenLoginForm login;
    login.Build(back.GetHwnd());
    ShowOffscreen(login);
    back.ShowCenteredOnWorkArea(false);
    plat::SetWindowPos(login.GetHwnd(), HWND_TOP, backX, backY, 0, 0, SWP_NOSIZE);
    plat::ShowWindow(login.GetHwnd(), SW_SHOWNORMAL);
    // Waits until the backdrop has really arrived at the centred spot before any screen is judged.
    ASSERT_TRUE(PumpUntil(
        [&] {
            const RECT backRect = WindowRect(back.GetHwnd());
            return backRect.left == backX && backRect.top == backY;
        },
        10000));

    // What each part should look like: the artwork as the backdrop was given
    // it, and the login form drawn the way it paints itself.
    CPicture art;
    // The artwork's pixels are read as blue, green, red, alpha, the order the expected-colour
    // formula below uses.
    ASSERT_TRUE(DecodePngPicture(plat::FindResourceData(nullptr, plat::ResourceType::Png, 170).Data,
                                 plat::FindResourceData(nullptr, plat::ResourceType::Png, 170).Size,
                                 art));
    // The login form paints itself into a buffer of its own size, stride 1164 * 4, to show which
    // pixels it covers.
    std::vector<std::uint8_t> formPixels(1164u * 704u * 4u, 0);
    PlatformSurface formSurface{formPixels.data(), 1164, 704, 1164 * 4, {0, 0, 1164, 704}};
    login.Draw(&formSurface);
    // True where the form paints its key colour, the only places where the backdrop itself is
    // visible.
    auto formIsKey = [&](int x, int y) {
        const std::uint8_t* p = formSurface.PixelAt(x, y);
        return p[0] == 255 && p[1] == 128 && p[2] == 255;
    };
    auto inside = [](RECT r, int x, int y) {
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    };

    // Compare every fourth pixel of the backdrop area where the form is see-through.
    int transparentOverBelow = 0, transparentOverDesktop = 0, opaque = 0, soft = 0, bad = 0;
    std::optional<POINT> clickThrough;
    std::optional<POINT> clickArt;
    // Counters and click points are reset on each call so retries do not add up; report stays
    // false while waiting so only the final pass adds failures.
    auto compare = [&](const Screenshot* picture, bool report) {
        transparentOverBelow = 0, transparentOverDesktop = 0, opaque = 0, soft = 0, bad = 0;
        clickThrough.reset();
        clickArt.reset();
        // Every fourth pixel from 2 to within 2 of each edge: 175 rows by 290 columns.
        for (int y = 2; y < 702; y += 4) {
            for (int x = 2; x < 1162; x += 4) {
                if (!formIsKey(x, y)) {
                    continue;
                }
                const int sx = backX + x;
                const int sy = backY + y;
                const std::uint8_t* p = art.GetPixelAddress(x, y);
                const int a = p[3];
                const bool overBelow = inside({belowRect.left + 2, belowRect.top + 2,
                                               belowRect.right - 2, belowRect.bottom - 2},
                                              sx, sy);
                const bool nearBelow = inside({belowRect.left - 3, belowRect.top - 3,
                                               belowRect.right + 3, belowRect.bottom + 3},
                                              sx, sy);
                // Samples within about three pixels of the red window's edge are skipped; only
                // points clearly inside or clearly outside it are judged.
                if (!overBelow && nearBelow) {
                    continue;
                }
                const Rgb behind = FromColorRef(overBelow ? BELOW_COLOUR : DESKTOP_COLOUR);
                // Art-over-background blending, rounded for the art and truncated for what is
                // behind. Example: alpha 128, art red 200, behind red 30 gives 100 + 14 = 114.
                const Rgb expected{(p[2] * a + 127) / 255 + behind.R * (255 - a) / 255,
                                   (p[1] * a + 127) / 255 + behind.G * (255 - a) / 255,
                                   (p[0] * a + 127) / 255 + behind.B * (255 - a) / 255};
                const Rgb seen = picture->At(sx, sy);
                if (!Near(seen, expected, 4)) {
                    if (++bad <= 5 && report) {
                        ADD_FAILURE() << "at (" << x << ", " << y << ") alpha " << a << " expected "
                                      << expected << " seen " << seen;
                    }
                    continue;
                }
                // Fully transparent and fully opaque samples also supply click points: the first
                // over the red window more than 10 pixels inside the artwork, and the first opaque
                // one past (400, 250).
                if (a == 0) {
                    (overBelow ? transparentOverBelow : transparentOverDesktop)++;
                    if (overBelow && !clickThrough && x > 10 && y > 10) {
                        clickThrough = POINT{sx, sy};
                    }
                } else if (a == 255) {
                    ++opaque;
                    if (!clickArt && x > 400 && y > 250) {
                        clickArt = POINT{sx, sy};
                    }
                } else {
                    ++soft;
                }
            }
        }
        // True only when no sample was outside the tolerance.
        return bad == 0;
    };
    // The compositor shows the windows a few frames after they were mapped
    // and moved: look until the screen has settled, then judge that picture.
    std::optional<Screenshot> shot;
    // Each try pumps 100 ms and takes a new screenshot; the loop ends at the first clean
    // comparison or after 20 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        PumpFor(100);
        shot = TakeScreenshot(SCREENSHOT);
        ASSERT_TRUE(shot.has_value());
    } while (!compare(&*shot, false) && std::chrono::steady_clock::now() < deadline);
    std::printf("screenshot: %s\n", std::filesystem::absolute(SCREENSHOT).c_str());
    // Runs once more on the same shot with reporting on, so at most five mismatches are added as
    // failures with their positions.
    compare(&*shot, true);
    EXPECT_EQ(bad, 0);
    EXPECT_GT(transparentOverBelow, 50) << "the window below shows through the artwork's corner";
    EXPECT_GT(transparentOverDesktop, 500);
    EXPECT_GT(opaque, 5000);
    EXPECT_GT(soft, 500) << "soft edges blend with what lies behind";

    // The form's own pixels: the buttons and the label sit on top.
    int formPixelsSeen = 0;
    // Three buttons, every third pixel inset by 2, compared with the form's own drawing;
    // key-colour pixels are left out and the buffer's blue, green, red order is swapped for the
    // screenshot.
    for (const CPXButton* b : {&login.CloseButton, &login.HomeButton, &login.ForumButton}) {
        for (int y = b->Rect.top + 2; y < b->Rect.bottom - 2; y += 3) {
            for (int x = b->Rect.left + 2; x < b->Rect.right - 2; x += 3) {
                if (formIsKey(x, y)) {
                    continue;
                }
                const std::uint8_t* p = formSurface.PixelAt(x, y);
                EXPECT_TRUE(Near(shot->At(backX + x, backY + y), {p[2], p[1], p[0]}, 3))
                    << "button pixel (" << x << ", " << y << ")";
                ++formPixelsSeen;
            }
        }
    }
    EXPECT_GT(formPixelsSeen, 300);

    // A click on a fully transparent pixel goes to the window below; one on
    // the artwork goes to the backdrop.
    ASSERT_TRUE(clickThrough.has_value());
    // Counts start from zero for both clicks.
    ObservedWindows().clear();
    RunAside("xdotool mousemove " + std::to_string(clickThrough->x) + " " +
                 std::to_string(clickThrough->y) + " click 1",
             [&] { return ObservedWindows()[below].ButtonDowns > 0; });
    // The click reached only the red window, passing through both the form and the backdrop at a
    // fully transparent pixel.
    EXPECT_EQ(ObservedWindows()[below].ButtonDowns, 1);
    EXPECT_EQ(ObservedWindows()[back.GetHwnd()].ButtonDowns, 0);
    EXPECT_EQ(ObservedWindows()[login.GetHwnd()].ButtonDowns, 0);
    EXPECT_EQ(ObservedWindows()[desktop].ButtonDowns, 0);

    ASSERT_TRUE(clickArt.has_value());
    RunAside("xdotool mousemove " + std::to_string(clickArt->x) + " " +
                 std::to_string(clickArt->y) + " click 1",
             [&] { return ObservedWindows()[back.GetHwnd()].ButtonDowns > 0; });
    EXPECT_EQ(ObservedWindows()[back.GetHwnd()].ButtonDowns, 1);
    // Still one: the second click did not reach the red window.
    EXPECT_EQ(ObservedWindows()[below].ButtonDowns, 1);

    // Dragging the artwork moves the backdrop, and the login window follows.
    CFormLogin& follower = module.FormLogin;
    // A launcher login form owned by the backdrop, at the same size, is what has to follow during
    // the drag.
    follower.SetRect(&whole);
    follower.Create(TEST_CLASS, L"login", nullptr, back.GetHwnd());
    // Back at the centred spot so the expected offsets of 60 right and 40 up are exact.
    plat::SetWindowPos(back.GetHwnd(), HWND_TOP, backX, backY, 0, 0, SWP_NOSIZE);
    PumpFor(300);
    // Press, move relatively, then release, with pauses between; the wait ends once the backdrop
    // is at the new spot and the follower's left edge matches it.
    RunAside("xdotool mousemove " + std::to_string(clickArt->x) + " " +
                 std::to_string(clickArt->y) +
                 " mousedown 1 sleep 0.3 mousemove_relative -- 60 -40 sleep 0.3 mouseup 1",
             [&] {
                 const RECT now = WindowRect(back.GetHwnd());
                 return now.left == backX + 60 && now.top == backY - 40 &&
                        WindowRect(follower.GetHwnd()).left == now.left;
             });
    const RECT moved = WindowRect(back.GetHwnd());
    EXPECT_EQ(moved.left, backX + 60);
    EXPECT_EQ(moved.top, backY - 40);
    RECT followed{};
    plat::GetWindowRect(follower.GetHwnd(), &followed);
    EXPECT_EQ(followed.left, moved.left);
    EXPECT_EQ(followed.top, moved.top);
    follower.Close();

    // The routing entry goes before the backdrop closes; the two plain windows are destroyed last.
    RoutedForms().erase(back.GetHwnd());
    back.Close();
    plat::DestroyWindow(below);
    plat::DestroyWindow(desktop);
}
