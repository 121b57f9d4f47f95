// Shared pieces of the platform tests: a recording window class, pumping
// the toolkit until something happened, and looking at the real screen.
#pragma once

#include "platform/Types.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvotest {

struct Seen {
    HWND Hwnd;
    UINT Message;
    WPARAM WParam;
    LPARAM LParam;
};

// Every message that reached RecordingProc, in order.
std::vector<Seen>& Log();
// Called by RecordingProc for each message before the default handling;
// returning true stops it there with result Result().
extern std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)> Hook;
LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Registers (once) and returns the name of a class using RecordingProc.
const wchar_t* RecordingClass();

std::vector<UINT> MessagesOf(HWND hwnd);
bool Received(HWND hwnd, UINT message);
const Seen* Find(HWND hwnd, UINT message);

// Runs the toolkit until done() or the time is up; returns done().
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);
void PumpFor(int ms);

// The pixel of the screen at (x, y) as 0xRRGGBB.
std::uint32_t ScreenPixel(int x, int y);
// Runs a shell command; true when it exits with 0.
bool Shell(const std::string& command);

// Each test starts with the platform up, the recording class registered, an
// empty log and no hook left over from the test before.
class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override;
};

// Also destroys every window in Created afterwards, so that none is left on
// the screen under the next test.
class WindowsTest : public RecordingTest {
protected:
    void TearDown() override;
    std::vector<HWND> Created;
};

// Paints the part of hwnd being repainted, each pixel the raw 32-bit value
// colour(x, y) in client coordinates; for use from a Hook on WM_PAINT.
void PaintWith(HWND hwnd, const std::function<std::uint32_t(int, int)>& colour);

} // namespace kelvotest
