// windows.h, included before any other system header of the backend: the
// shell, COM and imaging headers expect its types. A quoted include sorts
// ahead of the system headers, so the formatter keeps that order.
#pragma once

#include <windows.h>
