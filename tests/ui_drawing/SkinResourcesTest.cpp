// The resources compiled into the executable and the loader's rules on them.
#include "platform/Resources.h"
#include "ui/SkinPicture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// Reads a 32-bit big-endian value, the byte order PNG uses for its integers.
std::uint32_t BigEndian(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

struct PngHeader {
    std::uint32_t Width = 0, Height = 0;
    int BitDepth = 0, ColourType = -1;
    bool Transparency = false; // has a tRNS chunk
};

// Reads the header and the chunk list of a PNG file without decoding it.
PngHeader ReadHeader(const plat::ResourceData& data) {
    PngHeader h;
    // 33 bytes cover the 8-byte signature and an IHDR chunk of 4-byte length, 4-byte type, 13 data
    // bytes and 4-byte CRC. IHDR must be the first chunk, so its type sits at offset 12.
    if (data.Size < 33 || std::memcmp(data.Data + 12, "IHDR", 4) != 0) {
        return h;
    }
    // Width and height are the first two IHDR fields, then bit depth and colour type.
    h.Width = BigEndian(data.Data + 16);
    h.Height = BigEndian(data.Data + 20);
    h.BitDepth = data.Data[24];
    h.ColourType = data.Data[25];
    // Walks the chunks from offset 8. Each one is length, type, data and CRC, hence the step of 12
    // + length, and the walk stops once fewer than 8 bytes remain for a length and type.
    for (std::size_t at = 8; at + 8 <= data.Size;) {
        const std::uint32_t length = BigEndian(data.Data + at);
        if (std::memcmp(data.Data + at + 4, "tRNS", 4) == 0) {
            h.Transparency = true;
        }
        at += 12 + static_cast<std::size_t>(length);
    }
    return h;
}

// PNG colour type codes: truecolour, palette, and truecolour with alpha.
constexpr int RGB_TYPE = 2, PALETTE_TYPE = 3, RGBA_TYPE = 6;

double MeanLuminance(const CPicture& p) {
    double sum = 0;
    for (int y = 0; y < p.GetHeight(); ++y) {
        for (int x = 0; x < p.GetWidth(); ++x) {
            const std::uint8_t* px = p.GetPixelAddress(x, y);
            // Pixel bytes are B, G, R, so the weights 0.114, 0.587 and 0.299 apply in that order.
            sum += 0.114 * px[0] + 0.587 * px[1] + 0.299 * px[2];
        }
    }
    return sum / (p.GetWidth() * p.GetHeight());
}

} // namespace

