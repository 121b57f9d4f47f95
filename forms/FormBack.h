// The translucent backdrop behind the login window.
#pragma once

class CFormBack {
public:
    CFormBack();
    virtual ~CFormBack();
};
