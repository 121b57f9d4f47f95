// Window classes: each is a native class whose procedure is the backend's
// own, with the layer's description of it kept in the class's extra bytes.
#include "platform/MessageLoop.h"
#include "platform/win32/WindowBackend.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat::win32backend {

namespace {

std::mutex ClassesLock;
// Classes live as long as the process: windows of them may outlive any
// owner of the description.
std::map<std::wstring, std::unique_ptr<WindowClassRecord>>& Classes() {
    static auto* classes = new std::map<std::wstring, std::unique_ptr<WindowClassRecord>>();
    return *classes;
}

// A colour icon with its own mask, from premultiplied pixels. The system
// takes the alpha channel of a 32-bit colour bitmap as the icon's outline.
HICON MakeIcon(const IconImage& image) {
    if (image.Width <= 0 || image.Height <= 0 ||
        image.Bgra.size() < static_cast<std::size_t>(image.Width) * image.Height * 4) {
        return nullptr;
    }
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof(header);
    header.bV5Width = image.Width;
    header.bV5Height = -image.Height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (colour == nullptr) {
        return nullptr;
    }
    // Icons take straight (not premultiplied) colours.
    auto* out = static_cast<std::uint8_t*>(bits);
    for (std::size_t i = 0;
         i + 3 < image.Bgra.size() && i < std::size_t(image.Width) * image.Height * 4; i += 4) {
        const unsigned a = image.Bgra[i + 3];
        for (int c = 0; c < 3; ++c) {
            out[i + c] =
                a == 0 ? 0
                       : static_cast<std::uint8_t>(std::min(255u, image.Bgra[i + c] * 255u / a));
        }
        out[i + 3] = static_cast<std::uint8_t>(a);
    }
    HBITMAP mask = CreateBitmap(image.Width, image.Height, 1, 1, nullptr);
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(colour);
    DeleteObject(mask);
    return icon;
}

} // namespace

WindowClassRecord* FindClass(std::wstring_view name) {
    std::lock_guard guard(ClassesLock);
    auto it = Classes().find(std::wstring(name));
    return it == Classes().end() ? nullptr : it->second.get();
}

HINSTANCE ModuleHandle() {
    return GetModuleHandleW(nullptr);
}

} // namespace plat::win32backend

namespace plat {

using namespace win32backend;

bool RegisterWndClass(const WindowClassInfo& info) {
    if (info.Name.empty() || info.Procedure == nullptr) {
        return false;
    }
    return OnUi(false, [&] {
        InitializePlatform();
        std::lock_guard guard(ClassesLock);
        if (Classes().count(info.Name) != 0) {
            return false;
        }
        auto record = std::make_unique<WindowClassRecord>();
        record->Info = info;
        record->Icon = MakeIcon(info.Icon);
        WNDCLASSEXW native{};
        native.cbSize = sizeof(native);
        // The toolkit paints every pixel from its back buffer, so the
        // system never needs to erase or repaint on resizing by itself.
        native.style = info.Style & CS_DBLCLKS;
        native.lpfnWndProc = &WindowProcedure;
        native.cbClsExtra = 0;
        native.cbWndExtra = sizeof(WindowRecord*);
        native.hInstance = ModuleHandle();
        native.hIcon = record->Icon;
        native.hIconSm = record->Icon;
        native.hCursor = info.Cursor != nullptr ? info.Cursor : LoadCursorW(nullptr, IDC_ARROW);
        native.hbrBackground = nullptr;
        native.lpszClassName = record->Info.Name.c_str();
        // A class of the same name may exist from outside the layer (for
        // example registered by a library); the layer's windows must not
        // end up with another procedure.
        if (RegisterClassExW(&native) == 0) {
            if (record->Icon != nullptr) {
                DestroyIcon(record->Icon);
            }
            return false;
        }
        Classes().emplace(info.Name, std::move(record));
        return true;
    });
}

} // namespace plat
