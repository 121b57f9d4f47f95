/*
 * Checks the UTF-8 and wide-string conversions: text with characters beyond U+FFFF survives a
 * round trip, and each kind of malformed UTF-8 sequence decodes to a single U+FFFD instead of
 * failing.
 */
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

TEST(TextCodec, RoundTripsChineseAndAstralText) {
    const std::wstring wide = L"kelvo游戏/kelvo_vhld \U0001F3AE";
    EXPECT_EQ(plat::Utf8ToWide(plat::WideToUtf8(wide)), wide);
    EXPECT_EQ(plat::WideToUtf8(L"游"), "\xE6\xB8\xB8");
}

TEST(TextCodec, DamagedBytesBecomeReplacementCharacters) {
    struct Case {
        const char* bytes;
        std::wstring expected;
    };
    const Case cases[] = {
        {"a\xFF"
         "b",
         L"a\uFFFDb"},                 // stray byte
        {"\xE6\xB8", L"\uFFFD"},       // cut-off sequence at the end
        {"\xC0\xAF", L"\uFFFD"},       // overlong form of '/'
        {"\xED\xA0\x80x", L"\uFFFDx"}, // encoded surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::Utf8ToWide(c.bytes), c.expected) << c.bytes;
    }
}
