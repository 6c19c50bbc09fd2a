#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/javanet/testing/FakeBackEnd.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/NetworkInterfaceManager.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/onlineframework/AvatarHealthClient.h"
#include "library/dev/src/onlineframework/AvatarJavaNetClient.h"
#include "library/dev/src/onlineframework/TournamentClient.h"
#include "library/dev/src/onlineframework/tests/support/HubFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/onlineframework/tests/support/RunProtected.h"

namespace {

using JavaNET::Testing::BackEndAnswer;
using JavaNET::Testing::FakeBackEnd;

struct AvatarNetworkStarted
{
    AvatarNetworkStarted() { OFWTEST::StartNetwork(); }
};

// The avatar, health and tournament clients straight on the fake back end;
// the tournament table in "GameEngine"."Network" as the hub places it.
class AvatarBackEndClientsTest : public ::testing::Test, private AvatarNetworkStarted
{
protected:
    AvatarBackEndClientsTest() : state(LuaPlus::LuaState::Create(true))
    {
        for (JavaNET::ClientInterface* client : {static_cast<JavaNET::ClientInterface*>(&avatar),
                                                 static_cast<JavaNET::ClientInterface*>(&health),
                                                 static_cast<JavaNET::ClientInterface*>(&tournament)})
            client->SetJavaConnectionParameters("127.0.0.1", backEnd.GetPort(), backEnd.GetPath(), 1, false,
                                                ACE_INET_Addr(), false);
        avatar.SetZoneLookUps(
            [this](const std::string& name) {
                const auto found = zones.find(name);
                return found == zones.end() ? 0u : found->second;
            },
            [this](std::uint32_t id) {
                for (const auto& [name, zoneId] : zones)
                    if (zoneId == id)
                        return name;
                return std::string();
            });
        LuaPlus::LuaObject table = state->GetGlobals().CreateTable("Client");
        avatar.RegisterLua(table);
        health.RegisterLua(table);
        LuaPlus::LuaObject network = state->GetGlobals().CreateTable("GameEngine").CreateTable("Network");
        tournament.RegisterLua(network);
    }
    ~AvatarBackEndClientsTest() override
    {
        avatar.ResetScriptReferences();
        health.ResetScriptReferences();
        tournament.ResetScriptReferences();
        LuaPlus::LuaState::Destroy(state);
    }

    std::string Run(const std::string& code)
    {
        return OFWTEST::RunProtected(state, code);
    }
    LuaPlus::LuaObject Global(const char* name) { return state->GetGlobal(name); }
    bool PumpUntil(const std::function<bool()>& done, int milliseconds = 5000)
    {
        for (int waited = 0; waited < milliseconds; waited += 5) {
            avatar.Update();
            health.Update();
            tournament.Update();
            NET::NetworkInterfaceManager::GetInstance()->HandleEvents(ACE_Time_Value::zero);
            if (done())
                return true;
            ACE_OS::sleep(ACE_Time_Value(0, 5000));
        }
        return false;
    }

