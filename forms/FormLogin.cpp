#include "forms/FormLogin.h"

CFormLogin::CFormLogin() = default;

CFormLogin::~CFormLogin() = default;
