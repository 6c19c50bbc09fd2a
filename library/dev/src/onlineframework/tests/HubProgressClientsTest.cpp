/*
 * Checks that the hub's list of clients and its list of proxies run in parallel, and that its Lua
 * tables offer the expected methods. The fixture registers the hub's tables in a new Lua state for
 * each test and detaches the hub again before that state goes. One test walks both lists by index,
 * and the other inspects the tables and then calls two methods from a script.
 */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/onlineframework/tests/support/HubFixture.h"

namespace {

// The hub with its clients' tables in a fresh state.
class HubProgressClientsTest : public OFWTEST::HubTest
{
protected:
    HubProgressClientsTest() : state(LuaPlus::LuaState::Create(true)) { hub->RegisterLuaObjects(state); }
    ~HubProgressClientsTest() override
    {
        // The hub comes from the base fixture and outlives this body, so it must drop its
        // references while the state still exists.
        hub->ReleaseScriptReferences();
        LuaPlus::LuaState::Destroy(state);
    }

    LuaPlus::LuaState* state;
};

TEST_F(HubProgressClientsTest, EveryProxyInTheUpdateOrder)
{
    const std::vector<JavaNET::ClientInterface*> clients = hub->GetJavaNetClientsInUpdateOrder();
    const std::vector<JavaNET::Client*> proxies = hub->GetJavaNetProxiesInUpdateOrder();
    // The loop below uses one index for both lists, so a difference in length has to stop the test
    // here.
    ASSERT_EQ(proxies.size(), clients.size());
    std::set<std::string> codes;
    for (std::size_t i = 0; i < proxies.size(); ++i) {
        ASSERT_NE(proxies[i], nullptr) << i;
        // A client that is itself a JavaNET::Client must be its own proxy. For the others the cast
        // gives null and only the checks on the proxy apply.
        if (auto* const direct = dynamic_cast<JavaNET::Client*>(clients[i]))
            EXPECT_EQ(proxies[i], direct) << i;
        codes.insert(proxies[i]->GetServiceCode());
    }
    // The set drops duplicates, so equal sizes mean that no two proxies share a service code.
    EXPECT_EQ(codes.size(), proxies.size());
    EXPECT_EQ(hub->GetQuestClient().GetService(), proxies[proxies.size() - 1]);
    for (const char* code : {"QLB", "BUF", "TMS", "HSC", "LTR", "NPC", "TKN", "SEV"})
        EXPECT_EQ(codes.count(code), 1u) << code;
}

TEST_F(HubProgressClientsTest, TheHubsTablesCarryTheMethods)
{
    const struct
    {
        const char* table;
        std::vector<const char*> methods;
    } tables[] = {
        {"Lottery", {"GetWinPrizeList", "GetLotteryFee"}},
        {"NPC", {"GetNpcInZones"}},
        {"Token", {"GetTokenCount"}},
        {"SportEvent", {"GetSportEventInfoByActivity", "GetSportEventInfoForAllActivities"}},
        {"HighscoreService", {"GetPersonalAndGameHighscores", "GetBestAvatarNames"}},
        {"TrainingService", {"GetTrainingGauges"}},
        {"Quest", {"MarkAsActive", "UnmarkActive", "GetQuestIdFromQuestPoolId"}},
        {"Buff",
         {"GetAllAvatarBuffs", "GetMaxPercentageGains", "UseBoostItem", "UseBuffItem", "GetPercentageGainForActivity",
          "GetNonExpiredBuffsOverriddenByBoostItem", "GetNonExpiredBuffsOverriddenByBuffItem"}},
    };
    const LuaPlus::LuaObject client = state->GetGlobal("Client");
    for (const auto& [table, methods] : tables) {
        const LuaPlus::LuaObject entry = client[table];
        ASSERT_TRUE(entry.IsTable()) << table;
        EXPECT_TRUE(entry["__object"].IsLightUserData()) << table;
        for (const char* method : methods)
            EXPECT_TRUE(entry[method].IsFunction()) << table << "." << method;
    }
    // The hub's handler records what its client sent.
    ASSERT_EQ(state->DoString("c = Client.Lottery:GetWinPrizeList(4, 'x') q = Client.Quest:MarkAsActive(1, 2)"), 0);
    EXPECT_TRUE(state->GetGlobal("c").IsNumber());
    EXPECT_EQ(state->GetGlobal("q").ToNumber(), 1);
}

} // namespace
