/*
 * A push button drawn as a skin picture with a caption on top. Mouse handlers turn presses,
 * releases and moves into states. SetState maps the state and the Checked flag to one of the
 * loaded faces, held in CurrentPicture, and to a text colour, repainting only when something was
 * picked. Draw paints that face, sliced, stretched or at its own size, then the caption, shortened
 * with an ellipsis when it does not fit.
 */
#include "ui/Button.h"

#include "platform/Cursor.h"
#include "platform/Window.h"

#include <algorithm>

namespace {

constexpr const wchar_t* BUTTON_ELLIPSIS = L"...";
// Pixels kept free to the right of a shortened caption.
constexpr int BUTTON_ELLIPSIS_ROOM = 16;
// An unsliced face is blended just short of opaque, so a face without alpha
// still mixes a trace of what lies below.
constexpr BYTE BUTTON_FACE_ALPHA = 254;
constexpr BYTE BUTTON_SLICED_ALPHA = 255;

bool Loaded(const CPicture& picture) {
    return !picture.IsNull();
}

} // namespace

CPXButton::CPXButton() : CurrentPicture(&NormalPicture) {
    TypeName = L"CPXButton";
    AutoWidth = false;
    TextFormat = DT_CENTER;
}

CPXButton::~CPXButton() = default;

// UseAlpha follows only the result of loading the normal face; the hover and pressed results are
// ignored.
void CPXButton::LoadStateImages(HINSTANCE module, WORD normalId, WORD hoverId, WORD pressedId) {
    UseAlpha = LoadSkinPicture(module, NormalPicture, normalId);
    LoadSkinPicture(module, HoverPicture, hoverId);
    LoadSkinPicture(module, PressedPicture, pressedId);
    CurrentPicture = &NormalPicture;
}

// Falls back to the normal face's size, and to 0 when no face is loaded.
int CPXButton::GetImageWidth() {
    if (CurrentPicture != nullptr && Loaded(*CurrentPicture)) {
        return CurrentPicture->GetWidth();
    }
    return Loaded(NormalPicture) ? NormalPicture.GetWidth() : 0;
}

int CPXButton::GetImageHeight() {
    if (CurrentPicture != nullptr && Loaded(*CurrentPicture)) {
        return CurrentPicture->GetHeight();
    }
    return Loaded(NormalPicture) ? NormalPicture.GetHeight() : 0;
}

bool CPXButton::OnLButtonDown(UINT, POINT*) {
    plat::SetCursor(Cursor);
    SetState(STATE_PRESSED, true);
    return false;
}

bool CPXButton::OnLButtonUp(UINT, POINT*) {
    plat::SetCursor(Cursor);
    SetState(STATE_RELEASED, true);
    return false;
}

bool CPXButton::OnMouseMove(UINT flags, POINT* pt) {
    CPXLabel::OnMouseMove(flags, pt);
    // The base call sets the cursor when the pointer is over the button; the state then follows
    // the same hit test.
    SetState(HitTest(pt) ? STATE_HOVER : STATE_NORMAL, true);
    return false;
}

void CPXButton::SetState(int state, bool redraw) {
    if (state == State) {
        return;
    }
    // STATE_REFRESH leaves State as it is and recomputes the face and colour for it.
    const bool refresh = state == STATE_REFRESH;
    if (!refresh) {
        State = state;
    }
    const int s = State;
    const bool lit = s == STATE_HOVER || s == STATE_RELEASED;
    const bool pressed = s == STATE_PRESSED;
    bool chosen = false;
    auto choose = [&](const CPicture& picture) {
        CurrentPicture = &picture;
        chosen = true;
    };

    if (Checked) {
        if (lit || pressed) {
            if (CheckedColorOn) {
                SetTextColor(CheckedColor, redraw);
            } else if (HoverEffects) {
                SetTextColor(HoverColor, redraw);
            }
            const CPicture& face = lit ? CheckedHoverPicture : CheckedPressedPicture;
            // A missing hover or pressed face keeps the current picture, except on refresh, where
            // the normal face of the same kind is taken instead.
            if (Loaded(face)) {
                choose(face);
            } else if (refresh && Loaded(CheckedNormalPicture)) {
                choose(CheckedNormalPicture);
            }
        } else {
            if (CheckedColorOn) {
                SetTextColor(CheckedColor, redraw);
            } else if (HoverEffects) {
                SetTextColor(NormalColor, redraw);
            }
            if (Loaded(CheckedNormalPicture)) {
                choose(CheckedNormalPicture);
            }
        }
    }

    // A checked button without a face of its own for this state falls back
    // to the unchecked faces.
    if (!chosen) {
        if (lit || pressed) {
            if (HoverEffects) {
                SetTextColor(HoverColor, redraw);
            }
            const CPicture& face = lit ? HoverPicture : PressedPicture;
            if (Loaded(face)) {
                choose(face);
            } else if (refresh && Loaded(NormalPicture)) {
                choose(NormalPicture);
            }
        } else {
            if (HoverEffects) {
                SetTextColor(NormalColor, redraw);
            }
            if (Loaded(NormalPicture)) {
                choose(NormalPicture);
            }
        }
    }

    // Text colour changes repaint through SetTextColor on their own; the face repaints here only
    // when one was picked or a refresh was asked for.
    if (Visible && Enabled && redraw && (chosen || refresh)) {
        Invalidate();
    }
}