// Every PNG must be 8 bits per channel, and only 170, the one palette image, may carry a tRNS
// chunk.
TEST(SkinResources, EveryPictureHasItsSizeAndFileFormat) {
    struct Expected {
        WORD Id;
        int Width, Height, ColourType;
    };
    const Expected table[] = {
        {170, 1164, 704, PALETTE_TYPE}, {183, 29, 30, RGB_TYPE},   {184, 27, 27, RGB_TYPE},
        {185, 27, 27, RGB_TYPE},        {186, 28, 27, RGB_TYPE},   {187, 28, 27, RGB_TYPE},
        {188, 33, 32, RGB_TYPE},        {189, 33, 32, RGB_TYPE},   {190, 106, 41, RGB_TYPE},
        {191, 106, 41, RGB_TYPE},       {192, 23, 23, RGBA_TYPE},  {193, 23, 23, RGB_TYPE},
        {194, 106, 41, RGB_TYPE},       {195, 106, 41, RGB_TYPE},  {196, 127, 43, RGB_TYPE},
        {197, 127, 43, RGB_TYPE},       {198, 106, 41, RGB_TYPE},  {199, 106, 41, RGB_TYPE},
        {200, 106, 41, RGB_TYPE},       {201, 106, 41, RGB_TYPE},  {202, 38, 18, RGB_TYPE},
        {203, 38, 18, RGB_TYPE},        {204, 25, 25, RGB_TYPE},   {205, 27, 27, RGB_TYPE},
        {206, 27, 27, RGBA_TYPE},       {207, 28, 27, RGB_TYPE},   {208, 28, 27, RGB_TYPE},
        {209, 27, 27, RGB_TYPE},        {210, 27, 27, RGB_TYPE},   {211, 38, 18, RGB_TYPE},
        {212, 38, 18, RGB_TYPE},        {213, 38, 18, RGB_TYPE},   {214, 38, 18, RGB_TYPE},
        {215, 38, 18, RGB_TYPE},        {216, 38, 18, RGB_TYPE},   {217, 38, 18, RGB_TYPE},
        {218, 38, 18, RGB_TYPE},        {219, 1500, 27, RGB_TYPE}, {221, 134, 48, RGB_TYPE},
        {222, 134, 48, RGB_TYPE},       {223, 1, 102, RGB_TYPE},   {224, 102, 1, RGB_TYPE},
    };
    for (const Expected& e : table) {
        // A null module is passed, as in every lookup here.
        const plat::ResourceData data =
            plat::FindResourceData(nullptr, plat::ResourceType::Png, e.Id);
        ASSERT_TRUE(data.Found()) << e.Id;
        const PngHeader h = ReadHeader(data);
        EXPECT_EQ(h.Width, static_cast<std::uint32_t>(e.Width)) << e.Id;
        EXPECT_EQ(h.Height, static_cast<std::uint32_t>(e.Height)) << e.Id;
        EXPECT_EQ(h.BitDepth, 8) << e.Id;
        EXPECT_EQ(h.ColourType, e.ColourType) << e.Id;
        EXPECT_EQ(h.Transparency, e.Id == 170) << e.Id;
    }
    // These ids have no PNG; 220 exists only as a bitmap, as the loader test below shows.
    EXPECT_FALSE(plat::FindResourceData(nullptr, plat::ResourceType::Png, 220).Found());
    EXPECT_FALSE(plat::FindResourceData(nullptr, plat::ResourceType::Png, 182).Found());
    EXPECT_FALSE(plat::FindResourceData(nullptr, plat::ResourceType::Png, 225).Found());
}

TEST(SkinResources, KeyTileIsPureKeyColourAndHoverFacesAreBrighter) {
    CPicture key;
    // The key tile must be the drawing tests' key colour RGB(255, 128, 255) in every pixel, stored
    // as B, G, R.
    ASSERT_TRUE(LoadSkinPicture(nullptr, key, 183));
    for (int y = 0; y < key.GetHeight(); ++y) {
        for (int x = 0; x < key.GetWidth(); ++x) {
            const std::uint8_t* p = key.GetPixelAddress(x, y);
            ASSERT_EQ((std::array{p[0], p[1], p[2]}), (std::array<std::uint8_t, 3>{255, 128, 255}));
        }
    }
    // Each pair is a normal face and its hover face.
    const WORD pairs[][2] = {{184, 185}, {186, 187}, {188, 189}, {190, 191}, {192, 193},
                             {194, 195}, {196, 197}, {198, 199}, {200, 201}, {202, 203},
                             {205, 206}, {207, 208}, {209, 210}, {211, 212}, {213, 214},
                             {215, 216}, {217, 218}, {221, 222}};
    for (const auto& pair : pairs) {
        CPicture normal, hover;
        ASSERT_TRUE(LoadSkinPicture(nullptr, normal, pair[0]));
        ASSERT_TRUE(LoadSkinPicture(nullptr, hover, pair[1]));
        // A hover face must be more than 2 above its normal face in mean luminance, so the gap
        // cannot be rounding noise.
        EXPECT_GT(MeanLuminance(hover), MeanLuminance(normal) + 2) << pair[0];
    }
}

