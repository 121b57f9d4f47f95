// Fonts, text measuring and text drawing onto a PlatformSurface: what
// CreateFontW and DrawTextW are to the toolkit. A device context here holds no
// selected font or colours, so callers pass them with every call and nothing
// of the surface's state has to be saved or restored around text drawing.
#pragma once

#include "platform/Types.h"

#include <string>
#include <string_view>

#ifndef _WIN32
struct PlatformFont;
using HFONT = PlatformFont*;

constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_BOTTOM = 0x0008;
#endif

namespace plat {

// height > 0 is the cell height (ascent plus descent) in pixels, height < 0
// the character height, 0 a default size. The faces "宋体" and "微软雅黑" and
// any face that is not installed resolve to installed CJK fonts, so Chinese
// text never depends on fontconfig's fallback order. Never fails: the result
// is always a usable font; release it with DeleteTextFont.
HFONT CreateTextFont(int height, int weight, bool underline, std::wstring_view faceName);
void DeleteTextFont(HFONT font);

// Height of one line of text in the font (the cell height).
int GetTextLineHeight(HFONT font);

// The installed family that draws Chinese text in this font, for checks
// and diagnostics.
std::string GetTextFontFamily(HFONT font);

// How text is put on the surface. A null Font stands for the font a fresh
// device context holds.
struct TextPaint {
    HFONT Font = nullptr;
    COLORREF Color = 0;
    bool OpaqueBackground = false; // fill the text's cells with BackgroundColor
    COLORREF BackgroundColor = 0;
    // Pixels of this colour are cut out of a colour-keyed window. Text edges
    // over them are drawn solid or not at all rather than blended, which
    // would leave a fringe of the key colour around every character.
    bool HasSeeThroughColor = false;
    COLORREF SeeThroughColor = 0;
};

// DrawTextW: lines break only at line feeds unless DT_SINGLELINE; "&" marks
// the next character as underlined ("&&" is a plain "&") unless DT_NOPREFIX;
// DT_CENTER/DT_RIGHT align every line within rect; DT_VCENTER/DT_BOTTOM
// apply with DT_SINGLELINE. Drawing is clipped to rect and to the surface's
// Clip. With DT_CALCRECT nothing is drawn (dc may be null): rect's right and
// bottom become left + widest line and top + text height. Returns the text
// height.
int DrawTextOnSurface(HSURFACE dc, const TextPaint& paint, std::wstring_view text, RECT* rect,
                      UINT format);

} // namespace plat
