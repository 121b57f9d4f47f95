/*
 * Parses a certificate thumbprint into bytes and compares it with the matching fingerprint of a
 * checked code signature.
 */
#include "update/SignerDecision.h"

#include "update/HexText.h"

#include <string>

namespace {

constexpr std::size_t SHA1_SIZE = 20;
constexpr std::size_t SHA256_SIZE = 32;

} // namespace

std::vector<std::uint8_t> ParseThumbprint(std::string_view text) {
    std::string digits;
    for (const char c : text) {
        if (c != ' ' && c != ':') {
            digits.push_back(c);
        }
    }
    // Odd digit counts round down here and then fail DecodeHex's exact-length check. For example,
    // 41 digits give size 20, but 41 is not 40.
    const std::size_t size = digits.size() / 2;
    if (size != SHA1_SIZE && size != SHA256_SIZE) {
        return {};
    }
    std::vector<std::uint8_t> bytes(size);
    if (!DecodeHex(digits, bytes.data(), bytes.size())) {
        return {};
    }
    return bytes;
}

bool IsTrustedSigner(const plat::CodeSignature& signature, std::string_view thumbprint) {
    const std::vector<std::uint8_t> wanted = ParseThumbprint(thumbprint);
    if (wanted.empty() || signature.TrustStatus != 0) {
        return false;
    }
    // The fingerprint kind follows the thumbprint's length: 20 bytes are compared with SignerSha1,
    // and 32 bytes with SignerSha256.
    const std::vector<std::uint8_t>& actual =
        wanted.size() == SHA1_SIZE ? signature.SignerSha1 : signature.SignerSha256;
    return actual == wanted;
}