void CPXButton::SetEnabled(bool enabled, bool redraw) {
    if (enabled) {
        if (Checked && Loaded(CheckedNormalPicture)) {
            CurrentPicture = &CheckedNormalPicture;
        } else if (Loaded(NormalPicture)) {
            CurrentPicture = &NormalPicture;
        }
    } else {
        // A disabled button uses the disabled face of its kind; a checked one without it uses its
        // checked normal face; otherwise NormalPicture stays, loaded or not.
        CurrentPicture = &NormalPicture;
        if (!Checked) {
            if (Loaded(DisabledPicture)) {
                CurrentPicture = &DisabledPicture;
            }
        } else if (Loaded(CheckedDisabledPicture)) {
            CurrentPicture = &CheckedDisabledPicture;
        } else if (Loaded(CheckedNormalPicture)) {
            CurrentPicture = &CheckedNormalPicture;
        }
    }
    CPXBaseControl::SetEnabled(enabled, redraw);
}

void CPXButton::Draw(HSURFACE hdc) {
    if (!Visible) {
        return;
    }
    DrawFace(hdc);
    DrawCaption(hdc);
}

void CPXButton::DrawFace(HSURFACE hdc) {
    if (CurrentPicture == nullptr || !Loaded(*CurrentPicture)) {
        return;
    }
    const CPicture& face = *CurrentPicture;
    const int iw = GetImageWidth();
    const int ih = GetImageHeight();
    // Without FitToRect the face is drawn at its own size and Rect is ignored.
    if (!FitToRect) {
        DrawPictureAtOrigin(hdc, face, iw, ih);
        return;
    }
    const int w = Rect.right - Rect.left;
    const int h = Rect.bottom - Rect.top;
    const bool sliceH = SlicesHorizontally(SliceMargins, iw, w);
    const bool sliceV = SlicesVertically(SliceMargins, ih, h);
    // Slicing is used when the helpers report that the margins require it for the rect's size;
    // otherwise the face is stretched or placed in Rect whole.
    if (sliceH || sliceV) {
        DrawPictureSliced(hdc, face, Rect, SliceMargins,
                          UseAlpha ? SlicePrimitive::Alpha : SlicePrimitive::Keyed);
        return;
    }
    DrawPictureInRect(hdc, face, Rect, StretchPicture, UseAlpha, BUTTON_FACE_ALPHA);
}

void CPXButton::DrawCaption(HSURFACE hdc) {
    if (Text.empty()) {
        return;
    }
    const RECT area{Rect.left + TextPadding.Left, Rect.top + TextPadding.Top,
                    Rect.right - TextPadding.Right, Rect.bottom - TextPadding.Bottom};
    EnsureFont();
    const plat::TextPaint paint = MakePaint(false);

    std::wstring shown = Text;
    RECT measured = area;
    // DT_CALCRECT measures without painting, updating measured.
    int textHeight = plat::DrawTextOnSurface(hdc, paint, shown, &measured, DT_CALCRECT);
    if (measured.right > area.right) {
        // A tail longer than the text (or negative) would reach outside it;
        // keep it within the text instead.
        const std::size_t tailLength =
            static_cast<std::size_t>(std::clamp<long long>(EllipsisTail, 0, Text.size()));
        const std::wstring tail = Text.substr(Text.size() - tailLength);
        // The kept head grows one character at a time, each candidate measured: with Text
        // "Downloads" and a tail of 2, candidates run "...ds", "D...ds", "Do...ds" and on,
        // stopping at the first whose right edge plus the free room passes the area, or at the
        // longest that still leaves a character out.
        for (std::size_t i = 0; tailLength + i < Text.size(); ++i) {
            shown = Text.substr(0, i) + BUTTON_ELLIPSIS + tail;
            textHeight = plat::DrawTextOnSurface(hdc, paint, shown, &measured, DT_CALCRECT);
            if (measured.right + BUTTON_ELLIPSIS_ROOM > area.right) {
                break;
            }
        }
    }
    RECT band = area;
    // Centres the text band vertically: an area 40 high with text 16 high gives shrink 12, a band
    // from 12 to 28; taller text makes shrink negative and the band wider.
    const int shrink = (band.bottom - band.top - textHeight) / 2;
    band.top += shrink;
    band.bottom -= shrink;
    plat::DrawTextOnSurface(hdc, paint, shown, &band, TextFormat);
}
