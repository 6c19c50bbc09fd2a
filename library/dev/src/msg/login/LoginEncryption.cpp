#include "library/dev/src/msg/login/LoginEncryption.h"

#include <cryptopp/files.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/osrng.h>
#include <cryptopp/queue.h>

#include "library/dev/src/msg/login/LoginLog.h"

namespace LoginService {

std::unique_ptr<LoginEncryptor> CreateLoginEncryptor(const std::string& keyPath)
{
    try {
        CryptoPP::ByteQueue der;
        CryptoPP::FileSource file(keyPath.c_str(), true, new CryptoPP::HexDecoder(new CryptoPP::Redirector(der)));
        auto encryptor = std::make_unique<LoginEncryptor>();
        encryptor->AccessKey().Load(der);
        return encryptor;
    } catch (const CryptoPP::Exception& error) {
        SYS_LOG_WARN(GetLogger(), "LoginClient", "Login key [%s] not usable: %s", keyPath.c_str(), error.what());
        return nullptr;
    }
}

NET::Data Encrypt(const LoginEncryptor* encryptor, const std::uint8_t* plaintext, std::size_t length)
{
    if (!encryptor || length > encryptor->FixedMaxPlaintextLength())
        return NET::Data();
    const std::size_t size = encryptor->CiphertextLength(length);
    if (size == 0)
        return NET::Data();
    NET::Data out = NET::Data::Allocate(static_cast<unsigned int>(size));
    try {
        // A pool of its own for each answer: non-blocking, 32-byte seed.
        CryptoPP::AutoSeededRandomPool random(false, 32);
        encryptor->Encrypt(random, plaintext, length, reinterpret_cast<CryptoPP::byte*>(out.GetWritableBytes()));
    } catch (const CryptoPP::Exception& error) {
        SYS_LOG_ERROR(GetLogger(), "LoginClient", "Encryption error: %s", error.what());
        return NET::Data();
    }
    return out;
}

} // namespace LoginService
