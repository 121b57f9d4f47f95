// A line of text in a chosen font and colour, cut with "..." when it does
// not fit, optionally reacting to hover with another colour and underline.
#pragma once

#include "platform/Text.h"
#include "ui/BaseControl.h"

#include <string>

class CPXLabel : public CPXBaseControl {
public:
    CPXLabel();
    ~CPXLabel() override;

    bool OnMouseMove(UINT flags, POINT* pt) override;
    void Draw(HSURFACE hdc) override;

    virtual void SetText(const wchar_t* text, bool redraw);
    virtual void SetFontSize(int size, int exactHeight, bool redraw);
    virtual void SetFontName(const wchar_t* face, bool redraw);
    virtual void SetHoverUnderline(bool normal, bool hover, bool redraw);
    virtual void SetUnderline(bool underline, bool redraw);
    virtual std::wstring* GetText(std::wstring* out);
    virtual void SetStateTextColors(COLORREF normal, COLORREF hover, COLORREF checked, bool redraw);
    virtual void SetHoverTextColors(COLORREF normal, COLORREF hover, bool redraw);
    virtual void SetTextColor(COLORREF color, bool redraw);
    virtual void SetDisabledTextColor(COLORREF color);
    virtual void SetBkColor(COLORREF color, bool opaque);
    virtual void SetFont(HFONT font);
    virtual void SetTextFormat(UINT flags);
    virtual void SetAutoWidth(bool autoWidth, int maxWidth);
    virtual int GetTextWidth();
    virtual void SetBold(bool bold, bool redraw);
    virtual void SetEllipsisTail(int count);

    // Creates Font again when a setter has marked it dirty.
    void EnsureFont();

    std::wstring Text;
    int FontHeight = 12;
    std::wstring FontName = L"宋体";
    int Underline = 0;
    COLORREF TextColor = 0;
    COLORREF BkColor = 0;
    bool OpaqueBk = false;
    HFONT Font = nullptr;
    bool FontDirty = false;
    UINT TextFormat = 0;
    bool AutoWidth = true;
    int MaxWidth = 0;
    int CachedTextWidth = -1;
    int FontWeight = 0;
    int EllipsisTail = 0;
    bool HoverEffects = false;
    bool CheckedColorOn = false;
    bool Hovered = false;
    int HoverUnderline = 0;
    int NormalUnderline = 0;
    COLORREF CheckedColor = 0;
    COLORREF HoverColor = 0;
    COLORREF NormalColor = 0;
    COLORREF DisabledTextColor = RGB(170, 170, 170);

protected:
    // Room given to an auto-width label before its text is measured again,
    // so the repaint after a change covers longer text too.
    static constexpr int LABEL_PROVISIONAL_WIDTH = 800;
    // Space kept free after a cut text and its "...".
    static constexpr int LABEL_ELLIPSIS_ROOM = 16;

    plat::TextPaint MakePaint(bool allowOpaque);
};
