// The session's first requests against the stand-in, driven by the client's
// own message-layer clients over 127.0.0.1: the login with its encrypted
// answer, the avatar selection, the partition registrations, the avatar,
// friend and black-list answers, and a second login of the account.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/avatar/AvatarMessages.h"
#include "library/dev/src/avatar/ClientAvatarService.h"
#include "library/dev/src/avatar/RequestHandler.h"
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/msg/friend/FriendClient.h"
#include "library/dev/src/msg/login/LoginClient.h"
#include "library/dev/src/msg/login/LoginEncryption.h"
#include "library/dev/src/msg/notify/client/Client.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "server/Passwords.h"
#include "server/tests/RoadSupport.h"
#include "server/tests/LoginPlayer.h"
#include "server/testing/ServerThread.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using BriskServerTest::Completion;
using BriskServerTest::Player;

const char* const kAdaPassword = "ada-offline-1";
const char* const kBeaPassword = "bea-offline-2";

struct NetworkUp
{
    NetworkUp() { NET::Initialize(); }
};

// The server's messages of one type as they reach the client.
class Recorder : public NET::MessageHandler
{
public:
    Recorder(NET::NetworkInterface* owner, std::uint8_t type, std::vector<NET::Data>& seen)
        : NET::MessageHandler(owner, type, false)
        , seen(seen)
    {
    }
    void HandleMessage(unsigned int, const NET::RefCountedMessage& message) override
    {
        seen.push_back(message.GetEntry()->second);
    }

private:
    std::vector<NET::Data>& seen;
};

// The avatar service's reply codes reach RequestError of the avatar
// listener; the login's reach the login listener. Both are named RequestError,
// so the avatar side goes through this adapter.
class AvatarListener : public Avatar::RequestHandler
{
public:
    explicit AvatarListener(Player& player) : player(player) {}
    void RequestError(unsigned int c, unsigned int code) override { player.Add("avatar reply", c, code); }
    void RequestTimeout(unsigned int c) override { player.Add("avatar timeout", c); }
    void ReplyCharacteristics(const MESSAGE::AvatarCharacteristicsMessage& message) override
    {
        player.characteristics.push_back(message);
    }
    void ReplyActivityStatistics(const MESSAGE::ActivityStatisticsMessage&) override {}

private:
    Player& player;
};

