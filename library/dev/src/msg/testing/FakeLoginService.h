#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ace/INET_Addr.h>
#include <cryptopp/rsa.h>

#include "library/dev/src/msg/login/LoginMessages.h"
#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Serializer.h"

class ACE_Reactor;

namespace NET {
class ServerNetworkInterface;
}

namespace MSGTEST {

// An RSA key pair made at test time; the private key never leaves the test.
struct LoginKeys
{
    static LoginKeys Generate(unsigned int bits);

    // The public key as "key.pb" holds it: DER SubjectPublicKeyInfo in
    // hexadecimal, with line breaks and, when noisy, characters that are no
    // hexadecimal digits between the bytes.
    std::string PublicKeyText(bool noisy = true) const;

    CryptoPP::RSA::PrivateKey privateKey;
};

// A body with the version word of the caller's choice.
template <class T>
NET::Data EncodeBody(const T& record, unsigned int version)
{
    NET::Serializer::OArchive ar;
    NET::Serializer::WriteVersion(version, ar);
    NET::Serializer::Form<T>::Write(record, ar);
    return NET::Serializer::GetData(ar);
}

// RSA-OAEP (SHA-1) decryption of one block; false when it does not decrypt.
bool DecryptLoginBody(const CryptoPP::RSA::PrivateKey& privateKey, const std::string& ciphertext,
                      std::string& plaintext);
// A decrypted challenge answer read with the version it carries; false when it does not decode.
bool ReadChallengeAnswer(const std::string& plaintext, MESSAGE::LoginService::ChallengeAnswer& answer,
                         unsigned int& version);

// The login service "LIS" on 127.0.0.1 (ephemeral port), over the network
// layer's server interface: answers a login request (108) with its challenge
// (111), decrypts the challenge answer (65) and the matrix answer (77) with
// the private key, answers the avatar selection (113) with a reply code, and
// sends the scripted replies of a command with the command's correlator.
// Everything received is kept for the test to look at.
class FakeLoginService
{
public:
    struct Reply
    {
        std::uint8_t type = 0;
        NET::Data body;
    };

    FakeLoginService(ACE_Reactor* reactor, const CryptoPP::RSA::PrivateKey& privateKey);
    ~FakeLoginService();
    FakeLoginService(const FakeLoginService&) = delete;
    FakeLoginService& operator=(const FakeLoginService&) = delete;

    // False when no port could be opened.
    bool Listen();
    ACE_INET_Addr GetAddress() const { return address; }
    NET::ServerNetworkInterface& GetInterface() { return *server; }
    // Runs the queued handlers of what arrived.
    void HandleQueuedMessages();

    // 16 bytes unless set.
    void SetChallenge(const std::string& text) { challenge = text; }
    // What the server sends after the command arrives, in this order. A
    // script for 113 replaces the reply code 0.
    void Script(std::uint8_t command, std::vector<Reply> replies);
    // Ready-made replies.
    static Reply ReplyCodeReply(std::int32_t code);
    static Reply OnHoldReply(std::uint32_t waitingTime, std::uint32_t position, std::uint32_t queueSize);
    static Reply LoginInfosReply(const MESSAGE::LoginService::LoginInfos& infos, unsigned int version = 5);
    static Reply MatrixInfoReply(const std::string& first, const std::string& second);

    // "LIS 108", "AVA 1": the service code and the command of every message, in order.
    const std::vector<std::string>& GetJournal() const { return journal; }
    // The login name of the last 108.
    const std::string& GetLoginName() const { return loginName; }
    // Each decrypted answer, read with the version it carries.
    const std::vector<MESSAGE::LoginService::ChallengeAnswer>& GetChallengeAnswers() const { return answers; }
    std::uint32_t GetChallengeAnswerVersion() const { return answerVersion; }
    const std::vector<MESSAGE::LoginService::MatrixAnswer>& GetMatrixAnswers() const { return matrixAnswers; }
    // 65s and 77s whose ciphertext did not decrypt or decode.
    int CountUndecryptable() const { return undecryptable; }
    const std::vector<std::uint32_t>& GetSelectedAvatars() const { return selectedAvatars; }
    // The partition each service was told (command 1), by service code.
    const std::map<std::string, std::uint32_t>& GetPartitions() const { return partitions; }
    // The session correlator of the last message of that command, 0 when none.
    std::uint32_t GetLastCorrelator(std::uint8_t command) const;

private:
    class CommandHandler;
    friend class CommandHandler;

    void Receive(std::uint8_t command, unsigned int streamId, const std::string& service, std::uint32_t correlator,
                 const NET::Data& body);
    void SendReplies(unsigned int streamId, std::uint8_t command, std::uint32_t correlator);
    void Send(unsigned int streamId, const Reply& reply, std::uint32_t correlator);

    std::unique_ptr<NET::ServerNetworkInterface> server;
    CryptoPP::RSA::PrivateKey privateKey;
    ACE_INET_Addr address;
    std::string challenge = "0123456789abcdef";
    std::map<std::uint8_t, std::vector<Reply>> scripts;
    std::vector<std::string> journal;
    std::map<std::uint8_t, std::uint32_t> lastCorrelators;
    std::string loginName;
    std::vector<MESSAGE::LoginService::ChallengeAnswer> answers;
    std::uint32_t answerVersion = 0;
    std::vector<MESSAGE::LoginService::MatrixAnswer> matrixAnswers;
    int undecryptable = 0;
    std::vector<std::uint32_t> selectedAvatars;
    std::map<std::string, std::uint32_t> partitions;
};

} // namespace MSGTEST
