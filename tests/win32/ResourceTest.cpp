// The program's .rc resources, read both through the platform layer and
// through the Windows calls themselves, and PNG decoding through WIC.
#include "platform/CommandLine.h"
#include "platform/ImageDecoder.h"
#include "platform/Resources.h"
#include "platform/win32/Win32.h"

#include <cstring>
#include <gtest/gtest.h>
#include <shlwapi.h>
#include <string>
#include <vector>

namespace {

// PNG files made here, with stored (uncompressed) deflate blocks, so each
// colour type and transparency chunk can be chosen freely.
std::uint32_t Crc32(const std::string& bytes) {
    // Reflected CRC-32 with polynomial 0xEDB88320, starting from all ones and inverted at the end,
    // as PNG chunks need; 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so
    // the polynomial is XORed in only then.
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
        }
    }
    return ~crc;
}

std::string BigEndian(std::uint32_t value) {
    // Most significant byte first, as PNG stores integers: 13 becomes 00 00 00 0D.
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::string Chunk(const std::string& type, const std::string& data) {
    // The length counts the data only, while the CRC covers the type and the data.
    return BigEndian(static_cast<std::uint32_t>(data.size())) + type + data +
           BigEndian(Crc32(type + data));
}

// rows: each row's bytes without the filter byte.
std::string MakePng(int width, int colourType, const std::vector<std::string>& rows,
                    const std::string& palette = "", const std::string& transparency = "") {
    // Each row gets filter byte 0, no filtering, so the decoder sees the row bytes exactly as
    // given.
    std::string raw;
    for (const std::string& row : rows) {
        raw += '\0' + row;
    }
    // Adler-32 of the raw data, the checksum that ends a zlib stream: a starts at 1, b at 0, both
    // kept modulo 65521.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char c : raw) {
        a = (a + static_cast<std::uint8_t>(c)) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block's length is 16 bits, so rows plus filter bytes must fit in 65535 bytes; the
    // 2-pixel RGB row gives 7 raw bytes, LEN 07 00 and NLEN F8 FF.
    const auto size = static_cast<std::uint16_t>(raw.size());
    // 0x78 0x01 is a zlib header for deflate with a 32 KiB window, its check bits making 0x7801 a
    // multiple of 31 (31 × 991).
    std::string zlib = "\x78\x01";
    zlib += '\x01'; // one final stored block
    zlib += {static_cast<char>(size & 0xFF), static_cast<char>(size >> 8),
             static_cast<char>(~size & 0xFF), static_cast<char>((~size >> 8) & 0xFF)};
    zlib += raw + BigEndian((b << 16) | a);
    // Height is the row count; the five bytes are bit depth 8, the colour type, then compression,
    // filter and interlace method 0.
    std::string header = BigEndian(width) + BigEndian(static_cast<std::uint32_t>(rows.size()));
    header += {8, static_cast<char>(colourType), 0, 0, 0};
    std::string png = "\x89PNG\r\n\x1A\n" + Chunk("IHDR", header);
    // PLTE and tRNS come before IDAT, the order PNG requires; for a palette image tRNS holds one
    // alpha byte per entry.
    if (!palette.empty()) {
        png += Chunk("PLTE", palette);
    }
    if (!transparency.empty()) {
        png += Chunk("tRNS", transparency);
    }
    return png + Chunk("IDAT", zlib) + Chunk("IEND", "");
}

std::vector<std::uint8_t> FirstRow(const plat::DecodedImage& image) {
    // Only the first Width * BitsPerPixel / 8 bytes, leaving out any padding up to Pitch: 6 bytes
    // for two 24-bit pixels.
    return {image.Pixels.begin(), image.Pixels.begin() + image.Width * image.BitsPerPixel / 8};
}

using ResourceFinder = std::string (*)(const wchar_t* type, const wchar_t* name);

std::string Utf8(const std::wstring& text) {
    // Four bytes per UTF-16 unit always fits the UTF-8 result; a failed conversion returns 0 and
    // leaves the string empty.
    std::string out(text.size() * 4, '\0');
    out.resize(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                   out.data(), static_cast<int>(out.size()), nullptr, nullptr));
    return out;
}

} // namespace

