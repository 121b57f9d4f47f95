// The windowless control every skinned window is built from. Forms paint
// their controls into their own back buffer and route the mouse to them, so
// a control holds only geometry, flags and a cursor and never owns a window.
#pragma once

#include "platform/Types.h"

#include <string>

class CPXBaseControl {
public:
    CPXBaseControl();
    CPXBaseControl(const CPXBaseControl&) = delete;
    CPXBaseControl& operator=(const CPXBaseControl&) = delete;

    // The virtual operations are declared in their fixed table order: forms
    // and derived controls are written against that order.
    virtual ~CPXBaseControl();
    virtual bool OnLButtonDown(UINT flags, POINT* pt);
    virtual bool OnLButtonUp(UINT flags, POINT* pt);
    virtual bool OnMouseMove(UINT flags, POINT* pt);
    virtual bool OnLButtonDblClk(UINT flags, POINT* pt);
    virtual bool OnMouseWheel(UINT flags, POINT* pt);
    virtual void Draw(HSURFACE hdc);
    virtual void SetRect(const RECT* rc);
    virtual void SetAnchorRect(const RECT* rc);
    virtual RECT* GetRect(RECT* out);
    virtual std::wstring* GetTypeName(std::wstring* out);
    virtual void UpdateLayout(const POINT* offset);
    virtual bool HitTest(const POINT* pt);
    virtual void SetOwner(CPXBaseControl* owner);
    virtual void SetVisible(bool visible, bool redraw);
    virtual void SetEnabled(bool enabled, bool redraw);
    virtual void Invalidate();
    // Holds its place in the table; nothing calls it.
    virtual int Reserved17(int, int, int, int, int);

    RECT Rect{};
    HWND OwnerWindow = nullptr;
    HCURSOR Cursor = nullptr;
    CPXBaseControl* Owner = nullptr;
    std::wstring TypeName = L"CPXBaseControl";
    std::wstring Align;
    RECT AnchorRect{};
    bool Visible = true;
    bool Enabled = true;
    bool RedrawMark = false;
};
