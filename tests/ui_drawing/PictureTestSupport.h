// Small pictures and surfaces for pixel-exact drawing tests.
#pragma once

#include "platform/Surface.h"
#include "ui/Picture.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

using Bgra = std::array<std::uint8_t, 4>;

// A surface filled with one premultiplied colour, clipped to all of it.
struct TestSurface {
    std::vector<std::uint8_t> Bytes;
    PlatformSurface Surface;

    TestSurface(int width, int height, Bgra fill)
        : Bytes(static_cast<std::size_t>(width) * height * 4) {
        for (std::size_t i = 0; i < Bytes.size(); i += 4) {
            std::copy(fill.begin(), fill.end(), Bytes.begin() + i);
        }
        Surface.Pixels = Bytes.data();
        Surface.Width = width;
        Surface.Height = height;
        Surface.Stride = width * 4;
        Surface.Clip = RECT{0, 0, width, height};
    }
    HSURFACE Dc() { return &Surface; }
    Bgra At(int x, int y) const {
        const std::uint8_t* p =
            Bytes.data() + (static_cast<std::size_t>(y) * Surface.Width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

// A picture whose pixel (x, y) is given by colour(x, y) as B, G, R(, A).
template <typename Colour>
CPicture MakePicture(int width, int height, int bitsPerPixel, bool hasAlpha, Colour colour) {
    CPicture picture;
    picture.Create(width, height, bitsPerPixel, hasAlpha);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Bgra c = colour(x, y);
            std::copy_n(c.begin(), bitsPerPixel / 8, picture.GetPixelAddress(x, y));
        }
    }
    return picture;
}

inline CPicture SolidPicture(int width, int height, int bitsPerPixel, bool hasAlpha, Bgra c) {
    return MakePicture(width, height, bitsPerPixel, hasAlpha, [c](int, int) { return c; });
}
