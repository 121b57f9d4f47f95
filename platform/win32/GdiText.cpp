// Fonts and text through GDI: CreateFontW and DrawTextW, which lay text out
// exactly as the launcher's texts were measured for. DrawTextW draws the
// glyphs' coverage into a mask, and the mask is composited into the
// toolkit's surface here, because GDI does not keep the alpha of a 32-bit
// surface and text over see-through pixels is treated apart.
#include "platform/Surface.h"
#include "platform/Text.h"
#include "platform/win32/WindowBackend.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

namespace {

// What a device context holds before anyone selects a font into it.
constexpr int DEFAULT_FONT_HEIGHT = 12;

// Installed families that carry every Chinese character, first choice first,
// for when a named face is not installed (as under other systems' font
// sets). The Song face is a serif one, YaHei a sans one. Plain constants:
// windows may still paint while the program's statics are torn down at exit.
constexpr std::wstring_view SERIF_CJK[] = {L"Noto Serif CJK SC", L"WenQuanYi Zen Hei",
                                           L"Noto Sans CJK SC", L"Droid Sans Fallback"};
constexpr std::wstring_view SANS_CJK[] = {L"Noto Sans CJK SC", L"WenQuanYi Zen Hei",
                                          L"WenQuanYi Micro Hei", L"Droid Sans Fallback"};

int CALLBACK NoteFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool IsInstalled(std::wstring_view face) {
    // Never destroyed: the system may have a window paint (and so ask for a
    // font) after main has returned, while static destructors run, when a
    // destroyed map would be read and written after its memory was freed.
    static std::mutex& lock = *new std::mutex;
    static std::map<std::wstring, bool, std::less<>>& known =
        *new std::map<std::wstring, bool, std::less<>>;
    std::lock_guard guard(lock);
    auto it = known.find(face);
    if (it != known.end()) {
        return it->second;
    }
    bool found = false;
    if (!face.empty() && face.size() < LF_FACESIZE) {
        LOGFONTW wanted{};
        wanted.lfCharSet = DEFAULT_CHARSET;
        std::copy(face.begin(), face.end(), wanted.lfFaceName);
        HDC screen = GetDC(nullptr);
        EnumFontFamiliesExW(screen, &wanted, &NoteFamily, reinterpret_cast<LPARAM>(&found), 0);
        ReleaseDC(nullptr, screen);
    }
    known.emplace(std::wstring(face), found);
    return found;
}

std::wstring ResolveFace(std::wstring_view face) {
    const std::wstring asked(face);
    if (IsInstalled(asked)) {
        return asked;
    }
    const bool serif =
        face == L"宋体" || face == L"新宋体" || face == L"SimSun" || face == L"NSimSun";
    for (std::wstring_view candidate : serif ? SERIF_CJK : SANS_CJK) {
        if (IsInstalled(candidate)) {
            return std::wstring(candidate);
        }
    }
    // Nothing known is installed: the system's own substitution decides.
    return asked.empty() ? L"宋体" : asked;
}

HFONT DefaultFont() {
    static HFONT font = CreateTextFont(DEFAULT_FONT_HEIGHT, FW_DONTCARE, false, L"宋体");
    return font;
}

// A device context for measuring, one per thread, as GDI objects may be
// used by one thread at a time.
HDC MeasuringDc() {
    thread_local HDC dc = CreateCompatibleDC(nullptr);
    return dc;
}

int MeasureText(HFONT font, std::wstring_view text, RECT* rect, UINT format) {
    HDC dc = MeasuringDc();
    HGDIOBJ old = SelectObject(dc, font);
    const int height = DrawTextW(dc, text.data(), static_cast<int>(text.size()), rect,
                                 (format | DT_CALCRECT) & ~DT_END_ELLIPSIS);
    SelectObject(dc, old);
    return height;
}

void FillCells(const PlatformSurface& dc, const RECT& clip, const std::uint8_t* mask,
               COLORREF color) {
    for (int y = clip.top; y < clip.bottom; ++y) {
        const std::uint8_t* m =
            mask + static_cast<std::size_t>(y - clip.top) * (clip.right - clip.left) * 4;
        for (int x = clip.left; x < clip.right; ++x, m += 4) {
            if (m[0] == 0 && m[2] == 0) {
                continue;
            }
            std::uint8_t* p = dc.PixelAt(x, y);
            p[0] = GetBValue(color);
            p[1] = GetGValue(color);
            p[2] = GetRValue(color);
            p[3] = 255;
        }
    }
}

// Source-over of the text colour with the glyph coverage as its alpha.
// Over an opaque pixel of the see-through colour a blend would come out as
// a visible fringe once the key colour is cut away, so coverage there is
// all or nothing.
void CompositeCoverage(const PlatformSurface& dc, const RECT& clip, const std::uint8_t* mask,
                       const TextPaint& paint) {
    const unsigned colour[3] = {GetBValue(paint.Color), GetGValue(paint.Color),
                                GetRValue(paint.Color)};
    const std::uint8_t see[3] = {GetBValue(paint.SeeThroughColor), GetGValue(paint.SeeThroughColor),
                                 GetRValue(paint.SeeThroughColor)};
    for (int y = clip.top; y < clip.bottom; ++y) {
        const std::uint8_t* m =
            mask + static_cast<std::size_t>(y - clip.top) * (clip.right - clip.left) * 4;
        for (int x = clip.left; x < clip.right; ++x, m += 4) {
            const unsigned coverage = m[2];
            if (coverage == 0) {
                continue;
            }
            std::uint8_t* p = dc.PixelAt(x, y);
            if (paint.HasSeeThroughColor && p[3] == 255 && p[0] == see[0] && p[1] == see[1] &&
                p[2] == see[2]) {
                if (coverage >= 128) {
                    p[0] = static_cast<std::uint8_t>(colour[0]);
                    p[1] = static_cast<std::uint8_t>(colour[1]);
                    p[2] = static_cast<std::uint8_t>(colour[2]);
                }
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                p[c] = static_cast<std::uint8_t>(
                    (colour[c] * coverage + p[c] * (255 - coverage) + 127) / 255);
            }
            p[3] =
                static_cast<std::uint8_t>((255 * coverage + p[3] * (255 - coverage) + 127) / 255);
        }
    }
}

} // namespace

