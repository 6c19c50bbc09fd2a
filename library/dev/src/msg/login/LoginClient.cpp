/*
 * Logs a user in by challenge and response, then sends the commands that follow, such as choosing
 * an avatar or registering with a service. Login sends only the name and keeps the password. The
 * server's challenge reaches HandleChallenge, which encrypts the credentials and sends them, and
 * the final reply ends the login in LoginComplete. Reply handlers, added in AfterConnect, admit
 * and decode each message before they touch the client or its listener. Requests that expect an
 * answer carry a correlator and a timer, which most handlers clear by that number. Secrets are
 * wiped from the buffers used here as soon as they are no longer needed.
 */
#include "library/dev/src/msg/login/LoginClient.h"

#include <cstring>

#include <cryptopp/misc.h>
#include <cryptopp/secblock.h>

#include "library/dev/src/msg/ChannelKind.h"
#include "library/dev/src/msg/login/LoginEncryption.h"
#include "library/dev/src/msg/login/LoginLog.h"
#include "library/dev/src/net/AddressUtils.h"
#include "library/dev/src/net/ClientNetworkInterface.h"

namespace LoginService {

namespace {

// Gives 0 when the sender set no correlator, so listeners can see 0 for messages that answer no
// particular request.
unsigned int LoginCorrelatorOf(const NET::RefCountedMessage& message)
{
    const NET::SessionLayer& session = message.GetSessionLayer();
    return session.HasFlag(NET::SessionLayer::kCorrelatorFlag) ? session.GetCorrelator() : 0;
}

// The serialised plaintext of a secret record, in a buffer that wipes itself;
// the archive's own blocks are wiped before they are released.
template <class T>
void SerializeSecret(const T& record, unsigned int version, CryptoPP::SecByteBlock& out)
{
    NET::Serializer::OArchive ar;
    // Shared by the normal and the failing path. It overwrites the full capacity of each block,
    // not just the part in use, and the const_cast is needed because begin() gives read-only
    // blocks.
    const auto wipeArchive = [&ar] {
        for (const ACE_Message_Block* block = ar.begin(); block; block = block->cont()) {
            auto* const writable = const_cast<ACE_Message_Block*>(block);
            CryptoPP::SecureWipeBuffer(reinterpret_cast<CryptoPP::byte*>(writable->base()), writable->size());
        }
    };
    try {
        // The version goes first and the fields after it, both written by hand so that the caller
        // chooses the version.
        NET::Serializer::WriteVersion(version, ar);
        NET::Serializer::Form<T>::Write(record, ar);
        // Sized to the sum of all blocks, so the copies below fill it exactly.
        out.New(ar.total_length());
        CryptoPP::byte* at = out.begin();
        // The archive may spread its output over several linked blocks. They are joined here
        // because Encrypt takes one continuous buffer.
        for (const ACE_Message_Block* block = ar.begin(); block; block = block->cont()) {
            std::memcpy(at, block->rd_ptr(), block->length());
            at += block->length();
        }
    } catch (...) {
        // A failed write can leave part of the secret in the archive, so it is wiped before the
        // exception goes on.
        wipeArchive();
        throw;
    }
    wipeArchive();
}

// Wipes a secret record when its scope ends, however it ends.
template <class T>
struct WipeOnExit
{
    // Only a reference, so the guard must be declared after its record. Locals are destroyed in
    // reverse order, and the wipe then runs while the record still exists.
    T& record;
    ~WipeOnExit() { record.Wipe(); }
};

// For records without secrets. The buffers used here are not wiped, so credentials go through
// SerializeSecret instead.
template <class T>
NET::Data LoginBody(const T& record)
{
    NET::Data body;
    NET::Serializer::ToData(record, body);
    return body;
}

} // namespace

// The default does nothing, as do the four below, so a listener needs to override only the events
// it cares about.
void RequestHandler::RequestError(unsigned int, unsigned int)
{
}

void RequestHandler::HandleMatrixInfo(unsigned int, const std::string&, const std::string&)
{
}

void RequestHandler::HandlePutIntoJail(unsigned int)
{
}

void RequestHandler::HandleRemovedFromJail()
{
}

void RequestHandler::HandleOnHold(unsigned int, const MESSAGE::LoginService::OnHoldInfo&)
{
}

// The base class gets the listener as well, but this class keeps its own pointer so it can call
// the login events without a cast. The encryptor is built once from the key path and serves all
// later answers.
LoginClient::LoginClient(RequestHandler* listener_, const std::string& keyPath)
    : MESSAGE::BaseClient("LIS", 0, listener_)
    , encryptor(CreateLoginEncryptor(keyPath))
    , listener(listener_)
{
    SetClientLogger(LoginService::GetLogger());
}

// Covers a client destroyed in the middle of a login, when neither LoginComplete nor Logout has
// wiped the password.
LoginClient::~LoginClient()
{
    ForgetPassword();
    MESSAGE::LoginService::WipeString(additional);
}

// Safe to call repeatedly: Login, LoginComplete, Logout and the destructor all use it, whether or
// not a password is stored.
void LoginClient::ForgetPassword()
{
    MESSAGE::LoginService::WipeString(password);
}

// Prepares a new connection: without these handlers no login reply would be processed. A null
// interface leaves everything as it was.
void LoginClient::AfterConnect(NET::ClientNetworkInterface* networkInterface, unsigned int streamId)
{
    if (!networkInterface)
        return;
    networkInterface->AddMessageHandler(new AuthErrorHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new ChallengeHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new AuthentificationHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new MatrixInfoHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new EventPutIntoJailMessageHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new EventRemoveFromJailMessageHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new OnHoldHandler(networkInterface, this));
    // Looked up from the local address of this stream and kept, because HandleChallenge puts it
    // into the encrypted answer.
    adapterAddress = NET::GetMacAddressForIp(networkInterface->GetLocalAddress(streamId));
    SYS_LOG_DEBUG(GetLogger(), "LoginClient", "Client MAC address %llu",
                  static_cast<unsigned long long>(adapterAddress));
}

// Common exit for all commands of this client. A correlator is optional: commands without one get
// no timer, so no time-out is reported for them.
void LoginClient::SendLoginCommand(std::uint8_t command, const NET::Data& body, bool withCorrelator,
                                   unsigned int correlator, const char* serviceCode)
{
    NET::ClientNetworkInterface* const networkInterface = GetNetworkInterface();
    if (!networkInterface)
        return;
    NET::Message message;
    message.Create();
    message.GetApplicationLayer().AddMessage(command, body);
    // Three characters, padded with 0 and never read past a shorter code's end.
    char code[4] = {0, 0, 0, 0};
    // Stops at the third character, at the terminator or at once for a null code. "AB" becomes
    // 'A', 'B', 0, 0.
    for (int i = 0; i < 3 && serviceCode && serviceCode[i] != 0; ++i)
        code[i] = serviceCode[i];
    message.GetSessionLayer().SetServiceCode(code);
    if (withCorrelator) {
        message.GetSessionLayer().SetCorrelator(correlator);
        // The timer starts before the message is pushed, so it already exists when the reply's
        // handler comes to remove it.
        AddRequestTimer(correlator, GetRequestTimeout());
    }
    networkInterface->PushMessageToStream(GetStreamId(), message);
}

// Starts a login and returns its correlator, or 0 when not connected, in which case nothing is
// stored. Only the name is sent now. The other values wait for the challenge, and a second call
// replaces those of the first.
unsigned int LoginClient::Login(const std::string& login_, const std::string& password_,
                                const std::string& additional_, std::uint16_t firstVersion_,
                                std::uint16_t secondVersion_)
{
    if (!IsConnected())
        return 0;
    // The normalised name is stored and used in both the request and the challenge answer, so the
    // two cannot differ.
    login = MESSAGE::NormalizeNameCase(login_);
    // The old bytes are wiped before the buffer can be reused or released.
    ForgetPassword();
    password = password_;
    // Treated like the password, since it is also sent only in encrypted form.
    MESSAGE::LoginService::WipeString(additional);
    additional = additional_;
    answerFlag = true;
    firstVersion = firstVersion_;
    secondVersion = secondVersion_;
    MESSAGE::LoginService::LoginRequest request;
    request.login = login;
    const unsigned int correlator = NextCorrelator();
    // Set before the request goes out, because HandleChallenge ignores any challenge that arrives
    // while this is false.
    loginInProgress = true;
    SendLoginCommand(108, LoginBody(request), true, correlator);
    return correlator;
}

// Second half of the login: packs the stored credentials with the server's challenge, encrypts
// them and sends the result. It returns nothing, so each failure after the first check is reported
// through RequestError.
void LoginClient::HandleChallenge(unsigned int correlator, const std::string& challenge)
{
    // Nobody asked: the answer would carry the credentials of no login, or
    // of one that ended.
    if (!loginInProgress) {
        SYS_LOG_WARN(GetLogger(), "LoginClient", "Challenge[%u] outside a login, ignored", correlator);
        return;
    }
    // Names and passwords of exactly the maximum length still pass. Longer ones are reported and
    // never encrypted.
    if (login.size() > kMaxLoginLength || password.size() > kMaxPasswordLength) {
        RemoveRequestTimer(correlator);
        if (listener)
            listener->RequestError(correlator, kAnswerNotSent);
        return;
    }
    NET::Data cipher;
    {
        // The inner block limits how long the plain credentials exist: the record and the
        // plaintext buffer are both gone before the cipher is sent.
        MESSAGE::LoginService::ChallengeAnswer answer;
        const WipeOnExit<MESSAGE::LoginService::ChallengeAnswer> wipeAnswer{answer};
        answer.challenge = challenge;
        answer.login = login;
        answer.password = password;
        answer.additional = additional;
        answer.answerFlag = answerFlag;
        answer.adapterAddress = adapterAddress;
        // The record holds signed fields. The 16 bits stay the same, but a value above 32767
        // changes its look: 40000 becomes -25536.
        answer.firstVersion = static_cast<std::int16_t>(firstVersion);
        answer.secondVersion = static_cast<std::int16_t>(secondVersion);
        CryptoPP::SecByteBlock plaintext;
        // The answer is written at version 4, fixed here and not taken from the record's
        // registered version.
        SerializeSecret(answer, 4, plaintext);
        cipher = Encrypt(encryptor.get(), plaintext.begin(), plaintext.size());
    }
    // An empty result is how a failed encryption shows itself.
    if (cipher.GetSize() == 0) {
        SYS_LOG_ERROR(GetLogger(), "LoginClient", "Login Encryption failed");
        // The login request's time-out is gone already: without this the
        // listener would wait for ever.
        RemoveRequestTimer(correlator);
        if (listener)
            listener->RequestError(correlator, kNotEncrypted);
        return;
    }
    // Keeps the challenge's correlator, so the final reply still matches the number that Login
    // returned. This also starts a new timer in place of the one ChallengeHandler removed.
    SendLoginCommand(65, cipher, true, correlator);
}

// Encrypts and sends the two matrix values as a new request. A result of 0 means nothing was sent,
// either for lack of a connection or because encryption failed. The listener is not told, so the
// caller has to check it.
unsigned int LoginClient::ReplyMatrix(const std::string& first, const std::string& values)
{
    if (!IsConnected())
        return 0;
    NET::Data cipher;
    {
        MESSAGE::LoginService::MatrixAnswer answer;
        // Wipes the values when the block ends, even if serialising or encrypting throws.
        const WipeOnExit<MESSAGE::LoginService::MatrixAnswer> wipeAnswer{answer};
        answer.first = first;
        answer.values = values;
        CryptoPP::SecByteBlock plaintext;
        SerializeSecret(answer, 0, plaintext);
        cipher = Encrypt(encryptor.get(), plaintext.begin(), plaintext.size());
    }
    if (cipher.GetSize() == 0) {
        SYS_LOG_ERROR(GetLogger(), "LoginClient", "Login Encryption failed");
        return 0;
    }
    // Taken only after the encryption worked, so a failed attempt uses up no number.
    const unsigned int correlator = NextCorrelator();
    SendLoginCommand(77, cipher, true, correlator);
    return correlator;
}

// Unlike the other requests, a missing connection is also reported to the listener, under
// correlator 0, before 0 is returned.
unsigned int LoginClient::SelectAvatar(unsigned int avatarId)
{
    if (!IsConnected()) {
        if (listener)
            listener->RequestError(0, kNotConnected);
        return 0;
    }
    MESSAGE::LoginService::AvatarSelection selection;
    selection.avatarId = avatarId;
    const unsigned int correlator = NextCorrelator();
    SendLoginCommand(113, LoginBody(selection), true, correlator);
    return correlator;
}

// The command has no content, so an empty body is sent. The correlator ties the answer to this
// call.
unsigned int LoginClient::UpdateAvatarList()
{
    if (!IsConnected())
        return 0;
    const unsigned int correlator = NextCorrelator();
    SendLoginCommand(203, NET::Data(), true, correlator);
    return correlator;
}

// Ends the login locally first, so this happens even without a connection and a late challenge
// finds no login to answer. The server is then told without a correlator, as no reply is awaited.
void LoginClient::Logout()
{
    loginInProgress = false;
    ForgetPassword();
    if (!IsConnected())
        return;
    SendLoginCommand(161, NET::Data(), false, 0);
}

// Announces the client to another service, addressed by the first three characters of its code.
// The partition comes from LoginComplete, so call this after the login has succeeded.
void LoginClient::RegisterToService(const std::string& serviceCode)
{
    if (!IsConnected())
        return;
    MESSAGE::LoginService::PartitionMessage message;
    message.partition = partition;
    SendLoginCommand(1, LoginBody(message), false, 0, serviceCode.c_str());
}

// Closes a successful login: stores the partition for RegisterToService, stops the timer and makes
// further challenges be ignored.
void LoginClient::LoginComplete(unsigned int correlator, unsigned int partition_)
{
    SYS_LOG_DEBUG(GetLogger(), "LoginClient", "LoginComplete partition[%u]", partition_);
    partition = partition_;
    RemoveRequestTimer(correlator);
    loginInProgress = false;
    // Authenticated: the password has no further use.
    ForgetPassword();
}

// Holds the client weakly, so a handler that outlives it can notice. The filter is the message
// type the handler reacts to.
LoginReplyHandler::LoginReplyHandler(NET::NetworkInterface* owner, std::uint8_t filter, std::uint8_t queueFlag,
                                     LoginClient* client_, const char* catalogueName_)
    : NET::MessageHandler(owner, filter, queueFlag, false)
    , client(client_->GetHandle())
    , catalogueName(catalogueName_)
{
}

// The cast down from the base type is valid because the constructor accepts only a LoginClient.
LoginClient* LoginReplyHandler::GetClient() const
{
    return static_cast<LoginClient*>(client.lock().get());
}

// Leaves the checks to the shared AdmitReply. A null result means the message must be dropped.
LoginClient* LoginReplyHandler::Admit(unsigned int streamId) const
{
    return static_cast<LoginClient*>(MESSAGE::AdmitReply(client, streamId, catalogueName));
}

// Common start of the handlers that need a body: returns the client once the message has an entry,
// is admitted and has been decoded, otherwise null. Callers must not use the body after null. Only
// serialiser exceptions are caught, and failureIsError decides whether they are logged as errors
// or at debug level.
template <class Body>
LoginClient* LoginReplyHandler::AdmitAndRead(unsigned int streamId, const NET::RefCountedMessage& message, Body& body,
                                             const char* prefix, bool failureIsError) const
{
    if (!message.GetEntry())
        return nullptr;
    LoginClient* const target = Admit(streamId);
    if (!target)
        return nullptr;
    try {
        message.Read(body);
    } catch (const NET::Serializer::Exception& error) {
        if (failureIsError)
            SYS_LOG_ERROR(GetLogger(), "LoginClient", "%sException[%s]", prefix, error.what());
        else
            SYS_LOG_DEBUG(GetLogger(), "LoginClient", "%sException[%s]", prefix, error.what());
        return nullptr;
    }
    return target;
}

AuthErrorHandler::AuthErrorHandler(NET::NetworkInterface* owner, LoginClient* client_)
    : LoginReplyHandler(owner, 113, 1, client_, "[Login] LoginReply")
{
}

// Passes the server's code on to RequestError. The timer is removed first, so the same request
// does not also report a time-out.
void AuthErrorHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    MESSAGE::LoginService::ReplyCode reply;
    LoginClient* const target = AdmitAndRead(streamId, message, reply, "AuthErrorHandler ");
    if (!target)
        return;
    const unsigned int correlator = LoginCorrelatorOf(message);
    SYS_LOG_DEBUG(GetLogger(), "LoginClient", "AuthErrorHandler code[%d] correlator[%u]", reply.code, correlator);
    target->RemoveRequestTimer(correlator);
    if (RequestHandler* const listener = target->GetListener())
        listener->RequestError(correlator, static_cast<unsigned int>(reply.code));
}

