// The login window with the operator's login page.
#pragma once

class CFormLogin {
public:
    CFormLogin();
    virtual ~CFormLogin();
};