TEST(Win32Png, KeepsEachLayoutsDepthInBlueGreenRedOrder) {
    struct Case {
        const char* Name;
        std::string File;
        int Bits;
        std::vector<std::uint8_t> Row; // B, G, R(, A) of both pixels
    };
    // Colour types 2, 6, 0 and 3 are RGB, RGBA, grey and palette. In the palette cases index 1 is
    // (4,5,6), giving B,G,R 6,5,4, and index 0 is (1,2,3) or black; with tRNS index 1 gets alpha
    // 200 and index 0 alpha 0, which lifts the output to 32 bits.
    const Case cases[] = {
        {"rgb", MakePng(2, 2, {{10, 20, 30, 40, 50, 60}}), 24, {30, 20, 10, 60, 50, 40}},
        {"rgba",
         MakePng(2, 6, {{10, 20, 30, static_cast<char>(128), 40, 50, 60, 0}}),
         32,
         {30, 20, 10, 128, 60, 50, 40, 0}},
        {"grey", MakePng(2, 0, {{7, static_cast<char>(200)}}), 24, {7, 7, 7, 200, 200, 200}},
        {"palette", MakePng(2, 3, {{1, 0}}, {1, 2, 3, 4, 5, 6}), 24, {6, 5, 4, 3, 2, 1}},
        {"palette with transparency",
         MakePng(2, 3, {{1, 0}}, {0, 0, 0, 4, 5, 6}, {0, static_cast<char>(200)}),
         32,
         {6, 5, 4, 200, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        plat::DecodedImage image;
        ASSERT_TRUE(plat::DecodePng(reinterpret_cast<const std::uint8_t*>(c.File.data()),
                                    c.File.size(), image))
            << c.Name;
        EXPECT_EQ(image.Width, 2) << c.Name;
        EXPECT_EQ(image.Height, 1) << c.Name;
        EXPECT_EQ(image.BitsPerPixel, c.Bits) << c.Name;
        EXPECT_EQ(image.HasAlpha, c.Bits == 32) << c.Name;
        // Rows are padded to a multiple of 4 bytes: two 24-bit pixels take 6 bytes, so the pitch
        // is at least 8.
        EXPECT_EQ(image.Pitch % 4, 0) << c.Name;
        EXPECT_EQ(FirstRow(image), c.Row) << c.Name;
    }
}

TEST(Win32Png, DamagedFilesFailAndLeaveNothing) {
    const std::string good = MakePng(2, 2, {{1, 2, 3, 4, 5, 6}});
    std::string badCrc = good;
    // Offset 40 is 8 signature bytes, the 25-byte IHDR chunk, the 4-byte IDAT length and 3 more,
    // which lands in the IDAT chunk's type, a part its CRC covers.
    badCrc[40] ^= 0x55; // inside the image data
    const std::string cases[] = {
        "",     "\x89PNG",         good.substr(0, good.size() / 2),
        badCrc, MakePng(0, 2, {}), // no pixels at all
    };
    for (const std::string& file : cases) {
        plat::DecodedImage image;
        // A non-zero width set beforehand shows that a failed decode resets the image instead of
        // leaving earlier fields.
        image.Width = 5;
        EXPECT_FALSE(
            plat::DecodePng(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), image))
            << file.size();
        EXPECT_EQ(image.Width, 0);
        EXPECT_TRUE(image.Pixels.empty());
    }
}

// The strings and menus the Windows calls read are the ones the layer
// reads: one source, two forms in the .rc.
TEST(Win32Resources, NativeStringsAndMenusMatchTheirTexts) {
    HINSTANCE self = GetModuleHandleW(nullptr);
    for (const UINT id : {103u, 109u}) {
        const std::wstring layer = plat::LoadStringResource(nullptr, id);
        wchar_t native[256] = {};
        LoadStringW(self, id, native, 256);
        EXPECT_FALSE(layer.empty()) << id;
        EXPECT_EQ(layer, native) << id;
    }
    // Each menu's first popup is compared by position with the layer's first top-level item: item
    // count, command id and label.
    for (const WORD id : {WORD{149}, WORD{156}}) {
        plat::MenuResource text;
        ASSERT_TRUE(plat::LoadMenuResource(nullptr, id, text)) << id;
        HMENU bar = LoadMenuW(self, MAKEINTRESOURCEW(id));
        ASSERT_NE(bar, nullptr) << id;
        HMENU popup = GetSubMenu(bar, 0);
        ASSERT_NE(popup, nullptr) << id;
        const std::vector<plat::MenuItem>& items = text.Items.at(0).Items;
        ASSERT_EQ(GetMenuItemCount(popup), static_cast<int>(items.size())) << id;
        for (std::size_t i = 0; i < items.size(); ++i) {
            wchar_t label[128] = {};
            GetMenuStringW(popup, static_cast<UINT>(i), label, 128, MF_BYPOSITION);
            EXPECT_EQ(GetMenuItemID(popup, static_cast<int>(i)), items[i].Id) << id;
            // Labels are compared as UTF-8 so a mismatch prints as readable text.
            EXPECT_EQ(Utf8(label), Utf8(items[i].Text)) << id;
        }
        DestroyMenu(bar);
    }
}

TEST(Win32Resources, PicturesBitmapAndIconDecodeFromTheProgram) {
    // Every picture decodes, with the depth its file's header calls for.
    int pictures = 0;
    // Ids in this range with no PNG resource are skipped; more than 40 found ones are expected.
    for (WORD id = 170; id <= 224; ++id) {
        const plat::ResourceData png = plat::FindResourceData(nullptr, plat::ResourceType::Png, id);
        if (!png.Found()) {
            continue;
        }
        ++pictures;
        plat::DecodedImage image;
        ASSERT_TRUE(plat::DecodePng(png.Data, png.Size, image)) << id;
        // Byte 25 is the IHDR colour type (8 signature + 4 length + 4 type + 8 size + 1 depth);
        // its 4 bit is set for the types with an alpha channel, and either that or a tRNS chunk
        // calls for 32 bits.
        const bool alphaType = (png.Data[25] & 4) != 0;
        const bool transparencyChunk =
            std::string(reinterpret_cast<const char*>(png.Data), png.Size).find("tRNS") !=
            std::string::npos;
        EXPECT_EQ(image.BitsPerPixel, alphaType || transparencyChunk ? 32 : 24) << id;
        EXPECT_GT(image.Width, 0) << id;
    }
    EXPECT_GT(pictures, 40);

    const plat::ResourceData bitmap =
        plat::FindResourceData(nullptr, plat::ResourceType::Bitmap, 220);
    ASSERT_TRUE(bitmap.Found());
    plat::DecodedImage bmp;
    EXPECT_TRUE(plat::DecodeBmp(bitmap.Data, bitmap.Size, bmp));
    EXPECT_GT(bmp.Width, 0);

    const std::vector<plat::ResourceData> icons = plat::FindIconImages(nullptr, 151);
    // Icon 151 holds seven PNG images, each square, smallest first and ending at 256 pixels.
    ASSERT_EQ(icons.size(), 7u);
    int last = 0;
    for (const plat::ResourceData& icon : icons) {
        plat::DecodedImage image;
        ASSERT_TRUE(plat::DecodePng(icon.Data, icon.Size, image));
        EXPECT_EQ(image.Width, image.Height);
        EXPECT_GT(image.Width, last) << "smallest first";
        last = image.Width;
    }
    EXPECT_EQ(last, 256);
    // Windows itself must also load the same icon at 32 × 32.
    EXPECT_NE(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(151), IMAGE_ICON, 32, 32, 0),
              nullptr);
    EXPECT_FALSE(plat::FindResourceData(nullptr, plat::ResourceType::Png, 1).Found());
    EXPECT_TRUE(plat::FindIconImages(nullptr, 1).empty());
}

