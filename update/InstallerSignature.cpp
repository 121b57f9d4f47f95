/*
 * Signs and checks whole files with libsodium's multi-part Ed25519 API. Each entry point makes
 * sure libsodium is initialised and opens a crypto_sign_state. It then streams the file in through
 * HashFile and creates or verifies the 64-byte signature. Verification reads the signature file
 * before hashing the installer. Opens and reads retry when a signal interrupts them.
 */
#include "update/InstallerSignature.h"

#include <cerrno>
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>
#include <vector>

namespace {

// This is the read size for HashFile; the block is held on the heap, not the stack.
constexpr std::size_t READ_BLOCK = 64 * 1024;

bool SodiumReady() {
    // Safe to call from several threads and more than once.
    return sodium_init() >= 0;
}

// Retries while open is interrupted by a signal (EINTR). O_CLOEXEC keeps the descriptor out of any
// program started through exec meanwhile.
int OpenForReading(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Reads up to size bytes; the count read, or -1 on an error.
ssize_t ReadSome(int fd, std::uint8_t* buffer, std::size_t size) {
    ssize_t n;
    do {
        n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

// Feeds the whole file into state; false when it cannot be read to its end.
bool HashFile(const std::string& path, crypto_sign_state& state) {
    const int fd = OpenForReading(path);
    if (fd < 0) {
        return false;
    }
    std::vector<std::uint8_t> block(READ_BLOCK);
    bool ok = true;
    for (;;) {
        // Any read error abandons the hash, so the caller then signs or verifies nothing.
        const ssize_t n = ReadSome(fd, block.data(), block.size());
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) {
            break;
        }
        crypto_sign_update(&state, block.data(), static_cast<unsigned long long>(n));
    }
    ::close(fd);
    return ok;
}

// The signature file's bytes when it holds exactly one signature.
bool ReadSignature(const std::string& path, std::array<std::uint8_t, UPDATE_SIGNATURE_SIZE>& out) {
    const int fd = OpenForReading(path);
    if (fd < 0) {
        return false;
    }
    // One byte more than a signature shows a file that is too long without
    // reading a hostile file to its end.
    std::uint8_t buffer[UPDATE_SIGNATURE_SIZE + 1];
    std::size_t have = 0;
    bool ok = true;
    // Stops at end of file or once 65 bytes are in. A 63-byte file gives have = 63 and a 100-byte
    // one gives have = 65; both are rejected below.
    while (have < sizeof buffer) {
        const ssize_t n = ReadSome(fd, buffer + have, sizeof buffer - have);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) {
            break;
        }
        have += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (!ok || have != UPDATE_SIGNATURE_SIZE) {
        return false;
    }
    std::copy(buffer, buffer + UPDATE_SIGNATURE_SIZE, out.begin());
    return true;
}

} // namespace

bool MakeSigningKeyPair(UpdatePublicKey& publicKey, UpdateSecretKey& secretKey) {
    // The key arrays must match libsodium's sizes, which is checked at compile time.
    static_assert(sizeof(UpdatePublicKey) == crypto_sign_PUBLICKEYBYTES);
    static_assert(sizeof(UpdateSecretKey) == crypto_sign_SECRETKEYBYTES);
    return SodiumReady() && crypto_sign_keypair(publicKey.data(), secretKey.data()) == 0;
}

bool SignFile(const std::string& path, const UpdateSecretKey& secretKey, std::string& signature) {
    static_assert(UPDATE_SIGNATURE_SIZE == crypto_sign_BYTES);
    if (!SodiumReady()) {
        return false;
    }
    crypto_sign_state state;
    crypto_sign_init(&state);
    if (!HashFile(path, state)) {
        return false;
    }
    std::uint8_t bytes[crypto_sign_BYTES];
    // Passing nullptr skips the length output, which would be crypto_sign_BYTES.
    if (crypto_sign_final_create(&state, bytes, nullptr, secretKey.data()) != 0) {
        return false;
    }
    // The signature is returned as raw bytes in a std::string, not as hex.
    signature.assign(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return true;
}

bool VerifyFileSignature(const std::string& path, const std::string& signaturePath,
                         const UpdatePublicKey& publicKey) {
    std::array<std::uint8_t, UPDATE_SIGNATURE_SIZE> signature{};
    // A missing or wrongly sized signature file fails here, before the installer is read at all.
    if (!SodiumReady() || !ReadSignature(signaturePath, signature)) {
        return false;
    }
    crypto_sign_state state;
    crypto_sign_init(&state);
    if (!HashFile(path, state)) {
        return false;
    }
    // libsodium returns 0 only for a signature that is valid under this key over the bytes hashed.
    return crypto_sign_final_verify(&state, signature.data(), publicKey.data()) == 0;
}

bool VerifyFileSignature(const std::string& path, const std::string& signaturePath,
                         std::string_view publicKeyHex) {
    UpdatePublicKey key{};
    // A key text that is not exactly 64 hex digits fails DecodeHex, so no file is opened.
    return DecodeHex(publicKeyHex, key.data(), key.size()) &&
           VerifyFileSignature(path, signaturePath, key);
}
