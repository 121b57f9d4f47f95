#include "forms/FormBack.h"

CFormBack::CFormBack() = default;

CFormBack::~CFormBack() = default;
