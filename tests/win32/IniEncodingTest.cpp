// Settings files shared with other Windows programs: each encoding the
// system's profile functions read, checked against those functions on the
// same file, and written back in the encoding it had.
#include "Win32TestSupport.h"
#include "platform/ProfileText.h"
#include "platform/TextCodec.h"
#include "state/IniFile.h"

#include <gtest/gtest.h>

using namespace win32test;

namespace {

std::string Utf16(const std::wstring& text) {
    std::string bytes = "\xFF\xFE";
    for (const wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

std::string Utf16BE(const std::wstring& text) {
    std::string bytes = "\xFE\xFF";
    for (const wchar_t c : text) {
        bytes += static_cast<char>(c >> 8);
        bytes += static_cast<char>(c & 0xFF);
    }
    return bytes;
}

std::string Ansi(const std::wstring& text) {
    std::string bytes(text.size() * 4, '\0');
    const int n =
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                            static_cast<int>(bytes.size()), nullptr, nullptr);
    bytes.resize(n > 0 ? n : 0);
    return bytes;
}

// A non-ASCII character the system's ANSI code page holds: the Chinese one
// on a Chinese system, an accented letter on a Western one.
std::wstring AnsiLetter() {
    for (const wchar_t* candidate : {L"游", L"é", L"ж", L"α"}) {
        BOOL lossy = FALSE;
        char out[8];
        if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, candidate, 1, out, sizeof out,
                                nullptr, &lossy) > 0 &&
            !lossy) {
            return candidate;
        }
    }
    return L"";
}

std::wstring ProfileRead(const std::wstring& path, const wchar_t* section, const wchar_t* key) {
    wchar_t buffer[300] = {};
    GetPrivateProfileStringW(section, key, L"<none>", buffer, 300, path.c_str());
    return buffer;
}

std::string Utf8(const std::wstring& text) {
    return plat::WideToUtf8(text);
}

} // namespace

TEST(Win32IniEncoding, EachEncodingReadsAsTheProfileFunctionsReadItAndStaysOnWrite) {
    CTempFolder folder(L"ini");
    const std::wstring letter = AnsiLetter();
    ASSERT_FALSE(letter.empty()) << "code page " << GetACP();
    const std::wstring text = L"[Common]\r\nName=" + letter + L"x\r\nRunCount=3\r\n";
    struct Case {
        const char* Name;
        std::string Bytes;
        std::string Mark; // how the rewritten file must start
    };
    const Case cases[] = {
        {"utf-16 with mark", Utf16(text), "\xFF\xFE"},
        {"utf-16 big-endian with mark", Utf16BE(text), "\xFE\xFF"},
        {"utf-8 with mark", "\xEF\xBB\xBF" + Utf8(text), "\xEF\xBB\xBF"},
        {"ansi", Ansi(text), "[Common]"},
    };
    for (const Case& c : cases) {
        const std::wstring path = folder / (plat::Utf8ToWide(c.Name) + L".ini");
        WriteBytes(path, c.Bytes);
        const CIniFile ini(path);
        EXPECT_EQ(ini.ReadString(L"common", L"name", L""), letter + L"x") << c.Name;
        EXPECT_EQ(ProfileRead(path, L"Common", L"Name"), letter + L"x") << c.Name;

        ASSERT_TRUE(ini.WriteString(L"Common", L"Name", letter + L"y")) << c.Name;
        ASSERT_TRUE(ini.WriteString(L"New", L"Key", L"v")) << c.Name;
        const std::string rewritten = ReadBytes(path);
        EXPECT_EQ(rewritten.substr(0, c.Mark.size()), c.Mark) << c.Name;
        EXPECT_EQ(ProfileRead(path, L"Common", L"Name"), letter + L"y") << c.Name;
        EXPECT_EQ(ProfileRead(path, L"Common", L"RunCount"), L"3") << c.Name;
        EXPECT_EQ(ProfileRead(path, L"New", L"Key"), L"v") << c.Name;
    }
}

