/*
 * Builds the launcher's backdrop, a layered window that shows a PNG resource, and places forms
 * relative to it. InitWindow must create and restyle the window before DrawBackdrop, because the
 * drawing goes through UpdateLayeredWindow, which needs the layered style. GlobalModule().TopMost
 * is shared state: it sets the topmost flag and the placement layer here and in the showing
 * functions. Moving the backdrop carries the login window along, and a left press anywhere on the
 * backdrop becomes a system drag.
 */
#include "forms/FormBack.h"

#include "app/GlobalModule.h"
#include "forms/WorkAreaCentring.h"
#include "platform/Desktop.h"
#include "platform/MessageLoop.h"
#include "platform/Surface.h"
#include "platform/Window.h"
#include "ui/Picture.h"
#include "ui/PictureDrawing.h"
#include "ui/SkinPicture.h"

#include <cstdint>
#include <vector>

namespace {

constexpr WORD BACKDROP_PICTURE_ID = 170;
constexpr DWORD BACKDROP_STYLE_KEEP = 0x7F30FF7F;
constexpr DWORD BACKDROP_STYLE_ADD = WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD BACKDROP_EX_STYLE_DROP = WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE;
constexpr int OFFSCREEN_POSITION = -2000;
constexpr WPARAM SC_DRAGMOVE = 0xF012;

// The topmost layer is used only when TopMost is exactly 1; any other value places the window at
// the top of the normal layer.
HWND PlacementLayer() {
    return GlobalModule().TopMost == 1 ? HWND_TOPMOST : HWND_TOP;
}

} // namespace

CFormBack::CFormBack() = default;

CFormBack::~CFormBack() = default;

bool CFormBack::InitWindow() {
    CreateBackdropWindow();
    DrawBackdrop();
    return true;
}

void CFormBack::CreateBackdropWindow() {
    CGlobalModule& module = GlobalModule();
    Create(module.WindowClass.c_str(), module.Title.c_str(), module.Instance, nullptr);
    plat::SetWindowStyle(Hwnd,
                         (plat::GetWindowStyle(Hwnd) & BACKDROP_STYLE_KEEP) | BACKDROP_STYLE_ADD);
    // WS_EX_LAYERED is what lets DrawBackdrop hand whole pixel buffers to UpdateLayeredWindow.
    DWORD exStyle = (plat::GetWindowExStyle(Hwnd) & ~BACKDROP_EX_STYLE_DROP) | WS_EX_LAYERED;
    if (module.TopMost == 1) {
        exStyle |= WS_EX_TOPMOST;
    }
    plat::SetWindowExStyle(Hwnd, exStyle);
}

namespace {

// The artwork decoded and premultiplied rounding to nearest, unlike the skin
// pictures' truncation: the backdrop's faint soft edges keep their colour.
bool DecodeBackdrop(const plat::ResourceData& resource, CPicture& picture) {
    if (!resource.Found() || !DecodePngPicture(resource.Data, resource.Size, picture)) {
        return false;
    }
    PremultiplyAlphaRounded(picture);
    return true;
}

} // namespace

void CFormBack::DrawBackdrop() {
    const int width = Rect.right - Rect.left;
    const int height = Rect.bottom - Rect.top;
    // An empty or inverted Rect draws nothing and leaves the window as it was created.
    if (width <= 0 || height <= 0) {
        return;
    }
    CPicture picture;
    DecodeBackdrop(plat::FindResourceData(GlobalModule().Instance, plat::ResourceType::Png,
                                          BACKDROP_PICTURE_ID),
                   picture);
    // Only an exact fit takes this path. For an 800 by 600 Rect, the picture must be 800 by 600,
    // have alpha, and have a pitch of 3200 bytes with no row padding.
    if (!picture.IsNull() && picture.HasAlphaChannel() && picture.GetWidth() == width &&
        picture.GetHeight() == height && picture.GetPitch() == width * 4) {
        // Drawn over a clear canvas of its own size the picture would come
        // out as it is: the window takes it directly, which saves a second
        // window-sized canvas while the backdrop is made.
        const PlatformSurface surface{picture.GetPixelAddress(0, 0), width, height, width * 4,
                                      RECT{0, 0, width, height}};
        plat::UpdateLayeredWindow(Hwnd, nullptr, surface);
        return;
    }
    // Starts fully transparent: without the artwork the window shows nothing.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
    PlatformSurface surface;
    surface.Pixels = pixels.data();
    surface.Width = width;
    surface.Height = height;
    surface.Stride = width * 4;
    surface.Clip = {0, 0, width, height};
    // A picture that fails the fit test is drawn from the top-left corner at its own size: a
    // larger one is cut at the clip, and a smaller one leaves transparent margins.
    if (!picture.IsNull()) {
        const int w = picture.GetWidth();
        const int h = picture.GetHeight();
        DrawPictureAlpha(picture, &surface, 0, 0, w, h, 0, 0, w, h, 255);
    }
    plat::UpdateLayeredWindow(Hwnd, nullptr, surface);
}

