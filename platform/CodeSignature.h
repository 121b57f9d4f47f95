// The signature a Windows program carries inside its own file, as the
// system's trust check sees it. Only the Windows build has one: the Linux
// build checks detached signatures instead (update/InstallerSignature.h).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace plat {

struct CodeSignature {
    // The trust check's answer: 0 when the signature covers the file as it
    // is and its certificate chain ends in a trusted root; otherwise the
    // reason, a Windows HRESULT such as TRUST_E_NOSIGNATURE.
    std::int32_t TrustStatus = -1;
    // Fingerprints of the signing certificate itself (not of its issuers):
    // SHA-1 (the usual "thumbprint") and SHA-256 over its encoded form.
    // Empty when the file names no signer.
    std::vector<std::uint8_t> SignerSha1;
    std::vector<std::uint8_t> SignerSha256;
};

// Never fetches anything from the network: revocation is not asked.
CodeSignature ReadCodeSignature(std::wstring_view path);

} // namespace plat
