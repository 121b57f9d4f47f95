// An in-memory surface for drawing tests, cleared to one colour.
#pragma once

#include "platform/Surface.h"

#include <cstdint>
#include <vector>

struct TestCanvas {
    std::vector<std::uint8_t> Bytes;
    PlatformSurface Surface;

    TestCanvas(int w, int h, std::uint32_t bgra = 0) : Bytes(static_cast<std::size_t>(w) * h * 4) {
        for (std::size_t i = 0; i < Bytes.size(); i += 4) {
            Bytes[i] = bgra & 0xFF;
            Bytes[i + 1] = (bgra >> 8) & 0xFF;
            Bytes[i + 2] = (bgra >> 16) & 0xFF;
            Bytes[i + 3] = (bgra >> 24) & 0xFF;
        }
        Surface.Pixels = Bytes.data();
        Surface.Width = w;
        Surface.Height = h;
        Surface.Stride = w * 4;
        Surface.Clip = {0, 0, w, h};
    }
    // Blue, green, red, alpha of one pixel packed as 0xAARRGGBB.
    std::uint32_t At(int x, int y) const {
        const std::uint8_t* p = Surface.PixelAt(x, y);
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
};
