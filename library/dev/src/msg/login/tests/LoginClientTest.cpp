#include "library/dev/src/msg/login/LoginClient.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/msg/login/LoginEncryption.h"
#include "library/dev/src/msg/testing/FakeLoginService.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using MESSAGE::LoginService::LoginInfos;
using MESSAGE::LoginService::OnHoldInfo;

// Made once: key generation is the slow part.
const MSGTEST::LoginKeys& Keys2048()
{
    static const MSGTEST::LoginKeys keys = MSGTEST::LoginKeys::Generate(2048);
    return keys;
}
const MSGTEST::LoginKeys& Keys1024()
{
    static const MSGTEST::LoginKeys keys = MSGTEST::LoginKeys::Generate(1024);
    return keys;
}

class RecordingListener : public LoginService::RequestHandler
{
public:
    void RequestError(unsigned int c, unsigned int code) override { Add("error", c, code); }
    void RequestTimeout(unsigned int c) override { Add("timeout", c); }
    void HandleLoginInfos(unsigned int c, const LoginInfos& infos) override
    {
        Add("infos", c, infos.partition);
        lastInfos = infos;
    }
    void HandleMatrixInfo(unsigned int c, const std::string& first, const std::string& second) override
    {
        calls.push_back("matrix " + std::to_string(c) + " " + first + " " + second);
    }
    void HandlePutIntoJail(unsigned int duration) override { Add("jail", duration); }
    void HandleRemovedFromJail() override { calls.push_back("freed"); }
    void HandleOnHold(unsigned int c, const OnHoldInfo& info) override
    {
        calls.push_back("hold " + std::to_string(c) + " " + std::to_string(info.waitingTime) + " "
                        + std::to_string(info.position) + " " + std::to_string(info.queueSize));
    }
    void Add(const std::string& what, unsigned int a, unsigned int b = 0)
    {
        calls.push_back(what + " " + std::to_string(a) + " " + std::to_string(b));
    }
    std::vector<std::string> calls;
    LoginInfos lastInfos;
};

// Little-endian body bytes by hand, each number aligned to its size from the first byte.
class Body
{
public:
    Body& U32(std::uint32_t v) { return Align(4).Raw(&v, 4); }
    Body& S32(std::int32_t v) { return Align(4).Raw(&v, 4); }
    Body& S64(std::int64_t v) { return Align(8).Raw(&v, 8); }
    Body& U64(std::uint64_t v) { return Align(8).Raw(&v, 8); }
    Body& Bool(bool v) { return Raw(&v, 1); }
    Body& Str(const std::string& s)
    {
        U32(static_cast<std::uint32_t>(s.size()));
        bytes += s;
        return *this;
    }
    Body& Align(std::size_t n)
    {
        bytes.append((n - bytes.size() % n) % n, '\0');
        return *this;
    }
    Body& Raw(const void* p, std::size_t n)
    {
        bytes.append(static_cast<const char*>(p), n);
        return *this;
    }
    std::string bytes;
};

constexpr std::uint32_t kStream = 5;
constexpr std::uint32_t kPeerStream = 9;

class LoginClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        keyPath = folder.WriteFile("key.pb", Keys2048().PublicKeyText());
        client = std::make_unique<LoginService::LoginClient>(&listener, keyPath);
        client->Initialize(&connection, kStream);
    }

    void Deliver(std::uint8_t type, const std::string& body, std::uint32_t correlator = 0,
                 std::uint32_t streamId = kStream)
    {
        NET::Message packet;
        if (correlator)
            packet.GetSessionLayer().SetCorrelator(correlator);
        packet.GetApplicationLayer().AddMessage(type, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
        ASSERT_TRUE(connection.Inject(streamId, NETTEST::LoopbackAddress(static_cast<std::uint16_t>(6000 + streamId)),
                                      packet));
        connection.HandleQueuedMessages();
    }
    // Login, then the server's challenge: the client's 65 (or nothing) follows.
    unsigned int LoginAndChallenge(const std::string& login, const std::string& password,
                                   const std::string& challenge = "0123456789abcdef")
    {
        const unsigned int c = client->Login(login, password, "", 1, 2);
        Deliver(111, Body().U32(0).Str(challenge).bytes, c);
        return c;
    }
    std::vector<NETTEST::SentPacket> SentOfType(std::uint8_t type) const
    {
        std::vector<NETTEST::SentPacket> found;
        for (const NETTEST::SentPacket& packet : connection.GetSent())
            if (!packet.messages.empty() && packet.messages[0].first == type)
                found.push_back(packet);
        return found;
    }

    NETTEST::ManualTimerClock clock{true};
    NETTEST::RecordingClientInterface connection{clock.GetReactor()};
    TST::TempDir folder;
    std::string keyPath;
    RecordingListener listener;
    std::unique_ptr<LoginService::LoginClient> client;
    TST::LogCapture capture;
};

