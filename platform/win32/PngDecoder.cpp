// PNG decoding with the Windows Imaging Component, straight from memory.
// The depth comes from the file's own header rather than from the format
// the codec reports, so every system gives the same picture the same
// depth: alpha channel or transparency chunk means 32 bits with alpha.
#include "platform/ImageDecoder.h"
#include "platform/win32/ComScope.h"
#include "platform/win32/Win32.h"

#include <cstring>
#include <objbase.h>
#include <vector>
#include <wincodec.h>

namespace plat {
namespace {

constexpr std::uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t COLOR_ALPHA_BIT = 4; // grey + alpha (4), RGBA (6)

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

// Whether the picture carries transparency: an alpha channel in its colour
// type, or a tRNS chunk before the image data. False for anything that is
// not a well-formed chunk list; the codec then judges the file.
bool HasTransparency(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t IHDR_COLOR_TYPE = 8 + 8 + 9;
    if (size <= IHDR_COLOR_TYPE) {
        return false;
    }
    if ((data[IHDR_COLOR_TYPE] & COLOR_ALPHA_BIT) != 0) {
        return true;
    }
    std::size_t offset = 8;
    while (size - offset >= 12) {
        const std::uint32_t length = BigEndian32(data + offset);
        const std::uint8_t* type = data + offset + 4;
        if (std::memcmp(type, "tRNS", 4) == 0) {
            return true;
        }
        if (std::memcmp(type, "IDAT", 4) == 0 || length > size - offset - 12) {
            return false;
        }
        offset += 12 + static_cast<std::size_t>(length);
    }
    return false;
}

template <typename T>
void Release(T*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

bool Decode(const std::uint8_t* data, std::size_t size, bool alpha, DecodedImage& image) {
    IWICImagingFactory* factory = nullptr;
    IWICStream* stream = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICFormatConverter* converter = nullptr;
    UINT width = 0;
    UINT height = 0;
    bool ok =
        SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))) &&
        SUCCEEDED(factory->CreateStream(&stream)) &&
        SUCCEEDED(
            stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size))) &&
        SUCCEEDED(factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, &decoder)) &&
        SUCCEEDED(decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand)) &&
        SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(frame->GetSize(&width, &height));
    ok = ok && width > 0 && height > 0 && width <= IMAGE_MAX_SIDE && height <= IMAGE_MAX_SIDE;
    // Every layout is converted to 32bppBGRA (straight alpha, as the other
    // backend delivers it), the conversion every codec offers; pictures
    // without transparency are then packed into 24-bit rows.
    ok = ok && SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
         SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA,
                                         WICBitmapDitherTypeNone, nullptr, 0.0,
                                         WICBitmapPaletteTypeCustom));
    std::vector<std::uint8_t> bgra;
    if (ok) {
        bgra.resize(static_cast<std::size_t>(width) * height * 4);
        ok = SUCCEEDED(
            converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(bgra.size()), bgra.data()));
    }
    if (ok) {
        image.Width = static_cast<int>(width);
        image.Height = static_cast<int>(height);
        image.BitsPerPixel = alpha ? 32 : 24;
        image.HasAlpha = alpha;
        image.Pitch = DibPitch(image.Width, image.BitsPerPixel);
        image.Pixels.assign(static_cast<std::size_t>(image.Pitch) * image.Height, 0);
        const int bytesPerPixel = image.BitsPerPixel / 8;
        for (UINT y = 0; y < height; ++y) {
            const std::uint8_t* from = bgra.data() + static_cast<std::size_t>(y) * width * 4;
            std::uint8_t* to = image.Pixels.data() + static_cast<std::size_t>(y) * image.Pitch;
            for (UINT x = 0; x < width; ++x) {
                std::memcpy(to + x * bytesPerPixel, from + x * 4, bytesPerPixel);
            }
        }
    }
    Release(converter);
    Release(frame);
    Release(decoder);
    Release(stream);
    Release(factory);
    return ok;
}

} // namespace

bool DecodePng(const std::uint8_t* data, std::size_t size, DecodedImage& image) {
    image = DecodedImage{};
    if (data == nullptr || size < sizeof PNG_SIGNATURE ||
        std::memcmp(data, PNG_SIGNATURE, sizeof PNG_SIGNATURE) != 0 || size > MAXDWORD) {
        return false;
    }
    CComScope com(COINIT_MULTITHREADED);
    if (!Decode(data, size, HasTransparency(data, size), image)) {
        image = DecodedImage{};
        return false;
    }
    return true;
}

} // namespace plat
