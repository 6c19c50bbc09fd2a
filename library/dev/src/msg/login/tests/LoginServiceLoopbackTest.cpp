// The login road against the fake login service on 127.0.0.1, over real
// sockets on one reactor.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/msg/login/LoginClient.h"
#include "library/dev/src/msg/testing/FakeLoginService.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

struct NetworkUp
{
    NetworkUp() { NET::Initialize(); }
};

const MSGTEST::LoginKeys& RoadKeys()
{
    static const MSGTEST::LoginKeys keys = MSGTEST::LoginKeys::Generate(2048);
    return keys;
}

class RoadListener : public LoginService::RequestHandler
{
public:
    void RequestError(unsigned int c, unsigned int code) override { Add("error", c, code); }
    void RequestTimeout(unsigned int c) override { Add("timeout", c); }
    void HandleLoginInfos(unsigned int c, const MESSAGE::LoginService::LoginInfos& infos) override
    {
        Add("infos", c, infos.partition);
        avatars = infos.avatars.size();
    }
    void HandleOnHold(unsigned int c, const MESSAGE::LoginService::OnHoldInfo& info) override
    {
        Add("hold", c, info.position);
    }
    void HandleMatrixInfo(unsigned int c, const std::string& first, const std::string&) override
    {
        calls.push_back("matrix " + std::to_string(c) + " " + first);
    }
    void Add(const std::string& what, unsigned int a, unsigned int b = 0)
    {
        calls.push_back(what + " " + std::to_string(a) + " " + std::to_string(b));
    }
    std::vector<std::string> calls;
    std::size_t avatars = 0;
};

class Completion : public NET::ConnectionHandler
{
public:
    void ConnectionError(std::uint32_t) override {}
    void ConnectionAttemptFailed(std::uint32_t) override {}
    void ConnectionDrop(std::uint32_t) override {}
    void ConnectionComplete(std::uint32_t) override { complete = true; }
    bool complete = false;
};

class LoginServiceLoopbackTest : public ::testing::Test, private NetworkUp
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.Listen());
        ACE_INET_Addr address = service.GetAddress();
        stream = connection.ConnectNonBlocking(address, 0x20000, 0x20000, &completion, false);
        ASSERT_NE(stream, 0u);
        ASSERT_TRUE(PumpUntil([&] { return completion.complete; }));
        client.Initialize(&connection, stream);
    }
    ~LoginServiceLoopbackTest() override
    {
        connection.CloseAll();
    }
    bool PumpUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            ACE_Time_Value wait(0, 5000);
            reactor.handle_events(&wait);
            service.HandleQueuedMessages();
            connection.HandleQueuedMessages();
        }
        return true;
    }

    // Request time-outs run on the process-wide reactor: a manual one keeps them still.
    NETTEST::ManualTimerClock clock{true};
    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    MSGTEST::FakeLoginService service{&reactor, RoadKeys().privateKey};
    NET::ClientNetworkInterface connection{&reactor};
    Completion completion;
    std::uint32_t stream = 0;
    TST::TempDir folder;
    RoadListener listener;
    TST::LogCapture capture;
    LoginService::LoginClient client{&listener, folder.WriteFile("key.pb", RoadKeys().PublicKeyText())};
};

