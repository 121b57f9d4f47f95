// A borderless top-level window drawn entirely by the windowless controls it
// holds. It turns window messages into calls of its operations, paints its
// controls, spreads mouse movement over them, tracks hover and leave, and
// lets itself be sized from its borders without a system frame.
#pragma once

#include "ui/BaseControl.h"

#include <vector>

class CPXForm : public CPXBaseControl {
public:
    CPXForm();
    ~CPXForm() override;

    bool OnLButtonDown(UINT flags, POINT* pt) override;
    bool OnMouseMove(UINT flags, POINT* pt) override;
    bool OnMouseWheel(UINT flags, POINT* pt) override;
    void Draw(HSURFACE hdc) override;
    void UpdateLayout(const POINT* offset) override;

    // Attaches after Create: the control learns the window it paints into.
    virtual bool AddControl(CPXBaseControl* control);
    virtual bool RemoveControl(CPXBaseControl* control);
    virtual bool OnMouseLeave(UINT flags, POINT* pt);
    virtual bool OnMouseHover(UINT flags, POINT* pt);
    virtual void OnSize();
    virtual void OnMove();
    virtual void OnActivate();
    virtual void TrackMouse();
    // Starts the system's move or size drag (WM_SYSCOMMAND 0xF000 + code);
    // returns when the user lets go. target null means this form's window.
    virtual void SendSysCommand(UINT code, HWND target);
    virtual bool Create(const wchar_t* className, const wchar_t* windowName, HINSTANCE instance,
                        HWND parent);
    virtual bool ShowCentered(int showCommand);
    virtual void Hide();
    virtual void Minimize();
    virtual void BringToFront();
    virtual bool Close();
    virtual void RedrawControls(bool onlyMarked);
    // Holds its place in the table; nothing calls it.
    virtual void Reserved34();
    virtual HWND GetHwnd();
    // 0 when the message was handled here, 1 when the caller should handle it.
    virtual LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    virtual BOOL PreTranslateMessage(MSG* msg);

    // The topmost visible, enabled control under pt: the last attached wins.
    CPXBaseControl* FindControlAt(POINT* pt);
    // Sets the sizing cursor when pt lies in a border zone (and, with
    // startSizing, starts the size drag); false outside them or over a button.
    bool SizingHitTest(POINT* pt, bool startSizing);
    void UpdateRegion();

    bool Tracking = false;
    bool HoverSeen = false;
    HWND Hwnd = nullptr;
    std::vector<CPXBaseControl*> Controls; // not owned; painted first to last
};
