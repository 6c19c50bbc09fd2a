#include "server/LoginService.h"

#include <cstdio>

#include <cryptopp/misc.h>
#include <cryptopp/secblock.h>

#include "library/dev/src/msg/ChannelKind.h"
#include "library/dev/src/msg/RequestMessage.h"
#include "library/dev/src/msg/login/LoginMessages.h"
#include "library/dev/src/net/Serializer.h"
#include "server/CannedData.h"
#include "server/LoginKey.h"
#include "server/Passwords.h"
#include "server/Randomness.h"
#include "server/ServerLog.h"
#include "server/Session.h"

namespace BriskServer {

namespace {

namespace Records = MESSAGE::LoginService;

const std::size_t kChallengeBytes = 16;

Reply CodeReply(std::int32_t code)
{
    Records::ReplyCode reply;
    reply.code = code;
    return MakeReply(113, reply);
}

// Equal length and bytes, in a time that depends on the length only.
bool SameChallenge(const std::string& sent, const std::string& answered)
{
    return !sent.empty() && sent.size() == answered.size() &&
           CryptoPP::VerifyBufsEqual(reinterpret_cast<const CryptoPP::byte*>(sent.data()),
                                     reinterpret_cast<const CryptoPP::byte*>(answered.data()), sent.size());
}

// The decrypted answer as a body the reader takes; wiped when it goes.
struct SecretBody
{
    explicit SecretBody(const CryptoPP::SecByteBlock& plaintext)
        : data(NET::Data::Allocate(static_cast<unsigned int>(plaintext.size())))
    {
        if (!plaintext.empty())
            std::copy(plaintext.begin(), plaintext.end(), data.GetWritableBytes());
    }
    ~SecretBody()
    {
        if (data.GetSize() != 0)
            CryptoPP::SecureWipeBuffer(reinterpret_cast<CryptoPP::byte*>(data.GetWritableBytes()), data.GetSize());
    }
    NET::Data data;
};

struct WipeAnswer
{
    Records::ChallengeAnswer& answer;
    ~WipeAnswer() { answer.Wipe(); }
};

} // namespace

LoginService::LoginService(const CannedData& data_, Randomness& randomness_, SessionTable& sessions_,
                           const LoginKey& key_)
    : data(data_)
    , randomness(randomness_)
    , sessions(sessions_)
    , key(key_)
    , nextPartition(data_.server.partitionBase)
{
}

Replies LoginService::Handle(Session& session, const Request& request)
{
    switch (request.type) {
    case 108:
        return SendChallenge(session, request);
    case 65:
        return CheckAnswer(session, request);
    case 113:
        return SelectAvatar(session, request);
    case 203:
        if (RefuseBeforeLogin(session))
            return {};
        return {CodeReply(0)};
    case 161:
        if (session.IsLoggedIn())
            SYS_LOG_INFO(GetLogger(), "LoginService", "account %s logged out", session.account.c_str());
        session.state = SessionState::Connected;
        session.account.clear();
        session.avatar = 0;
        session.services.clear();
        session.challenge.clear();
        return {};
    case 1:
        return RegisterPartition(session, request);
    default:
        SYS_LOG_INFO(GetLogger(), "LoginService", "not served: LIS command %u", unsigned(request.type));
        return {};
    }
}

bool LoginService::RefuseBeforeLogin(const Session& session) const
{
    if (session.IsLoggedIn())
        return false;
    SYS_LOG_WARN(GetLogger(), "LoginService", "refused from stream %u: not logged in", session.id);
    return true;
}

Replies LoginService::SendChallenge(Session& session, const Request& request)
{
    Records::LoginRequest login;
    NET::Serializer::FromData(request.body, login);
    std::string challenge;
    for (std::size_t i = 0; i < kChallengeBytes; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned>(randomness.Next(256)));
        challenge += digits;
    }
    // A new request replaces the challenge the stream had.
    session.challenge = challenge;
    Records::ChallengeMessage message;
    message.challenge = challenge;
    return {MakeReply(111, message)};
}

Replies LoginService::CheckAnswer(Session& session, const Request& request)
{
    CryptoPP::SecByteBlock plaintext;
    std::string reason;
    if (!key.Decrypt(reinterpret_cast<const std::uint8_t*>(request.body.GetBytes()), request.body.GetSize(),
                     plaintext, reason)) {
        // The challenge is used up by any answer, good or bad.
        session.challenge.clear();
        SYS_LOG_WARN(GetLogger(), "LoginService", "login refused for account : %s", reason.c_str());
        return Refuse(session, std::string());
    }
    return CheckDecryptedAnswer(session, plaintext);
}

