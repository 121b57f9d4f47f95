// Depths and byte order the decoders deliver, on small files made here.
#include "platform/ImageDecoder.h"

#include <array>
#include <gtest/gtest.h>
#include <png.h>
#include <vector>

namespace {

// A 2 x 1 PNG in the given layout; colormap is used for palette formats.
std::vector<std::uint8_t> EncodePng(std::uint32_t format, const std::vector<std::uint8_t>& pixels,
                                    const std::vector<std::uint8_t>& colormap = {}) {
    // The simplified libpng write needs the version set and every other field zeroed.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 1;
    image.format = format;
    // Colormap bytes are divided by 4 with alpha or by 3 without, so {1, ..., 6} makes two RGB
    // entries.
    image.colormap_entries =
        static_cast<png_uint_32>(colormap.size() / (format & PNG_FORMAT_FLAG_ALPHA ? 4 : 3));
    png_alloc_size_t size = 0;
    // A first call with no buffer only reports the size needed; the second writes into a buffer of
    // that size and sets size to the bytes used.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0,
                              colormap.empty() ? nullptr : colormap.data());
    std::vector<std::uint8_t> file(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, file.data(), &size, 0, pixels.data(), 0,
                                          colormap.empty() ? nullptr : colormap.data()));
    file.resize(size);
    return file;
}

std::vector<std::uint8_t> Bytes(const plat::DecodedImage& image) {
    // Only the first row: Width * BitsPerPixel / 8 bytes, 6 for two 24-bit pixels, so any row
    // padding is left out.
    return {image.Pixels.begin(), image.Pixels.begin() + image.Width * image.BitsPerPixel / 8};
}

} // namespace

TEST(PngDecoder, KeepsTheDepthOfEachLayoutInBlueGreenRedOrder) {
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> File;
        int Bits;
        bool Alpha;
        std::vector<std::uint8_t> FirstRow; // B, G, R(, A) for both pixels
    };
    // Palette indices {1, 0} pick entry 1 and then entry 0, so the first pixel is 4, 5, 6 in
    // reverse; grey values are repeated into all three channels.
    const Case cases[] = {
        {"rgb",
         EncodePng(PNG_FORMAT_RGB, {10, 20, 30, 40, 50, 60}),
         24,
         false,
         {30, 20, 10, 60, 50, 40}},
        {"rgba",
         EncodePng(PNG_FORMAT_RGBA, {10, 20, 30, 128, 40, 50, 60, 0}),
         32,
         true,
         {30, 20, 10, 128, 60, 50, 40, 0}},
        {"grey", EncodePng(PNG_FORMAT_GRAY, {7, 200}), 24, false, {7, 7, 7, 200, 200, 200}},
        {"palette",
         EncodePng(PNG_FORMAT_RGB_COLORMAP, {1, 0}, {1, 2, 3, 4, 5, 6}),
         24,
         false,
         {6, 5, 4, 3, 2, 1}},
        {"palette with transparency",
         EncodePng(PNG_FORMAT_RGBA_COLORMAP, {1, 0}, {0, 0, 0, 0, 4, 5, 6, 200}),
         32,
         true,
         {6, 5, 4, 200, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        plat::DecodedImage image;
        ASSERT_TRUE(plat::DecodePng(c.File.data(), c.File.size(), image)) << c.Name;
        EXPECT_EQ(image.Width, 2) << c.Name;
        EXPECT_EQ(image.Height, 1) << c.Name;
        EXPECT_EQ(image.BitsPerPixel, c.Bits) << c.Name;
        EXPECT_EQ(image.HasAlpha, c.Alpha) << c.Name;
        // Each row's stride is padded to a multiple of four bytes.
        EXPECT_EQ(image.Pitch % 4, 0) << c.Name;
        EXPECT_EQ(Bytes(image), c.FirstRow) << c.Name;
    }
}

TEST(PngDecoder, DamagedFilesFailCleanly) {
    const std::vector<std::uint8_t> good = EncodePng(PNG_FORMAT_RGB, {1, 2, 3, 4, 5, 6});
    std::vector<std::uint8_t> badCrc = good;
    // After the 8-byte signature and the chunk's length, type and width, byte 20 lies in the
    // height field, so the stored checksum no longer matches.
    badCrc[20] ^= 0xFF; // inside the header chunk
    std::vector<std::uint8_t> huge = good;
    // Byte 16 is the most significant byte of the width.
    huge[16] = 0x7F; // width beyond any limit
    const std::vector<std::uint8_t> damaged[] = {
        {}, {good.begin(), good.begin() + 8}, {good.begin(), good.end() - 20}, badCrc, huge,
    };
    for (const auto& file : damaged) {
        plat::DecodedImage image;
        // Preset so the check below shows that a failed decode resets the width to 0.
        image.Width = 5;
        EXPECT_FALSE(plat::DecodePng(file.data(), file.size(), image)) << file.size();
        EXPECT_EQ(image.Width, 0);
        EXPECT_TRUE(image.Pixels.empty());
    }
    plat::DecodedImage image;
    // Null data fails even with a non-zero size.
    EXPECT_FALSE(plat::DecodePng(nullptr, 100, image));
}

namespace {

// A BMP file of 2 x 2 pixels; row y of the picture holds value 10 * (y + 1).
std::vector<std::uint8_t> MakeBmp(int bits, bool topDown, bool withFileHeader) {
    const int pitch = plat::DibPitch(2, bits);
    std::vector<std::uint8_t> out;
    // Writes v little-endian over n bytes; bytes past the fourth are zeros, so put(0, 16) writes
    // sixteen zero bytes.
    const auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) {
            out.push_back(i < 4 ? static_cast<std::uint8_t>(v >> (8 * i)) : 0);
        }
    };
    if (withFileHeader) {
        out.push_back('B');
        out.push_back('M');
        // File header: total size, a reserved zero, and the pixel-data offset 14 + 40 = 54.
        put(14 + 40 + pitch * 2, 4);
        put(0, 4);
        put(14 + 40, 4);
    }
    put(40, 4);
    put(2, 4);
    // A negative height, written as its two's complement, marks the rows as stored top row first.
    put(topDown ? static_cast<std::uint32_t>(-2) : 2u, 4);
    put(1, 2);
    put(bits, 2);
    // Compression 0; the sixteen zero bytes after the image size fill the remaining header fields.
    put(0, 4);
    put(pitch * 2, 4);
    put(0, 16);
    for (int stored = 0; stored < 2; ++stored) {
        // Bottom-up files store the last row first, so stored row 0 is picture row 1.
        const int y = topDown ? stored : 1 - stored;
        for (int x = 0; x < 2; ++x) {
            for (int c = 0; c < bits / 8; ++c) {
                // Byte c of each pixel is 10 * (y + 1) + c: 10, 11, 12 on row 0 and 20, 21, 22 on
                // row 1.
                out.push_back(static_cast<std::uint8_t>(10 * (y + 1) + c));
            }
        }
        // Padding brings each stored row up to the pitch.
        out.resize(out.size() + (pitch - 2 * bits / 8), 0);
    }
    return out;
}

} // namespace