TEST_F(LoginClientTest, BindingInstallsTheSevenQueuedHandlers)
{
    const struct
    {
        int type;
        int queueFlag;
    } rows[] = {{113, 1}, {111, 1}, {12, 0}, {13, 0}, {173, 1}, {174, 1}, {30, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        auto* const handler = dynamic_cast<LoginService::LoginReplyHandler*>(connection.GetMessageHandler(row.type));
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(handler->GetClient(), client.get());
        EXPECT_EQ(handler->GetQueueFlag(), row.queueFlag);
        EXPECT_FALSE(handler->GetHandleAtOnce());
    }
    EXPECT_TRUE(client->HasEncryptor());
    EXPECT_TRUE(client->IsConnected());
    EXPECT_TRUE(capture.Contains("Client MAC address " + std::to_string(client->GetAdapterAddress()), "DEBUG",
                                 "Quarrow.NET"));
}

TEST_F(LoginClientTest, AnUnboundClientSendsNothingAndReportsTheSelection)
{
    LoginService::LoginClient unbound(&listener, keyPath);
    EXPECT_FALSE(unbound.IsConnected());
    EXPECT_EQ(unbound.Login("someone", "secret", "", 1, 2), 0u);
    EXPECT_EQ(unbound.GetLogin(), "");
    EXPECT_EQ(unbound.UpdateAvatarList(), 0u);
    EXPECT_EQ(unbound.ReplyMatrix("A1", "12"), 0u);
    EXPECT_EQ(unbound.SelectAvatar(3), 0u);
    unbound.Logout();
    unbound.RegisterToService("AVA");
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"error 0 7"}));
    EXPECT_EQ(connection.CountSent(), 0u);
    EXPECT_EQ(unbound.CountPendingMessages(), 0u);
}

TEST_F(LoginClientTest, LoginSendsTheNormalisedNameWithACorrelatorAndATimer)
{
    const unsigned int c = client->Login("jOHN_doE", "pw", "", 1, 2);
    EXPECT_EQ(c, 1u);
    EXPECT_EQ(client->GetLogin(), "John_doe");
    ASSERT_EQ(connection.CountSent(), 1u);
    const NETTEST::SentPacket sent = connection.GetSent()[0];
    EXPECT_EQ(sent.streamId, kStream);
    EXPECT_EQ(sent.serviceCode, "LIS");
    EXPECT_EQ(sent.correlator, 1u);
    EXPECT_EQ(sent.messages.at(0).first, 108);
    EXPECT_EQ(sent.messages.at(0).second, Body().U32(0).Str("John_doe").bytes);
    EXPECT_EQ(client->CountRequestTimers(), 1u);

    // An empty login goes out as an empty string, under the next correlator.
    EXPECT_EQ(client->Login("", "pw", "", 0, 0), 2u);
    EXPECT_EQ(connection.GetSent().back().messages.at(0).second, Body().U32(0).Str("").bytes);
}

TEST_F(LoginClientTest, AnUnansweredLoginTimesOutOnceAndOnHoldRemovesTheTimer)
{
    const unsigned int first = client->Login("a", "pw", "", 0, 0);
    clock.RunFor(60000, 1000);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"timeout " + std::to_string(first) + " 0"}));
    EXPECT_TRUE(capture.Contains("A request has timed out (id is [" + std::to_string(first) + "])"));

    listener.calls.clear();
    const unsigned int second = client->Login("a", "pw", "", 0, 0);
    Deliver(30, Body().U32(0).U32(120).U32(4).U32(900).bytes, second);
    EXPECT_EQ(client->CountRequestTimers(), 0u);
    clock.RunFor(61000, 1000);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"hold " + std::to_string(second) + " 120 4 900"}));
}

