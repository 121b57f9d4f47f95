// A small reader for the uncompressed bitmaps the launcher ships; every
// offset and size is checked against the data before it is used.
#include "platform/ImageDecoder.h"

#include <cstring>

namespace plat {
namespace {

// Reads a little-endian value; p[3] is widened to 32 bits before the shift by 24, so a top byte of
// 0x80 or more does not shift into the sign bit of an int.
std::uint32_t U32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

constexpr std::uint32_t BI_RGB = 0;

} // namespace

bool DecodeBmp(const std::uint8_t* data, std::size_t size, DecodedImage& image) {
    // Clearing first means every false return below leaves image empty.
    image = DecodedImage{};
    if (data == nullptr) {
        return false;
    }
    // A resource holds the DIB alone; a file puts a 14-byte header before it.
    std::size_t dib = 0;
    std::size_t bitsOffset = 0;
    bool haveOffset = false;
    // A "BM" file header stores the offset of the pixel rows, counted from the start of data, in
    // bytes 10 to 13.
    if (size >= 14 && data[0] == 'B' && data[1] == 'M') {
        dib = 14;
        bitsOffset = U32(data + 10);
        haveOffset = true;
    }
    // 40 bytes is the smallest info header accepted, so every field read below lies inside data.
    if (size < dib + 40) {
        return false;
    }
    const std::uint32_t headerSize = U32(data + dib);
    // size - dib cannot wrap here because size >= dib + 40 was just checked.
    if (headerSize < 40 || headerSize > size - dib) {
        return false;
    }
    const std::int32_t width = static_cast<std::int32_t>(U32(data + dib + 4));
    const std::int32_t rawHeight = static_cast<std::int32_t>(U32(data + dib + 8));
    const std::uint16_t planes = U16(data + dib + 12);
    const std::uint16_t bits = U16(data + dib + 14);
    const std::uint32_t compression = U32(data + dib + 16);
    if (planes != 1 || (bits != 24 && bits != 32) || compression != BI_RGB) {
        return false;
    }
    // Bounding rawHeight on both sides also keeps the negation below from overflowing.
    if (width <= 0 || width > IMAGE_MAX_SIDE || rawHeight == 0 || rawHeight < -IMAGE_MAX_SIDE ||
        rawHeight > IMAGE_MAX_SIDE) {
        return false;
    }
    // A positive height stores the bottom row first; a negative one stores the top row first.
    const bool bottomUp = rawHeight > 0;
    const int height = bottomUp ? rawHeight : -rawHeight;
    if (!haveOffset) {
        bitsOffset = dib + headerSize;
    }
    // Example: width 3 at 24 bits is 9 bytes, padded to a pitch of 12.
    const int pitch = DibPitch(width, bits);
    const std::size_t needed = static_cast<std::size_t>(pitch) * height;
    // The offset is checked first so that size - bitsOffset cannot wrap.
    if (bitsOffset > size || size - bitsOffset < needed) {
        return false;
    }

    image.Width = width;
    image.Height = height;
    image.BitsPerPixel = bits;
    // At 32 bits the fourth byte of each pixel is still copied, but the image is not marked as
    // having alpha.
    image.HasAlpha = false;
    image.Pitch = pitch;
    image.Pixels.resize(needed);
    for (int y = 0; y < height; ++y) {
        // Turns bottom-up rows over: with height 3, output row 0 comes from source row 2.
        const int sourceRow = bottomUp ? height - 1 - y : y;
        std::memcpy(image.Pixels.data() + static_cast<std::size_t>(y) * pitch,
                    data + bitsOffset + static_cast<std::size_t>(sourceRow) * pitch, pitch);
    }
    return true;
}

} // namespace plat