class LoginRoadTest : public ::testing::Test, private NetworkUp
{
protected:
    void SetUp() override { StartServer(); }
    ~LoginRoadTest() override
    {
        players.clear();
        raws.clear();
        if (server)
            server->Stop();
    }
    void StartServer()
    {
        BriskServer::ServerOptions options;
        options.clientDir = folder.Path();
        options.deterministic = true;
        server = std::make_unique<BriskServer::ServerThread>(options);
        std::string reason;
        ASSERT_TRUE(server->Start(reason)) << reason;
    }
    Player& NewPlayer(bool withLoginClient = true)
    {
        players.push_back(std::make_unique<Player>(folder.Join("key.pb")));
        Player& player = *players.back();
        EXPECT_TRUE(player.Connect(server->GetPort()));
        EXPECT_TRUE(PumpUntil([&] { return player.completion.complete; })) << log.Dump();
        if (withLoginClient)
            player.login.Initialize(&player.net, player.stream);
        return player;
    }
    // A stream that speaks the login by hand: what the server sends back, by type.
    struct Raw
    {
        Player* player = nullptr;
        std::vector<NET::Data> challenges;
        std::vector<NET::Data> infos;
        std::vector<NET::Data> codes;
    };
    // Kept with the fixture: its recorders outlive the test's scopes.
    Raw* NewRaw()
    {
        raws.push_back(std::make_unique<Raw>());
        Raw* const raw = raws.back().get();
        raw->player = &NewPlayer(false);
        NET::ClientNetworkInterface& net = raw->player->net;
        net.AddMessageHandler(new Recorder(&net, 111, raw->challenges));
        net.AddMessageHandler(new Recorder(&net, 12, raw->infos));
        net.AddMessageHandler(new Recorder(&net, 113, raw->codes));
        return raw;
    }
    static void Send(Raw& raw, std::uint8_t type, const NET::Data& body, std::uint32_t correlator)
    {
        NET::Message message;
        message.GetApplicationLayer().AddMessage(type, body);
        message.GetSessionLayer().SetServiceCode("LIS");
        message.GetSessionLayer().SetCorrelator(correlator);
        raw.player->net.PushMessageToStream(raw.player->stream, message);
    }
    // 108, and the challenge of the 111 that answers it.
    std::string AskChallenge(Raw& raw)
    {
        MESSAGE::LoginService::LoginRequest request;
        request.login = "Ada";
        const std::size_t before = raw.challenges.size();
        Send(raw, 108, MESSAGE::ToDataAtVersion(request, 0), 7);
        EXPECT_TRUE(PumpUntil([&] { return raw.challenges.size() > before; })) << log.Dump();
        if (raw.challenges.size() == before)
            return std::string();
        MESSAGE::LoginService::ChallengeMessage challenge;
        NET::Serializer::FromData(raw.challenges.back(), challenge);
        return challenge.challenge;
    }
    NET::Data Encrypted(const MESSAGE::LoginService::ChallengeAnswer& answer, unsigned int version)
    {
        const NET::Data plaintext = MESSAGE::ToDataAtVersion(answer, version);
        const auto encryptor = LoginService::CreateLoginEncryptor(folder.Join("key.pb"));
        return LoginService::Encrypt(encryptor.get(), reinterpret_cast<const std::uint8_t*>(plaintext.GetBytes()),
                                     plaintext.GetSize());
    }
    static MESSAGE::LoginService::ChallengeAnswer Answer(const std::string& challenge,
                                                         const std::string& login = "Ada",
                                                         const std::string& password = kAdaPassword)
    {
        MESSAGE::LoginService::ChallengeAnswer answer;
        answer.challenge = challenge;
        answer.login = login;
        answer.password = password;
        answer.answerFlag = true;
        answer.adapterAddress = 0x0A0B0C0D0E0F;
        answer.firstVersion = 1;
        return answer;
    }
    static std::int32_t LastCode(const Raw& raw)
    {
        MESSAGE::LoginService::ReplyCode code;
        NET::Serializer::FromData(raw.codes.back(), code);
        return code.code;
    }
    bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 5000)
    {
        return BriskServerTest::PumpEachUntil(players, condition, milliseconds);
    }
    void Pump(int milliseconds)
    {
        PumpUntil([] { return false; }, milliseconds);
    }
    // Logged in and, when asked, with the avatar selected.
    Player& LoggedIn(const std::string& name, const char* password, std::uint32_t avatar = 0)
    {
        Player& player = NewPlayer();
        const unsigned int c = player.login.Login(name, password, "", 1, 0);
        EXPECT_TRUE(PumpUntil([&] { return !player.calls.empty(); })) << log.Dump();
        EXPECT_EQ(player.calls.front().rfind("infos " + std::to_string(c), 0), 0u)
            << ::testing::PrintToString(player.calls);
        if (avatar != 0) {
            const unsigned int s = player.login.SelectAvatar(avatar);
            const std::string answer = "login error " + std::to_string(s) + " 0";
            EXPECT_TRUE(PumpUntil([&] { return player.Saw(answer); })) << log.Dump();
        }
        return player;
    }
    bool ServerSaid(const std::string& text, const std::string& level = "")
    {
        return PumpUntil([&] { return log.Contains(text, level, "Quarrow.Server"); });
    }
    void ExpectNoPasswordLogged()
    {
        for (const TST::LogEntry& entry : log.Entries()) {
            EXPECT_EQ(entry.message.find(kAdaPassword), std::string::npos) << entry.logger << ": " << entry.message;
            EXPECT_EQ(entry.message.find(kBeaPassword), std::string::npos) << entry.logger << ": " << entry.message;
        }
    }

    // Request time-outs of the friend client run on the process-wide
    // reactor: a manual one keeps them still.
    NETTEST::ManualTimerClock clock{true};
    TST::LogCapture log;
    TST::TempDir folder;
    std::unique_ptr<BriskServer::ServerThread> server;
    std::vector<std::unique_ptr<Player>> players;
    std::vector<std::unique_ptr<Raw>> raws;
};

