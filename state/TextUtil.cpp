/*
 * Wide-string helpers that each work on their arguments alone, plus an identifier generator.
 * NewGuidText is the one piece with shared state: a process-wide copy of the last identifier it
 * produced, guarded by a mutex, which it hands back whenever the random source throws.
 */
#include "state/TextUtil.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cwctype>
#include <exception>
#include <mutex>
#include <random>

// Example: "  -2147483648" skips the blanks, takes the sign, sets limit to 2147483648, reaches
// exactly that and returns INT_MIN; "2147483648" has limit 2147483647 and returns 0 at its last
// digit.
int ParseInt(const std::wstring& text) {
    size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    // A sign with nothing after it, or one followed by a non-digit such as "-x", ends here with 0.
    if (i == text.size() || text[i] < L'0' || text[i] > L'9') {
        return 0;
    }
    // Accumulate the magnitude wide enough that INT_MIN is representable and
    // stop as soon as the range is left, so long digit runs cannot wrap.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT_MIN) : INT_MAX;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        if (value > limit) {
            return 0;
        }
    }
    // Negation happens in 64 bits before narrowing, so the INT_MIN magnitude never passes through
    // an int.
    return static_cast<int>(negative ? -value : value);
}

void SplitString(const std::wstring& separator, const std::wstring& text,
                 std::vector<std::wstring>& pieces) {
    if (separator.empty()) {
        if (!text.empty()) {
            pieces.push_back(text);
        }
        return;
    }
    const wchar_t sep = separator[0];
    size_t start = 0;
    for (size_t p = text.find(sep, start); p != std::wstring::npos; p = text.find(sep, start)) {
        pieces.push_back(text.substr(start, p - start));
        start = p + 1;
    }
    // Example with ',': "a,,b," gives "a", "", "b"; after the last comma start equals the size, so
    // nothing more is added.
    if (start != text.size()) {
        pieces.push_back(text.substr(start));
    }
}

std::wstring RemoveAll(const std::wstring& text, const std::wstring& pattern) {
    std::wstring result = text;
    if (pattern.empty()) {
        return result;
    }
    // Searching again from p rather than from the start means a match that begins before p is not
    // found: "aabb" with "ab" removed becomes "ab".
    for (size_t p = result.find(pattern); p != std::wstring::npos; p = result.find(pattern, p)) {
        result.erase(p, pattern.size());
    }
    return result;
}

std::wstring NewGuidText() {
    static std::mutex lastMutex;
    static std::wstring last;

    std::array<std::uint8_t, 16> bytes{};
    try {
        // A device per call keeps callers on different threads independent.
        std::random_device device;
        // Four 32-bit draws fill the 16 bytes, each word stored low byte first.
        for (size_t i = 0; i < bytes.size(); i += 4) {
            const std::uint32_t word = device();
            for (size_t k = 0; k < 4; ++k) {
                bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
            }
        }
    } catch (const std::exception&) {
        std::lock_guard<std::mutex> lock(lastMutex);
        return last;
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant

    wchar_t buffer[40];
    std::swprintf(buffer, std::size(buffer),
                  L"%.2X%.2X%.2X%.2X-%.2X%.2X-%.2X%.2X-%.2X%.2X-%.2X%.2X%.2X%.2X%.2X%.2X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    std::wstring text(buffer);
    std::lock_guard<std::mutex> lock(lastMutex);
    last = text;
    return text;
}