// Draws at the origin of dc at the picture's own size. Returns false when the resource is missing
// or does not decode.
bool CFormBack::PaintPngResource(const plat::ResourceData& resource, HSURFACE dc) {
    CPicture picture;
    if (!DecodeBackdrop(resource, picture)) {
        return false;
    }
    const int w = picture.GetWidth();
    const int h = picture.GetHeight();
    DrawPictureAlpha(picture, dc, 0, 0, w, h, 0, 0, w, h, 255);
    return true;
}

// Shows the form at -2000,-2000 as a tool window without the app-window style, on the same layer
// as the backdrop.
void ShowOffscreen(CPXForm& form) {
    const HWND hwnd = form.GetHwnd();
    plat::SetWindowExStyle(hwnd,
                           (plat::GetWindowExStyle(hwnd) & ~WS_EX_APPWINDOW) | WS_EX_TOOLWINDOW);
    plat::SetWindowPos(hwnd, PlacementLayer(), OFFSCREEN_POSITION, OFFSCREEN_POSITION, 0, 0,
                       SWP_SHOWWINDOW | SWP_NOSIZE);
    plat::ShowWindow(hwnd, SW_SHOWNORMAL);
    plat::UpdateWindow(hwnd);
}

// Undoes ShowOffscreen's style swap. With keepPosition, the centred point is still computed, but
// SWP_NOMOVE makes SetWindowPos ignore it.
void CFormBack::ShowCenteredOnWorkArea(bool keepPosition) {
    DWORD exStyle = (plat::GetWindowExStyle(Hwnd) & ~WS_EX_TOOLWINDOW) | WS_EX_APPWINDOW;
    if (GlobalModule().TopMost == 1) {
        exStyle |= WS_EX_TOPMOST;
    }
    plat::SetWindowExStyle(Hwnd, exStyle);
    UINT flags = SWP_SHOWWINDOW | SWP_NOREDRAW | SWP_NOSIZE;
    if (keepPosition) {
        flags |= SWP_NOMOVE;
    }
    const POINT centred = CentredOnWorkArea(Hwnd);
    plat::SetWindowPos(Hwnd, PlacementLayer(), centred.x, centred.y, 0, 0, flags);
    plat::ShowWindow(Hwnd, SW_SHOWNORMAL);
}

// The press is handed to the system as SC_DRAGMOVE. Returning true marks it consumed.
bool CFormBack::OnLButtonDown(UINT, POINT*) {
    plat::SendWindowMessage(Hwnd, WM_SYSCOMMAND, SC_DRAGMOVE, 0);
    return true;
}

void CFormBack::OnMove() {
    // The login window follows every step of the backdrop, drags included.
    POINT origin{0, 0};
    // The client origin in screen coordinates, so the login window's top-left corner lands on the
    // backdrop's client area, not on its frame.
    plat::ClientToScreen(Hwnd, &origin);
    plat::SetWindowPos(GlobalModule().FormLogin.GetHwnd(), HWND_TOP, origin.x, origin.y, 0, 0,
                       SWP_NOACTIVATE | SWP_NOSIZE);
}

LRESULT CFormBack::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A result of 0 from the base means the message was handled. Any other result falls through to
    // the default procedure.
    if (CPXForm::WindowProc(hwnd, msg, wParam, lParam) == 0) {
        return 0;
    }
    return plat::DefWindowProcedure(hwnd, msg, wParam, lParam);
}