TEST_F(LoginClientTest, CredentialLengthsDecideWhetherTheAnswerIsSent)
{
    const struct
    {
        std::size_t login;
        std::size_t password;
        bool sent;
    } rows[] = {{50, 100, true}, {51, 100, false}, {50, 101, false}, {0, 0, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.login) + "/" + std::to_string(row.password));
        connection.ClearSent();
        listener.calls.clear();
        const unsigned int c = LoginAndChallenge(std::string(row.login, 'l'), std::string(row.password, 'p'));
        const std::vector<NETTEST::SentPacket> answers = SentOfType(65);
        if (row.sent) {
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_EQ(answers[0].correlator, c);
            EXPECT_EQ(answers[0].serviceCode, "LIS");
            EXPECT_EQ(answers[0].messages[0].second.size(), 256u);
            EXPECT_EQ(client->CountRequestTimers(), 1u);
            EXPECT_TRUE(listener.calls.empty());
        } else {
            EXPECT_TRUE(answers.empty());
            EXPECT_EQ(listener.calls, (std::vector<std::string>{"error " + std::to_string(c) + " 8"}));
            EXPECT_EQ(client->CountRequestTimers(), 0u);
        }
        client->RemoveAllRequestTimers();
    }
}

TEST_F(LoginClientTest, TheAnswerDecryptsToTheVersionFourRecord)
{
    const unsigned int c = client->Login("jOHN_doE", "pass word", "extra", 3, 65535);
    Deliver(111, Body().U32(7).Str(std::string("ch\0al", 5)).bytes, c);
    const std::vector<NETTEST::SentPacket> answers = SentOfType(65);
    ASSERT_EQ(answers.size(), 1u);
    std::string plaintext;
    ASSERT_TRUE(MSGTEST::DecryptLoginBody(Keys2048().privateKey, answers[0].messages[0].second, plaintext));
    const std::string expected = Body()
                                     .U32(4)
                                     .Str(std::string("ch\0al", 5))
                                     .Str("John_doe")
                                     .Str("pass word")
                                     .Str("extra")
                                     .Bool(true)
                                     .U64(client->GetAdapterAddress())
                                     .Raw("\x03\x00\xff\xff", 4)
                                     .bytes;
    EXPECT_EQ(plaintext, expected);
}