TEST(SkinPictureLoader, ResultTellsWhereThePictureCameFrom) {
    CPicture rgb;
    EXPECT_TRUE(LoadSkinPicture(nullptr, rgb, 183));
    // An RGB PNG stays 24-bit without alpha, so premultiplying refuses it.
    EXPECT_EQ(rgb.GetBPP(), 24);
    EXPECT_FALSE(rgb.HasAlphaChannel());
    EXPECT_FALSE(PremultiplyAlpha(rgb));

    // Only a bitmap resource: drawn with the colour key, so false.
    CPicture bitmap;
    // With no PNG the bitmap is loaded instead, 24-bit at 29 x 30, yet the result is false.
    EXPECT_FALSE(LoadSkinPicture(nullptr, bitmap, 220));
    ASSERT_FALSE(bitmap.IsNull());
    EXPECT_EQ(bitmap.GetBPP(), 24);
    EXPECT_EQ(bitmap.GetWidth(), 29);
    EXPECT_EQ(bitmap.GetHeight(), 30);

    CPicture unknown;
    // An id with neither resource gives false and leaves the picture empty.
    EXPECT_FALSE(LoadSkinPicture(nullptr, unknown, 999));
    EXPECT_TRUE(unknown.IsNull());

    // A picture loaded twice holds the second one only.
    EXPECT_TRUE(LoadSkinPicture(nullptr, rgb, 219));
    // The width shows that the 1500-wide picture has replaced the earlier one.
    EXPECT_EQ(rgb.GetWidth(), 1500);
}

TEST(SkinPictureLoader, UndecodableDataIsFoundButLeavesThePictureEmpty) {
    // Truncated copies of a real PNG stand in for damaged data.
    const plat::ResourceData real = plat::FindResourceData(nullptr, plat::ResourceType::Png, 190);
    const std::uint8_t garbage[] = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    const plat::ResourceData bitmap =
        plat::FindResourceData(nullptr, plat::ResourceType::Bitmap, 220);
    const plat::ResourceData damaged[] = {
        {garbage, sizeof garbage},
        {real.Data, real.Size / 2}, // cut off in the middle of its pixels
        {real.Data, 40},            // header only
        {real.Data, 0},
    };
    for (const plat::ResourceData& data : damaged) {
        CPicture picture;
        // The bitmap is not a fallback for a PNG that exists but is broken.
        EXPECT_TRUE(LoadSkinPictureData(data, bitmap, picture)) << data.Size;
        EXPECT_TRUE(picture.IsNull()) << data.Size;
    }
}

TEST(SkinPictureLoader, AlphaPicturesArriveThirtyTwoBitAndPremultiplied) {
    // 192 and 206 are RGBA and 170 is a palette image with tRNS, yet all three must arrive as
    // 32-bit with alpha.
    for (const WORD id : {192, 206, 170}) {
        CPicture picture;
        ASSERT_TRUE(LoadSkinPicture(nullptr, picture, id));
        EXPECT_EQ(picture.GetBPP(), 32) << id;
        EXPECT_TRUE(picture.HasAlphaChannel()) << id;
        int transparent = 0, soft = 0, opaque = 0;
        for (int y = 0; y < picture.GetHeight(); ++y) {
            for (int x = 0; x < picture.GetWidth(); ++x) {
                const std::uint8_t* p = picture.GetPixelAddress(x, y);
                // Premultiplied pixels never have a colour byte above their alpha.
                ASSERT_LE(std::max({p[0], p[1], p[2]}), p[3]) << id << " at " << x << "," << y;
                (p[3] == 0 ? transparent : p[3] == 255 ? opaque : soft)++;
            }
        }
        EXPECT_GT(transparent, 0) << id;
        if (id == 170) {
            // The large picture must be mostly opaque, with soft edges and fully transparent
            // corners.
            EXPECT_GT(opaque, 100000);
            // soft edges, and nothing but transparency in the corners
            EXPECT_GT(soft, 10000);
            for (const auto& [x, y] : {std::pair{0, 0}, {1163, 0}, {0, 703}, {1163, 703}}) {
                EXPECT_EQ(picture.GetPixelAddress(x, y)[3], 0) << x << "," << y;
            }
        }
    }
}