    FakeBackEnd backEnd;
    std::map<std::string, std::uint32_t> zones{{"Decor_Mrdl_City_Port", 5}};
    LuaPlus::LuaState* state;
    OnlineFramework::AvatarJavaNetClient avatar;
    OnlineFramework::AvatarHealthClient health;
    OnlineFramework::TournamentClient tournament;
};

TEST_F(AvatarBackEndClientsTest, PositionsTravelAsZoneIds)
{
    EXPECT_EQ(Run("c1 = Client.AvatarJavaNet:SetAvatarPosition(9, 1, 2, 3, 4.7, 5, 6, 'Nowhere') "
                  "c2 = Client.AvatarJavaNet:SetAvatarPosition(9, 0, 0, 0, 0, 0, 0, 'Decor_Mrdl_City_Port')"),
              "");
    EXPECT_NE(Run("Client.AvatarJavaNet:UpdateNationalityVisibility(9, 1)").find("bad argument"), std::string::npos);
    EXPECT_NE(Run("Client.AvatarJavaNet:SetAvatarPosition(9, 1, 2, 3, 4, 5, 'x', 'y')"), "");
    ASSERT_TRUE(PumpUntil([&] { return backEnd.CountRequests() == 2u; }));
    PumpUntil([] { return false; }, 100);
    const std::vector<JavaNET::Testing::BackEndRequest> requests = backEnd.GetRequestsInSentOrder();
    ASSERT_EQ(requests.size(), 2u);
    std::vector<JavaNET::AvatarService::AvatarPosition> sent(2);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(requests[i].serviceCode, "AVA");
        EXPECT_EQ(requests[i].command, 14);
        NET::Serializer::FromData(NET::Data(static_cast<unsigned int>(requests[i].body.size()), requests[i].body.data()),
                                  sent[i]);
    }
    EXPECT_EQ(sent[0].avatarId, 9);
    EXPECT_EQ(sent[0].posX, 4.0); // an integer, stored as a real
    EXPECT_EQ(sent[0].lastLevel, "0");
    EXPECT_EQ(sent[1].lastLevel, "5");

    // Back: the zone's name, "" for id 0 or a level that is not a number.
    ASSERT_EQ(state->DoString("function Client.AvatarJavaNet.getLastAvatarPosCallback(c, p) "
                              "  levels = levels or {} levels[#levels + 1] = p.lastLevelName x = p.posX end"),
              0);
    for (const char* level : {"0", "5", "abc", "99999999999999999999"}) {
        sent[0].lastLevel = level;
        avatar.GetHandler().GetAvatarPosition(1, sent[0]);
    }
    EXPECT_EQ(Global("x").ToNumber(), 4);
    EXPECT_EQ(std::string(Global("levels")[1].ToString()), "");
    EXPECT_EQ(std::string(Global("levels")[2].ToString()), "Decor_Mrdl_City_Port");
    EXPECT_EQ(std::string(Global("levels")[3].ToString()), "");
    EXPECT_EQ(std::string(Global("levels")[4].ToString()), "");

    TST::LogCapture log;
    ASSERT_EQ(state->DoString("function Client.AvatarJavaNet.getLastAvatarPosCallback() error('boom') end"), 0);
    avatar.GetHandler().GetAvatarPosition(2, sent[0]);
    EXPECT_EQ(log.Count("GetLastAvatarPosistionCallback:", "ERROR", "Quarrow.OFW"), 1);
    // Released: dropped without a call.
    avatar.ResetScriptReferences();
    avatar.GetHandler().GetAvatarPosition(3, sent[0]);
    EXPECT_EQ(log.Count("GetLastAvatarPosistionCallback:"), 1);
}

TEST_F(AvatarBackEndClientsTest, NationalityRepliesAndErrors)
{
    backEnd.SetAnswer("AVA", 22, BackEndAnswer::Reply(std::string(4, '\0') + std::string("\xff\xff\xff\xff\x07\0\0\0", 8)));
    backEnd.SetAnswer("AVA", 21, BackEndAnswer::Error(3, 4, "later"));
    ASSERT_EQ(state->DoString("local A = Client.AvatarJavaNet "
                              "function A.getUpdateNationalityPrizeCallback(c, a, b) prize = {c, a, b} end "
                              "function A.avatarError(c, t, k, d) failed = {c, t, k, d} end"),
              0);
    EXPECT_EQ(Run("c1 = Client.AvatarJavaNet:GetUpdateNationalityPrize() "
                  "c2 = Client.AvatarJavaNet:GetNationalityDelayLeft(9)"),
              "");
    ASSERT_TRUE(PumpUntil([&] { return Global("prize").IsTable() && Global("failed").IsTable(); }));
    EXPECT_EQ(Global("prize")[1].ToNumber(), Global("c1").ToNumber());
    EXPECT_EQ(Global("prize")[2].ToNumber(), 4294967295.0); // as an unsigned number
    EXPECT_EQ(Global("prize")[3].ToNumber(), 7);
    EXPECT_EQ(Global("failed")[1].ToNumber(), Global("c2").ToNumber());
    EXPECT_EQ(std::string(Global("failed")[4].ToString()), "later");
}