TEST_F(LoginServiceLoopbackTest, TheWholeRoad)
{
    MESSAGE::LoginService::LoginInfos infos;
    infos.partition = 4711;
    infos.avatars[31].name = "Avatar";
    service.Script(65, {MSGTEST::FakeLoginService::OnHoldReply(30, 2, 10),
                        MSGTEST::FakeLoginService::LoginInfosReply(infos, 5)});
    const std::string password = "correct horse battery";

    const unsigned int c = client.Login("jOHN_doE", password, "extra", 2, 7);
    ASSERT_TRUE(PumpUntil([&] { return listener.calls.size() == 2; })) << ::testing::PrintToString(listener.calls);
    EXPECT_EQ(service.GetLoginName(), "John_doe");
    EXPECT_EQ(service.GetLastCorrelator(108), c);
    EXPECT_EQ(service.GetLastCorrelator(65), c);
    ASSERT_EQ(service.GetChallengeAnswers().size(), 1u);
    EXPECT_EQ(service.CountUndecryptable(), 0);
    const MESSAGE::LoginService::ChallengeAnswer& answer = service.GetChallengeAnswers()[0];
    EXPECT_EQ(service.GetChallengeAnswerVersion(), 4u);
    EXPECT_EQ(answer.challenge, "0123456789abcdef");
    EXPECT_EQ(answer.login, "John_doe");
    EXPECT_EQ(answer.password, password);
    EXPECT_EQ(answer.additional, "extra");
    EXPECT_TRUE(answer.answerFlag);
    EXPECT_EQ(answer.adapterAddress, client.GetAdapterAddress());
    EXPECT_EQ(answer.firstVersion, 2);
    EXPECT_EQ(answer.secondVersion, 7);

    // The on-hold message took the timer away; the authentication reply ended the login.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"hold " + std::to_string(c) + " 2",
                                                        "infos " + std::to_string(c) + " 4711"}));
    EXPECT_EQ(listener.avatars, 1u);
    EXPECT_EQ(client.GetPartition(), 4711u);
    EXPECT_TRUE(capture.Contains("LoginComplete partition[4711]", "DEBUG", "Quarrow.NET"));
    EXPECT_EQ(client.CountRequestTimers(), 0u);

    const unsigned int selection = client.SelectAvatar(31);
    ASSERT_TRUE(PumpUntil([&] { return listener.calls.size() == 3; }));
    EXPECT_EQ(listener.calls.back(), "error " + std::to_string(selection) + " 0");
    EXPECT_EQ(service.GetSelectedAvatars(), (std::vector<std::uint32_t>{31}));

    client.RegisterToService("AVA");
    client.RegisterToService("NOT");
    ASSERT_TRUE(PumpUntil([&] { return service.GetPartitions().size() == 2; }));
    EXPECT_EQ(service.GetPartitions(), (std::map<std::string, std::uint32_t>{{"AVA", 4711}, {"NOT", 4711}}));
    EXPECT_EQ(service.GetJournal(),
              (std::vector<std::string>{"LIS 108", "LIS 65", "LIS 113", "AVA 1", "NOT 1"}));
    EXPECT_EQ(client.CountRequestTimers(), 0u);

    for (const TST::LogEntry& entry : capture.Entries())
        EXPECT_EQ(entry.message.find(password), std::string::npos) << entry.message;
}

TEST_F(LoginServiceLoopbackTest, ARefusedSelectionAndTheMatrixStep)
{
    service.Script(65, {MSGTEST::FakeLoginService::MatrixInfoReply("C3 D9", "")});
    service.Script(113, {MSGTEST::FakeLoginService::ReplyCodeReply(5)});
    const unsigned int c = client.Login("someone", "pw", "", 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !listener.calls.empty(); }));
    EXPECT_EQ(listener.calls[0], "matrix " + std::to_string(c) + " C3 D9");

    const unsigned int matrix = client.ReplyMatrix("C3 D9", "4455");
    ASSERT_TRUE(PumpUntil([&] { return service.GetMatrixAnswers().size() == 1; }));
    EXPECT_EQ(service.GetLastCorrelator(77), matrix);
    EXPECT_EQ(service.GetMatrixAnswers()[0].first, "C3 D9");
    EXPECT_EQ(service.GetMatrixAnswers()[0].values, "4455");

    const unsigned int selection = client.SelectAvatar(8);
    ASSERT_TRUE(PumpUntil([&] { return listener.calls.size() == 2; }));
    EXPECT_EQ(listener.calls[1], "error " + std::to_string(selection) + " 5");
}

} // namespace
