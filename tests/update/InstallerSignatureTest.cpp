/*
 * Checks signing and verifying an installer against a detached signature file, using a fresh key
 * pair made for each test in a private temporary folder. VerifyFileSignature takes the public key
 * either as the key object or as hex text. It must refuse any change to the file, the signature
 * file or the key.
 */
#include "update/InstallerSignature.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

namespace {

class InstallerSignatureTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kelvo-sign-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        Folder = pattern;
        ASSERT_TRUE(MakeSigningKeyPair(Public, Secret));
    }
    void TearDown() override { fs::remove_all(Folder); }

    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (Folder / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path Folder;
    UpdatePublicKey Public{};
    UpdateSecretKey Secret{};
};

TEST_F(InstallerSignatureTest, VerifiesOnlyTheWholeUnchangedFileUnderItsKey) {
    // Larger than one read block, so the last block counts too.
    std::string body(200 * 1024 + 17, 'a');
    // Byte i is i*31 mod 251, so neighbouring bytes differ; for example, byte 9 is 279 mod 251,
    // which is 28.
    for (size_t i = 0; i < body.size(); ++i) {
        body[i] = static_cast<char>(i * 31 % 251);
    }
    const std::string file = Write("installer", body);
    std::string signature;
    ASSERT_TRUE(SignFile(file, Secret, signature));
    // SignFile yields the raw signature of exactly UPDATE_SIGNATURE_SIZE bytes, which is written
    // unchanged to the .sig file.
    ASSERT_EQ(signature.size(), UPDATE_SIGNATURE_SIZE);
    const std::string sig = Write("installer.sig", signature);
    EXPECT_TRUE(VerifyFileSignature(file, sig, Public));
    EXPECT_TRUE(VerifyFileSignature(file, sig, EncodeHex(Public.data(), Public.size())));

    std::string last = body;
    // Flipping one bit of the last byte, dropping one byte, or adding one byte must each fail, so
    // every byte of the file is covered.
    last.back() ^= 0x40;
    EXPECT_FALSE(VerifyFileSignature(Write("last", last), sig, Public));
    EXPECT_FALSE(VerifyFileSignature(Write("short", body.substr(0, body.size() - 1)), sig, Public));
    EXPECT_FALSE(VerifyFileSignature(Write("long", body + "x"), sig, Public));

    UpdatePublicKey otherPublic{};
    UpdateSecretKey otherSecret{};
    ASSERT_TRUE(MakeSigningKeyPair(otherPublic, otherSecret));
    // A second pair has a different public key, under which the same signature fails.
    EXPECT_FALSE(VerifyFileSignature(file, sig, otherPublic));
}

TEST_F(InstallerSignatureTest, OnlyAFileOfExactlyOneSignatureCounts) {
    const std::string file = Write("installer", "#!/bin/sh\nexit 0\n");
    std::string signature;
    ASSERT_TRUE(SignFile(file, Secret, signature));
    // The signature file must exist and hold exactly the raw bytes. Empty, one byte short, a
    // trailing newline, and the hex text of the same signature are all refused.
    EXPECT_FALSE(VerifyFileSignature(file, (Folder / "none.sig").string(), Public));
    EXPECT_FALSE(VerifyFileSignature(file, Write("empty.sig", ""), Public));
    EXPECT_FALSE(VerifyFileSignature(file, Write("short.sig", signature.substr(1)), Public));
    EXPECT_FALSE(VerifyFileSignature(file, Write("long.sig", signature + "\n"), Public));
    EXPECT_FALSE(VerifyFileSignature(
        file,
        Write("hex.sig",
              EncodeHex(reinterpret_cast<const std::uint8_t*>(signature.data()), signature.size())),
        Public));
    // A missing installer fails even with a valid signature file beside it.
    EXPECT_FALSE(
        VerifyFileSignature((Folder / "missing").string(), Write("ok.sig", signature), Public));
    EXPECT_TRUE(VerifyFileSignature(file, Write("ok.sig", signature), Public));
}

TEST_F(InstallerSignatureTest, AKeyThatIsNotSixtyFourHexDigitsVerifiesNothing) {
    const std::string file = Write("installer", "x");
    std::string signature;
    ASSERT_TRUE(SignFile(file, Secret, signature));
    const std::string sig = Write("installer.sig", signature);
    const std::string hex = EncodeHex(Public.data(), Public.size());
    // Empty text, one digit short, one digit extra, non-hex digits, and all blanks at the right
    // length are refused rather than read in part.
    for (const std::string& key :
         {std::string(), hex.substr(1), hex + "0", "zz" + hex.substr(2), std::string(64, ' ')}) {
        EXPECT_FALSE(VerifyFileSignature(file, sig, key)) << key;
    }
    std::string upper = hex;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Upper-case hex digits are read the same as lower-case ones.
    EXPECT_TRUE(VerifyFileSignature(file, sig, upper));
}

} // namespace