ChallengeHandler::ChallengeHandler(NET::NetworkInterface* owner, LoginClient* client_)
    : LoginReplyHandler(owner, 111, 1, client_, "[Login] SendChallengeToClient")
{
}

void ChallengeHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    MESSAGE::LoginService::ChallengeMessage challenge;
    LoginClient* const target = AdmitAndRead(streamId, message, challenge, "ChallengeHandler ");
    if (!target)
        return;
    const unsigned int correlator = LoginCorrelatorOf(message);
    // The challenge answers the login request, so its timer ends here. HandleChallenge starts
    // another one if it sends the credentials.
    target->RemoveRequestTimer(correlator);
    target->HandleChallenge(correlator, challenge.challenge);
}

AuthentificationHandler::AuthentificationHandler(NET::NetworkInterface* owner, LoginClient* client_)
    : LoginReplyHandler(owner, 12, 0, client_, "[Login] Authentification Reply")
{
}

void AuthentificationHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    MESSAGE::LoginService::LoginInfos infos;
    LoginClient* const target = AdmitAndRead(streamId, message, infos, "AuthentificationHandler ");
    if (!target)
        return;
    const unsigned int correlator = LoginCorrelatorOf(message);
    // Must come before the listener is called: a listener that calls RegisterToService at once
    // then sends the new partition.
    target->LoginComplete(correlator, infos.partition);
    if (RequestHandler* const listener = target->GetListener())
        listener->HandleLoginInfos(correlator, infos);
}