TEST_F(LoginClientTest, AnAnswerThatCannotBeEncryptedIsReportedAndNotSent)
{
    const std::string smallKey = folder.WriteFile("small.pb", Keys1024().PublicKeyText());
    const std::string corrupt = folder.WriteFile("corrupt.pb", "30 82 01 22 zz 00 11 not a key");
    const struct
    {
        const char* name;
        std::string path;
        bool encryptor;
    } rows[] = {{"1024-bit key", smallKey, true},
                {"corrupt file", corrupt, false},
                {"missing file", folder.Join("absent.pb"), false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        NETTEST::RecordingClientInterface other{clock.GetReactor()};
        RecordingListener heard;
        LoginService::LoginClient weak(&heard, row.path);
        EXPECT_EQ(weak.HasEncryptor(), row.encryptor);
        weak.Initialize(&other, kStream);
        capture.Clear();
        const unsigned int c = weak.Login(std::string(50, 'l'), std::string(100, 'p'), "", 1, 1);
        NET::Message packet;
        packet.GetSessionLayer().SetCorrelator(c);
        const std::string body = Body().U32(0).Str("0123456789abcdef").bytes;
        packet.GetApplicationLayer().AddMessage(111, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
        ASSERT_TRUE(other.Inject(kStream, NETTEST::LoopbackAddress(6005), packet));
        other.HandleQueuedMessages();
        EXPECT_EQ(capture.Count("Login Encryption failed", "ERROR", "Quarrow.NET"), 1);
        ASSERT_EQ(other.CountSent(), 1u);
        EXPECT_EQ(other.GetSent()[0].messages[0].first, 108);
        EXPECT_EQ(heard.calls, (std::vector<std::string>{"error " + std::to_string(c) + " 9"}));
        EXPECT_EQ(weak.CountRequestTimers(), 0u);
        EXPECT_EQ(weak.ReplyMatrix("A1", std::string(100, '9')), 0u);
        EXPECT_EQ(capture.Count("Login Encryption failed", "ERROR", "Quarrow.NET"), 2);
    }
}

TEST_F(LoginClientTest, EncryptRefusesWhatDoesNotFitOneBlock)
{
    const std::unique_ptr<LoginService::LoginEncryptor> encryptor = LoginService::CreateLoginEncryptor(keyPath);
    ASSERT_NE(encryptor, nullptr);
    const std::string fits(256 - 42, 'x');
    EXPECT_EQ(LoginService::Encrypt(encryptor.get(), reinterpret_cast<const std::uint8_t*>(fits.data()), fits.size())
                  .GetSize(),
              256u);
    const std::string tooLong(256 - 41, 'x');
    EXPECT_EQ(LoginService::Encrypt(encryptor.get(), reinterpret_cast<const std::uint8_t*>(tooLong.data()),
                                    tooLong.size())
                  .GetSize(),
              0u);
    EXPECT_EQ(LoginService::Encrypt(nullptr, reinterpret_cast<const std::uint8_t*>(fits.data()), 1).GetSize(), 0u);
    // Two encryptions of one plaintext differ: each draws its own padding.
    const NET::Data a = LoginService::Encrypt(encryptor.get(), reinterpret_cast<const std::uint8_t*>("abc"), 3);
    const NET::Data b = LoginService::Encrypt(encryptor.get(), reinterpret_cast<const std::uint8_t*>("abc"), 3);
    EXPECT_NE(std::string(a.GetBytes(), a.GetSize()), std::string(b.GetBytes(), b.GetSize()));
    // The same key without the noise reads as well.
    const std::string plain = folder.WriteFile("plain.pb", Keys2048().PublicKeyText(false));
    EXPECT_NE(LoginService::CreateLoginEncryptor(plain), nullptr);
}

TEST_F(LoginClientTest, AuthenticationReplyByVersion)
{
    // Version 3: per avatar only the ban date, jail duration and period.
    const std::string v3 = Body()
                               .U32(3)
                               .U32(1)
                               .U32(77)
                               .S64(-5)
                               .S32(60)
                               .S32(2)
                               .Str("ticket")
                               .U32(42)
                               .U64(1000)
                               .U64(20)
                               .U64(30)
                               .Bool(true)
                               .bytes;
    // Version 4 adds the avatar's name, level, title, zone and last date, still no service versions.
    const std::string v4 = Body()
                               .U32(4)
                               .U32(1)
                               .U32(77)
                               .S64(-5)
                               .S32(60)
                               .S32(2)
                               .Str("Ann")
                               .S32(9)
                               .Str("Sir")
                               .S64(513)
                               .S64(99)
                               .Str("ticket")
                               .U32(43)
                               .U64(1000)
                               .U64(20)
                               .U64(30)
                               .Bool(false)
                               .bytes;
    // Version 5 ends with the service versions.
    const std::string v5 = Body()
                               .U32(5)
                               .U32(0)
                               .Str("")
                               .U32(44)
                               .U64(1)
                               .U64(2)
                               .U64(3)
                               .Bool(true)
                               .U32(2)
                               .Str("INV")
                               .U32(1)
                               .Str("AVA")
                               .U32(6)
                               .bytes;

    unsigned int c = client->Login("a", "pw", "", 0, 0);
    Deliver(12, v3, c);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"infos " + std::to_string(c) + " 42"}));
    ASSERT_EQ(listener.lastInfos.avatars.count(77), 1u);
    {
        const MESSAGE::LoginService::AvatarInformations& avatar = listener.lastInfos.avatars.at(77);
        EXPECT_EQ(avatar.banDate, -5);
        EXPECT_EQ(avatar.jailDuration, 60);
        EXPECT_EQ(avatar.jailPeriodNumber, 2);
        EXPECT_EQ(avatar.name, "");
        EXPECT_EQ(avatar.level, 0);
        EXPECT_EQ(avatar.currentZone, 0);
    }
    EXPECT_EQ(listener.lastInfos.connectionTicket, "ticket");
    EXPECT_EQ(listener.lastInfos.offlineTime, 30u);
    EXPECT_TRUE(listener.lastInfos.antiTirednessEnabled);
    EXPECT_EQ(client->GetPartition(), 42u);
    EXPECT_EQ(client->CountRequestTimers(), 0u);
    EXPECT_TRUE(capture.Contains("LoginComplete partition[42]", "DEBUG", "Quarrow.NET"));

    Deliver(12, v4, c);
    {
        const MESSAGE::LoginService::AvatarInformations& avatar = listener.lastInfos.avatars.at(77);
        EXPECT_EQ(avatar.name, "Ann");
        EXPECT_EQ(avatar.level, 9);
        EXPECT_EQ(avatar.title, "Sir");
        EXPECT_EQ(avatar.currentZone, 513);
        EXPECT_EQ(avatar.lastConnectionDate, 99);
    }
    EXPECT_TRUE(listener.lastInfos.serviceVersions.empty());
    EXPECT_FALSE(listener.lastInfos.antiTirednessEnabled);
    EXPECT_EQ(client->GetPartition(), 43u);

    Deliver(12, v5, c);
    EXPECT_TRUE(listener.lastInfos.avatars.empty());
    EXPECT_EQ(listener.lastInfos.serviceVersions,
              (std::map<std::string, std::uint32_t>{{"INV", 1}, {"AVA", 6}}));
    EXPECT_EQ(client->GetPartition(), 44u);
}

