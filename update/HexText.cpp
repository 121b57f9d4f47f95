/*
 * Converts between bytes and two-hex-digit text, high nibble first.
 */
#include "update/HexText.h"

namespace {

// Returns a digit value of 0..15, or -1 for any other character, which DecodeHex treats as
// failure.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

bool DecodeHex(std::string_view hex, std::uint8_t* out, std::size_t size) {
    // The length is checked first, so a text of odd or wrong length writes nothing.
    if (hex.size() != size * 2) {
        return false;
    }
    for (std::size_t i = 0; i < size; ++i) {
        const int high = HexValue(hex[2 * i]);
        const int low = HexValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        // For example, "1F" gives 1 * 16 + 15 = 31.
        out[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return true;
}

std::string EncodeHex(const std::uint8_t* data, std::size_t size) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // The output is lowercase: byte 0xA7 gives 'a' then '7'.
        text.push_back(DIGITS[data[i] >> 4]);
        text.push_back(DIGITS[data[i] & 0x0F]);
    }
    return text;
}