// A file another program made with the wide profile functions.
TEST(Win32IniEncoding, FileWrittenByTheProfileFunctionsRoundTrips) {
    CTempFolder folder(L"ini-profile");
    const std::wstring path = folder / L"Dexil.ini";
    // Starting it with a UTF-16 mark is how a program asks for wide storage.
    WriteBytes(path, "\xFF\xFE");
    ASSERT_TRUE(WritePrivateProfileStringW(L"Common", L"Refer", L"kelvo游戏", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"Common", L"RunCount", L"12", path.c_str()));
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, path.c_str()); // flush its cache

    const CIniFile ini(path);
    EXPECT_EQ(ini.ReadString(L"Common", L"Refer", L""), L"kelvo游戏");
    EXPECT_EQ(ini.ReadInt(L"Common", L"RunCount", 0), 12);
    ASSERT_TRUE(ini.WriteString(L"Common", L"RunCount", L"13"));
    EXPECT_EQ(ReadBytes(path).substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(ProfileRead(path, L"Common", L"RunCount"), L"13");
    EXPECT_EQ(ProfileRead(path, L"Common", L"Refer"), L"kelvo游戏");
}

TEST(Win32IniEncoding, NewFilesAreUtf16AndTextTheCodePageLacksIsNotLost) {
    CTempFolder folder(L"ini-new");
    const std::wstring fresh = folder / L"new.ini";
    ASSERT_TRUE(CIniFile(fresh).WriteString(L"Common", L"Refer", L"kelvo游戏\U0001F3AE"));
    EXPECT_EQ(ReadBytes(fresh).substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(ProfileRead(fresh, L"Common", L"Refer"), L"kelvo游戏\U0001F3AE");

    // An ASCII file (ANSI as far as anyone can tell) that is given a
    // character its code page cannot hold becomes UTF-16 rather than
    // storing a question mark.
    const std::wstring ascii = folder / L"ascii.ini";
    WriteBytes(ascii, "[Common]\r\nRunCount=1\r\n");
    ASSERT_TRUE(CIniFile(ascii).WriteString(L"Common", L"Name", L"\U0001F3AE"));
    EXPECT_EQ(ReadBytes(ascii).substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(CIniFile(ascii).ReadString(L"Common", L"Name", L""), L"\U0001F3AE");
    EXPECT_EQ(ProfileRead(ascii, L"Common", L"RunCount"), L"1");

    // UTF-8 without a mark, as today's editors save it, stays UTF-8.
    const std::wstring editor = folder / L"editor.ini";
    WriteBytes(editor, "[Common]\nName=游戏\n");
    ASSERT_TRUE(CIniFile(editor).WriteString(L"Common", L"Name", L"游戏2"));
    EXPECT_EQ(ReadBytes(editor), "[Common]\nName=游戏2\n");
}

// Run a second time by CTest under a Chinese locale, where the ANSI code
// page is GBK.
TEST(Win32IniEncoding, GbkFilesOfAChineseSystemStayGbk) {
    if (GetACP() != 936) {
        GTEST_SKIP() << "code page " << GetACP();
    }
    CTempFolder folder(L"ini-gbk");
    const std::wstring path = folder / L"Dexil.ini";
    WriteBytes(path, "[Common]\r\nName=\xD3\xCE\xCF\xB7\r\nRunCount=2\r\n"); // 游戏
    const CIniFile ini(path);
    EXPECT_EQ(ini.ReadString(L"Common", L"Name", L""), L"游戏");
    ASSERT_TRUE(ini.WriteString(L"Common", L"Name", L"游戏服"));
    EXPECT_EQ(ReadBytes(path),
              "[Common]\r\nName=\xD3\xCE\xCF\xB7" + Ansi(L"服") + "\r\nRunCount=2\r\n");
    EXPECT_EQ(ProfileRead(path, L"Common", L"Name"), L"游戏服");
}

TEST(Win32IniEncoding, DamagedUtf16IsReadWithoutFailing) {
    plat::ProfileEncoding encoding;
    // A cut last byte and a lone surrogate.
    const std::string text = plat::DecodeProfileText(std::string("\xFF\xFE"
                                                                 "a\0\x00\xD8x",
                                                                 7),
                                                     encoding);
    EXPECT_EQ(encoding, plat::ProfileEncoding::Utf16LE);
    EXPECT_EQ(plat::Utf8ToWide(text), L"a\uFFFD");
}
