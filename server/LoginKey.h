#pragma once

#include <cstddef>
#include <string>

#include <cryptopp/rsa.h>
#include <cryptopp/secblock.h>

#include "library/dev/src/net/Data.h"

namespace BriskServer {

// The login's RSA key pair, made at every start; the private half never
// leaves the process, the public half goes to the client as "key.pb".
class LoginKey
{
public:
    static const unsigned int kModulusBits = 2048;

    LoginKey();

    // The DER SubjectPublicKeyInfo as hexadecimal text in lines of 64.
    std::string FormatPublicKey() const;
    // One RSA-OAEP (SHA-1) block into `plaintext`; false with a reason that
    // names no byte of either side.
    bool Decrypt(const std::uint8_t* cipher, std::size_t length, CryptoPP::SecByteBlock& plaintext,
                 std::string& reason) const;
    std::size_t GetCiphertextLength() const { return decryptor.FixedCiphertextLength(); }

private:
    CryptoPP::RSAES_OAEP_SHA_Decryptor decryptor;
};

} // namespace BriskServer
