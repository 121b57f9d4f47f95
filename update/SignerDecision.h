// Whether a program's own signature shows that it comes from the one signer
// this build trusts for its updates.
#pragma once

#include "platform/CodeSignature.h"

#include <cstdint>
#include <string_view>
#include <vector>

// The fingerprint bytes of a thumbprint as certificate tools print it: 40
// hex digits (SHA-1) or 64 (SHA-256) in either case, blanks and colons
// between them allowed. Empty for anything else.
std::vector<std::uint8_t> ParseThumbprint(std::string_view text);

// True only when the system's check passed (status 0) and the signing
// certificate's fingerprint of the thumbprint's kind equals it. A thumbprint
// that is not one trusts nothing.
bool IsTrustedSigner(const plat::CodeSignature& signature, std::string_view thumbprint);
