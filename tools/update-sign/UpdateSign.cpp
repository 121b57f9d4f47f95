// kelvo-update-sign: the operator's side of signed installers.
//
//   kelvo-update-sign keygen SECRET-KEY-FILE   new key pair; prints the public key
//   kelvo-update-sign public SECRET-KEY-FILE   prints the public key again
//   kelvo-update-sign sign SECRET-KEY-FILE FILE   writes FILE.sig
//   kelvo-update-sign verify PUBLIC-KEY FILE [SIGNATURE-FILE]   exit 0 when valid
//
// The public key (64 hex digits) is the launcher's build setting
// KELVO_UPDATE_PUBLIC_KEY. The secret key file holds 128 hex digits and is
// created readable by its owner only.
#include "update/InstallerSignature.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

constexpr int EXIT_USAGE = 2;

int Usage() {
    std::fputs("usage: kelvo-update-sign keygen SECRET-KEY-FILE\n"
               "       kelvo-update-sign public SECRET-KEY-FILE\n"
               "       kelvo-update-sign sign SECRET-KEY-FILE FILE\n"
               "       kelvo-update-sign verify PUBLIC-KEY FILE [SIGNATURE-FILE]\n",
               stderr);
    return EXIT_USAGE;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "kelvo-update-sign: %s\n", message.c_str());
    return 1;
}

bool ReadSecretKey(const char* path, UpdateSecretKey& key) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return in.good() || in.eof() ? DecodeHex(text, key.data(), key.size()) : false;
}

// The last half of a secret key is its public key.
std::string PublicKeyOf(const UpdateSecretKey& secret) {
    return EncodeHex(secret.data() + secret.size() - 32, 32);
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

int KeyGen(const char* secretPath) {
    UpdatePublicKey publicKey{};
    UpdateSecretKey secretKey{};
    if (!MakeSigningKeyPair(publicKey, secretKey)) {
        return Fail("could not make a key pair");
    }
    // Never replaces an existing key: losing it would strand every
    // installation built with its public half.
    const int fd = ::open(secretPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return Fail(std::string(secretPath) + ": " + std::strerror(errno));
    }
    const bool written = WriteAll(fd, EncodeHex(secretKey.data(), secretKey.size()) + "\n");
    if (::close(fd) != 0 || !written) {
        ::unlink(secretPath);
        return Fail(std::string(secretPath) + ": could not be written");
    }
    std::printf("%s\n", EncodeHex(publicKey.data(), publicKey.size()).c_str());
    return 0;
}

int PrintPublic(const char* secretPath) {
    UpdateSecretKey secretKey{};
    if (!ReadSecretKey(secretPath, secretKey)) {
        return Fail(std::string(secretPath) + ": not a secret key file");
    }
    std::printf("%s\n", PublicKeyOf(secretKey).c_str());
    return 0;
}

int Sign(const char* secretPath, const char* file) {
    UpdateSecretKey secretKey{};
    if (!ReadSecretKey(secretPath, secretKey)) {
        return Fail(std::string(secretPath) + ": not a secret key file");
    }
    std::string signature;
    if (!SignFile(file, secretKey, signature)) {
        return Fail(std::string(file) + ": could not be read");
    }
    const std::string signaturePath = std::string(file) + ".sig";
    const int fd = ::open(signaturePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return Fail(signaturePath + ": " + std::strerror(errno));
    }
    const bool written = WriteAll(fd, signature);
    if (::close(fd) != 0 || !written) {
        return Fail(signaturePath + ": could not be written");
    }
    return 0;
}

int Verify(const char* publicKeyHex, const char* file, const char* signaturePath) {
    const std::string signature =
        signaturePath != nullptr ? signaturePath : std::string(file) + ".sig";
    if (!VerifyFileSignature(file, signature, publicKeyHex)) {
        return Fail(std::string(file) + ": signature does not verify");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return Usage();
    }
    const std::string command = argv[1];
    if (command == "keygen" && argc == 3) {
        return KeyGen(argv[2]);
    }
    if (command == "public" && argc == 3) {
        return PrintPublic(argv[2]);
    }
    if (command == "sign" && argc == 4) {
        return Sign(argv[2], argv[3]);
    }
    if (command == "verify" && (argc == 4 || argc == 5)) {
        return Verify(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
    }
    return Usage();
}
