// Small in-memory pictures for drawing tests.
#pragma once

#include "support/TestCanvas.h"
#include "ui/Picture.h"

#include <cstdint>
#include <functional>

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