TEST_F(LoginRoadTest, TheKeyFileLoadsInTheClientsEncryptorAndEachStartMakesANewKey)
{
    const std::string first = folder.ReadFile("key.pb");
    ASSERT_FALSE(first.empty());
    std::size_t start = 0;
    while (start < first.size()) {
        const std::size_t end = first.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "every line ends";
        EXPECT_LE(end - start, 64u);
        start = end + 1;
    }
    EXPECT_NE(LoginService::CreateLoginEncryptor(folder.Join("key.pb")), nullptr);

    server->Stop();
    StartServer();
    const std::string second = folder.ReadFile("key.pb");
    EXPECT_NE(second, first);
    EXPECT_NE(LoginService::CreateLoginEncryptor(folder.Join("key.pb")), nullptr);
}

TEST_F(LoginRoadTest, LoginSelectionAndRegistrations)
{
    Player& ada = NewPlayer();
    const unsigned int c = ada.login.Login("ada", kAdaPassword, "", 1, 0);
    ASSERT_NE(c, 0u);
    ASSERT_TRUE(PumpUntil([&] { return !ada.calls.empty(); })) << log.Dump();
    const BriskServer::CannedData& data = server->GetServer().GetData();
    EXPECT_EQ(ada.calls[0], "infos " + std::to_string(c) + " " + std::to_string(data.server.partitionBase));
    ASSERT_EQ(ada.infos.avatars.size(), 2u);
    EXPECT_EQ(ada.infos.avatars.count(1001), 1u);
    EXPECT_EQ(ada.infos.avatars.count(1002), 1u);
    EXPECT_EQ(ada.infos.avatars[1001].name, "Ada Quill");
    EXPECT_EQ(ada.infos.avatars[1001].level, 7);
    EXPECT_EQ(ada.infos.serviceVersions, data.server.serviceVersions) << "read at version 5";
    EXPECT_EQ(ada.infos.connectionTicket, data.server.connectionTicket);
    EXPECT_EQ(ada.infos.serverDate, data.server.serverDate);
    EXPECT_TRUE(log.Contains("LoginComplete partition[" + std::to_string(data.server.partitionBase) + "]"))
        << log.Dump();
    EXPECT_TRUE(log.Contains("login accepted for account Ada", "INFO", "Quarrow.Server"));

    const unsigned int refused = ada.login.SelectAvatar(5);
    ASSERT_TRUE(PumpUntil([&] { return ada.Saw("login error " + std::to_string(refused) + " 3"); })) << log.Dump();
    const unsigned int foreign = ada.login.SelectAvatar(1003);
    ASSERT_TRUE(PumpUntil([&] { return ada.Saw("login error " + std::to_string(foreign) + " 3"); }))
        << "Bea's avatar is not Ada's";
    const unsigned int selected = ada.login.SelectAvatar(1001);
    ASSERT_TRUE(PumpUntil([&] { return ada.Saw("login error " + std::to_string(selected) + " 0"); }))
        << log.Dump();
    EXPECT_TRUE(log.Contains("avatar 1001 selected", "INFO", "Quarrow.Server"));

    const std::vector<std::string> services{"JPX", "AVA", "NOT", "GRP", "NPC", "INV", "MEW", "FRI", "ACH"};
    for (const std::string& code : services)
        ada.login.RegisterToService(code);
    for (const std::string& code : services)
        EXPECT_TRUE(ServerSaid("partition registered for " + code, "INFO")) << code;
    ExpectNoPasswordLogged();
}