TEST_F(LoginClientTest, AuthenticationForgetsThePasswordButKeepsTheLogin)
{
    const unsigned int c = client->Login("a", "secret", "", 0, 0);
    EXPECT_TRUE(client->HoldsPassword());
    Deliver(12, Body().U32(3).U32(0).Str("").U32(1).U64(0).U64(0).U64(0).Bool(false).bytes, c);
    EXPECT_FALSE(client->HoldsPassword());
    EXPECT_EQ(client->GetLogin(), "A");

    client->Login("a", "again", "", 0, 0);
    EXPECT_TRUE(client->HoldsPassword());
    client->Logout();
    EXPECT_FALSE(client->HoldsPassword());
    const NETTEST::SentPacket logout = connection.GetSent().back();
    EXPECT_EQ(logout.messages.at(0).first, 161);
    EXPECT_EQ(logout.messages.at(0).second, "");
    EXPECT_EQ(logout.correlator, 0u);
    EXPECT_EQ(logout.serviceCode, "LIS");
}

// Nobody asked: before any login, after its reply, after a Logout and after
// the login was ended otherwise, a challenge gets no answer.
TEST_F(LoginClientTest, ChallengesOutsideALoginAreIgnored)
{
    const auto challengeOutside = [&](std::uint32_t correlator) {
        const std::size_t answers = SentOfType(65).size();
        Deliver(111, Body().U32(0).Str("0123456789abcdef").bytes, correlator);
        EXPECT_EQ(SentOfType(65).size(), answers);
        EXPECT_TRUE(capture.Contains("Challenge[" + std::to_string(correlator) + "] outside a login, ignored", "WARN"));
    };
    challengeOutside(40);
    EXPECT_FALSE(client->IsLoginInProgress());

    const unsigned int c = LoginAndChallenge("a", "secret");
    EXPECT_EQ(SentOfType(65).size(), 1u);
    EXPECT_TRUE(client->IsLoginInProgress());
    Deliver(12, Body().U32(3).U32(0).Str("").U32(1).U64(0).U64(0).U64(0).Bool(false).bytes, c);
    EXPECT_FALSE(client->IsLoginInProgress());
    challengeOutside(c);

    client->Login("a", "again", "", 0, 0);
    client->Logout();
    challengeOutside(41);

    const unsigned int d = client->Login("a", "third", "", 0, 0);
    client->EndLoginExchange();
    challengeOutside(d);
    EXPECT_EQ(SentOfType(65).size(), 1u);
}

