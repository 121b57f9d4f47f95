// A see-through window above an ordinary one at the same place on the
// screen: what shows and who gets the clicks depends on the window above.
#pragma once

#include "TestSupport.h"

#include <cstdint>
#include <functional>
#include <map>

namespace kelvotest {

// Whether the window manager's frame around hwnd already lets (x, y) (client
// coordinates) through: it copies the window's outline a moment after each
// change, and a click in between lands on the frame.
bool FrameLetsThrough(HWND hwnd, int x, int y);

class SeeThroughPairTest : public RecordingTest {
protected:
    static constexpr int X = 600;
    static constexpr int Y = 400;
    static constexpr int W = 200;
    static constexpr int H = 100;
    static constexpr std::uint32_t BLUE = 0xFF0000FF;

    // Under is painted blue; Over is layered and owned by Under, as the
    // see-through window of a pair is: a click that falls through raises
    // the owner, and the owned window stays above it. Neither is shown yet.
    void SetUp() override;
    void TearDown() override;

    // Clicks at a client point of the pair once the frame agrees with
    // fallsThrough, and says who got the click.
    HWND ClickPair(int x, int y, bool fallsThrough);

    HWND Under = nullptr;
    HWND Over = nullptr;
    // What WM_PAINT paints in each window, by client coordinates.
    std::map<HWND, std::function<std::uint32_t(int, int)>> Painters;
};

} // namespace kelvotest
