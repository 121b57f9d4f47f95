// PNG decoding with libpng, straight from memory.
#include "platform/ImageDecoder.h"

#include <cstring>
#include <png.h>
#include <vector>

namespace plat {
namespace {

struct MemoryReader {
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t Offset;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > reader->Size - reader->Offset) {
        png_error(png, "truncated");
    }
    std::memcpy(out, reader->Data + reader->Offset, length);
    reader->Offset += length;
}

// Damaged files are expected input, not something to print about.
void SilentWarning(png_structp, png_const_charp) {}

// The part of decoding that libpng may leave with longjmp. Nothing in this
// frame that changes after setjmp is used after the jump: the row pointers
// and the image live in the caller's frame and are reached through
// references set before it, so they keep well-defined values whichever
// way this returns.
bool ReadImage(png_structp png, png_infop info, MemoryReader& reader, std::vector<png_bytep>& rows,
               DecodedImage& image) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_set_user_limits(png, IMAGE_MAX_SIDE, IMAGE_MAX_SIDE);
    png_read_info(png, info);

    const png_byte colorType = png_get_color_type(png, info);
    const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_strip_16(png);
    png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    if (hasTransparency) {
        png_set_tRNS_to_alpha(png);
    }
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const int channels = png_get_channels(png, info);
    if (channels != 3 && channels != 4) {
        png_error(png, "unexpected channel count");
    }
    image.Width = static_cast<int>(png_get_image_width(png, info));
    image.Height = static_cast<int>(png_get_image_height(png, info));
    image.BitsPerPixel = channels * 8;
    image.HasAlpha = channels == 4;
    image.Pitch = DibPitch(image.Width, image.BitsPerPixel);
    if (png_get_rowbytes(png, info) > static_cast<png_size_t>(image.Pitch)) {
        png_error(png, "row size");
    }
    image.Pixels.assign(static_cast<std::size_t>(image.Pitch) * image.Height, 0);
    rows.resize(image.Height);
    for (int y = 0; y < image.Height; ++y) {
        rows[y] = image.Pixels.data() + static_cast<std::size_t>(y) * image.Pitch;
    }
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    return true;
}

} // namespace

bool DecodePng(const std::uint8_t* data, std::size_t size, DecodedImage& image) {
    image = DecodedImage{};
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        return false;
    }
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, SilentWarning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    MemoryReader reader{data, size, 0};
    std::vector<png_bytep> rows;
    const bool decoded = ReadImage(png, info, reader, rows, image);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!decoded) {
        image = DecodedImage{};
    }
    return decoded;
}

} // namespace plat
