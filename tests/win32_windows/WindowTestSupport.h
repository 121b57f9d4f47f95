// Helpers for the Windows backend's tests: a window class whose procedure
// records what it gets and can be told how to answer, and pumping the UI
// thread's messages until something has happened.
#pragma once

#include "platform/MessageLoop.h"
#include "platform/Window.h"

#include <functional>
#include <string>
#include <vector>

namespace wintest {

struct Seen {
    HWND Hwnd = nullptr;
    UINT Message = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    DWORD Thread = 0;
};

// Every message any window of the test classes got, in order.
std::vector<Seen>& Log();
bool Received(HWND hwnd, UINT message);
int CountReceived(HWND hwnd, UINT message);

// Answers a message instead of the default when it returns true.
using Answer = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>;
void SetAnswer(Answer answer);

// Registers (once) a class with the recording procedure.
void RegisterTestClass(const std::wstring& name, std::vector<UINT> outsideMessages = {},
                       bool withBackground = false, COLORREF background = RGB(255, 255, 255));

HWND CreateTestWindow(const std::wstring& className, int x, int y, int width, int height,
                      DWORD exStyle = 0, DWORD style = WS_POPUP);

// Takes and dispatches messages (through the layer) until done() or the
// limit; the limit is generous because the machine is shared.
bool PumpUntil(const std::function<bool()>& done, int limitMs = 20000);
// Dispatches whatever arrives for about ms milliseconds.
void PumpFor(int ms);

// A screen pixel as 0xRRGGBB.
unsigned ScreenPixel(int x, int y);

// The path of a program built beside the tests (a Unix path from the build
// system, seen through Wine's drive Z:).
std::wstring BuiltProgram(const char* unixPath);

// Moves the display's pointer to the screen point and clicks the first
// button there, through the X server (xdotool), as a player's click comes.
bool ClickOnDisplay(int x, int y, int button = 1);

// Presses and releases the keys (virtual-key codes) through the system's input.
void PressKeys(const std::vector<WORD>& keys);

// Saves the whole screen as a PNG file (the display's own picture, through
// ImageMagick's import), for the note's screenshots.
void SaveScreenshot(const std::string& unixPath);

// Runs a program with arguments and waits; returns its exit code or -1.
int RunProgram(const std::wstring& program, const std::wstring& arguments, int limitMs = 60000);

} // namespace wintest