TEST_F(AvatarBackEndClientsTest, HealthConfigurationsAndItems)
{
    TST::LogCapture log;
    ASSERT_EQ(state->DoString("function Client.Health.getHealthStateConfigurationsCallback(c, t) steps = t end"), 0);
    health.GetHandler().GetHealthStateConfigurations(1, {});
    EXPECT_EQ(log.Count("GetHealthStateConfigurations: stepNb =0", "INFO", "Quarrow.OFW"), 1);
    ASSERT_TRUE(Global("steps").IsTable());
    EXPECT_EQ(Run("n = 0 for _ in pairs(steps) do n = n + 1 end"), "");
    EXPECT_EQ(Global("n").ToNumber(), 0);

    using JavaNET::AvatarHealthService::HealthState;
    health.GetHandler().GetHealthStateConfigurations(
        2, {{HealthState::TIRED_1, 0.5, 0.1}, {static_cast<HealthState>(9), 1.0, 0.2}, {HealthState::TIRED_1, 0.7, 0.3}});
    EXPECT_EQ(std::string(Global("steps")[2]["name"].ToString()), "TIRED_1");
    EXPECT_EQ(Global("steps")[2]["upperStep"].ToNumber(), 0.7); // the later element of a step
    EXPECT_TRUE(Global("steps")[9]["name"].IsNil());
    EXPECT_EQ(Global("steps")[9]["malus"].ToNumber(), 0.2);
    EXPECT_EQ(log.Count("AvatarHealthConf: step=9", "INFO"), 1);

    EXPECT_NE(Run("Client.Health.DecreaseAvatarHealth(Client.Health, 1, '5')").find("bad argument #3"),
              std::string::npos);
    EXPECT_EQ(Run("u = Client.Health:UseHealthItem(3, 2^32 + 9)"), "");
    ASSERT_TRUE(PumpUntil([&] { return backEnd.CountRequests() == 1u; }));
    const JavaNET::Testing::BackEndRequest request = backEnd.GetRequests()[0];
    EXPECT_EQ(request.serviceCode, "AHS");
    EXPECT_EQ(request.command, 4);
    std::int64_t item = 0;
    ASSERT_GE(request.body.size(), 8u);
    std::memcpy(&item, request.body.data() + request.body.size() - 8, 8);
    EXPECT_EQ(item, (std::int64_t(1) << 32) + 9);

    ASSERT_EQ(state->DoString("function Client.Health.getAvatarHealthCallback(c, a, b, k, r) h = {c, a, b, k, r} end"),
              0);
    JavaNET::AvatarHealthService::AvatarHealth record{-1, 2, 0.25, static_cast<HealthState>(3), 9.5};
    health.GetHandler().GetAvatarHealth(5, record);
    EXPECT_EQ(Global("h")[2].ToNumber(), 4294967295.0);
    EXPECT_EQ(Global("h")[4].ToNumber(), 3);
    EXPECT_EQ(Global("h")[5].ToNumber(), 0.25);
}

