// COM for the calling thread for the length of one call, on whatever thread
// the layer is called from: a thread already in an apartment keeps it, and
// only an initialisation made here is undone.
#pragma once

#include "platform/win32/Win32.h"

#include <objbase.h>

namespace plat {

class CComScope {
public:
    explicit CComScope(DWORD model) : Result(CoInitializeEx(nullptr, model)) {}
    ~CComScope() {
        if (SUCCEEDED(Result)) {
            CoUninitialize();
        }
    }
    CComScope(const CComScope&) = delete;
    CComScope& operator=(const CComScope&) = delete;

private:
    HRESULT Result;
};

} // namespace plat
