// A decoded picture in memory: what the toolkit blits from. Pixels are
// blue, green, red (and alpha for 32 bits) bytes, top row first, rows padded
// to four bytes as device-independent bitmaps have them. An empty picture
// has no pixels at all; every drawing operation checks IsNull first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CPicture {
public:
    CPicture() = default;
    // One owner per pixel store; other holders keep a pointer to the picture.
    CPicture(const CPicture&) = delete;
    CPicture& operator=(const CPicture&) = delete;
    CPicture(CPicture&& other) noexcept;
    CPicture& operator=(CPicture&& other) noexcept;

    // A zeroed picture; false (and left empty) for sizes below 1 or a depth
    // other than 24 or 32.
    bool Create(int width, int height, int bitsPerPixel, bool hasAlpha);
    // Takes over decoded rows; false (and left empty) when they do not match
    // the stated geometry.
    bool Attach(int width, int height, int bitsPerPixel, bool hasAlpha, int pitch,
                std::vector<std::uint8_t>&& pixels);
    void Destroy();

    bool IsNull() const { return Pixels.empty(); }
    int GetWidth() const { return Width; }
    int GetHeight() const { return Height; }
    int GetBPP() const { return BitsPerPixel; }
    int GetPitch() const { return Pitch; }
    bool HasAlphaChannel() const { return HasAlpha; }

    std::uint8_t* GetPixelAddress(int x, int y) {
        return Pixels.data() + static_cast<std::size_t>(y) * Pitch + x * (BitsPerPixel / 8);
    }
    const std::uint8_t* GetPixelAddress(int x, int y) const {
        return Pixels.data() + static_cast<std::size_t>(y) * Pitch + x * (BitsPerPixel / 8);
    }

private:
    int Width = 0;
    int Height = 0;
    int BitsPerPixel = 0;
    int Pitch = 0;
    bool HasAlpha = false;
    std::vector<std::uint8_t> Pixels;
};