TEST_F(LoginRoadTest, RefusedLoginsGetCodeTwoAndTheFifthClosesTheStream)
{
    Player& ada = NewPlayer();
    struct Attempt
    {
        const char* login;
        const char* password;
        const char* logged;
    };
    const std::vector<Attempt> attempts{{"ada", "wrong", "login refused for account Ada"},
                                        {"nobody", kAdaPassword, "login refused for account Nobody"},
                                        {"bea", kAdaPassword, "login refused for account Bea"},
                                        {"ada", "", "login refused for account Ada"},
                                        {"ada", "ADA-OFFLINE-1", "login refused for account Ada"}};
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        SCOPED_TRACE(attempts[i].login + std::string(" ") + attempts[i].password);
        const unsigned int c = ada.login.Login(attempts[i].login, attempts[i].password, "", 1, 0);
        ASSERT_TRUE(PumpUntil([&] { return ada.calls.size() == i + 1; })) << log.Dump();
        EXPECT_EQ(ada.calls[i], "login error " + std::to_string(c) + " 2");
        EXPECT_TRUE(log.Contains(attempts[i].logged, "WARN", "Quarrow.Server")) << log.Dump();
    }
    EXPECT_TRUE(ServerSaid("session 1 closed", "INFO")) << log.Dump();
    EXPECT_TRUE(PumpUntil([&] { return ada.completion.dropped; })) << "the client sees its stream end";
    ExpectNoPasswordLogged();
}

TEST_F(LoginRoadTest, RequestsNeedALoginAndTheZoneChatAndLobbyCodesASelectedAvatar)
{
    Player& early = NewPlayer();
    early.login.RegisterToService("AVA");
    EXPECT_TRUE(ServerSaid("refused from stream 1: not logged in", "WARN"));
    log.Clear();

    Player& ada = LoggedIn("Ada", kAdaPassword);
    NET::Message chat;
    chat.GetApplicationLayer().AddMessage(7, NET::Data());
    chat.GetSessionLayer().SetServiceCode("MEW");
    ada.net.PushMessageToStream(ada.stream, chat);
    EXPECT_TRUE(ServerSaid("refused from stream 2: no avatar selected", "WARN")) << log.Dump();
    const unsigned int update = ada.login.UpdateAvatarList();
    EXPECT_TRUE(PumpUntil([&] { return ada.Saw("login error " + std::to_string(update) + " 0"); }));

    ada.login.Logout();
    EXPECT_TRUE(ServerSaid("account Ada logged out", "INFO"));
    ada.login.RegisterToService("FRI");
    EXPECT_TRUE(ServerSaid("refused from stream 2: not logged in", "WARN")) << "the logout ends the login";
}

