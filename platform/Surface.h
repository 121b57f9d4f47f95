// A drawing target in memory: what a device context is to the toolkit. Pixels
// are 32-bit, premultiplied, stored blue, green, red, alpha, top row first.
// Forms paint into one of these and the backend puts it on the screen, so
// all compositing (alpha blending, colour key, stretching) is our own code
// and behaves the same on every backend.
#pragma once

#include "platform/Types.h"

#include <cstdint>

struct PlatformSurface {
    std::uint8_t* Pixels = nullptr; // not owned
    int Width = 0;
    int Height = 0;
    int Stride = 0; // bytes per row
    // Drawing outside this rectangle leaves the pixels alone; a paint pass
    // sets it to the area being repainted.
    RECT Clip{};

    std::uint8_t* PixelAt(int x, int y) const { return Pixels + y * Stride + x * 4; }
};
