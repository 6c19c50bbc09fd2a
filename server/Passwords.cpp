/*
 * Derives password hashes, checks a typed password against a stored one and prints new account
 * entries. Checking and creating both go through HashPassword, so an entry made here matches later
 * as long as its salt and iterations are kept with the hash. Salt and hash are raw bytes in memory
 * and become hex only in the printed entry.
 */
#include "server/Passwords.h"

#include <cstdio>

#include <cryptopp/hex.h>
#include <cryptopp/misc.h>
#include <cryptopp/osrng.h>
#include <cryptopp/pwdbased.h>
#include <cryptopp/secblock.h>
#include <cryptopp/sha.h>

#include "library/dev/src/msg/ChannelKind.h"
#include "server/CannedData.h"

namespace BriskServer {

namespace {

const std::size_t kHashLength = 32;
const std::size_t kSaltLength = 16;

std::string Hex(const std::string& bytes)
{
    std::string text;
    // With pumping switched on, the whole input is encoded inside this constructor, and the source
    // owns and deletes the encoder and the sink. The digits are lower case.
    CryptoPP::StringSource source(bytes, true, new CryptoPP::HexEncoder(new CryptoPP::StringSink(text), false));
    return text;
}

// A JSON string's content: quotes, backslashes and control bytes escaped.
std::string JsonText(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            // The text a"b becomes a\"b.
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

std::string HashPassword(const std::string& password, const std::string& salt, std::uint32_t iterations)
{
    CryptoPP::SecByteBlock derived(kHashLength);
    CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::SHA256> pbkdf;
    // An iteration count of 0 is raised to 1, so at least one round is run.
    pbkdf.DeriveKey(derived.begin(), derived.size(), 0, reinterpret_cast<const CryptoPP::byte*>(password.data()),
                    password.size(), reinterpret_cast<const CryptoPP::byte*>(salt.data()), salt.size(),
                    iterations == 0 ? 1 : iterations);
    return std::string(reinterpret_cast<const char*>(derived.begin()), derived.size());
}

bool PasswordMatches(const Account* account, const std::string& password)
{
    // Has the lengths and the iteration count that FormatAccountEntry gives a real entry, so the
    // work done for an unknown login is of the same size.
    static const Account standIn{"", std::string(kSaltLength, '\0'), kDefaultIterations,
                                 std::string(kHashLength, '\0'), {}, {}};
    const Account& against = account ? *account : standIn;
    std::string hash = HashPassword(password, against.salt, against.iterations);
    // The lengths are compared first because VerifyBufsEqual reads hash.size() bytes from both
    // buffers.
    const bool equal = hash.size() == against.hash.size() &&
                       CryptoPP::VerifyBufsEqual(reinterpret_cast<const CryptoPP::byte*>(hash.data()),
                                                 reinterpret_cast<const CryptoPP::byte*>(against.hash.data()),
                                                 hash.size());
    CryptoPP::SecureWipeBuffer(reinterpret_cast<CryptoPP::byte*>(&hash[0]), hash.size());
    // The account test comes last, after all the work: without an account the answer is false
    // whatever the comparison gave.
    return equal && account != nullptr;
}

std::string FormatAccountEntry(const std::string& login, const std::string& password)
{
    CryptoPP::AutoSeededRandomPool random;
    std::string salt(kSaltLength, '\0');
    random.GenerateBlock(reinterpret_cast<CryptoPP::byte*>(&salt[0]), salt.size());
    const std::string hash = HashPassword(password, salt, kDefaultIterations);
    // The login is stored in its normalized case, while the password is hashed exactly as given.
    // Only the login needs escaping, as the other values are hex digits or a number.
    return "{\"login\": \"" + JsonText(MESSAGE::NormalizeNameCase(login)) + "\", \"salt\": \"" + Hex(salt) +
           "\", \"iterations\": " + std::to_string(kDefaultIterations) + ", \"hash\": \"" + Hex(hash) +
           "\", \"avatars\": [], \"friends\": []}";
}

} // namespace BriskServer
