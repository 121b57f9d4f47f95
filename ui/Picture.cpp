/*
 * Holds one picture's pixel rows in a vector it alone owns. Create makes a zeroed store and Attach
 * takes over decoded rows. Both start with Destroy, so a rejected call leaves the picture empty
 * rather than half set. Moving hands over every field and leaves the source empty, which IsNull
 * then reports.
 */
#include "ui/Picture.h"

#include "platform/ImageDecoder.h"

#include <utility>

// Members start at their defaults, so the assignment below sees an empty target.
CPicture::CPicture(CPicture&& other) noexcept {
    *this = std::move(other);
}

CPicture& CPicture::operator=(CPicture&& other) noexcept {
    if (this != &other) {
        Width = std::exchange(other.Width, 0);
        Height = std::exchange(other.Height, 0);
        BitsPerPixel = std::exchange(other.BitsPerPixel, 0);
        Pitch = std::exchange(other.Pitch, 0);
        HasAlpha = std::exchange(other.HasAlpha, false);
        Pixels = std::exchange(other.Pixels, {});
    }
    return *this;
}

bool CPicture::Create(int width, int height, int bitsPerPixel, bool hasAlpha) {
    Destroy();
    if (width < 1 || height < 1 || width > plat::IMAGE_MAX_SIDE || height > plat::IMAGE_MAX_SIDE ||
        (bitsPerPixel != 24 && bitsPerPixel != 32)) {
        return false;
    }
    // Rows are padded as DibPitch computes, and the store holds pitch times height bytes.
    const int pitch = plat::DibPitch(width, bitsPerPixel);
    return Attach(width, height, bitsPerPixel, hasAlpha && bitsPerPixel == 32, pitch,
                  std::vector<std::uint8_t>(static_cast<std::size_t>(pitch) * height, 0));
}

bool CPicture::Attach(int width, int height, int bitsPerPixel, bool hasAlpha, int pitch,
                      std::vector<std::uint8_t>&& pixels) {
    Destroy();
    // With 24 bits and width 10 a row needs 30 bytes, so pitch 32 passes and 28 fails; a 32-byte
    // pitch at height 5 needs at least 160 bytes.
    if (width < 1 || height < 1 || (bitsPerPixel != 24 && bitsPerPixel != 32) ||
        pitch < width * (bitsPerPixel / 8) ||
        pixels.size() < static_cast<std::size_t>(pitch) * height) {
        return false;
    }
    Width = width;
    Height = height;
    BitsPerPixel = bitsPerPixel;
    Pitch = pitch;
    HasAlpha = hasAlpha && bitsPerPixel == 32;
    Pixels = std::move(pixels);
    return true;
}

void CPicture::Destroy() {
    Width = Height = BitsPerPixel = Pitch = 0;
    HasAlpha = false;
    Pixels = {};
}
