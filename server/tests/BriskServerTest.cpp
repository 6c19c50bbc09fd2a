#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Network.h"
#include "server/CannedData.h"
#include "server/Passwords.h"
#include "server/testing/ServerProcess.h"
#include "library/dev/src/sys/Option.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/ToolRun.h"
#include "library/dev/src/testsupport/WaitUntil.h"

namespace {

TEST(BriskServerTest, ItGetsReadyWritesTheClientsConfigurationAndEndsOnAStopSignal)
{
    BriskServer::ServerProcess server;
    ASSERT_TRUE(server.Start()) << server.GetStandardError();
    const std::string ready = "brisk-server ready main=127.0.0.1:" + std::to_string(server.GetPort())
                              + " clock=127.0.0.1:" + std::to_string(server.GetClockPort())
                              + " http=127.0.0.1:" + std::to_string(server.GetHttpPort()) + "\n";
    EXPECT_NE(server.GetHttpPort(), 0);
    // The ready line reaches standard output after the ready file.
    EXPECT_TRUE(TST::WaitUntil([&] { return server.GetStandardOutput() == ready; }))
        << server.GetStandardOutput();
    EXPECT_EQ(server.GetPort(), server.GetClockPort());

    SYS_Option configuration;
    ASSERT_TRUE(configuration.Load(server.GetClientDir() + "/offline.cfg"));
    ASSERT_TRUE(configuration.SetSection("Server"));
    EXPECT_EQ(configuration.Get("Port", std::uint16_t(0)), server.GetPort());
    EXPECT_EQ(configuration.Get("TimeServerPort", std::uint16_t(0)), server.GetClockPort());
    EXPECT_EQ(configuration.GetString("Name", std::string()), "127.0.0.1");
    EXPECT_EQ(configuration.GetString("TimeServerName", std::string()), "127.0.0.1");
    EXPECT_TRUE(configuration.HasKey("MaintenanceURL"));
    EXPECT_EQ(configuration.GetString("MaintenanceURL", std::string("unset")), "");

    EXPECT_EQ(server.Stop(), 0) << server.GetStandardError();

    BriskServer::ServerProcess interrupted;
    ASSERT_TRUE(interrupted.Start()) << interrupted.GetStandardError();
    EXPECT_EQ(interrupted.Stop(30000, SIGINT), 0) << interrupted.GetStandardError();
}

TEST(BriskServerTest, ABadCannedFileOrOptionEndsWithCodeTwo)
{
    TST::TempDir data;
    const std::string file = data.WriteFile("server.json", "{\"partitionBase\": 1,,}");
    BriskServer::ServerProcess broken({}, data.Path());
    EXPECT_FALSE(broken.Start());
    EXPECT_EQ(broken.WaitForExit(30000), 2);
    EXPECT_NE(("\n" + broken.GetStandardError()).find("\nbrisk-server: " + file + ": "), std::string::npos)
        << broken.GetStandardError();

    BriskServer::ServerProcess unknown({"--unknown"});
    EXPECT_FALSE(unknown.Start());
    EXPECT_EQ(unknown.WaitForExit(30000), 2);
    EXPECT_NE(unknown.GetStandardError().find("usage: brisk-server"), std::string::npos);
}

TEST(BriskServerTest, HashPasswordPrintsAnAccountEntryAndAMissingAccountsFileStopsTheStart)
{
    const TST::CommandRun run =
        TST::RunCommand("printf 'secret words\\n' | '" BRISK_SERVER_PROGRAM "' --hash-password=cy");
    ASSERT_EQ(run.status, 0);
    std::map<std::string, BriskServer::Account> accounts;
    std::string reason;
    ASSERT_TRUE(BriskServer::ParseAccounts("{\"accounts\": [" + run.output + "]}", accounts, reason))
        << reason << run.output;
    ASSERT_EQ(accounts.count("Cy"), 1u);
    EXPECT_TRUE(BriskServer::PasswordMatches(&accounts["Cy"], "secret words"));
    EXPECT_EQ(run.output.find("secret"), std::string::npos);
    EXPECT_EQ(TST::RunCommand("'" BRISK_SERVER_PROGRAM "' --hash-password < /dev/null").status, 2);

    TST::TempDir data;
    data.WriteFile("server.json", TST::RunCommand("cat '" BRISK_SERVER_DATA_DIR "/server.json'").output);
    data.WriteFile("avatars.json", R"({"avatars": []})");
    BriskServer::ServerProcess missing({}, data.Path());
    EXPECT_FALSE(missing.Start());
    EXPECT_EQ(missing.WaitForExit(30000), 2);
    EXPECT_NE(missing.GetStandardError().find("brisk-server: " + data.Join("accounts.json") + ": cannot be read"),
              std::string::npos)
        << missing.GetStandardError();
}

// Connects, sends a request the server refuses, closes.
void PlayOneSession(std::uint16_t port)
{
    ACE_Reactor reactor(new ACE_Select_Reactor, true);
    NET::ClientNetworkInterface client(&reactor);
    const std::uint32_t stream = client.ConnectTCP(ACE_INET_Addr(port, "127.0.0.1"), false, nullptr, 2000);
    ASSERT_NE(stream, 0u);
    NET::Message request;
    request.GetApplicationLayer().AddMessage(3, NET::Data(2, "hi"));
    request.GetSessionLayer().SetServiceCode("MEW");
    client.PushMessageToStream(stream, request);
    for (int i = 0; i < 50; ++i)
        client.HandleEvents(ACE_Time_Value(0, 2000));
    client.CloseAll();
}

TEST(BriskServerTest, TwoDeterministicRunsLogTheSameServerLines)
{
    NET::Initialize();
    std::vector<std::vector<std::string>> runs;
    for (int run = 0; run < 2; ++run) {
        BriskServer::ServerProcess server({"--deterministic"});
        ASSERT_TRUE(server.Start()) << server.GetStandardError();
        PlayOneSession(server.GetPort());
        ASSERT_TRUE(server.WaitForLine("session 1 closed")) << server.GetStandardError();
        EXPECT_EQ(server.Stop(), 0);
        runs.push_back(server.GetServerLines());
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], (std::vector<std::string>{"INFO Quarrow.Server - session 1 connected",
                                                 "WARN Quarrow.Server - refused from stream 1: not logged in",
                                                 "INFO Quarrow.Server - session 1 closed"}));
}

} // namespace
