#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <cryptopp/rsa.h>

#include "library/dev/src/net/Data.h"

namespace LoginService {

// RSA-OAEP with SHA-1 (MGF1, empty encoding parameters) under the login
// service's public key.
class LoginEncryptor : public CryptoPP::RSAES_OAEP_SHA_Encryptor
{
public:
    using CryptoPP::RSAES_OAEP_SHA_Encryptor::RSAES_OAEP_SHA_Encryptor;
};

// The key file holds the DER X.509 SubjectPublicKeyInfo as hexadecimal text;
// other characters are skipped. Null, after a WARN, when it cannot be read.
std::unique_ptr<LoginEncryptor> CreateLoginEncryptor(const std::string& keyPath = "key.pb");

// One OAEP block, never split: an empty body without an encryptor, for a
// plaintext longer than the key allows, or when the library fails.
NET::Data Encrypt(const LoginEncryptor* encryptor, const std::uint8_t* plaintext, std::size_t length);

} // namespace LoginService
