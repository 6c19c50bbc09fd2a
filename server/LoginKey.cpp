#include "server/LoginKey.h"

#include <cryptopp/hex.h>
#include <cryptopp/osrng.h>
#include <cryptopp/queue.h>

namespace BriskServer {

namespace {

const std::size_t kKeyLineLength = 64;

} // namespace

LoginKey::LoginKey()
{
    // The key never shows in a log or reply, so determinism does not need it fixed.
    CryptoPP::AutoSeededRandomPool random;
    decryptor.AccessKey().GenerateRandomWithKeySize(random, kModulusBits);
}

std::string LoginKey::FormatPublicKey() const
{
    const CryptoPP::RSA::PublicKey publicKey(decryptor.GetKey());
    CryptoPP::ByteQueue der;
    publicKey.Save(der);
    std::string hex;
    CryptoPP::HexEncoder encoder(new CryptoPP::StringSink(hex), true);
    der.CopyTo(encoder);
    encoder.MessageEnd();
    std::string text;
    for (std::size_t at = 0; at < hex.size(); at += kKeyLineLength)
        text += hex.substr(at, kKeyLineLength) + "\n";
    return text;
}

bool LoginKey::Decrypt(const std::uint8_t* cipher, std::size_t length, CryptoPP::SecByteBlock& plaintext,
                       std::string& reason) const
{
    if (length != decryptor.FixedCiphertextLength()) {
        reason = "a ciphertext of " + std::to_string(length) + " bytes, " +
                 std::to_string(decryptor.FixedCiphertextLength()) + " expected";
        return false;
    }
    CryptoPP::SecByteBlock out(decryptor.MaxPlaintextLength(length));
    try {
        CryptoPP::AutoSeededRandomPool random(false, 32);
        const CryptoPP::DecodingResult result = decryptor.Decrypt(random, cipher, length, out.begin());
        if (!result.isValidCoding) {
            reason = "a ciphertext that does not decrypt";
            return false;
        }
        out.resize(result.messageLength);
    } catch (const CryptoPP::Exception&) {
        reason = "a ciphertext that does not decrypt";
        return false;
    }
    plaintext.swap(out);
    return true;
}

} // namespace BriskServer