TEST(SkinResources, IconComesInSeveralSquareSizes) {
    // Every image of icon 151 must decode as a square PNG with alpha.
    const std::vector<plat::ResourceData> images = plat::FindIconImages(nullptr, 151);
    ASSERT_GE(images.size(), 3u);
    int previous = 0;
    for (const plat::ResourceData& image : images) {
        CPicture picture;
        ASSERT_TRUE(DecodePngPicture(image.Data, image.Size, picture));
        EXPECT_EQ(picture.GetWidth(), picture.GetHeight());
        EXPECT_TRUE(picture.HasAlphaChannel());
        // The images come in strictly increasing size.
        EXPECT_GT(picture.GetWidth(), previous);
        previous = picture.GetWidth();
    }
    // A single icon lookup gives the last, and so the largest, image.
    EXPECT_EQ(plat::FindResourceData(nullptr, plat::ResourceType::Icon, 151).Data,
              images.back().Data);
    EXPECT_TRUE(plat::FindIconImages(nullptr, 152).empty());
}

TEST(SkinResources, StringsLoadIntoBuffersLikeTheWindowsCall) {
    // The one-argument form returns the string itself, and an empty resource gives an empty
    // string.
    EXPECT_EQ(plat::LoadStringResource(nullptr, 103), L"kelvoVarnhold");
    EXPECT_EQ(plat::LoadStringResource(nullptr, 109), L"Mydexil");
    EXPECT_EQ(plat::LoadStringResource(nullptr, 104), L"");

    wchar_t buffer[100];
    // The buffer form returns the number of characters copied, not counting the terminator.
    EXPECT_EQ(plat::LoadStringResource(nullptr, 103, buffer, 100), 13);
    EXPECT_EQ(std::wstring(buffer), L"kelvoVarnhold");
    // the buffer size counts the terminator
    EXPECT_EQ(plat::LoadStringResource(nullptr, 103, buffer, 6), 5);
    EXPECT_EQ(std::wstring(buffer), L"kelvo");
    // A buffer of 1 holds only the terminator, so nothing is copied.
    EXPECT_EQ(plat::LoadStringResource(nullptr, 109, buffer, 1), 0);
    EXPECT_EQ(std::wstring(buffer), L"");
    buffer[0] = L'x';
    // An empty string still writes the terminator over what the buffer held.
    EXPECT_EQ(plat::LoadStringResource(nullptr, 104, buffer, 100), 0);
    EXPECT_EQ(buffer[0], L'\0');
    // With a zero size or a null buffer nothing can be written, and the result is 0.
    EXPECT_EQ(plat::LoadStringResource(nullptr, 103, buffer, 0), 0);
    EXPECT_EQ(plat::LoadStringResource(nullptr, 103, nullptr, 100), 0);
}

TEST(SkinResources, MenusHoldTheirPopupWithItemsInOrder) {
    struct Expected {
        WORD Id;
        std::wstring Caption;
        std::vector<std::pair<UINT, std::wstring>> Items;
    };
    // Each menu is a single popup whose items must keep these ids and texts in this order.
    const Expected menus[] = {
        {149, L"刷新", {{32774, L"刷新"}, {32778, L"清理缓存"}, {32776, L"开机启动"}}},
        {156, L"Varnhold", {{32781, L"打开"}, {32782, L"退出"}}},
    };
    for (const Expected& e : menus) {
        plat::MenuResource menu;
        ASSERT_TRUE(plat::LoadMenuResource(nullptr, e.Id, menu)) << e.Id;
        ASSERT_EQ(menu.Items.size(), 1u);
        const plat::MenuItem& popup = menu.Items[0];
        EXPECT_TRUE(popup.Popup);
        EXPECT_EQ(popup.Text, e.Caption);
        ASSERT_EQ(popup.Items.size(), e.Items.size());
        for (std::size_t i = 0; i < e.Items.size(); ++i) {
            EXPECT_EQ(popup.Items[i].Id, e.Items[i].first);
            EXPECT_EQ(popup.Items[i].Text, e.Items[i].second);
            // None of the items is a nested popup or a separator.
            EXPECT_FALSE(popup.Items[i].Popup || popup.Items[i].Separator);
        }
    }
    plat::MenuResource missing;
    // A missing menu gives false and leaves the menu empty.
    EXPECT_FALSE(plat::LoadMenuResource(nullptr, 150, missing));
    EXPECT_TRUE(missing.Items.empty());
}
