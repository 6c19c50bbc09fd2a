/*
 * Starts a server process, connects the hub to it through the harness and checks the connection
 * from both ends: the address the hub was configured with and then chose, and the session line the
 * server writes to its standard error.
 */
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/onlineframework/OnlineClient.h"
#include "server/testing/HubHarness.h"
#include "server/testing/ServerProcess.h"

namespace {

TEST(HubHarnessTest, TheHubConnectsToTheStandIn)
{
    BriskServer::ServerProcess server;
    ASSERT_TRUE(server.Start()) << server.GetStandardError();
    BriskServer::HubHarness harness(server);
    ASSERT_TRUE(harness.IsConfigured());
    EXPECT_EQ(harness.GetHub().GetServerHost(), "127.0.0.1");
    EXPECT_EQ(harness.GetHub().GetServerPort(), server.GetPort());
    ASSERT_TRUE(harness.Connect());
    const ACE_INET_Addr& chosen = harness.GetHub().GetChosenServerAddress();
    char host[64] = {};
    chosen.get_host_addr(host, sizeof host);
    EXPECT_EQ(std::string(host) + ":" + std::to_string(chosen.get_port_number()),
              "127.0.0.1:" + std::to_string(server.GetPort()));
    // The server writes this line in its own time, so the hub is kept running until it shows.
    EXPECT_TRUE(harness.UpdateUntil([&] { return server.GetStandardError().find("session 1 connected") != std::string::npos; }))
        << server.GetStandardError();
    EXPECT_EQ(server.Stop(), 0);
}

} // namespace
