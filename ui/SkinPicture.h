// Loading skin pictures from the executable's resources: a "PNG" resource
// first, a bitmap resource of the same id as the fallback.
#pragma once

#include "platform/Resources.h"
#include "platform/Types.h"
#include "ui/Picture.h"

#include <cstddef>
#include <cstdint>

// True when a "PNG" resource with this id exists, whether or not its data
// decoded (an undecodable one leaves the picture empty). False otherwise; a
// bitmap resource of the id is then loaded as it is. The result tells the
// control whether to alpha-blend (true) or colour-key (false) the picture.
// PNG pictures come back premultiplied (PremultiplyAlpha). A picture that
// already holds pixels is emptied first.
bool LoadSkinPicture(HINSTANCE module, CPicture& picture, WORD id);

// The same rules over resource bytes already looked up; either may be absent.
bool LoadSkinPictureData(const plat::ResourceData& png, const plat::ResourceData& bitmap,
                         CPicture& picture);

// Decodes PNG bytes without premultiplying; false and empty when undecodable.
bool DecodePngPicture(const std::uint8_t* data, std::size_t size, CPicture& picture);

// Colour bytes of every pixel become (value * alpha) / 255, truncated; false
// and nothing changed unless the picture has 32 bits per pixel.
bool PremultiplyAlpha(CPicture& picture);

// As PremultiplyAlpha but rounded to nearest, (value * alpha + 127) / 255,
// which is what the layered login backdrop is given.
bool PremultiplyAlphaRounded(CPicture& picture);
