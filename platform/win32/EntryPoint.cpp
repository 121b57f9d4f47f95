// Process entry of the launcher on Windows: wide-character entry (the
// program is linked with -municode), and OLE for the UI thread, which the
// embedded browser control and drag and drop need in a single-threaded
// apartment.
#include "app/Main.h"
#include "platform/win32/Win32.h"

#include <ole2.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    const HRESULT ole = OleInitialize(nullptr);
    const int result = LauncherMain(instance);
    if (SUCCEEDED(ole)) {
        OleUninitialize();
    }
    return result;
}