TEST_F(LoginRoadTest, AvatarCharacteristicsOfTheAccountsOwnAvatarsOnly)
{
    Player& ada = LoggedIn("Ada", kAdaPassword);
    AvatarListener listener(ada);
    Avatar::ClientAvatarService avatars(&listener);
    avatars.SetConnection(&ada.net, ada.stream, {});

    // Asked before the selection, as the online hub does; sent reliably.
    const unsigned int c = avatars.RequestCharacteristics(1001);
    ASSERT_NE(c, 0u);
    ASSERT_TRUE(PumpUntil([&] { return !ada.characteristics.empty(); })) << log.Dump();

    // The answer is the acknowledgement: as if it had been lost, the
    // retransmitter's copy of the request arrives again.
    MESSAGE::CharacteristicsRequestMessage again;
    again.correlator = c;
    again.avatarId = 1001;
    NET::Message resent;
    resent.GetApplicationLayer().AddMessage(70, MESSAGE::ToDataAtVersion(again, 0));
    resent.GetSessionLayer().SetServiceCode("AVA");
    resent.GetSessionLayer().SetCorrelator(c);
    resent.GetSessionLayer().SetFlags(resent.GetSessionLayer().GetFlags() | NET::SessionLayer::kRequestFlag);
    ada.net.PushMessageToStream(ada.stream, resent);
    const std::string replayed = "RetransmittableMsgQueue: Resending msg (correlator=" + std::to_string(c) + ") for stream 1";
    EXPECT_TRUE(PumpUntil([&] { return log.Contains(replayed); })) << "the kept answer is sent again";
    Pump(200);
    ASSERT_EQ(ada.characteristics.size(), 1u) << "the repeated answer reaches the listener once";
    const MESSAGE::AvatarCharacteristicsMessage& record = ada.characteristics[0];
    EXPECT_EQ(record.correlator, c);
    EXPECT_EQ(record.avatarId, 1001u);
    EXPECT_EQ(record.name, "Ada Quill");
    EXPECT_EQ(record.hair, "Hair-AB-12");
    EXPECT_EQ(record.level, 7u);
    EXPECT_EQ(record.nationality, "GB") << "read at version 13";

    for (const unsigned int id : {5u, 1003u}) {
        SCOPED_TRACE(id);
        avatars.RequestCharacteristics(id);
        EXPECT_TRUE(ServerSaid("characteristics of avatar " + std::to_string(id) + " refused for account Ada",
                               "WARN"));
    }
    Pump(200);
    EXPECT_EQ(ada.characteristics.size(), 1u) << "nothing of another account is sent";

    const unsigned int friendRequest = avatars.AddFriend("Bob");
    ASSERT_TRUE(PumpUntil([&] { return ada.Saw("avatar reply " + std::to_string(friendRequest) + " 1"); }))
        << log.Dump();
    EXPECT_TRUE(log.Contains("AvatarError: [ReplyCode 1][Reply Unknown command][Correlator " +
                             std::to_string(friendRequest) + "]"))
        << log.Dump();
}

TEST_F(LoginRoadTest, FriendListAndBlackListOfTheFirstRequests)
{
    Player& ada = LoggedIn("Ada", kAdaPassword, 1001);
    Friend::Client friends;
    friends.SetNetworkInterface(&ada.net);
    friends.SetStreamId(ada.stream);
    friends.SetListener(&ada);
    friends.RegisterHandlers();
    Notify::Client::Client notifications(&ada);
    notifications.Initialize(&ada.net, ada.stream);

    const unsigned int list = friends.RequestFriendList();
    ASSERT_TRUE(PumpUntil([&] { return ada.Saw("friends " + std::to_string(list) + " 0"); })) << log.Dump();
    EXPECT_TRUE(log.Contains("Receive Friends[0]"));
    const unsigned int added = friends.AddFriendInCache(1003);
    ASSERT_TRUE(PumpUntil([&] { return ada.Saw("friend reply " + std::to_string(added) + " 0"); })) << log.Dump();

    const unsigned int black = notifications.GetBlackList();
    ASSERT_TRUE(PumpUntil([&] { return ada.Saw("black list " + std::to_string(black) + " 0"); })) << log.Dump();
    EXPECT_TRUE(log.Contains("HandleBlackList[0]", "INFO"));
    EXPECT_EQ(friends.CountPendingRequests(), 0u);
}

