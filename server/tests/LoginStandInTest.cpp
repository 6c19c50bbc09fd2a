// The login screen's whole road against the server stand-in: authentication
// with the encrypted answer, the characteristics of each avatar, one result
// table, then the selection and the session's registrations.
#include <string>

#include <gtest/gtest.h>

#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/onlineframework/tests/support/RunProtected.h"
#include "server/testing/HubHarness.h"
#include "server/testing/ServerProcess.h"

namespace {

bool Has(const BriskServer::ServerProcess& server, const std::string& text)
{
    return server.GetStandardError().find(text) != std::string::npos;
}

TEST(LoginStandInTest, AScriptLogsInAndSelectsItsAvatar)
{
    BriskServer::ServerProcess server;
    ASSERT_TRUE(server.Start()) << server.GetStandardError();
    {
        BriskServer::HubHarness harness(server);
        ASSERT_TRUE(harness.IsConfigured());
        ASSERT_TRUE(harness.Connect());
        // The stand-in refuses with its code 2.
        EXPECT_EQ(harness.LogIn("Ada", "wrong-password", 1001), "login status 2") << server.GetStandardError();
        EXPECT_TRUE(harness.GetLoginResult().GetByName("loginInfos").IsNil());
        ASSERT_EQ(harness.LogIn("Ada", "ada-offline-1", 1001), "") << server.GetStandardError();
        LuaPlus::LuaState* const state = &harness.GetLuaState();
        EXPECT_EQ(OFWTEST::RunProtected(state, "local i = HubHarnessLogin.result.loginInfos\n"
                                               "assert(i.nbAvatars == 2, 'count')\n"
                                               "assert(i.avatarsIdsList[1] == 1001 and i.avatarsIdsList[2] == 1002)\n"
                                               "assert(i.partition ~= 0, 'partition')"),
                  "");
        OnlineFramework::OnlineClient& hub = harness.GetHub();
        EXPECT_TRUE(hub.GetAvatarClient().IsCached(1001));
        EXPECT_TRUE(hub.GetAvatarClient().IsCached(1002));
        EXPECT_TRUE(hub.IsLoggedIn());
        EXPECT_TRUE(harness.UpdateUntil([&] { return Has(server, "partition registered for ACH"); }, 5000))
            << server.GetStandardError();
        EXPECT_TRUE(Has(server, "avatar 1001 selected"));
        EXPECT_TRUE(Has(server, "partition registered for AVA"));
    }
    EXPECT_EQ(server.GetStandardError().find("ada-offline-1"), std::string::npos);
    EXPECT_EQ(server.Stop(), 0);
}

} // namespace