MatrixInfoHandler::MatrixInfoHandler(NET::NetworkInterface* owner, LoginClient* client_)
    : LoginReplyHandler(owner, 13, 0, client_, "[Login] Matrix Informations")
{
}

// Passes both strings to the listener unchanged and keeps none of them. ReplyMatrix is the call
// that sends matrix values back.
void MatrixInfoHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    MESSAGE::LoginService::MatrixInformation info;
    LoginClient* const target = AdmitAndRead(streamId, message, info, "MatrixInfoHandler ");
    if (!target)
        return;
    const unsigned int correlator = LoginCorrelatorOf(message);
    if (RequestHandler* const listener = target->GetListener())
        listener->HandleMatrixInfo(correlator, info.first, info.second);
}

EventPutIntoJailMessageHandler::EventPutIntoJailMessageHandler(NET::NetworkInterface* owner, LoginClient* client_)
    : LoginReplyHandler(owner, 173, 1, client_, "[Login] Event Put Into Jail")
{
}

// An event and not an answer to a request, so there is no correlator to read and no timer to stop.
void EventPutIntoJailMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    MESSAGE::LoginService::JailEvent event;
    LoginClient* const target = AdmitAndRead(streamId, message, event, "");
    if (!target)
        return;
    if (RequestHandler* const listener = target->GetListener())
        listener->HandlePutIntoJail(event.duration);
}

