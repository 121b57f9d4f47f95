// Decoding picture files into DIB-like pixel rows: blue, green, red(, alpha)
// per pixel, top row first, each row padded to a multiple of four bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

struct DecodedImage {
    int Width = 0;
    int Height = 0;
    int BitsPerPixel = 0; // 24 or 32
    bool HasAlpha = false;
    int Pitch = 0; // bytes per row
    std::vector<std::uint8_t> Pixels;
};

// Pictures larger than this on either side are refused rather than
// allocated; no skin comes near it.
constexpr int IMAGE_MAX_SIDE = 16384;

// PNG: RGB and grey become 24-bit; anything with an alpha channel or a
// transparency chunk (palette or not) becomes 32-bit with HasAlpha, colour
// left straight (not premultiplied). False and image cleared on any damage.
bool DecodePng(const std::uint8_t* data, std::size_t size, DecodedImage& image);

// BMP file (with or without its 14-byte file header), uncompressed 24 or 32
// bits, either row order; keeps its depth, never HasAlpha.
bool DecodeBmp(const std::uint8_t* data, std::size_t size, DecodedImage& image);

constexpr int DibPitch(int width, int bitsPerPixel) {
    return ((width * bitsPerPixel / 8) + 3) & ~3;
}

} // namespace plat