TEST_F(AvatarBackEndClientsTest, TournamentFailuresReachTheTable)
{
    backEnd.SetAnswer("TNM", 7, BackEndAnswer::Error(1, 8, "closed"));
    backEnd.SetAnswer("TNM", 8, BackEndAnswer::Reply(std::string(4, '\0') + "\x05"));  // cut
    ASSERT_EQ(state->DoString("local T = GameEngine.Network.Tournament "
                              "errors = {} "
                              "function T.tournamentError(c, t, k, d) errors[#errors + 1] = {c, t, k, d} end "
                              "function T.tournamentTimeout(c) timedOut = c end "
                              "function T.getTournamentPointTranslation(c, text) translated = text end"),
              0);
    EXPECT_EQ(Run("c1 = GameEngine.Network.Tournament:GetTournament(3) "
                  "c2 = GameEngine.Network.Tournament:GetTournamentRewards(3)"),
              "");
    EXPECT_NE(Run("GameEngine.Network.Tournament:GetTournamentPointTranslation(1, 2, 3)").find("bad argument"),
              std::string::npos);
    ASSERT_TRUE(PumpUntil([&] { return Global("errors").GetN() == 2u; }));
    for (int i = 1; i <= 2; ++i) {
        const double correlator = Global("errors")[i][1].ToNumber();
        if (correlator == Global("c1").ToNumber())
            EXPECT_EQ(Global("errors")[i][3].ToNumber(), 8);
        else
            EXPECT_EQ(Global("errors")[i][3].ToNumber(), 2); // undecodable
    }
    tournament.GetHandler().HandleTimeout(44);
    EXPECT_EQ(Global("timedOut").ToNumber(), 44);
    tournament.GetHandler().GetTournamentPointTranslation(45, "ten points");
    EXPECT_EQ(std::string(Global("translated").ToString()), "ten points");

    // The other calls' replies go nowhere.
    ASSERT_EQ(state->DoString("setmetatable(GameEngine.Network.Tournament, {__index = function(_, name) "
                              "  return function() touched = name end end})"),
              0);
    JavaNET::TournamentService::TournamentServiceResponseHandler& listener = tournament.GetHandler();
    listener.GetTournamentsToStart(1, {});
    listener.SetTournamentState(1);
    listener.ResetTournament(1);
    listener.DoAvatarsMeetRequirements(1, {});
    EXPECT_TRUE(Global("touched").IsNil());

    TST::LogCapture log;
    ASSERT_EQ(state->DoString("function GameEngine.Network.Tournament.tournamentTimeout() error('late') end"), 0);
    tournament.GetHandler().HandleTimeout(46);
    int failures = 0;
    for (const TST::LogEntry& entry : log.Entries())
        if (entry.level == "ERROR" && entry.message.rfind("TournamentTimeout: ", 0) == 0 &&
            entry.message.find("late") != std::string::npos)
            ++failures;
    EXPECT_EQ(failures, 1); // the label, then the script's error
}

TEST_F(AvatarBackEndClientsTest, TournamentRecordsAsTables)
{
    ASSERT_EQ(state->DoString("local T = GameEngine.Network.Tournament "
                              "function T.getRequirementsForAvatarCallback(c, r) req = r end "
                              "function T.getTournamentRewardsCallback(c, r) rewards = r end"),
              0);
    JavaNET::TournamentService::RequirementsForAvatar requirements;
    requirements.id = 3;
    requirements.accessErrorCodes = {JavaNET::TournamentService::AccessErrorCode::BadLevel,
                                     static_cast<JavaNET::TournamentService::AccessErrorCode>(77)};
    requirements.goodFees = {{(std::int64_t(1) << 33), 2}};
    requirements.forbiddenGoods = {5, 6};
    tournament.GetHandler().GetRequirementsForAvatar(1, requirements);
    EXPECT_EQ(std::string(Global("req")["accessErrorCodes"][1].ToString()), "BAD_LEVEL");
    EXPECT_EQ(Global("req")["accessErrorCodes"][2].ToNumber(), 77);
    ASSERT_EQ(state->DoString("fee = req.goodFees[2^33]"), 0);
    EXPECT_EQ(Global("fee").ToNumber(), 2);
    EXPECT_EQ(Global("req")["forbiddenGoods"][2].ToNumber(), 6);

    JavaNET::TournamentService::FullTournamentReward reward;
    reward.minPosition = 1;
    reward.reward.itemTypeRewards = {{10, 2}};
    reward.reward.titleTypeRewards.resize(1);
    reward.reward.titleTypeRewards[0].titleTypeCode = "Champion";
    tournament.GetHandler().GetTournamentRewards(2, {reward});
    EXPECT_EQ(Global("rewards")[1]["itemTypeRewards"][1]["itemTypeId"].ToNumber(), 10);
    EXPECT_EQ(std::string(Global("rewards")[1]["titleTypeRewards"][1]["titleTypeCode"].ToString()), "Champion");
}

} // namespace
