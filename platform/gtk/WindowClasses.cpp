// Registered window classes, found by name whatever its case.
#include "platform/gtk/WindowBackend.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <memory>

namespace plat::gtkbackend {

namespace {

// Registered classes, keyed by the folded name so that "MyWnd" and "MYWND" are the same class. The
// map owns each class record.
std::map<std::wstring, std::unique_ptr<WindowClassRecord>> Classes;

// Lowers each wide character with towlower under the current C locale. Characters without a lower
// form are kept as they are.
std::wstring Folded(std::wstring_view name) {
    std::wstring folded(name);
    for (wchar_t& c : folded) {
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return folded;
}

// Turns premultiplied BGRA into the toolkit's straight RGBA with 8 bits per channel. It gives null
// for a size that is not positive or for too few bytes; a 16×16 icon needs at least 1024. The
// caller owns the returned reference.
GdkPixbuf* IconPixbuf(const IconImage& icon) {
    if (icon.Width <= 0 || icon.Height <= 0 ||
        icon.Bgra.size() < static_cast<std::size_t>(icon.Width) * icon.Height * 4) {
        return nullptr;
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, icon.Width, icon.Height);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < icon.Height; ++y) {
        for (int x = 0; x < icon.Width; ++x) {
            const std::uint8_t* in = &icon.Bgra[(static_cast<std::size_t>(y) * icon.Width + x) * 4];
            guchar* out = pixels + y * stride + x * 4;
            const int a = in[3];
            // Straight colours for the toolkit.
            auto unpremultiply = [a](int c) {
                // Divides with rounding and caps at 255. For example c=64 and a=128 give
                // (16320+64)/128 = 128. A fully clear pixel becomes black.
                return a == 0 ? 0 : std::min(255, (c * 255 + a / 2) / a);
            };
            // Blue and red swap places; green and alpha keep their slots.
            out[0] = static_cast<guchar>(unpremultiply(in[2]));
            out[1] = static_cast<guchar>(unpremultiply(in[1]));
            out[2] = static_cast<guchar>(unpremultiply(in[0]));
            out[3] = static_cast<guchar>(a);
        }
    }
    return pixbuf;
}

} // namespace

WindowClassRecord* FindClass(std::wstring_view name) {
    const auto it = Classes.find(Folded(name));
    return it != Classes.end() ? it->second.get() : nullptr;
}

} // namespace plat::gtkbackend

namespace plat {

using namespace gtkbackend;

// Fails on an empty name, a missing procedure, or a name that is already registered in any case.
// It also fails when the UI loop has ended.
bool RegisterWndClass(const WindowClassInfo& info) {
    return OnUi(false, [&] {
        if (info.Name.empty() || info.Procedure == nullptr) {
            return false;
        }
        InitializePlatform();
        const std::wstring key = Folded(info.Name);
        if (Classes.count(key) != 0) {
            return false;
        }
        auto record = std::make_unique<WindowClassRecord>();
        record->Info = info;
        // An unusable icon leaves this null, and windows of the class then get no icon set.
        record->Icon = IconPixbuf(info.Icon);
        // The toolkit's picture is the one used from now on.
        record->Info.Icon = {};
        Classes.emplace(key, std::move(record));
        return true;
    });
}

// Gives the name as it was registered, not folded, or an empty string for an unknown handle.
std::wstring GetWindowClassName(HWND hwnd) {
    return OnUi(std::wstring(), [&] {
        WindowRecord* record = FindRecord(hwnd);
        return record != nullptr ? record->Class->Info.Name : std::wstring();
    });
}

} // namespace plat
