// Windows on Win32: native windows of classes whose window procedure is the
// backend's own (WindowProcedure.cpp). It paints through a back buffer,
// screens messages that other processes send, and hands everything else to
// the class's procedure with the numbers and parameters the system gave.
//
// What the files of the window backend share; each file's opening comment
// says which job it does. UI thread only, unless marked.
#pragma once

#include "platform/MessageLoop.h"
#include "platform/UiThread.h"
#include "platform/Window.h"
#include "platform/win32/WindowRecords.h"

#include <string_view>

namespace plat::win32backend {

inline int Width(const RECT& r) {
    return r.right - r.left;
}
inline int Height(const RECT& r) {
    return r.bottom - r.top;
}

// Runs work on the UI thread (at once when already there); fallback when
// it could not run because the loop has ended.
template <typename Result, typename Work>
Result OnUi(Result fallback, Work&& work) {
    if (IsUiThread()) {
        return work();
    }
    Result result = fallback;
    if (!RunOnUiThread([&] { result = work(); })) {
        return fallback;
    }
    return result;
}

// WindowClasses.cpp
WindowClassRecord* FindClass(std::wstring_view name);
HINSTANCE ModuleHandle();

// WindowProcedure.cpp: the procedure of every class registered here.
LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the class's procedure, past the screening of outside messages.
LRESULT CallProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// WindowRegistry.cpp (any thread): windows of the layer's classes.
bool IsLayerWindow(HWND hwnd);
WindowRecord* FindRecord(HWND hwnd);
WindowRecord* AttachRecord(HWND hwnd, WindowClassRecord* windowClass);
void ForgetRecord(HWND hwnd);

// WindowPainting.cpp
LRESULT PaintFromSystem(WindowRecord* record);
void ResizeBuffer(WindowRecord* record);
void ReleaseBuffer(WindowRecord* record);

// MessageQueue.cpp
DWORD UiThreadId();
// The system's timer message for carets and mouse tracking.
constexpr UINT WM_SYSTIMER = 0x0118;

// ClassMessages.cpp: which messages from outside the process get through.
bool AcceptPostedFromOutside(const MSG& msg);
bool AcceptThreadMessageFromOutside(const MSG& msg);
bool AcceptSentFromOutside(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// TrayIcon.cpp
UINT TaskbarCreatedMessage();
void ReAddNotifyIcons(HWND hwnd);
bool IsNotifyCallback(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void ForgetNotifyIcons(HWND hwnd);

} // namespace plat::win32backend
