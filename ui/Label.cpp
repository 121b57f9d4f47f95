/*
 * Draws one line of text for a control, keeping the font and colours in fields that setters change
 * and Draw reads. Setters that affect the font only set FontDirty, and EnsureFont rebuilds the
 * font at the next measurement or paint, so several setter calls cost one font creation. Each text
 * or font setter gives an auto-width label a wide provisional rectangle, and Draw narrows it to
 * the measured text, capped by a positive MaxWidth. When hover effects were set up, mouse moves
 * swap between the normal and hover colour and underline.
 */
#include "ui/Label.h"

#include "platform/Cursor.h"
#include "platform/Window.h"
#include "ui/PictureDrawing.h"

namespace {

// Appended to the cut prefix in Draw, and its width counts when testing whether the cut text fits.
constexpr const wchar_t* LABEL_ELLIPSIS = L"...";
// Font sizes given for this face are meant as point-like sizes that come
// out too large as cell heights.
constexpr const wchar_t* LABEL_SHRUNK_FACE = L"微软雅黑";
// Subtracted in SetFontSize when no exact height is given, so size 14 for this face becomes a
// height of 9.
constexpr int LABEL_SHRUNK_FACE_REDUCTION = 5;

} // namespace

CPXLabel::CPXLabel() {
    TypeName = L"CPXLabel";
}

// The label owns Font, including one handed over by SetFont, and releases it here.
CPXLabel::~CPXLabel() {
    plat::DeleteTextFont(Font);
}

void CPXLabel::SetText(const wchar_t* text, bool redraw) {
    if (AutoWidth) {
        // Draw narrows this again once it has measured the text.
        Rect.right = Rect.left + LABEL_PROVISIONAL_WIDTH;
    }
    Text = text != nullptr ? text : L"";
    FontDirty = true;
    // -1 makes GetTextWidth measure the new text instead of returning the old width.
    CachedTextWidth = -1;
    if (redraw) {
        Invalidate();
    }
}

void CPXLabel::SetFontSize(int size, int exactHeight, bool redraw) {
    if (AutoWidth) {
        Rect.right = Rect.left + LABEL_PROVISIONAL_WIDTH;
    }
    // An exact height wins; otherwise the face set at this moment decides, so calling SetFontName
    // after SetFontSize neither applies nor undoes the reduction.
    if (exactHeight > 0) {
        FontHeight = exactHeight;
    } else if (FontName == LABEL_SHRUNK_FACE) {
        FontHeight = size - LABEL_SHRUNK_FACE_REDUCTION;
    } else {
        FontHeight = size;
    }
    FontDirty = true;
    if (redraw) {
        Invalidate();
    }
}

void CPXLabel::SetFontName(const wchar_t* face, bool redraw) {
    if (AutoWidth) {
        Rect.right = Rect.left + LABEL_PROVISIONAL_WIDTH;
    }
    FontName = face != nullptr ? face : L"";
    FontDirty = true;
    if (redraw) {
        Invalidate();
    }
}

void CPXLabel::SetHoverUnderline(bool normal, bool hover, bool redraw) {
    HoverEffects = true;
    NormalUnderline = normal;
    HoverUnderline = hover;
    // Takes effect with the next font re-creation, not now.
    Underline = normal;
    if (redraw) {
        Invalidate();
    }
}

void CPXLabel::SetUnderline(bool underline, bool redraw) {
    Underline = underline;
    FontDirty = true;
    if (redraw) {
        Invalidate();
    }
}

std::wstring* CPXLabel::GetText(std::wstring* out) {
    *out = Text;
    return out;
}

void CPXLabel::SetStateTextColors(COLORREF normal, COLORREF hover, COLORREF checked, bool redraw) {
    HoverEffects = true;
    CheckedColorOn = true;
    HoverColor = hover;
    NormalColor = normal;
    CheckedColor = checked;
    // The label starts in its normal colour, and OnMouseMove switches to the hover colour.
    TextColor = normal;
    if (redraw) {
        Invalidate();
    }
}

void CPXLabel::SetHoverTextColors(COLORREF normal, COLORREF hover, bool redraw) {
    HoverEffects = true;
    NormalColor = normal;
    HoverColor = hover;
    TextColor = normal;
    if (redraw) {
        Invalidate();
    }
}

void CPXLabel::SetTextColor(COLORREF color, bool redraw) {
    // Returning early also skips FontDirty and the repaint.
    if (color == TextColor) {
        return;
    }
    TextColor = color;
    // A pending underline change rides on this re-creation.
    FontDirty = true;
    if (redraw) {
        Invalidate();
    }
}

void CPXLabel::SetDisabledTextColor(COLORREF color) {
    DisabledTextColor = color;
}

void CPXLabel::SetBkColor(COLORREF color, bool opaque) {
    if (color == BkColor) {
        return;
    }
    BkColor = color;
    OpaqueBk = opaque;
    Invalidate();
}

void CPXLabel::SetFont(HFONT font) {
    if (font == Font) {
        return; // deleting it first would leave a dangling font
    }
    // A later setter that marks the font dirty makes EnsureFont replace this font with one built
    // from the fields.
    plat::DeleteTextFont(Font);
    Font = font;
}

