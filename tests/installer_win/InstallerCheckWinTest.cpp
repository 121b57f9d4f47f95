// The Windows installer check against files signed at test time
// (MakeSignedFiles.sh): the system's verdict on each, and the update's
// decision pinned to one signer's thumbprint.
#include "platform/CodeSignature.h"
#include "update/InstallerCheck.h"
#include "update/UpdateSettings.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The fixture's folder, a Linux path, seen through Wine's drive Z:.
std::wstring SignedFile(const std::string& name) {
    std::wstring path = L"Z:";
    for (const char c : std::string(KELVO_SIGNED_FILES) + "/" + name) {
        path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    }
    return path;
}

std::string Thumbprint(const std::string& name) {
    std::ifstream in(std::string(KELVO_SIGNED_FILES) + "/" + name);
    std::string line;
    std::getline(in, line);
    return line;
}

constexpr std::int32_t TRUST_E_BAD_DIGEST_ = static_cast<std::int32_t>(0x80096010);
constexpr std::int32_t TRUST_E_NOSIGNATURE_ = static_cast<std::int32_t>(0x800B0100);

class InstallerCheckWinTest : public ::testing::Test {
protected:
    void TearDown() override { CurrentUpdateSettings() = UpdateSettings{}; }
};

// What Wine's WinVerifyTrust tells apart: the signed file and the one cut
// off from its signature, a changed byte and an unsigned file. A chain
// ending in an unknown root (the self-signed file, and our test root, which
// no store holds) still passes here, so the thumbprint is what keeps
// another signer's file out.
TEST_F(InstallerCheckWinTest, TheSystemVerifiesTheSignatureOverTheWholeFile) {
    const plat::CodeSignature signed_ = plat::ReadCodeSignature(SignedFile("signed.exe"));
    EXPECT_EQ(signed_.TrustStatus, 0);
    EXPECT_EQ(signed_.SignerSha1.size(), 20u);
    EXPECT_EQ(signed_.SignerSha256.size(), 32u);

    EXPECT_EQ(plat::ReadCodeSignature(SignedFile("changed.exe")).TrustStatus, TRUST_E_BAD_DIGEST_);
    EXPECT_EQ(plat::ReadCodeSignature(SignedFile("unsigned.exe")).TrustStatus,
              TRUST_E_NOSIGNATURE_);
    for (const char* name : {"truncated.exe", "page.exe", "missing.exe"}) {
        const plat::CodeSignature signature = plat::ReadCodeSignature(SignedFile(name));
        EXPECT_NE(signature.TrustStatus, 0) << name;
        std::printf("%s: %08lx\n", name, static_cast<unsigned long>(signature.TrustStatus));
    }
    const plat::CodeSignature other = plat::ReadCodeSignature(SignedFile("other.exe"));
    EXPECT_EQ(other.TrustStatus, 0);
    EXPECT_NE(other.SignerSha1, signed_.SignerSha1);
    std::printf(
        "self-signed: %08lx\n",
        static_cast<unsigned long>(plat::ReadCodeSignature(SignedFile("self.exe")).TrustStatus));
}

TEST_F(InstallerCheckWinTest, OnlyTheConfiguredSignersUnchangedFileIsAuthentic) {
    struct Case {
        std::string Thumbprint;
        std::string Authentic;
    };
    const std::vector<Case> cases = {
        {Thumbprint("signer.sha1"), "signed.exe"},
        {Thumbprint("signer.sha256"), "signed.exe"},
        {Thumbprint("other.sha1"), "other.exe"},
        {Thumbprint("self.sha256"), "self.exe"},
    };
    const std::vector<std::string> files = {"signed.exe",  "other.exe",    "self.exe",
                                            "changed.exe", "unsigned.exe", "truncated.exe",
                                            "page.exe",    "missing.exe"};
    for (const Case& c : cases) {
        ASSERT_FALSE(c.Thumbprint.empty());
        CurrentUpdateSettings().SignerThumbprint = c.Thumbprint;
        EXPECT_TRUE(InstallerCheckConfigured());
        EXPECT_TRUE(InstallerSignatureUrl(L"http://www.kelvo.example/kelvo_vhld.exe").empty());
        for (const std::string& file : files) {
            EXPECT_EQ(InstallerIsAuthentic(SignedFile(file), L""), file == c.Authentic)
                << file << " against " << c.Thumbprint;
        }
    }
}

TEST_F(InstallerCheckWinTest, WithoutASignerInstallersAreNotChecked) {
    CurrentUpdateSettings().SignerThumbprint.clear();
    EXPECT_FALSE(InstallerCheckConfigured());
}

} // namespace
