#pragma once

#include <cstdint>
#include <string>

#include <cryptopp/secblock.h>

#include "server/Service.h"

namespace BriskServer {

struct CannedData;
class LoginKey;
class Randomness;
class SessionTable;

// The login service "LIS": the challenge (108 → 111), the encrypted answer
// (65 → 12, or 113 code 2), the avatar selection (113), the avatar list
// (203), the logout (161) and the partition every service is told (1,
// under the service's own code). A second login of an account ends the
// first session with code 19.
class LoginService : public Service
{
public:
    static const std::uint32_t kMaxRefusedLogins = 5;
    static const std::size_t kMaxLoginLength = 50;
    static const std::size_t kMaxPasswordLength = 100;
    static const std::int32_t kRefused = 2;
    static const std::int32_t kSelectionRefused = 3;
    static const std::int32_t kLoggedElsewhere = 19;

    LoginService(const CannedData& data, Randomness& randomness, SessionTable& sessions, const LoginKey& key);

    std::string GetCode() const override { return "LIS"; }
    bool ServesBeforeLogin() const override { return true; }
    Replies Handle(Session& session, const Request& request) override;
    // The decrypted challenge answer read at its version and checked: the
    // challenge of the session, the login, the password.
    Replies CheckDecryptedAnswer(Session& session, const CryptoPP::SecByteBlock& plaintext);

private:
    Replies SendChallenge(Session& session, const Request& request);
    Replies CheckAnswer(Session& session, const Request& request);
    Replies SelectAvatar(Session& session, const Request& request);
    Replies RegisterPartition(Session& session, const Request& request);
    Replies Accept(Session& session, const std::string& login);
    // The refusal (code 2) and its WARN; the fifth closes the stream.
    Replies Refuse(Session& session, const std::string& login);
    bool RefuseBeforeLogin(const Session& session) const;

    const CannedData& data;
    Randomness& randomness;
    SessionTable& sessions;
    const LoginKey& key;
    std::uint32_t nextPartition;
};

} // namespace BriskServer