void CPXLabel::SetTextFormat(UINT flags) {
    TextFormat = flags;
    // Any explicit format turns auto width off, while zero leaves it as it was.
    if (flags != 0) {
        AutoWidth = false;
    }
}

void CPXLabel::SetAutoWidth(bool autoWidth, int maxWidth) {
    AutoWidth = autoWidth;
    MaxWidth = maxWidth;
}

int CPXLabel::GetTextWidth() {
    if (CachedTextWidth >= 0) {
        return CachedTextWidth;
    }
    EnsureFont();
    RECT measured = Rect;
    // Measures without a surface and without the opaque background; only the resulting width is
    // kept.
    plat::DrawTextOnSurface(nullptr, MakePaint(false), Text, &measured, DT_CALCRECT);
    CachedTextWidth = measured.right - measured.left;
    // Only a positive limit caps: a negative one would report a negative width.
    if (MaxWidth > 0 && MaxWidth < CachedTextWidth) {
        CachedTextWidth = MaxWidth;
    }
    return CachedTextWidth;
}

void CPXLabel::SetBold(bool bold, bool redraw) {
    const int target = bold ? FW_BOLD : FW_DONTCARE;
    if (FontWeight == target) {
        return;
    }
    FontWeight = target;
    FontDirty = true;
    if (redraw) {
        Invalidate();
    }
}

void CPXLabel::SetEllipsisTail(int count) {
    EllipsisTail = count;
}

void CPXLabel::EnsureFont() {
    if (!FontDirty) {
        return;
    }
    // The old font is released before its replacement is created, so one handle is held at a time.
    plat::DeleteTextFont(Font);
    Font = plat::CreateTextFont(FontHeight, FontWeight, Underline != 0, FontName);
    FontDirty = false;
}

plat::TextPaint CPXLabel::MakePaint(bool allowOpaque) {
    plat::TextPaint paint;
    paint.Font = Font;
    paint.Color = Enabled ? TextColor : DisabledTextColor;
    // Measuring passes false, so only painting fills the background.
    paint.OpaqueBackground = allowOpaque && OpaqueBk;
    paint.BackgroundColor = BkColor;
    // Labels and buttons are drawn on colour-keyed windows too.
    paint.HasSeeThroughColor = true;
    paint.SeeThroughColor = SkinColorKey;
    return paint;
}

bool CPXLabel::OnMouseMove(UINT, POINT* pt) {
    // The cursor is set on every move over a visible, enabled label, whether or not hover effects
    // are on.
    if (Visible && Enabled && HitTest(pt)) {
        plat::SetCursor(Cursor);
    }
    if (!HoverEffects) {
        return false;
    }
    if (HitTest(pt)) {
        // Repeated moves inside change nothing, so only entering and leaving restyle the label.
        if (Hovered) {
            return false;
        }
        Hovered = true;
        // The underline goes first without a repaint, so the colour change repaints once with the
        // new font.
        SetUnderline(HoverUnderline != 0, false);
        SetTextColor(HoverColor, true);
    } else if (Hovered) {
        Hovered = false;
        SetUnderline(NormalUnderline != 0, false);
        SetTextColor(NormalColor, true);
    }
    return false;
}

void CPXLabel::Draw(HSURFACE hdc) {
    if (!Visible) {
        return;
    }
    if (Text.empty()) {
        // Empty text measures nothing and draws nothing; the font, and the
        // font files behind it, are loaded only once there is text to show.
        if (AutoWidth) {
            Rect.right = Rect.left;
        }
        return;
    }
    EnsureFont();
    const plat::TextPaint paint = MakePaint(true);

    std::wstring shown = Text;
    RECT measured = Rect;
    // The returned height is used below to centre the text vertically.
    const int textHeight = plat::DrawTextOnSurface(hdc, paint, shown, &measured, DT_CALCRECT);

    if (AutoWidth) {
        const int width = measured.right - measured.left;
        // A measured width of 240 with MaxWidth 200 gives a 200-pixel label, while MaxWidth 0
        // keeps 240.
        Rect.right = Rect.left + ((MaxWidth > 0 && width > MaxWidth) ? MaxWidth : width);
    }

    if (measured.right > Rect.right) {
        // The shortest prefix that, with "..." and some room, overflows the
        // control: what is drawn is cut there.
        for (std::size_t i = 0; i < Text.size(); ++i) {
            // If no prefix overflows, the loop ends with all but the last character plus the
            // ellipsis.
            shown = Text.substr(0, i) + LABEL_ELLIPSIS;
            plat::DrawTextOnSurface(hdc, paint, shown, &measured, DT_CALCRECT);
            if (measured.right + LABEL_ELLIPSIS_ROOM > Rect.right) {
                break;
            }
        }
    }

    RECT band = Rect;
    // A 30-pixel-high rectangle with 16-pixel text gives shrink 7 and a band from top+7 to
    // bottom-7; taller text makes shrink negative and widens the band.
    const int shrink = (band.bottom - band.top - textHeight) / 2;
    band.top += shrink;
    band.bottom -= shrink;
    plat::DrawTextOnSurface(hdc, paint, shown, &band, TextFormat);
}
