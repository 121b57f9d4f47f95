// Detached signatures over whole installer files. The scheme is Ed25519 in
// its pre-hashed form (Ed25519ph, libsodium's multi-part signing), so a file
// of any size is read once in blocks and never held in memory. A signature
// file holds exactly the 64 signature bytes, nothing else.
#pragma once

#include "update/HexText.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using UpdatePublicKey = std::array<std::uint8_t, 32>;
using UpdateSecretKey = std::array<std::uint8_t, 64>;

inline constexpr std::size_t UPDATE_SIGNATURE_SIZE = 64;

bool MakeSigningKeyPair(UpdatePublicKey& publicKey, UpdateSecretKey& secretKey);

// The signature of the whole file at path; false when it cannot be read.
bool SignFile(const std::string& path, const UpdateSecretKey& secretKey, std::string& signature);

// True only when signaturePath holds exactly one signature and it verifies
// over the whole file at path under publicKey.
bool VerifyFileSignature(const std::string& path, const std::string& signaturePath,
                         const UpdatePublicKey& publicKey);

// The same with the key as 64 hex digits; a key that is not one never
// verifies anything.
bool VerifyFileSignature(const std::string& path, const std::string& signaturePath,
                         std::string_view publicKeyHex);