EventRemoveFromJailMessageHandler::EventRemoveFromJailMessageHandler(NET::NetworkInterface* owner,
                                                                     LoginClient* client_)
    : LoginReplyHandler(owner, 174, 1, client_, "[Login] Event Remove From Jail")
{
}

// Uses Admit alone, so it does not ask for a message entry as the handlers with a body do. The
// event itself is the whole information.
void EventRemoveFromJailMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage&)
{
    // The body is never read.
    LoginClient* const target = Admit(streamId);
    if (!target)
        return;
    if (RequestHandler* const listener = target->GetListener())
        listener->HandleRemovedFromJail();
}

OnHoldHandler::OnHoldHandler(NET::NetworkInterface* owner, LoginClient* client_)
    : LoginReplyHandler(owner, 30, 0, client_, "[Login] OnHoldCommand")
{
}

// Reports unreadable bodies as errors, where the other handlers use debug level.
void OnHoldHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    MESSAGE::LoginService::OnHoldInfo info;
    LoginClient* const target = AdmitAndRead(streamId, message, info, "OnHoldHandler ", true);
    if (!target)
        return;
    const unsigned int correlator = LoginCorrelatorOf(message);
    // Being put on hold counts as an answer, so the request no longer times out while the user
    // waits.
    target->RemoveRequestTimer(correlator);
    if (RequestHandler* const listener = target->GetListener())
        listener->HandleOnHold(correlator, info);
}

} // namespace LoginService
