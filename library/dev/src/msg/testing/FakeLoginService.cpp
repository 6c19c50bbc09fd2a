/*
 * Plays the server side of a login over a loopback TCP socket, for tests. A handler for each login
 * command passes what arrives to Receive, which journals it, decodes or decrypts the body, stores
 * the result for the test to inspect, and answers. Some answers are built in, such as the
 * challenge that follows a login request; the others are those a test scripted for that command,
 * and they are sent last. Replies carry the request's correlator. Handlers run when messages are
 * processed, so a test must call Listen first and then keep calling HandleQueuedMessages.
 */
#include "library/dev/src/msg/testing/FakeLoginService.h"

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/osrng.h>
#include <cryptopp/queue.h>

#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/ServerNetworkInterface.h"

namespace MSGTEST {

namespace {

// Every command a login client sends.
const std::uint8_t kLoginCommands[] = {108, 65, 77, 113, 203, 161, 1};

} // namespace

// Unpacks the header fields that Receive needs. It keeps a reference to the service, so the
// service must stay at one address and outlive its handlers.
class FakeLoginService::CommandHandler : public NET::MessageHandler
{
public:
    CommandHandler(NET::ServerNetworkInterface* owner, std::uint8_t command, FakeLoginService& service_)
        : NET::MessageHandler(owner, command, false)
        , service(service_)
    {
    }
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override
    {
        const NET::ApplicationLayer::Entry* const entry = message.GetEntry();
        if (!entry)
            return;
        const NET::SessionLayer& session = message.GetSessionLayer();
        // The code is taken as exactly three characters, without relying on a terminating zero.
        const std::string code(session.GetServiceCode(), 3);
        // Without the flag the correlator counts as 0, which Send in turn takes as "set none".
        const std::uint32_t correlator =
            session.HasFlag(NET::SessionLayer::kCorrelatorFlag) ? session.GetCorrelator() : 0;
        service.Receive(entry->first, streamId, code, correlator, entry->second);
    }

private:
    FakeLoginService& service;
};

LoginKeys LoginKeys::Generate(unsigned int bits)
{
    CryptoPP::AutoSeededRandomPool random;
    LoginKeys keys;
    keys.privateKey.GenerateRandomWithKeySize(random, bits);
    return keys;
}

// Writes the public half of the key as lower-case hex of its DER form. The noisy form holds the
// same digits with colons, line breaks and words between them, for readers that must skip whatever
// is not a hex digit.
std::string LoginKeys::PublicKeyText(bool noisy) const
{
    const CryptoPP::RSA::PublicKey publicKey(privateKey);
    CryptoPP::ByteQueue der;
    publicKey.Save(der);
    std::string hex;
    // The encoder owns the sink and deletes it, while the sink only refers to hex. Digits are
    // grouped in pairs, so the noisy form reads "30:82:".
    CryptoPP::HexEncoder encoder(new CryptoPP::StringSink(hex), false, 2, noisy ? ":" : "");
    der.CopyTo(encoder);
    encoder.MessageEnd();
    if (!noisy)
        return hex;
    // Line breaks of both kinds, blanks and punctuation: none is a hex digit.
    std::string text = "# point\r\n";
    for (std::size_t i = 0; i < hex.size(); ++i) {
        text += hex[i];
        // Breaks after every 48 characters, colons included, which is 16 bytes of key. The two
        // kinds alternate: i = 47 gives " ;\n\t" and i = 95 gives "\r\n".
        if (i % 48 == 47)
            text += (i / 48) % 2 ? "\r\n" : " ;\n\t";
    }
    return text + "\n-- stop --\n";
}

// Undoes RSA-OAEP with SHA-1. The ciphertext must be exactly one block, 256 bytes for a 2048-bit
// key. The output is first sized to the maximum, 214 bytes for that key, and then cut to the real
// length; after a false result its content must not be used.
bool DecryptLoginBody(const CryptoPP::RSA::PrivateKey& privateKey, const std::string& ciphertext,
                      std::string& plaintext)
{
    try {
        CryptoPP::AutoSeededRandomPool random;
        const CryptoPP::RSAES_OAEP_SHA_Decryptor decryptor(privateKey);
        if (ciphertext.size() != decryptor.FixedCiphertextLength())
            return false;
        plaintext.assign(decryptor.MaxPlaintextLength(ciphertext.size()), '\0');
        const CryptoPP::DecodingResult result =
            decryptor.Decrypt(random, reinterpret_cast<const CryptoPP::byte*>(ciphertext.data()), ciphertext.size(),
                              reinterpret_cast<CryptoPP::byte*>(&plaintext[0]));
        if (!result.isValidCoding)
            return false;
        plaintext.resize(result.messageLength);
        return true;
    } catch (const CryptoPP::Exception&) {
        return false;
    }
}

bool ReadChallengeAnswer(const std::string& plaintext, MESSAGE::LoginService::ChallengeAnswer& answer,
                         unsigned int& version)
{
    try {
        const NET::Data clear(static_cast<unsigned int>(plaintext.size()), plaintext.data());
        NET::Serializer::IArchive ar(clear);
        // The version is read separately, not through FromData, so that it can be reported to the
        // caller. It is set before the fields are read and may therefore have changed even when
        // the result is false.
        NET::Serializer::ReadVersion(ar);
        version = ar.version;
        NET::Serializer::Read(answer, ar);
        return true;
    } catch (const NET::Serializer::Exception&) {
        return false;
    }
}

FakeLoginService::FakeLoginService(ACE_Reactor* reactor, const CryptoPP::RSA::PrivateKey& privateKey_)
    : server(std::make_unique<NET::ServerNetworkInterface>(reactor))
    , privateKey(privateKey_)
{
    // The server already exists here, being built in the initializer list, and each handler needs
    // it as its owner.
    for (const std::uint8_t command : kLoginCommands)
        server->AddMessageHandler(new CommandHandler(server.get(), command, *this));
}

FakeLoginService::~FakeLoginService()
{
    // Connections are closed while all members still exist, since the handlers refer back to this
    // object.
    server->CloseAll();
}

bool FakeLoginService::Listen()
{
    // Port 0 lets the system pick a free port, so that tests running side by side do not collide.
    address = ACE_INET_Addr(static_cast<u_short>(0), "127.0.0.1");
    return server->ListenTCP(address, 16, nullptr, nullptr);
}

void FakeLoginService::HandleQueuedMessages()
{
    server->HandleQueuedMessages();
}

// Replaces any earlier script for the command. The replies are not used up: they go out each time
// the command arrives. An empty list is still a script, and for 113 it silences the built-in
// reply.
void FakeLoginService::Script(std::uint8_t command, std::vector<Reply> replies)
{
    scripts[command] = std::move(replies);
}

FakeLoginService::Reply FakeLoginService::ReplyCodeReply(std::int32_t code)
{
    MESSAGE::LoginService::ReplyCode reply;
    reply.code = code;
    return {113, EncodeBody(reply, 0)};
}

FakeLoginService::Reply FakeLoginService::OnHoldReply(std::uint32_t waitingTime, std::uint32_t position,
                                                      std::uint32_t queueSize)
{
    MESSAGE::LoginService::OnHoldInfo info;
    info.waitingTime = waitingTime;
    info.position = position;
    info.queueSize = queueSize;
    return {30, EncodeBody(info, 0)};
}

FakeLoginService::Reply FakeLoginService::LoginInfosReply(const MESSAGE::LoginService::LoginInfos& infos,
                                                          unsigned int version)
{
    return {12, EncodeBody(infos, version)};
}

FakeLoginService::Reply FakeLoginService::MatrixInfoReply(const std::string& first, const std::string& second)
{
    MESSAGE::LoginService::MatrixInformation info;
    info.first = first;
    info.second = second;
    return {13, EncodeBody(info, 0)};
}

// Gives 0 both for a command that has not arrived and for one that came without a correlator; the
// journal tells them apart.
std::uint32_t FakeLoginService::GetLastCorrelator(std::uint8_t command) const
{
    const auto found = lastCorrelators.find(command);
    return found == lastCorrelators.end() ? 0 : found->second;
}

void FakeLoginService::Receive(std::uint8_t command, unsigned int streamId, const std::string& service,
                               std::uint32_t correlator, const NET::Data& body)
{
    // Recorded before the body is looked at, so a message that fails to decode still shows up in
    // the journal.
    journal.push_back(service + " " + std::to_string(command));
    lastCorrelators[command] = correlator;
    try {
        switch (command) {
        case 108: {
            MESSAGE::LoginService::LoginRequest request;
            NET::Serializer::FromData(body, request);
            loginName = request.login;
            MESSAGE::LoginService::ChallengeMessage reply;
            reply.challenge = challenge;
            // Sent in any case; replies scripted for 108 follow the challenge and do not replace
            // it.
            Send(streamId, {111, EncodeBody(reply, 0)}, correlator);
            break;
        }
        case 65: {
            std::string plaintext;
            MESSAGE::LoginService::ChallengeAnswer answer;
            if (!DecryptLoginBody(privateKey, std::string(body.GetBytes(), body.GetSize()), plaintext)
                || !ReadChallengeAnswer(plaintext, answer, answerVersion)) {
                // Counts failed decryption and failed parsing alike. Returning here also skips the
                // scripted replies, so an unreadable answer gets no response.
                ++undecryptable;
                return;
            }
            answers.push_back(answer);
            break;
        }
        case 77: {
            std::string plaintext;
            MESSAGE::LoginService::MatrixAnswer answer;
            if (!DecryptLoginBody(privateKey, std::string(body.GetBytes(), body.GetSize()), plaintext)) {
                ++undecryptable;
                return;
            }
            NET::Serializer::FromData(NET::Data(static_cast<unsigned int>(plaintext.size()), plaintext.data()),
                                      answer);
            matrixAnswers.push_back(answer);
            break;
        }
        case 113: {
            MESSAGE::LoginService::AvatarSelection selection;
            NET::Serializer::FromData(body, selection);
            selectedAvatars.push_back(selection.avatarId);
            // Here a script replaces the built-in reply code 0, so that a test can refuse the
            // selection without a success being sent first.
            if (!scripts.count(113))
                Send(streamId, ReplyCodeReply(0), correlator);
            break;
        }
        case 1: {
            MESSAGE::LoginService::PartitionMessage message;
            NET::Serializer::FromData(body, message);
            // Kept by service code, so a later message for the same service overwrites the earlier
            // partition.
            partitions[service] = message.partition;
            break;
        }
        // Commands without a case, such as 203 and 161, are only journaled and then given their
        // scripted replies.
        default:
            break;
        }
    } catch (const NET::Serializer::Exception&) {
        ++undecryptable;
        return;
    }
    SendReplies(streamId, command, correlator);
}

void FakeLoginService::SendReplies(unsigned int streamId, std::uint8_t command, std::uint32_t correlator)
{
    const auto found = scripts.find(command);
    if (found == scripts.end())
        return;
    for (const Reply& reply : found->second)
        Send(streamId, reply, correlator);
}

void FakeLoginService::Send(unsigned int streamId, const Reply& reply, std::uint32_t correlator)
{
    NET::Message answer;
    answer.GetApplicationLayer().AddMessage(reply.type, reply.body);
    if (correlator)
        answer.GetSessionLayer().SetCorrelator(correlator);
    server->PushMessage(streamId, answer, true);
}

} // namespace MSGTEST
