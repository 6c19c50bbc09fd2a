/*
 * Checks a downloaded file against a detached RSA signature with the public keys found in a
 * folder. VerifyPackageSignature reads the signature once and tries one key after another until
 * Verifies accepts it, hashing the file anew for each key. Without a signature or a usable key the
 * result is kTrustNoSignature; once a usable key was tried and none matched it is kTrustBadDigest.
 */
#include "launcher/src/PackageSignature.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <cryptopp/files.h>
#include <cryptopp/pssr.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

#include "launcher/src/LauncherLog.h"
#include "library/dev/src/sys/GarbageCollector.h"

namespace Launcher {

namespace {

constexpr unsigned kMinimumKeyBits = 3072;

bool ReadWhole(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool Verifies(const CryptoPP::RSA::PublicKey& key, const std::string& file, const std::string& signature)
{
    CryptoPP::RSASS<CryptoPP::PKCS1v15, CryptoPP::SHA256>::Verifier verifier(key);
    // An RSA signature is as long as the key's modulus, 384 bytes for 3072 bits, so another length
    // is refused before the file is read.
    if (signature.size() != verifier.SignatureLength())
        return false;
    std::unique_ptr<CryptoPP::PK_MessageAccumulator> accumulator(verifier.NewVerificationAccumulator());
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    SYS::PointerFreeVector<char> buffer(64 * 1024);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize n = in.gcount();
        // The last read usually comes up short and sets the stream's fail state, yet its bytes
        // still belong to the hash. That is why the count decides here and not the stream.
        if (n > 0)
            accumulator->Update(reinterpret_cast<const CryptoPP::byte*>(buffer.data()), static_cast<std::size_t>(n));
    }
    verifier.InputSignature(*accumulator, reinterpret_cast<const CryptoPP::byte*>(signature.data()), signature.size());
    return verifier.VerifyAndRestart(*accumulator);
}

} // namespace

uint32_t VerifyPackageSignature(const std::string& file, const std::string& signatureFile, const std::string& keysFolder)
{
    std::string signature;
    if (!ReadWhole(signatureFile, signature) || signature.empty()) {
        Log("No signature for \"%s\"\n", file.c_str());
        return kTrustNoSignature;
    }
    std::error_code error;
    if (keysFolder.empty() || !std::filesystem::is_directory(keysFolder, error)) {
        Log("No accepted publishers: \"%s\" refused\n", file.c_str());
        return kTrustNoSignature;
    }
    int keys = 0;
    for (const auto& entry : std::filesystem::directory_iterator(keysFolder, error)) {
        if (entry.path().extension() != ".der")
            continue;
        CryptoPP::RSA::PublicKey key;
        // Malformed key data makes Load throw. Catching it inside the loop lets the remaining keys
        // still have their turn.
        try {
            CryptoPP::FileSource source(entry.path().c_str(), true);
            key.Load(source);
        } catch (const CryptoPP::Exception& e) {
            Log("Publisher key \"%s\" unreadable: %s\n", entry.path().c_str(), e.what());
            continue;
        }
        if (key.GetModulus().BitCount() < kMinimumKeyBits) {
            Log("Publisher key \"%s\" is too short\n", entry.path().c_str());
            continue;
        }
        // Counts only keys that loaded and are long enough, which decides between the two refusals
        // below.
        ++keys;
        try {
            if (Verifies(key, file, signature))
                return 0;
        } catch (const CryptoPP::Exception&) {
            // Not this publisher's signature.
        }
    }
    if (keys == 0) {
        Log("No accepted publishers: \"%s\" refused\n", file.c_str());
        return kTrustNoSignature;
    }
    Log("The signature of \"%s\" is not an accepted publisher's\n", file.c_str());
    return kTrustBadDigest;
}

} // namespace Launcher