TEST_F(LoginClientTest, ReplyCodesReachRequestErrorWhateverTheirValue)
{
    const unsigned int selection = client->SelectAvatar(31);
    EXPECT_EQ(connection.GetSent().back().messages.at(0).second, Body().U32(0).U32(31).bytes);
    EXPECT_EQ(connection.GetSent().back().messages.at(0).first, 113);
    Deliver(113, Body().U32(0).S32(0).bytes, selection);
    // Without a session correlator the reply is for 0.
    Deliver(113, Body().U32(0).S32(19).bytes);
    EXPECT_EQ(listener.calls,
              (std::vector<std::string>{"error " + std::to_string(selection) + " 0", "error 0 19"}));
    EXPECT_EQ(client->CountRequestTimers(), 0u);
    EXPECT_TRUE(capture.Contains("AuthErrorHandler code[0] correlator[" + std::to_string(selection) + "]", "DEBUG"));
}

TEST_F(LoginClientTest, MatrixInformationKeepsTheTimerAndTheAnswerIsEncrypted)
{
    const unsigned int c = client->Login("a", "pw", "", 0, 0);
    Deliver(13, Body().U32(0).Str("B4 C7").Str("hint").bytes, c);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"matrix " + std::to_string(c) + " B4 C7 hint"}));
    EXPECT_EQ(client->CountRequestTimers(), 1u);

    const unsigned int answer = client->ReplyMatrix("B4 C7", "9137");
    EXPECT_EQ(answer, c + 1);
    const std::vector<NETTEST::SentPacket> sent = SentOfType(77);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].correlator, answer);
    std::string plaintext;
    ASSERT_TRUE(MSGTEST::DecryptLoginBody(Keys2048().privateKey, sent[0].messages[0].second, plaintext));
    EXPECT_EQ(plaintext, Body().U32(0).Str("B4 C7").Str("9137").bytes);
    EXPECT_EQ(client->CountRequestTimers(), 2u);
}

TEST_F(LoginClientTest, JailEvents)
{
    Deliver(173, Body().U32(0).U32(3600).bytes);
    // 174 is never read: any body, or none, frees the avatar.
    Deliver(174, "");
    Deliver(174, "\x01\x02\x03");
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"jail 3600 0", "freed", "freed"}));
}

TEST_F(LoginClientTest, RegisterToServiceSendsThePartitionUnderTheServiceCode)
{
    client->LoginComplete(0, 1234);
    client->RegisterToService("AVA");
    client->RegisterToService("NOTIFY");
    client->RegisterToService("G");
    const std::vector<NETTEST::SentPacket> sent = SentOfType(1);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].serviceCode, "AVA");
    EXPECT_EQ(sent[1].serviceCode, "NOT");
    EXPECT_EQ(sent[2].serviceCode, std::string("G\0\0", 3));
    for (const NETTEST::SentPacket& packet : sent) {
        EXPECT_EQ(packet.correlator, 0u);
        EXPECT_EQ(packet.messages[0].second, Body().U32(0).U32(1234).bytes);
    }
    EXPECT_EQ(client->CountRequestTimers(), 0u);
    EXPECT_EQ(client->UpdateAvatarList(), 1u);
    EXPECT_EQ(connection.GetSent().back().messages.at(0).first, 203);
    EXPECT_EQ(connection.GetSent().back().messages.at(0).second, "");
    EXPECT_EQ(client->CountRequestTimers(), 1u);
}