Replies LoginService::CheckDecryptedAnswer(Session& session, const CryptoPP::SecByteBlock& plaintext)
{
    std::string challenge;
    challenge.swap(session.challenge);
    Records::ChallengeAnswer answer;
    const WipeAnswer wipe{answer};
    try {
        const SecretBody body(plaintext);
        NET::Serializer::FromData(body.data, answer);
    } catch (const NET::Serializer::Exception&) {
        SYS_LOG_WARN(GetLogger(), "LoginService", "login refused for account : an answer that does not decode");
        return Refuse(session, std::string());
    }
    const std::string login = MESSAGE::NormalizeNameCase(answer.login);
    if (login.size() > kMaxLoginLength || answer.password.size() > kMaxPasswordLength) {
        SYS_LOG_WARN(GetLogger(), "LoginService", "login refused for account %s: login or password too long",
                     login.size() > kMaxLoginLength ? "" : login.c_str());
        return Refuse(session, std::string());
    }
    if (!SameChallenge(challenge, answer.challenge)) {
        SYS_LOG_WARN(GetLogger(), "LoginService",
                     "login refused for account %s: no challenge of this stream answered", login.c_str());
        return Refuse(session, std::string());
    }
    const Account* const account = data.FindAccount(login);
    if (!PasswordMatches(account, answer.password))
        return Refuse(session, login);
    return Accept(session, login);
}

Replies LoginService::Refuse(Session& session, const std::string& login)
{
    if (!login.empty())
        SYS_LOG_WARN(GetLogger(), "LoginService", "login refused for account %s", login.c_str());
    Replies replies{CodeReply(kRefused)};
    if (++session.refusedLogins >= kMaxRefusedLogins) {
        SYS_LOG_WARN(GetLogger(), "LoginService", "session %u closed after %u refused logins", session.id,
                     session.refusedLogins);
        replies.back().closeStream = true;
    }
    return replies;
}

Replies LoginService::Accept(Session& session, const std::string& login)
{
    const Account& account = *data.FindAccount(login);
    Replies replies;
    Session* const first = sessions.FindLoggedIn(login, session.id);
    // Streams to log in are not counted at accept: the limit holds here.
    if (!first && !session.IsLoggedIn() && sessions.IsFull()) {
        SYS_LOG_WARN(GetLogger(), "LoginService", "login refused for account %s: session limit reached", login.c_str());
        Reply refused = CodeReply(kRefused);
        refused.closeStream = true;
        return {refused};
    }
    if (first) {
        SYS_LOG_WARN(GetLogger(), "LoginService", "account %s logged in again: session %u ends", login.c_str(),
                     first->id);
        Reply elsewhere = CodeReply(kLoggedElsewhere);
        elsewhere.streamId = first->id;
        elsewhere.serviceCode = "LIS";
        elsewhere.closeStream = true;
        replies.push_back(elsewhere);
        // Nothing more of the account reaches the old stream.
        first->state = SessionState::Connected;
        first->account.clear();
        first->avatar = 0;
    }
    session.state = SessionState::LoggedIn;
    session.account = login;
    session.avatar = 0;
    session.services.clear();
    session.refusedLogins = 0;
    session.partition = nextPartition++;

    Records::LoginInfos infos;
    for (const std::uint32_t id : account.avatars)
        if (const CannedAvatar* const avatar = data.FindAvatar(id))
            infos.avatars[id] = avatar->informations;
    infos.connectionTicket = data.server.connectionTicket;
    infos.partition = session.partition;
    infos.serverDate = data.server.serverDate;
    infos.serviceVersions = data.server.serviceVersions;
    replies.insert(replies.begin(), MakeReply(12, infos, 5));
    SYS_LOG_INFO(GetLogger(), "LoginService", "login accepted for account %s", login.c_str());
    return replies;
}

Replies LoginService::SelectAvatar(Session& session, const Request& request)
{
    if (RefuseBeforeLogin(session))
        return {};
    Records::AvatarSelection selection;
    NET::Serializer::FromData(request.body, selection);
    const Account* const account = data.FindAccount(session.account);
    bool owned = false;
    for (const std::uint32_t id : account ? account->avatars : std::vector<std::uint32_t>())
        owned = owned || id == selection.avatarId;
    if (!owned) {
        SYS_LOG_WARN(GetLogger(), "LoginService", "avatar %u refused for account %s", selection.avatarId,
                     session.account.c_str());
        return {CodeReply(kSelectionRefused)};
    }
    session.state = SessionState::AvatarSelected;
    session.avatar = selection.avatarId;
    SYS_LOG_INFO(GetLogger(), "LoginService", "avatar %u selected", selection.avatarId);
    return {CodeReply(0)};
}

Replies LoginService::RegisterPartition(Session& session, const Request& request)
{
    if (RefuseBeforeLogin(session))
        return {};
    Records::PartitionMessage message;
    NET::Serializer::FromData(request.body, message);
    const std::string code = DescribeCode(request.serviceCode);
    if (message.partition != session.partition) {
        SYS_LOG_WARN(GetLogger(), "LoginService", "partition for %s ignored: not the session's", code.c_str());
        return {};
    }
    session.services.insert(request.serviceCode);
    SYS_LOG_INFO(GetLogger(), "LoginService", "partition registered for %s", code.c_str());
    return {};
}

} // namespace BriskServer