TEST_F(LoginRoadTest, ASecondLoginOfTheAccountEndsTheFirstSession)
{
    Player& first = LoggedIn("Ada", kAdaPassword, 1001);
    Player& bea = LoggedIn("Bea", kBeaPassword, 1003);
    Pump(100);
    EXPECT_EQ(first.calls.size(), 2u) << "Bea's login leaves Ada's session alone";
    EXPECT_FALSE(first.completion.dropped);

    Player& second = LoggedIn("Ada", kAdaPassword);
    ASSERT_TRUE(PumpUntil([&] { return first.Saw("login error 0 19"); })) << ::testing::PrintToString(first.calls);
    EXPECT_TRUE(ServerSaid("session 1 closed", "INFO")) << log.Dump();
    EXPECT_TRUE(PumpUntil([&] { return first.completion.dropped; }));
    EXPECT_EQ(second.infos.partition, server->GetServer().GetData().server.partitionBase + 2)
        << "one partition a login";
    EXPECT_FALSE(bea.completion.dropped);
    EXPECT_FALSE(bea.Saw("login error 0 19"));
}

TEST_F(LoginRoadTest, EveryVersionOfTheAnswerIsReadAndTheChallengeIsHexadecimal)
{
    for (const unsigned int version : {0u, 3u, 4u}) {
        SCOPED_TRACE(version);
        const auto raw = NewRaw();
        const std::string challenge = AskChallenge(*raw);
        EXPECT_EQ(challenge.size(), 32u);
        EXPECT_EQ(challenge.find_first_not_of("0123456789abcdef"), std::string::npos) << challenge;
        Send(*raw, 65, Encrypted(Answer(challenge), version), 7);
        EXPECT_TRUE(PumpUntil([&] { return !raw->infos.empty() || !raw->codes.empty(); })) << log.Dump();
        EXPECT_EQ(raw->infos.size(), 1u);
        EXPECT_TRUE(raw->codes.empty());
    }
}

TEST_F(LoginRoadTest, AReplayedAnswerIsRefusedOnItsOwnStreamAndOnAnother)
{
    const auto first = NewRaw();
    const NET::Data recorded = Encrypted(Answer(AskChallenge(*first)), 4);
    Send(*first, 65, recorded, 7);
    ASSERT_TRUE(PumpUntil([&] { return first->infos.size() == 1; })) << log.Dump();

    Send(*first, 65, recorded, 8);
    ASSERT_TRUE(PumpUntil([&] { return first->codes.size() == 1; })) << log.Dump();
    EXPECT_EQ(LastCode(*first), 2) << "a challenge is valid once";

    const auto other = NewRaw();
    AskChallenge(*other);
    Send(*other, 65, recorded, 7);
    ASSERT_TRUE(PumpUntil([&] { return other->codes.size() == 1; })) << log.Dump();
    EXPECT_EQ(LastCode(*other), 2) << "and only on its own stream";
    Pump(100);
    EXPECT_TRUE(other->infos.empty());
    EXPECT_EQ(log.Count("login refused for account Ada: no challenge of this stream answered", "WARN",
                        "Quarrow.Server"),
              2);
    ExpectNoPasswordLogged();
}

