// The basketball module's own pieces: its network's identity, its plain
// match and its start-load handler.
#include <memory>
#include <typeinfo>

#include <gtest/gtest.h>

#include "hoopra/src/client/HoopraFactory.h"
#include "hoopra/src/client/HoopraNetwork.h"
#include "hoopra/src/client/HoopraStartLoadGameHandler.h"
#include "hoopra/src/common/HoopraStartLoadingMessage.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"
#include "zandor/src/ActionHandler.h"
#include "zandor/src/Match.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Needs neither an engine nor a Lua state. Hoopra::Factory does not override CreateMatch, so the
// match must be exactly the ball game's own class.
TEST(BasketballModuleTest, ThePlainMatchAndTheBasketNetwork)
{
    Hoopra::Factory factory;
    const std::unique_ptr<Zandor::Match> match(factory.CreateMatch());
    ASSERT_NE(match, nullptr);
    const Zandor::Match& made = *match;
    EXPECT_EQ(typeid(made), typeid(Zandor::Match));
    Hoopra::Network network;
    EXPECT_EQ(network.GetSportName(), "Basket");
}

TEST(BasketballModuleTest, TheStartLoadHandlerHandsTheBasketballRecordToTheScripts)
{
    // The state is made outside the inner block and destroyed after it, so that the network, which
    // has a table in it, is gone first.
    LuaPlus::LuaState* const lua = LuaPlus::LuaState::Create(true, false);
    {
        Hoopra::Network network;
        network.CreateLuaNetworkTable(lua);
        network.SetStartLoadGameHandler(new Hoopra::StartLoadGameHandler);
        // The script copies one option to a global, where the test can read it after the call.
        ASSERT_EQ(lua->DoString("function GameEngine.Network:StartLoadingOnline(t) quarter = t.gameOptions.quarterDuration end"), 0);
        Hoopra::StartLoadingMessage record;
        record.quarterDuration = 720000;
        NET::Serializer::OArchive ar;
        // The body is built by hand: the version goes first, then the record serialized with that
        // same version, 0.
        NET::Serializer::WriteVersion(0, ar);
        record.serialize(ar, 0);
        // A cast to a reference throws std::bad_cast on a handler of the wrong class instead of
        // giving null.
        auto& handler = dynamic_cast<Zandor::ActionHandler&>(*network.GetActionHandler());
        network.GetStartLoadGameHandler()->Handle(handler, NET::Serializer::GetData(ar));
        EXPECT_EQ(lua->GetGlobal("quarter").GetNumber(), 720000.0);

        TST::LogCapture log;
        // An empty body fails at the version, the first thing read. This call goes through the
        // action handler, which must log the exception and not let it out.
        handler.HandleStartLoadGame(NET::Data());
        EXPECT_TRUE(log.Contains("Exception [Read Failed: Version not found]")) << log.Dump();
    }
    LuaPlus::LuaState::Destroy(lua);
}

} // namespace
