// Settings files as the profile functions of Windows read them: UTF-16 (LE
// or BE) with its mark, UTF-8 with its mark, or else the ANSI code page. A file
// without a mark that is valid UTF-8 and not plain ASCII was written by a
// UTF-8 editor and is kept so. New files are UTF-16 LE, which holds every
// character and which every program's profile functions read.
#include "platform/ProfileText.h"

#include "platform/TextCodec.h"
#include "platform/win32/Win32.h"

namespace plat {
namespace {

constexpr std::string_view UTF8_MARK = "\xEF\xBB\xBF";
constexpr std::string_view UTF16LE_MARK = "\xFF\xFE";
constexpr std::string_view UTF16BE_MARK = "\xFE\xFF";

// A cut last byte is no character; it is dropped.
std::string FromUtf16(std::string_view bytes, bool bigEndian) {
    std::wstring wide(bytes.size() / 2, L'\0');
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        wide[i] = static_cast<wchar_t>(bigEndian ? (first << 8) | second : first | (second << 8));
    }
    return WideToUtf8(wide);
}

std::string ToUtf16(std::string_view utf8, bool bigEndian) {
    const std::wstring wide = Utf8ToWide(utf8);
    std::string bytes(bigEndian ? UTF16BE_MARK : UTF16LE_MARK);
    bytes.reserve(bytes.size() + wide.size() * 2);
    for (const wchar_t c : wide) {
        const char low = static_cast<char>(c & 0xFF);
        const char high = static_cast<char>((c >> 8) & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

bool IsAscii(std::string_view bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

bool IsValidUtf8(std::string_view bytes) {
    return bytes.size() <= INT_MAX &&
           MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                               static_cast<int>(bytes.size()), nullptr, 0) > 0;
}

std::wstring AnsiToWide(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > INT_MAX) {
        return {};
    }
    const int length =
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(length > 0 ? length : 0, L'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                            length);
    }
    return wide;
}

// False when the code page lacks a character: no best-fit look-alikes, no
// question marks in someone's settings.
bool WideToAnsi(const std::wstring& wide, std::string& bytes) {
    bytes.clear();
    if (wide.empty()) {
        return true;
    }
    if (wide.size() > INT_MAX) {
        return false;
    }
    BOOL lossy = FALSE;
    const int length =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                            static_cast<int>(wide.size()), nullptr, 0, nullptr, &lossy);
    if (length <= 0 || lossy) {
        return false;
    }
    bytes.resize(length);
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                        bytes.data(), length, nullptr, &lossy);
    return !lossy;
}

} // namespace

std::string DecodeProfileText(std::string_view bytes, ProfileEncoding& encoding) {
    if (bytes.empty()) {
        encoding = ProfileEncoding::Utf16LE;
        return {};
    }
    if (bytes.substr(0, UTF16LE_MARK.size()) == UTF16LE_MARK) {
        encoding = ProfileEncoding::Utf16LE;
        return FromUtf16(bytes.substr(UTF16LE_MARK.size()), false);
    }
    if (bytes.substr(0, UTF16BE_MARK.size()) == UTF16BE_MARK) {
        encoding = ProfileEncoding::Utf16BE;
        return FromUtf16(bytes.substr(UTF16BE_MARK.size()), true);
    }
    if (bytes.substr(0, UTF8_MARK.size()) == UTF8_MARK) {
        encoding = ProfileEncoding::Utf8WithMark;
        return std::string(bytes.substr(UTF8_MARK.size()));
    }
    if (!IsAscii(bytes) && IsValidUtf8(bytes)) {
        encoding = ProfileEncoding::Utf8;
        return std::string(bytes);
    }
    encoding = ProfileEncoding::Ansi;
    return WideToUtf8(AnsiToWide(bytes));
}

std::string EncodeProfileText(std::string_view utf8, ProfileEncoding& encoding) {
    switch (encoding) {
    case ProfileEncoding::Utf8:
        return std::string(utf8);
    case ProfileEncoding::Utf8WithMark:
        return std::string(UTF8_MARK) + std::string(utf8);
    case ProfileEncoding::Ansi: {
        std::string bytes;
        if (WideToAnsi(Utf8ToWide(utf8), bytes)) {
            return bytes;
        }
        encoding = ProfileEncoding::Utf16LE;
        break;
    }
    case ProfileEncoding::Utf16LE:
        break;
    case ProfileEncoding::Utf16BE:
        return ToUtf16(utf8, true);
    }
    return ToUtf16(utf8, false);
}

} // namespace plat
