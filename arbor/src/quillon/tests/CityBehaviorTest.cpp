// The city's behaviour in the hub: its embedded services connect once, its
// Lua tables, and the hub's events it answers.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/javanet/ClientNewImpl.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/testing/RecordingClientServerInterface.h"
#include "library/dev/src/onlineframework/tests/support/HubFixture.h"
#include "library/dev/src/onlineframework/tests/support/RunProtected.h"
#include "arbor/src/quillon/Client.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Adds a Lua state and a log capture to the hub fixture. The state is destroyed in the
// destructor's body, before the base fixture's own teardown.
class CityBehaviorTest : public OFWTEST::HubTest
{
protected:
    CityBehaviorTest() : state(LUA::CreateGlobalState()) {}
    ~CityBehaviorTest() override { LUA::DestroyGlobalState(); }

    // The hub owns it.
    Quillon::Client& Install()
    {
        // A later Install puts another behaviour in this one's place, so the returned reference
        // should not be used after that.
        auto* const behavior = new Quillon::Client;
        hub->SetSpecificBehavior(behavior);
        return *behavior;
    }
    // An empty result means that the chunk ran without an error.
    std::string Run(const std::string& code) { return OFWTEST::RunProtected(state, code); }

    LuaPlus::LuaState* state;
    TST::LogCapture log;
};

TEST_F(CityBehaviorTest, TheEmbeddedServicesConnectOncePerBehaviour)
{
    Quillon::Client& behavior = Install();
    // The name serves as a marker. Connecting the services clears it, so an empty name afterwards
    // shows that the connect did its work, and an unchanged one that it was skipped.
    hub->GetChatClient().SetGameServerName("game.example");
    behavior.ConnectEmbeddedServices();
    EXPECT_TRUE(behavior.AreEmbeddedServicesConnected());
    EXPECT_EQ(hub->GetChatClient().GetGameServerName(), "");

    // A second call on the same object leaves everything as it is.
    hub->GetChatClient().SetGameServerName("game.example");
    behavior.ConnectEmbeddedServices();
    EXPECT_EQ(hub->GetChatClient().GetGameServerName(), "game.example");
    // Not connected: the training client says so, once.
    EXPECT_EQ(log.Count("Connect called when not connected", "ERROR"), 1);

    // A new behaviour connects them again.
    Quillon::Client& next = Install();
    // The connected flag belongs to the behaviour and not to the hub, so the new object clears the
    // marker again.
    next.ConnectEmbeddedServices();
    EXPECT_EQ(hub->GetChatClient().GetGameServerName(), "");
}

TEST_F(CityBehaviorTest, AFailingTrainingConnectIsLoggedAndTheLoyaltyClientStillConnects)
{
    // The back end is configured, the main connection is not up: stream 0.
    Configure(OFWTEST::ServerSection("127.0.0.1", 1, "http://127.0.0.1:1/demo"));
    ASSERT_TRUE(hub->InitJavaNETConf());
    ASSERT_EQ(hub->GetConnectionId(), 0u);
    Quillon::Client& behavior = Install();
    behavior.ConnectEmbeddedServices();
    // The failure appears twice, under different loggers: the training client's own error, and the
    // city's debug line about it below.
    EXPECT_EQ(log.Count("Connect called when not connected", "ERROR", "Quarrow.Training"), 1);
    EXPECT_EQ(log.Count("Error while trying to connect training client.", "DEBUG", "Quarrow.Quillon"), 1) << log.Dump();
    // The cast gives null if the loyalty client has no implementation of this type, which is how
    // the test would notice that the failed training connect had ended the sequence early.
    auto* const direct = dynamic_cast<JavaNET::ClientNewImpl*>(behavior.GetPlumoraClient().GetImplementation());
    ASSERT_NE(direct, nullptr) << "the loyalty client was not connected";
    EXPECT_EQ(direct->GetHost(), "127.0.0.1");
    EXPECT_FALSE(direct->GetAutoRetry());
}

TEST_F(CityBehaviorTest, RegisteringKeepsAnExistingQuillonTableAndAddsTraining)
{
    Quillon::Client& behavior = Install();
    // The scripts' table exists before the hub registers anything; mark lets the test recognise it
    // afterwards.
    ASSERT_EQ(Run("Client = { Quillon = { mark = 7 } }"), "");
    hub->RegisterLuaObjects(state);
    LuaPlus::LuaObject quillon = state->GetGlobal("Client")["Quillon"];
    ASSERT_TRUE(quillon.IsTable());
    EXPECT_EQ(quillon["mark"].GetNumber(), 7) << "the scripts' table is kept";
    // The kept table must also be bound to the behaviour installed in this test.
    EXPECT_EQ(quillon["__object"].GetLightUserData(), &behavior);
    EXPECT_TRUE(state->GetGlobal("Training").IsTable());
    EXPECT_TRUE(state->GetGlobal("Client")["Plumora"].IsTable());
    EXPECT_EQ(behavior.GetAerolisClient().GetNetworkInterface(), &hub->GetMainConnection());

    // Without a table there, one is made.
    ASSERT_EQ(Run("Client.Quillon = 3"), "");
    // Client.Quillon is now the number 3, so this second registration has to replace the value
    // where the first one only added to a table.
    hub->RegisterLuaObjects(state);
    EXPECT_TRUE(state->GetGlobal("Client")["Quillon"].IsTable());
}

TEST_F(CityBehaviorTest, TheZonesTrainingCodeReachesTheTrainingClient)
{
    Quillon::Client& behavior = Install();
    // The text of the spawn acknowledgement becomes the training client's service code, and it
    // must survive the drop below.
    behavior.OnSpawnAck("TR1");
    EXPECT_EQ(behavior.GetTrainingClient().GetServiceCode(), "TR1");
    // A dropped connection only asks the training client to leave its machine.
    behavior.OnConnectionDrop(1);
    EXPECT_EQ(behavior.GetTrainingClient().GetServiceCode(), "TR1");
}

TEST_F(CityBehaviorTest, ThePartitionGoesToTheSportMatchAndExchangeServicesInOrder)
{
    // Records what the login client sends. It lives on this test's stack, so the login client has
    // to be detached before the test ends.
    NETTEST::RecordingClientServerInterface net;
    hub->GetLoginClient().Initialize(&net, 1);
    // The behaviour has to be in place before the avatar is selected, because it is what answers
    // that event.
    Install();
    hub->OnAvatarSelected();
    std::vector<std::string> codes;
    for (const NETTEST::SentPacket& packet : net.GetSent())
        codes.push_back(packet.serviceCode);
    // Six SS codes, six MS codes with the same last letters in the same order, then EXC: 13
    // packets. Comparing whole vectors makes a swapped, missing or extra packet fail.
    const std::vector<std::string> expected = {"SSd", "SSr", "SSc", "SSw", "SSj", "SSl", "MSd",
                                               "MSr", "MSc", "MSw", "MSj", "MSl", "EXC"};
    EXPECT_EQ(codes, expected);
    // Takes the recording interface away from the login client while it still exists; the hub is
    // torn down only after this function's locals are gone.
    hub->GetLoginClient().Initialize(nullptr, 0);
}

} // namespace
