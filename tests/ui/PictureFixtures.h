// Small in-memory pictures and surfaces for drawing tests.
#pragma once

#include "platform/Surface.h"
#include "ui/Picture.h"

#include <cstdint>
#include <functional>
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

// Each pixel from colour(x, y) as 0xAARRGGBB; 24-bit pictures drop the alpha.
inline void FillPicture(CPicture& picture, int w, int h, int bpp,
                        const std::function<std::uint32_t(int, int)>& colour) {
    picture.Create(w, h, bpp, bpp == 32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = colour(x, y);
            std::uint8_t* p = picture.GetPixelAddress(x, y);
            p[0] = c & 0xFF;
            p[1] = (c >> 8) & 0xFF;
            p[2] = (c >> 16) & 0xFF;
            if (bpp == 32) {
                p[3] = (c >> 24) & 0xFF;
            }
        }
    }
}
