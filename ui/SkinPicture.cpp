/*
 * Turns PNG or bitmap resource bytes into a CPicture and premultiplies colour by alpha in 32-bit
 * pictures. LoadSkinPicture looks for the PNG resource and only looks for a bitmap when none is
 * found. LoadSkinPictureData empties the picture, then decodes whichever resource is present, and
 * premultiplies only a PNG result. Decoders fill a plat::DecodedImage whose pixel buffer is handed
 * to the picture.
 */
#include "ui/SkinPicture.h"

#include "platform/ImageDecoder.h"

#include <utility>

namespace {

// Hands the pixel buffer over with std::move and returns Attach's result.
bool AttachDecoded(plat::DecodedImage& image, CPicture& picture) {
    return picture.Attach(image.Width, image.Height, image.BitsPerPixel, image.HasAlpha,
                          image.Pitch, std::move(image.Pixels));
}

// Scale maps each product of a colour byte and alpha (0 to 65025) back into 0..255. For example,
// colour 1 with alpha 200 gives 200, which truncation turns into 0 and rounding turns into 1.
template <typename Scale>
bool Premultiply(CPicture& picture, Scale scale) {
    if (picture.IsNull() || picture.GetBPP() != 32) {
        return false;
    }
    for (int y = 0; y < picture.GetHeight(); ++y) {
        std::uint8_t* p = picture.GetPixelAddress(0, y);
        // Steps 4 bytes per pixel with the fourth byte as alpha. Only the first three bytes are
        // scaled; alpha is kept as it is.
        for (int x = 0; x < picture.GetWidth(); ++x, p += 4) {
            const unsigned alpha = p[3];
            p[0] = static_cast<std::uint8_t>(scale(p[0] * alpha));
            p[1] = static_cast<std::uint8_t>(scale(p[1] * alpha));
            p[2] = static_cast<std::uint8_t>(scale(p[2] * alpha));
        }
    }
    return true;
}

} // namespace

bool DecodePngPicture(const std::uint8_t* data, std::size_t size, CPicture& picture) {
    picture.Destroy();
    plat::DecodedImage image;
    return plat::DecodePng(data, size, image) && AttachDecoded(image, picture);
}

bool LoadSkinPictureData(const plat::ResourceData& png, const plat::ResourceData& bitmap,
                         CPicture& picture) {
    picture.Destroy();
    if (!png.Found()) {
        plat::DecodedImage image;
        // A bitmap that does not decode leaves the picture empty, since it was destroyed above.
        if (bitmap.Found() && plat::DecodeBmp(bitmap.Data, bitmap.Size, image)) {
            AttachDecoded(image, picture);
        }
        return false;
    }
    if (DecodePngPicture(png.Data, png.Size, picture)) {
        PremultiplyAlpha(picture);
    }
    return true;
}

bool LoadSkinPicture(HINSTANCE module, CPicture& picture, WORD id) {
    const plat::ResourceData png = plat::FindResourceData(module, plat::ResourceType::Png, id);
    plat::ResourceData bitmap;
    if (!png.Found()) {
        bitmap = plat::FindResourceData(module, plat::ResourceType::Bitmap, id);
    }
    return LoadSkinPictureData(png, bitmap, picture);
}

bool PremultiplyAlpha(CPicture& picture) {
    return Premultiply(picture, [](unsigned v) { return v / 255; });
}

bool PremultiplyAlphaRounded(CPicture& picture) {
    return Premultiply(picture, [](unsigned v) { return (v + 127) / 255; });
}
