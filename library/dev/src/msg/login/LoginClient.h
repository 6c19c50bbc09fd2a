#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/dev/src/msg/BaseClient.h"
#include "library/dev/src/msg/login/LoginMessages.h"
#include "library/dev/src/net/MessageHandler.h"

namespace LoginService {

class LoginEncryptor;

// What a login brings: the account's avatars, the matrix step, the login
// queue and jail events. Refusals and the avatar selection's answer come as
// RequestError with the server's code (0 is success).
class RequestHandler : public MESSAGE::BaseRequestHandler
{
public:
    void RequestError(unsigned int correlator, unsigned int code) override;
    virtual void HandleLoginInfos(unsigned int correlator, const MESSAGE::LoginService::LoginInfos& infos) = 0;
    virtual void HandleMatrixInfo(unsigned int correlator, const std::string& first, const std::string& second);
    virtual void HandlePutIntoJail(unsigned int jailDuration);
    virtual void HandleRemovedFromJail();
    virtual void HandleOnHold(unsigned int correlator, const MESSAGE::LoginService::OnHoldInfo& info);
};

// The login service "LIS": no error reply of its own (type 0). The
// credentials stay only until the authentication reply, Logout or the end
// of the client, and never reach a log.
class LoginClient : public MESSAGE::BaseClient
{
public:
    // Codes of RequestError this client reports itself.
    static const unsigned int kNotConnected = 7;
    static const unsigned int kAnswerNotSent = 8;
    // The login key is missing, broken or too small for the answer.
    static const unsigned int kNotEncrypted = 9;
    static const std::size_t kMaxLoginLength = 50;
    static const std::size_t kMaxPasswordLength = 100;

    explicit LoginClient(RequestHandler* listener = nullptr, const std::string& keyPath = "key.pb");
    ~LoginClient() override;

    void AfterConnect(NET::ClientNetworkInterface* networkInterface, unsigned int streamId) override;

    // 0 when not connected.
    unsigned int Login(const std::string& login, const std::string& password, const std::string& additional,
                       std::uint16_t firstVersion, std::uint16_t secondVersion);
    void HandleChallenge(unsigned int correlator, const std::string& challenge);
    // 0 when not connected or when the answer cannot be encrypted.
    unsigned int ReplyMatrix(const std::string& first, const std::string& values);
    unsigned int SelectAvatar(unsigned int avatarId);
    unsigned int UpdateAvatarList();
    void Logout();
    // The partition to another service, under that service's code.
    void RegisterToService(const std::string& serviceCode);
    void LoginComplete(unsigned int correlator, unsigned int partition);
    bool IsConnected() const { return GetNetworkInterface() != nullptr; }
    // From Login until its end (authentication reply, Logout, EndLoginExchange):
    // the only time a challenge is answered.
    bool IsLoginInProgress() const { return loginInProgress; }
    // The login ended otherwise (refused, timed out, cancelled).
    void EndLoginExchange() { loginInProgress = false; }

    // Every message of the login service goes out here; serviceCode names
    // the target when it is not "LIS". With a correlator, a time-out watches it.
    void SendLoginCommand(std::uint8_t command, const NET::Data& body, bool withCorrelator, unsigned int correlator,
                          const char* serviceCode = "LIS");

    RequestHandler* GetListener() const { return listener; }
    const std::string& GetLogin() const { return login; }
    bool HoldsPassword() const { return !password.empty(); }
    std::uint32_t GetPartition() const { return partition; }
    std::uint64_t GetAdapterAddress() const { return adapterAddress; }
    bool HasEncryptor() const { return encryptor != nullptr; }

private:
    void ForgetPassword();

    std::unique_ptr<LoginEncryptor> encryptor;
    RequestHandler* listener;
    std::string login;
    std::string password;
    std::string additional;
    std::uint32_t partition = 0;
    std::uint64_t adapterAddress = 0;
    bool answerFlag = false;
    bool loginInProgress = false;
    std::uint16_t firstVersion = 0;
    std::uint16_t secondVersion = 0;
};

// A handler of a login reply: queued, bound to the client through its handle
// and to the stream the client was bound to.
class LoginReplyHandler : public NET::MessageHandler
{
public:
    LoginReplyHandler(NET::NetworkInterface* owner, std::uint8_t filter, std::uint8_t queueFlag, LoginClient* client,
                      const char* catalogueName);

    // Null once the client is gone.
    LoginClient* GetClient() const;

protected:
    // Null when the message is to be dropped (client gone, foreign stream).
    LoginClient* Admit(unsigned int streamId) const;
    // The client a reply is for, its body read; null when the message has no
    // entry, is dropped, or its body does not read ("<prefix>Exception[...]"
    // at DEBUG, at ERROR when `failureIsError`).
    template <class Body>
    LoginClient* AdmitAndRead(unsigned int streamId, const NET::RefCountedMessage& message, Body& body,
                              const char* prefix, bool failureIsError = false) const;

    std::weak_ptr<MESSAGE::BaseClient> client;
    std::string catalogueName;
};

class AuthErrorHandler : public LoginReplyHandler
{
public:
    AuthErrorHandler(NET::NetworkInterface* owner, LoginClient* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

class ChallengeHandler : public LoginReplyHandler
{
public:
    ChallengeHandler(NET::NetworkInterface* owner, LoginClient* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

class AuthentificationHandler : public LoginReplyHandler
{
public:
    AuthentificationHandler(NET::NetworkInterface* owner, LoginClient* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

class MatrixInfoHandler : public LoginReplyHandler
{
public:
    MatrixInfoHandler(NET::NetworkInterface* owner, LoginClient* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

class EventPutIntoJailMessageHandler : public LoginReplyHandler
{
public:
    EventPutIntoJailMessageHandler(NET::NetworkInterface* owner, LoginClient* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

class EventRemoveFromJailMessageHandler : public LoginReplyHandler
{
public:
    EventRemoveFromJailMessageHandler(NET::NetworkInterface* owner, LoginClient* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

class OnHoldHandler : public LoginReplyHandler
{
public:
    OnHoldHandler(NET::NetworkInterface* owner, LoginClient* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

} // namespace LoginService