// The manifest is in every program linking the resources, and Windows acts
// on it: the common controls of version 6 are the ones loaded.
TEST(Win32Resources, ManifestAsksForCommonControlsSixAndIsHonoured) {
    // A captureless lambda converts to the plain function pointer type; FindResourceW takes the
    // name before the type, the reverse of this lambda's parameters.
    const ResourceFinder find = [](const wchar_t* type, const wchar_t* name) {
        HRSRC found = FindResourceW(nullptr, name, type);
        HGLOBAL loaded = found != nullptr ? LoadResource(nullptr, found) : nullptr;
        const char* bytes =
            loaded != nullptr ? static_cast<const char*>(LockResource(loaded)) : nullptr;
        return bytes != nullptr ? std::string(bytes, SizeofResource(nullptr, found))
                                : std::string();
    };
    // Manifest resource 1 is the one Windows applies when the program starts; asInvoker asks for
    // no elevation.
    const std::string manifest = find(RT_MANIFEST, MAKEINTRESOURCEW(1));
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(manifest.find("asInvoker"), std::string::npos);

    // Version 6 lives in the side-by-side store, version 5 in the system
    // folder; the manifest's activation context decides which one loads.
    HMODULE controls = LoadLibraryW(L"comctl32.dll");
    ASSERT_NE(controls, nullptr);
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(controls, path, MAX_PATH);
    std::wstring loaded = path;
    // Lowercased so the search ignores the case in which the loader reports the path.
    for (wchar_t& c : loaded) {
        c = static_cast<wchar_t>(towlower(c));
    }
    EXPECT_NE(loaded.find(L"common-controls"), std::wstring::npos) << Utf8(loaded);
    EXPECT_NE(loaded.find(L"_6.0."), std::wstring::npos) << Utf8(loaded);
    FreeLibrary(controls);
}

// Installers and the file's properties read the launcher's number here.
TEST(Win32Resources, VersionResourceCarriesTheLauncherVersion) {
    const std::wstring self = plat::GetExecutablePath();
    DWORD ignored = 0;
    // A size of 0 means the file has no version resource, which leaves the vector empty and stops
    // the test.
    std::vector<BYTE> info(GetFileVersionInfoSizeW(self.c_str(), &ignored));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(GetFileVersionInfoW(self.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
    // The root query gives the fixed block; the high word of its most significant file-version
    // part is the major number, compared with LAUNCHER_VERSION cut to a WORD.
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), static_cast<WORD>(LAUNCHER_VERSION));
    wchar_t* text = nullptr;
    // The string table is read from block 080404b0: language 0x0804 with code page 1200, UTF-16.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\080404b0\\ProductVersion",
                               reinterpret_cast<void**>(&text), &size));
    EXPECT_EQ(std::wstring(text), std::to_wstring(LAUNCHER_VERSION));
}