TEST_F(LoginClientTest, BodiesThatDoNotDecodeAreLoggedAndChangeNothing)
{
    const unsigned int c = client->Login("a", "pw", "", 0, 0);
    const struct
    {
        std::uint8_t type;
        std::string body;
        const char* line;
        const char* level;
    } rows[] = {
        {113, Body().U32(0).bytes, "AuthErrorHandler Exception[Read Failed: S32]", "DEBUG"},
        {113, "\x01\x02\x03", "AuthErrorHandler Exception[Read Failed: Version not found]", "DEBUG"},
        {111, Body().U32(0).U32(500).bytes, "ChallengeHandler Exception[Read Failed: std::string (wrong size)]",
         "DEBUG"},
        {30, Body().U32(0).U32(1).U32(2).bytes, "OnHoldHandler Exception[Read Failed: U32]", "ERROR"},
        {173, Body().U32(0).bytes, "Exception[Read Failed: U32]", "DEBUG"},
        {12, Body().U32(5).U32(1000000).bytes, "AuthentificationHandler Exception[Read Failed: U32]", "DEBUG"},
        {13, Body().U32(0).Str("only one").bytes, "MatrixInfoHandler Exception[Read Failed: std::string]", "DEBUG"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        capture.Clear();
        Deliver(row.type, row.body, c);
        EXPECT_EQ(capture.Count(row.line, row.level, "Quarrow.NET"), 1) << capture.Dump();
    }
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(client->CountRequestTimers(), 1u);
    EXPECT_EQ(client->GetPartition(), 0u);
    EXPECT_TRUE(SentOfType(65).empty());
}

TEST_F(LoginClientTest, RepliesFromAPeerStreamAreRefused)
{
    const unsigned int c = client->Login("a", "pw", "", 0, 0);
    const struct
    {
        std::uint8_t type;
        std::string body;
        const char* name;
    } rows[] = {
        {113, Body().U32(0).S32(0).bytes, "[Login] LoginReply"},
        {111, Body().U32(0).Str("0123456789abcdef").bytes, "[Login] SendChallengeToClient"},
        {12, Body().U32(3).U32(0).Str("").U32(9).U64(0).U64(0).U64(0).Bool(false).bytes,
         "[Login] Authentification Reply"},
        {13, Body().U32(0).Str("a").Str("b").bytes, "[Login] Matrix Informations"},
        {173, Body().U32(0).U32(1).bytes, "[Login] Event Put Into Jail"},
        {174, "", "[Login] Event Remove From Jail"},
        {30, Body().U32(0).U32(1).U32(2).U32(3).bytes, "[Login] OnHoldCommand"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        capture.Clear();
        Deliver(row.type, row.body, c, kPeerStream);
        EXPECT_EQ(capture.Count(std::string("Refusing ") + row.name + " from streamId 9: not the service stream",
                                "WARN", "Quarrow.NET"),
                  1);
    }
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(client->GetPartition(), 0u);
    EXPECT_EQ(client->CountRequestTimers(), 1u);
    EXPECT_TRUE(SentOfType(65).empty());
}

TEST_F(LoginClientTest, ADestroyedClientsHandlersDropLateReplies)
{
    const unsigned int c = client->Login("a", "pw", "", 0, 0);
    client.reset();
    Deliver(113, Body().U32(0).S32(3).bytes, c);
    Deliver(174, "");
    Deliver(111, Body().U32(0).Str("0123456789abcdef").bytes, c);
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(connection.CountSent(), 1u);
}

TEST_F(LoginClientTest, NoCredentialReachesTheLog)
{
    const std::string password = "Pa55-w0rd-Secret";
    const std::string values = "MatrixValues-8812";
    const unsigned int c = client->Login("Someone", password, "", 1, 2);
    Deliver(111, Body().U32(0).Str("0123456789abcdef").bytes, c);
    Deliver(13, Body().U32(0).Str("A1 B2").Str("").bytes, c);
    client->ReplyMatrix("A1 B2", values);
    Deliver(12, Body().U32(3).U32(0).Str("").U32(9).U64(0).U64(0).U64(0).Bool(false).bytes, c);
    client->Logout();
    ASSERT_EQ(SentOfType(65).size(), 1u);
    ASSERT_EQ(SentOfType(77).size(), 1u);
    ASSERT_FALSE(capture.Entries().empty());
    for (const TST::LogEntry& entry : capture.Entries()) {
        EXPECT_EQ(entry.message.find(password), std::string::npos) << entry.message;
        EXPECT_EQ(entry.message.find(values), std::string::npos) << entry.message;
    }
}

} // namespace