TEST_F(LoginRoadTest, AnswersThatCannotBeReadAreRefusedWithAWarning)
{
    struct Case
    {
        std::string name;
        std::function<NET::Data(const std::string& challenge)> body;
        std::string logged;
    };
    const std::vector<Case> cases{
        {"short ciphertext", [](const std::string&) { return NET::Data(10, "0123456789"); },
         "login refused for account : a ciphertext of 10 bytes, 256 expected"},
        {"no OAEP block", [](const std::string&) { return NET::Data(256, std::string(256, '\x01').data()); },
         "login refused for account : a ciphertext that does not decrypt"},
        {"plaintext of no answer",
         [this](const std::string&) {
             const std::string bytes = "\x04\0\0\0\xff\xff\xff\x7f";
             const auto encryptor = LoginService::CreateLoginEncryptor(folder.Join("key.pb"));
             return LoginService::Encrypt(encryptor.get(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                          bytes.size());
         },
         "login refused for account : an answer that does not decode"},
        {"login of 51 bytes",
         [this](const std::string& c) { return Encrypted(Answer(c, std::string(51, 'a')), 4); },
         "login refused for account : login or password too long"},
        {"password of 101 bytes",
         [this](const std::string& c) { return Encrypted(Answer(c, "Ada", std::string(101, 'p')), 4); },
         "login refused for account Ada: login or password too long"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const auto raw = NewRaw();
        const std::string challenge = AskChallenge(*raw);
        Send(*raw, 65, row.body(challenge), 7);
        ASSERT_TRUE(PumpUntil([&] { return raw->codes.size() == 1; })) << log.Dump();
        EXPECT_EQ(LastCode(*raw), 2);
        EXPECT_TRUE(raw->infos.empty());
        EXPECT_TRUE(log.Contains(row.logged, "WARN", "Quarrow.Server")) << log.Dump();
    }
}

TEST_F(LoginRoadTest, TwoDeterministicRunsLogTheSameServerLines)
{
    const auto run = [this] {
        log.Clear();
        Player& ada = LoggedIn("Ada", kAdaPassword, 1001);
        ada.login.RegisterToService("AVA");
        EXPECT_TRUE(ServerSaid("partition registered for AVA"));
        Player& wrong = NewPlayer();
        wrong.login.Login("bea", "nope", "", 1, 0);
        EXPECT_TRUE(ServerSaid("login refused for account Bea"));
        players.clear();
        server->Stop();
        std::vector<std::string> lines;
        for (const TST::LogEntry& entry : log.Entries())
            if (entry.logger == "Quarrow.Server")
                lines.push_back(entry.level + " " + entry.message);
        return lines;
    };
    const std::vector<std::string> first = run();
    StartServer();
    const std::vector<std::string> second = run();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    ExpectNoPasswordLogged();
}

} // namespace

namespace {

// Streams still to log in are not counted at accept: the session limit
// holds at the login, which is refused with the stream closed.
TEST_F(LoginRoadTest, ALoginBeyondTheSessionLimitIsRefused)
{
    server->Stop();
    BriskServer::CannedData data;
    std::string file, reason;
    ASSERT_TRUE(BriskServer::LoadCannedData(BRISK_SERVER_DATA_DIR, data, file, reason)) << reason;
    std::map<std::string, BriskServer::Account> third;
    ASSERT_TRUE(BriskServer::ParseAccounts(
        "{\"accounts\": [" + BriskServer::FormatAccountEntry("Cy", "cy-offline-3") + "]}", third, reason))
        << reason;
    data.accounts.insert(third.begin(), third.end());
    data.server.sessionLimit = 2;
    BriskServer::ServerOptions options;
    options.clientDir = folder.Path();
    options.deterministic = true;
    server = std::make_unique<BriskServer::ServerThread>(options, data);
    ASSERT_TRUE(server->Start(reason)) << reason;

    Player& ada = NewPlayer();
    Player& bea = NewPlayer();
    const unsigned int a = ada.login.Login("Ada", kAdaPassword, "", 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return !ada.calls.empty(); })) << log.Dump();
    EXPECT_EQ(ada.calls.front().rfind("infos " + std::to_string(a), 0), 0u);
    // Two streams wait again: the third is accepted.
    Player& cy = NewPlayer();
    const unsigned int b = bea.login.Login("Bea", kBeaPassword, "", 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return !bea.calls.empty(); })) << log.Dump();
    EXPECT_EQ(bea.calls.front().rfind("infos " + std::to_string(b), 0), 0u);

    const unsigned int c = cy.login.Login("Cy", "cy-offline-3", "", 1, 0);
    EXPECT_TRUE(ServerSaid("login refused for account Cy: session limit reached", "WARN")) << log.Dump();
    EXPECT_TRUE(PumpUntil([&] { return cy.Saw("login error " + std::to_string(c) + " 2"); }))
        << ::testing::PrintToString(cy.calls);
    EXPECT_TRUE(ServerSaid("session 3 closed")) << log.Dump();
}

} // namespace
