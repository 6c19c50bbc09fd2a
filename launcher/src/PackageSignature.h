#pragma once

#include <cstdint>
#include <string>

namespace Launcher {

constexpr uint32_t kTrustNoSignature = 0x800B0100; // no signature, or no publisher accepted
constexpr uint32_t kTrustBadDigest = 0x80096010;   // signed, but not by an accepted publisher or not this file

// Checks the detached signature (RSA, PKCS#1 v1.5, SHA-256) of a downloaded
// file against the accepted publishers: every "*.der" public key (X.509
// SubjectPublicKeyInfo, at least 3072 bits) of keysFolder. 0 when accepted.
uint32_t VerifyPackageSignature(const std::string& file, const std::string& signatureFile,
                                const std::string& keysFolder);

} // namespace Launcher
