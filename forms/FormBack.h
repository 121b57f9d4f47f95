// The backdrop behind the login window: the window the player sees in the
// taskbar and drags the login screen by.
#pragma once

#include "ui/Form.h"

class CFormBack : public CPXForm {
public:
    CFormBack();
    ~CFormBack() override;

    virtual bool InitWindow();
    LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
};
