/*
 * Checks how a signer's certificate thumbprint is read from text, and how a code signature is
 * judged against a pinned thumbprint. Signed builds a signature with a chosen trust status and
 * fixed SHA-1 and SHA-256 thumbprints. Hex prints those bytes in the forms certificate tools show,
 * so either thumbprint can be pinned. A signature counts only when both the status and one full
 * thumbprint match.
 */
#include "update/SignerDecision.h"

#include <cctype>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Answers of the system's trust check that a signer's file may get.
constexpr std::int32_t TRUSTED = 0;
constexpr std::int32_t BAD_DIGEST = static_cast<std::int32_t>(0x80096010);
constexpr std::int32_t NO_SIGNATURE = static_cast<std::int32_t>(0x800B0100);
constexpr std::int32_t UNTRUSTED_ROOT = static_cast<std::int32_t>(0x800B0109);
constexpr std::int32_t EXPIRED = static_cast<std::int32_t>(0x800B0101);

std::vector<std::uint8_t> Bytes(std::size_t size, std::uint8_t first) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        // Byte i is first + 7*i, wrapping at 256; for example, Bytes(3, 0x10) gives 0x10, 0x17,
        // 0x1E.
        bytes[i] = static_cast<std::uint8_t>(first + i * 7);
    }
    return bytes;
}

// Each byte becomes two upper-case digits, with the separator between pairs; for example, {0xA1,
// 0xA8} with ":" gives "A1:A8".
std::string Hex(const std::vector<std::uint8_t>& bytes, const char* between = "") {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) {
            text += between;
        }
        text += DIGITS[bytes[i] >> 4];
        text += DIGITS[bytes[i] & 0x0F];
    }
    return text;
}

plat::CodeSignature Signed(std::int32_t status) {
    plat::CodeSignature signature;
    signature.TrustStatus = status;
    // 20 and 32 bytes, the lengths of SHA-1 and SHA-256 digests.
    signature.SignerSha1 = Bytes(20, 0x10);
    signature.SignerSha256 = Bytes(32, 0x90);
    return signature;
}

TEST(SignerDecisionTest, ThumbprintsAreReadAsCertificateToolsPrintThem) {
    const std::vector<std::uint8_t> sha1 = Bytes(20, 0xA1);
    const std::vector<std::uint8_t> sha256 = Bytes(32, 0x05);
    EXPECT_EQ(ParseThumbprint(Hex(sha1)), sha1);
    EXPECT_EQ(ParseThumbprint(Hex(sha1, ":")), sha1);
    EXPECT_EQ(ParseThumbprint(Hex(sha256, " ")), sha256);
    std::string lower = Hex(sha1);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(ParseThumbprint(lower), sha1);

    // Each of these gives an empty result: 39 or 41 digits, 42 digits (21 bytes, neither digest
    // length), a 'g' inside the fourth byte, a dash as separator, and 40 blanks.
    for (const std::string& wrong :
         {std::string(), Hex(sha1).substr(1), Hex(sha1) + "0", Hex(sha1) + "00",
          Hex(sha1).replace(7, 1, "g"), Hex(sha1).replace(7, 1, "-"), std::string(40, ' ')}) {
        EXPECT_TRUE(ParseThumbprint(wrong).empty()) << wrong;
    }
}

TEST(SignerDecisionTest, OnlyAVerifiedSignatureByThePinnedCertificateIsTrusted) {
    const plat::CodeSignature good = Signed(TRUSTED);
    const std::string sha1 = Hex(good.SignerSha1);
    const std::string sha256 = Hex(good.SignerSha256, ":");
    EXPECT_TRUE(IsTrustedSigner(good, sha1));
    EXPECT_TRUE(IsTrustedSigner(good, sha256));

    // The right certificate is no use when the system did not verify the
    // file: a changed byte, an expired or unknown chain.
    for (const std::int32_t status : {BAD_DIGEST, NO_SIGNATURE, UNTRUSTED_ROOT, EXPIRED, -1}) {
        EXPECT_FALSE(IsTrustedSigner(Signed(status), sha1)) << std::hex << status;
        EXPECT_FALSE(IsTrustedSigner(Signed(status), sha256)) << std::hex << status;
    }

    plat::CodeSignature other = good;
    // A single flipped bit in either thumbprint is enough to refuse.
    other.SignerSha1.back() ^= 1;
    other.SignerSha256.front() ^= 1;
    EXPECT_FALSE(IsTrustedSigner(other, sha1));
    EXPECT_FALSE(IsTrustedSigner(other, sha256));

    // A SHA-1 thumbprint is never compared with part of the SHA-256 one.
    plat::CodeSignature mixed = good;
    mixed.SignerSha1.clear();
    // With the SHA-1 thumbprint cleared, a 40-digit pin equal to the first 20 bytes of the SHA-256
    // thumbprint must still fail.
    EXPECT_FALSE(IsTrustedSigner(
        mixed,
        Hex(std::vector<std::uint8_t>(good.SignerSha256.begin(), good.SignerSha256.begin() + 20))));
}

TEST(SignerDecisionTest, AMissingOrBrokenThumbprintTrustsNothing) {
    // A signature with no thumbprints matches nothing, even with a trusted status.
    plat::CodeSignature unsigned_;
    unsigned_.TrustStatus = TRUSTED;
    EXPECT_FALSE(IsTrustedSigner(unsigned_, ""));
    EXPECT_FALSE(IsTrustedSigner(Signed(TRUSTED), ""));
    // Dropping the first byte leaves 38 digits, a malformed pin that trusts nothing.
    EXPECT_FALSE(IsTrustedSigner(Signed(TRUSTED), Hex(Signed(TRUSTED).SignerSha1).substr(2)));
}

} // namespace
