// The basketball network with the host's in-game status and statistics:
// a body reaches "OnIngameStatus" as one table, a damaged one reaches no
// script; the statistics names of the 40 positions.
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "hoopra/src/client/HoopraActionHandler.h"
#include "hoopra/src/client/HoopraNetwork.h"
#include "hoopra/src/client/HoopraStatisticsConverter.h"
#include "hoopra/src/common/IngameStatus.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Gives each test its own Lua state and basketball network, with a script that stores what it
// receives in globals.
class BasketballNetworkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lua = LuaPlus::LuaState::Create(true, false);
        network = new Hoopra::Network;
        network->CreateLuaNetworkTable(lua);
        // The counter goes up before any field is read, so a call counts even if the script then
        // fails, for example on a status without avatar 7.
        ASSERT_EQ(lua->DoString("calls = 0\n"
                                "function GameEngine.Network:OnIngameStatus(status)\n"
                                "  calls = calls + 1\n"
                                "  first = self == GameEngine.Network\n"
                                "  state = status.state\n"
                                "  points = status.avatars[7].nbrPointsOnShoot\n"
                                "  score = status.score[2]\n"
                                "end"),
                  0);
    }
    void TearDown() override
    {
        // The network goes before the state that holds its table.
        delete network;
        LuaPlus::LuaState::Destroy(lua);
    }

    // Throws std::bad_cast if the network still had the base class's handler.
    Hoopra::ActionHandler& Handler() { return dynamic_cast<Hoopra::ActionHandler&>(*network->GetActionHandler()); }
    double Global(const char* name) { return lua->GetGlobal(name).GetNumber(); }

    LuaPlus::LuaState* lua = nullptr;
    Hoopra::Network* network = nullptr;
};

// Takes a status through the whole path: serialized to a body, decoded by the handler, exported by
// the network and read by the script.
TEST_F(BasketballNetworkTest, AStatusBodyReachesTheScriptsAsOneTable)
{
    const Hoopra::ActionHandler& handler = Handler();
    EXPECT_EQ(typeid(handler), typeid(Hoopra::ActionHandler));
    Hoopra::IngameStatus status;
    status.state = 3;
    // Lua counts the pair from 1, so score[2] is the second value, 11. Avatars are instead keyed
    // by their id, here 7.
    status.score = {10, 11};
    status.AddAvatar(7);
    status.avatars[7].nbrPointsOnShoot = 2;
    NET::Data body;
    NET::Serializer::ToData(status, body);
    // The stack top is compared before and after, since a value left behind by each status would
    // make the Lua stack grow during a match.
    const int top = lua_gettop(lua->GetCState());
    Handler().HandleIngameStatus(body);
    EXPECT_EQ(lua_gettop(lua->GetCState()), top);
    EXPECT_EQ(Global("calls"), 1.0);
    EXPECT_TRUE(lua->GetGlobal("first").GetBoolean());
    EXPECT_EQ(Global("state"), 3.0);
    EXPECT_EQ(Global("points"), 2.0);
    EXPECT_EQ(Global("score"), 11.0);
}

// Covers two kinds of damage: a body with nothing in it, and one that ends in the middle of the
// record.
TEST_F(BasketballNetworkTest, ADamagedBodyIsLoggedAndReachesNoScript)
{
    Hoopra::IngameStatus status;
    status.AddAvatar(7);
    NET::Data whole;
    NET::Serializer::ToData(status, whole);
    TST::LogCapture log;
    Handler().HandleIngameStatus(NET::Data());
    EXPECT_TRUE(log.Contains("Exception [Read Failed: Version not found]", "ERROR", "Quarrow.Hoopra")) << log.Dump();
    // Cut inside the avatar's status.
    Handler().HandleIngameStatus(NET::Data(30, whole.GetBytes()));
    // The first 30 bytes get the decoder past the version and the leading fields, so it fails on a
    // float. The number depends on the record's layout: a change to the fields in front can move
    // the cut and alter the message.
    EXPECT_TRUE(log.Contains("Exception [Read Failed: float]", "ERROR", "Quarrow.Hoopra")) << log.Dump();
    // Neither damaged body may call the script, not even with a partly filled record.
    EXPECT_EQ(Global("calls"), 0.0);

    // A script that fails is reported, and the next body still goes through.
    ASSERT_EQ(lua->DoString("function GameEngine.Network:OnIngameStatus(status) calls = calls + 1; error('boom') end"), 0);
    Handler().HandleIngameStatus(whole);
    // The same good body is sent twice: the script raises an error each time after counting, so a
    // total of 2 shows that the first failure did not stop the second call.
    Handler().HandleIngameStatus(whole);
    EXPECT_EQ(Global("calls"), 2.0);
}

class ConverterProbe : public Hoopra::StatisticsConverter
{
};

// Each value equals its own position, so the number found under a name is that name's index:
// "Total_Deflect" must give 35 and "Total_Jump" 39.
TEST(BasketballStatisticsTest, FortyValuesGetTheirNamesAndOtherSizesAreRefused)
{
    ConverterProbe converter;
    std::vector<float> values(40);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i);
    const auto stats = converter.ConvertStatsVectorToMap(values);
    ASSERT_EQ(stats.size(), 40u);
    EXPECT_EQ(stats.at("Total_BestAvatarValue"), 0.0f);
    EXPECT_EQ(stats.at("Total_Points"), 1.0f);
    EXPECT_EQ(stats.at("Total_Foul_Traveling"), 21.0f);
    EXPECT_EQ(stats.at("Total_Deflect"), 35.0f);
    EXPECT_EQ(stats.at("PossessionTimeInSecs"), 37.0f);
    EXPECT_EQ(stats.at("Total_Jump"), 39.0f);
    // The way back must restore the vector's order, although the map is looked up by name.
    EXPECT_EQ(converter.ConvertStatsMapToVector(stats), values);

    TST::LogCapture log;
    // A vector of 35 values is refused as a whole: the map is empty, not filled with the first 35
    // names, and the log gives the received and the known count.
    EXPECT_TRUE(converter.ConvertStatsVectorToMap(std::vector<float>(35)).empty());
    EXPECT_TRUE(log.Contains("Vector size does not match the number of known statistics (35/40). Update your "
                             "GameStatisticsConverter."))
        << log.Dump();
}

} // namespace