TEST(BmpDecoder, ReadsBothRowOrdersAndDepthsTopRowFirst) {
    for (const int bits : {24, 32}) {
        for (const bool topDown : {false, true}) {
            for (const bool fileHeader : {false, true}) {
                const std::vector<std::uint8_t> file = MakeBmp(bits, topDown, fileHeader);
                plat::DecodedImage image;
                ASSERT_TRUE(plat::DecodeBmp(file.data(), file.size(), image));
                EXPECT_EQ(image.BitsPerPixel, bits);
                // 32-bit files are reported without alpha.
                EXPECT_FALSE(image.HasAlpha);
                // Top row first in every case: byte 0 reads 10, and the row starting at Pitch
                // reads 20 and 21, whatever the stored order or header.
                EXPECT_EQ(image.Pixels[0], 10);
                EXPECT_EQ(image.Pixels[image.Pitch], 20);
                EXPECT_EQ(image.Pixels[image.Pitch + 1], 21);
            }
        }
    }
}

TEST(BmpDecoder, RefusesWhatItCannotReadSafely) {
    const std::vector<std::uint8_t> good = MakeBmp(24, false, true);
    std::vector<std::uint8_t> eightBit = good;
    // 14 + 14 is the bits-per-pixel field of the info header.
    eightBit[14 + 14] = 8;
    std::vector<std::uint8_t> compressed = good;
    // 14 + 16 is the compression field.
    compressed[14 + 16] = 1;
    std::vector<std::uint8_t> offsetPastEnd = good;
    // Byte 10 is the low byte of the pixel-data offset, and 0xF0 points past the end of this small
    // file.
    offsetPastEnd[10] = 0xF0;
    std::vector<std::uint8_t> hugeWidth = good;
    // 14 + 7 is the top byte of the width, which makes it over a billion pixels.
    hugeWidth[14 + 7] = 0x40;
    const std::vector<std::uint8_t> damaged[] = {
        {},
        {good.begin(), good.begin() + 30},
        {good.begin(), good.end() - 1},
        eightBit,
        compressed,
        offsetPastEnd,
        hugeWidth,
    };
    for (const auto& file : damaged) {
        plat::DecodedImage image;
        EXPECT_FALSE(plat::DecodeBmp(file.data(), file.size(), image)) << file.size();
        // A refused file leaves no pixels behind.
        EXPECT_TRUE(image.Pixels.empty());
    }
}