HFONT CreateTextFont(int height, int weight, bool underline, std::wstring_view faceName) {
    const std::wstring face = ResolveFace(faceName);
    // Grey antialiasing: coverage is one value per pixel, which the
    // compositing needs; the surface may be shown on any background.
    HFONT font = CreateFontW(height == 0 ? DEFAULT_FONT_HEIGHT : height, 0, 0, 0, weight, FALSE,
                             underline ? TRUE : FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, face.c_str());
    return font != nullptr ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void DeleteTextFont(HFONT font) {
    if (font != nullptr && font != DefaultFont() && font != GetStockObject(DEFAULT_GUI_FONT)) {
        DeleteObject(font);
    }
}

int GetTextLineHeight(HFONT font) {
    HDC dc = MeasuringDc();
    HGDIOBJ old = SelectObject(dc, font != nullptr ? font : DefaultFont());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    return metrics.tmHeight;
}

std::string GetTextFontFamily(HFONT font) {
    HDC dc = MeasuringDc();
    HGDIOBJ old = SelectObject(dc, font != nullptr ? font : DefaultFont());
    wchar_t face[LF_FACESIZE] = {};
    const int length = GetTextFaceW(dc, LF_FACESIZE, face);
    SelectObject(dc, old);
    if (length <= 0) {
        return {};
    }
    const int wide = static_cast<int>(wcsnlen(face, LF_FACESIZE));
    std::string utf8(static_cast<std::size_t>(wide) * 3, '\0');
    utf8.resize(static_cast<std::size_t>(WideCharToMultiByte(
        CP_UTF8, 0, face, wide, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr)));
    return utf8;
}

int DrawTextOnSurface(HSURFACE dc, const TextPaint& paint, std::wstring_view text, RECT* rect,
                      UINT format) {
    if (rect == nullptr) {
        return 0;
    }
    HFONT font = paint.Font != nullptr ? paint.Font : DefaultFont();
    if (text.empty()) {
        if (format & DT_CALCRECT) {
            rect->right = rect->left;
            rect->bottom = rect->top;
        }
        return 0;
    }
    if (format & DT_CALCRECT) {
        return MeasureText(font, text, rect, format);
    }
    RECT measured = *rect;
    const int textHeight = MeasureText(font, text, &measured, format);
    if (dc == nullptr || dc->Pixels == nullptr) {
        return textHeight;
    }
    const RECT clip{std::max<LONG>({rect->left, dc->Clip.left, 0}),
                    std::max<LONG>({rect->top, dc->Clip.top, 0}),
                    std::min<LONG>({rect->right, dc->Clip.right, dc->Width}),
                    std::min<LONG>({rect->bottom, dc->Clip.bottom, dc->Height})};
    if (clip.left >= clip.right || clip.top >= clip.bottom) {
        return textHeight;
    }
    // Text in red over blue cells: red is the glyph coverage, and a pixel
    // with any red or blue lies in a cell of the text.
    const int width = clip.right - clip.left;
    const int height = clip.bottom - clip.top;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP mask = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (mask == nullptr) {
        // Too large (or no memory): the text is left out, as a failed
        // drawing call leaves it out.
        return textHeight;
    }
    std::memset(bits, 0, static_cast<std::size_t>(width) * height * 4);
    HDC maskDc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldBitmap = SelectObject(maskDc, mask);
    HGDIOBJ oldFont = SelectObject(maskDc, font);
    SetTextColor(maskDc, RGB(255, 0, 0));
    SetBkColor(maskDc, RGB(0, 0, 255));
    SetBkMode(maskDc, paint.OpaqueBackground ? OPAQUE : TRANSPARENT);
    RECT local{rect->left - clip.left, rect->top - clip.top, rect->right - clip.left,
               rect->bottom - clip.top};
    DrawTextW(maskDc, text.data(), static_cast<int>(text.size()), &local, format);
    GdiFlush();
    const auto* pixels = static_cast<const std::uint8_t*>(bits);
    if (paint.OpaqueBackground) {
        FillCells(*dc, clip, pixels, paint.BackgroundColor);
    }
    CompositeCoverage(*dc, clip, pixels, paint);
    SelectObject(maskDc, oldFont);
    SelectObject(maskDc, oldBitmap);
    DeleteDC(maskDc);
    DeleteObject(mask);
    return textHeight;
}

} // namespace plat
