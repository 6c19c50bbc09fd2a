// The soccer network client and action handler: an IngameStatus body from
// the match host becomes one Lua table for "OnIngameStatus"; a damaged body
// is logged and reaches no script.
#include <string>

#include <gtest/gtest.h>

#include "golara/src/client/GolaraActionHandler.h"
#include "golara/src/client/GolaraNetwork.h"
#include "golara/src/common/IngameStatus.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/testing/BodyBuilder.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Drives the soccer network and its action handler with no engine and no connection: a Lua state
// of its own, the network table in it, and bodies handed straight to the handler. The script
// function set up for each test counts its calls and keeps the last table.
class SoccerStatusNetworkTest : public testing::Test
{
protected:
    SoccerStatusNetworkTest()
    {
        // The table has to exist before the chunk runs, because the chunk adds its function to
        // GameEngine.Network.
        network.CreateLuaNetworkTable(lua);
        Run("calls = 0 function GameEngine.Network:OnIngameStatus(status)"
            " calls = calls + 1 got = status selfOk = self == GameEngine.Network end");
    }
    // A destructor's body runs before the members are destroyed, so the network still exists while
    // the Lua state goes.
    ~SoccerStatusNetworkTest() override { LuaPlus::LuaState::Destroy(lua); }

    void Run(const std::string& code) { ASSERT_EQ(lua->DoString(code.c_str()), 0) << code; }
    LuaPlus::LuaObject Global(const char* name) { return lua->GetGlobals()[name]; }
    // Asks the network again on each call, so it follows a handler that has been replaced.
    Golara::ActionHandler& Handler()
    {
        auto* const handler = dynamic_cast<Golara::ActionHandler*>(network.GetActionHandler());
        EXPECT_NE(handler, nullptr);
        return *handler;
    }
    // Builds a body as the handler expects it: a version first, then the fields. Without the
    // version the read stops at once with "Version not found".
    static NET::Data Body(const Golara::IngameStatus& status)
    {
        NET::Serializer::OArchive ar;
        NET::Serializer::WriteVersion(3, ar);
        status.serialize(ar, 0);
        return NET::Serializer::GetData(ar);
    }

    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    Golara::Network network;
};

TEST_F(SoccerStatusNetworkTest, TheSoccerHandlerServesMatchAndLagMessages)
{
    EXPECT_EQ(network.GetSportName(), "Soccer");
    Golara::ActionHandler& first = Handler();
    Zandor::ActionHandler* const created = network.CreateActionHandler();
    // Only the address of the first handler is used from here on, as the new one has taken its
    // place.
    EXPECT_NE(&Handler(), &first);
    // The new handler is returned and installed.
    EXPECT_EQ(created, &Handler());
}

TEST_F(SoccerStatusNetworkTest, AStatusReachesTheScriptsAsOneTable)
{
    Golara::IngameStatus status;
    // The state must be set before the setters are used, because they refuse to change anything
    // while it is 0. The avatar likewise has to be added before its offside values can be set.
    status.state = 2;
    status.mainScore = {1, 3};
    // This id is above the signed 32-bit maximum of 2147483647, so it shows that ids stay unsigned
    // all the way to the Lua key.
    status.AddAvatar(4000000001u);
    status.SetAvatarIsInOffsideOffense(4000000001u, true, 12);
    status.SetInAftermatch(true);
    const int top = lua_gettop(lua->GetCState());
    Handler().HandleIngameStatus(Body(status));
    // The handler must leave the Lua stack as high as it found it, or each status would make it
    // grow.
    EXPECT_EQ(lua_gettop(lua->GetCState()), top);
    EXPECT_EQ(Global("calls").GetNumber(), 1.0);
    EXPECT_TRUE(Global("selfOk").GetBoolean());
    // The offside ghost 12 set above arrives as 1, since only whether there is one is kept. The
    // score's second value is at Lua index 2. The ball-out type was never set and shows its
    // default of -1.
    Run("ok = got.isInAftermatch and got.state == 2 and got.mainScore[2] == 3 and got.isGamePaused"
        " and got.avatars[4000000001].offsideLineGhostId == 1 and got.ballOutSequenceType == -1");
    EXPECT_TRUE(Global("ok").GetBoolean());
}

TEST_F(SoccerStatusNetworkTest, ADamagedBodyIsLoggedAndCallsNoScript)
{
    TST::LogCapture log;
    // Two bytes are too few for the version, and the empty body below fails in the same way, which
    // takes the count to 2.
    Handler().HandleIngameStatus(NFWTEST::FromHex("01 00"));
    EXPECT_EQ(log.Count("Exception [Read Failed: Version not found]", "ERROR", "Quarrow.Golara"), 1);
    Handler().HandleIngameStatus(NET::Data());
    EXPECT_EQ(log.Count("Exception [Read Failed: Version not found]", "ERROR", "Quarrow.Golara"), 2);
    const NET::Data whole = Body(Golara::IngameStatus());
    // One byte is missing at the very end, so every field but the last, matchTime, is read. Even
    // then no script may see the status.
    Handler().HandleIngameStatus(NET::Data(whole.GetSize() - 1, whole.GetBytes()));
    EXPECT_EQ(log.Count("Exception [Read Failed: U32]", "ERROR", "Quarrow.Golara"), 1);
    EXPECT_EQ(Global("calls").GetNumber(), 0.0);
}

TEST_F(SoccerStatusNetworkTest, AScriptErrorIsReportedAndSwallowed)
{
    Run("function GameEngine.Network:OnIngameStatus() error('pitch flooded') end");
    TST::LogCapture log;
    // The script's error must not come out of the handler, as it would fail this test.
    Handler().HandleIngameStatus(Body(Golara::IngameStatus()));
    EXPECT_TRUE(log.Contains("Exception stack trace:", "ERROR"));
    // Without the function nothing runs.
    Run("GameEngine.Network.OnIngameStatus = nil");
    Handler().HandleIngameStatus(Body(Golara::IngameStatus()));
}

} // namespace
