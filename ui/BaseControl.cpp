/*
 * Base behaviour for windowless controls: each keeps a rectangle, visibility and enabled flags and
 * a cursor, claims that cursor on mouse input, and repaints its own rectangle of the owner window
 * on request. Layout can pin a control to the right edge of the owner's client area. HitTest
 * decides which points a control answers, both for its own mouse moves and for forms routing input
 * to it.
 */
#include "ui/BaseControl.h"

#include "platform/Cursor.h"
#include "platform/Window.h"

CPXBaseControl::CPXBaseControl() : Cursor(plat::LoadSystemCursor(plat::CursorId::Arrow)) {}

CPXBaseControl::~CPXBaseControl() = default;

bool CPXBaseControl::OnLButtonDown(UINT, POINT*) {
    plat::SetCursor(Cursor);
    return false;
}

bool CPXBaseControl::OnLButtonUp(UINT, POINT*) {
    plat::SetCursor(Cursor);
    return false;
}

bool CPXBaseControl::OnMouseMove(UINT, POINT* pt) {
    // Only a control that would also be hit may claim the cursor.
    if (Visible && Enabled && HitTest(pt)) {
        plat::SetCursor(Cursor);
    }
    return false;
}

bool CPXBaseControl::OnLButtonDblClk(UINT, POINT*) {
    return false;
}

bool CPXBaseControl::OnMouseWheel(UINT, POINT*) {
    return false;
}

void CPXBaseControl::Draw(HSURFACE) {}

void CPXBaseControl::SetRect(const RECT* rc) {
    Rect = *rc;
}

void CPXBaseControl::SetAnchorRect(const RECT* rc) {
    AnchorRect = *rc;
    // The new anchor takes effect at once only for right-aligned controls; otherwise UpdateLayout
    // leaves Rect as it was.
    UpdateLayout(nullptr);
}

RECT* CPXBaseControl::GetRect(RECT* out) {
    *out = Rect;
    return out;
}

std::wstring* CPXBaseControl::GetTypeName(std::wstring* out) {
    *out = TypeName;
    return out;
}

void CPXBaseControl::UpdateLayout(const POINT* offset) {
    // Right alignment measures AnchorRect's left and right back from the client's right edge: with
    // a client 400 wide and anchors 50 and 10, Rect spans 350 to 390, keeping top and bottom.
    if (Align == L"right") {
        RECT client{};
        plat::GetClientRect(OwnerWindow, &client);
        const int width = client.right - client.left;
        const RECT anchored{width - AnchorRect.left, AnchorRect.top, width - AnchorRect.right,
                            AnchorRect.bottom};
        SetRect(&anchored);
    }
    // The offset is added to whatever Rect holds, so repeated calls keep moving a control that is
    // not right-aligned.
    if (offset != nullptr) {
        Rect.left += offset->x;
        Rect.right += offset->x;
        Rect.top += offset->y;
        Rect.bottom += offset->y;
    }
}

bool CPXBaseControl::HitTest(const POINT* pt) {
    if (!Visible || !Enabled || pt == nullptr) {
        return false;
    }
    // Right and bottom edges are excluded: with Rect 0 to 10, x 10 misses.
    return pt->x >= Rect.left && pt->x < Rect.right && pt->y >= Rect.top && pt->y < Rect.bottom;
}

void CPXBaseControl::SetOwner(CPXBaseControl* owner) {
    Owner = owner;
}

void CPXBaseControl::SetVisible(bool visible, bool redraw) {
    // An unchanged flag returns early, so no repaint is asked for.
    if (visible == Visible) {
        return;
    }
    Visible = visible;
    if (redraw) {
        Invalidate();
    }
}

void CPXBaseControl::SetEnabled(bool enabled, bool redraw) {
    if (enabled == Enabled) {
        return;
    }
    Enabled = enabled;
    if (redraw) {
        Invalidate();
    }
}

void CPXBaseControl::Invalidate() {
    // The form paints everything itself, so no background erase; the repaint
    // happens before this returns so callers see the new look at once.
    plat::RedrawWindow(OwnerWindow, &Rect, RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOERASE);
}

int CPXBaseControl::Reserved17(int, int, int, int, int) {
    return 0;
}
