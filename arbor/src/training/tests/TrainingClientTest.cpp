// The training client on an interface without sockets: what the scripts'
// calls send, and what the service's answers do in Lua.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "javanet/HighScoreService.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "arbor/src/training/Actions.h"
#include "arbor/src/training/Client.h"
#include "arbor/src/training/TrainingRewards.h"

namespace {

using namespace training;

std::string Bytes(const NET::Data& data)
{
    return std::string(data.GetBytes(), data.GetSize());
}

// Decodes the only message of the sent packet.
template <class Record>
Record SentRecord(const NETTEST::SentPacket& packet)
{
    Record record;
    const std::string& bytes = packet.messages.at(0).second;
    common::ReadBody(NET::Data(static_cast<std::uint32_t>(bytes.size()), bytes.data()), record);
    return record;
}

class TrainingClientTest : public ::testing::Test
{
protected:
    TrainingClientTest()
    {
        client.SetLuaState(lua);
        client.Connect(network, 3);
        client.RegisterLua(lua->GetGlobals());
        lua->DoString("calls = {}\n"
                      "Training.Client = {}\n"
                      "function Training.Client.StartMachine(self, ...) calls[#calls + 1] = {'start', self == Training.Client, ...} end\n"
                      "function Training.Client.ReceiveResults(self, ...) calls[#calls + 1] = {'results', ...} end\n"
                      "Training.Engine = {}\n"
                      "function Training.Engine.OnRewardsReceived(self, t) rewards = t end\n"
                      "Training.HighScore = {}\n");
    }
    ~TrainingClientTest() override { LuaPlus::LuaState::Destroy(lua); }

    void Receive(std::uint8_t code, const NET::Data& body) { Receive(code, Bytes(body)); }
    void Receive(std::uint8_t code, const std::string& body)
    {
        ASSERT_TRUE(network.Inject(3, NETTEST::LoopbackAddress(4000), code, body));
        network.HandleQueuedMessages();
    }
    int CallCount() { return lua->GetGlobal("calls").GetN(); }

    TST::LogCapture capture;
    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true);
    NETTEST::RecordingClientInterface network;
    client::Client client;
};

TEST_F(TrainingClientTest, ASpawnWaitsForTheFirstServiceCodeAndGoesOutOnce)
{
    lua->DoString("Training:SendSpawn(7, 'Bench')");
    EXPECT_EQ(network.CountSent(), 0u);
    client.SetServiceCode("TRN");
    ASSERT_EQ(network.CountSent(), 1u);
    const NETTEST::SentPacket packet = network.GetSent()[0];
    EXPECT_EQ(packet.streamId, 3u);
    EXPECT_EQ(packet.serviceCode, "TRN");
    EXPECT_EQ(packet.flags & 0x50, 0x10);
    ASSERT_EQ(packet.messages.size(), 1u);
    EXPECT_EQ(packet.messages[0].first, 97);
    const auto spawn = SentRecord<common::SpawnAction>(packet);
    EXPECT_EQ(spawn.type, 0);
    EXPECT_EQ(spawn.id, 7u);
    EXPECT_EQ(spawn.spawnName, "Bench");

    client.SetServiceCode("TRX");
    EXPECT_EQ(network.CountSent(), 1u);
    EXPECT_EQ(client.GetServiceCode(), "TRX");
}

TEST_F(TrainingClientTest, TheScriptsRequestsCarryTheirArgumentsAndTheStoredSpawn)
{
    lua->DoString("Training:SendSpawn(7, 'Bench')");
    client.SetServiceCode("TRN");
    network.ClearSent();
    lua->DoString("Training:RequestStart('x', 'PRESS', 'y', 3, 1)\n"
                  "Training:RequestRest()\n"
                  "Training:EndSequence(nil, nil)\n"
                  "Training:EndSequence(nil, {a = 1})\n"
                  "Training:GetMachineResult(nil, true)");
    const auto sent = network.GetSent();
    ASSERT_EQ(sent.size(), 5u);

    EXPECT_EQ(sent[0].messages[0].first, 98);
    const auto start = SentRecord<common::StartAction>(sent[0]);
    EXPECT_EQ(start.type, 1);
    EXPECT_EQ(start.id, 7u);
    EXPECT_EQ(start.startCode, "PRESS");
    EXPECT_EQ(start.spawnName, "Bench");
    EXPECT_EQ(start.resultText, "");
    EXPECT_EQ(start.startValue1, 3);
    EXPECT_EQ(start.startValue2, 1);
    EXPECT_FALSE(start.startFlag1);
    EXPECT_FALSE(start.startFlag2);

    EXPECT_EQ(sent[1].messages[0], (std::pair<std::uint8_t, std::string>{105, std::string(8, '\0')}));

    EXPECT_EQ(sent[2].messages[0].first, 100);
    EXPECT_EQ(SentRecord<common::EndAction>(sent[2]).sequenceData, "");
    const std::string dump = SentRecord<common::EndAction>(sent[3]).sequenceData;
    EXPECT_NE(dump.find("Res"), std::string::npos) << dump;
    EXPECT_NE(dump.find("a"), std::string::npos) << dump;

    EXPECT_EQ(sent[4].messages[0].first, 101);
    EXPECT_TRUE(SentRecord<common::RequestResultAction>(sent[4]).requestFlag);
    for (const auto& packet : sent)
        EXPECT_EQ(packet.serviceCode, "TRN");
}

TEST_F(TrainingClientTest, WithoutAnInterfaceNothingIsSentAndStreamZeroIsLogged)
{
    client::Client unconnected;
    unconnected.RequestRest();
    unconnected.SetServiceCode("TRN");

    NETTEST::RecordingClientInterface other;
    client::Client late;
    EXPECT_THROW(late.Connect(other, 0), std::runtime_error);
    EXPECT_TRUE(capture.Contains("Connect called when not connected", "ERROR", "Quarrow.Training"));
    EXPECT_NE(other.GetMessageHandler(97), nullptr);
    EXPECT_NE(other.GetMessageHandler(220), nullptr);
}

TEST_F(TrainingClientTest, OnlyAGoodReplyIsLogged)
{
    common::Reply reply;
    reply.failed = true;
    Receive(97, common::WriteBody(reply));
    EXPECT_FALSE(capture.Contains("Spawn ok."));
    reply.failed = false;
    Receive(97, common::WriteBody(reply));
    EXPECT_TRUE(capture.Contains("Spawn ok.", "INFO"));
}

TEST_F(TrainingClientTest, TheStartReplyAndTheResultsReachTheClientTable)
{
    common::StartAction start;
    start.id = 4000000000u;
    start.startCode = "GO";
    start.resultText = "R";
    start.startFlag2 = true;
    Receive(98, common::WriteBody(start));
    common::ResultAction result;
    result.id = 9;
    result.resultText1 = "one";
    result.resultText2 = "two";
    Receive(102, common::WriteBody(result));
    ASSERT_EQ(CallCount(), 2);
    lua->DoString("local s = calls[1]\n"
                  "ok1 = s[2] == true and s[3] == 4000000000 and s[4] == 'GO' and s[5] == 'R' and s[6] == false and s[7] == true\n"
                  "local r = calls[2]\n"
                  "ok2 = r[1] == 'results' and r[2] == 9 and r[3] == 'one' and r[4] == 'two'");
    EXPECT_TRUE(lua->GetGlobal("ok1").GetBoolean());
    EXPECT_TRUE(lua->GetGlobal("ok2").GetBoolean());
}

TEST_F(TrainingClientTest, ALuaErrorOrAMissingCallbackIsLoggedAndTheNextMessageIsHandled)
{
    lua->DoString("function Training.Client.StartMachine() error('boom') end\n"
                  "Training.Client.ReceiveResults = nil");
    Receive(98, common::WriteBody(common::StartAction()));
    Receive(102, common::WriteBody(common::ResultAction()));
    int exceptions = 0;
    for (const auto& entry : capture.Entries())
        if (entry.level == "ERROR" && entry.message.rfind("Exception [", 0) == 0)
            ++exceptions;
    EXPECT_EQ(exceptions, 2) << capture.Dump();
}

TEST_F(TrainingClientTest, RewardsShowOnlyGoodsAndTheGauges)
{
    client::TrainingRewards rewards;
    rewards.avatarMoney = 12;
    rewards.accountMoney = 3;
    rewards.regularItems.resize(2);
    rewards.regularItems[0].type = 2;
    rewards.regularItems[0].id = 0x100000005;
    rewards.regularItems[1].type = 1;
    rewards.regularItems[1].id = 6;
    rewards.trainingItems.resize(1);
    rewards.trainingItems[0].type = 2;
    rewards.trainingItems[0].id = 8;
    rewards.extra = 99;
    rewards.trainingGauges = {{1, 0.5f}, {-2, 2.0f}};
    Receive(217, common::WriteBody(rewards));
    lua->DoString("ok = rewards.avatarMoney == 12 and rewards.accountMoney == 3\n"
                  "  and #rewards.RegularItems == 1 and rewards.RegularItems[1] == 5\n"
                  "  and #rewards.TrainingItems == 1 and rewards.TrainingItems[1] == 8\n"
                  "  and rewards.TrainingGauges[1] == 0.5 and rewards.TrainingGauges[-2] == 2\n"
                  "  and rewards.extra == nil");
    EXPECT_TRUE(lua->GetGlobal("ok").GetBoolean());
}

TEST_F(TrainingClientTest, AHighScoreFillsTheHighScoreInfoNotYetDisplayed)
{
    JavaNET::HighScoreService::ScoreInfo score;
    score.alreadyHasPersonalHighScore = true;
    score.isInHallOfFame = false;
    score.oldScore = 5;
    score.newScore = 8;
    score.worldRank = 2;
    score.scoreType = "Time";
    lua->DoString("Training.HighScore._highScoreInfo = {keep = 1, alreadyDisplayed = true}");
    Receive(220, common::WriteBody(score));
    EXPECT_TRUE(capture.Contains("Get Global Training Lua Table", "INFO"));
    EXPECT_TRUE(capture.Contains("fill Lua Table", "INFO"));
    lua->DoString("local i = Training.HighScore._highScoreInfo\n"
                  "ok = i.keep == 1 and i.oldScore == 5 and i.newScore == 8 and i.worldRank == 2\n"
                  "  and i.alreadyHasPersonalHighScore == true and i.hasImprovedPersonalHighScore == false\n"
                  "  and i.isInHallOfFame == false and i.alreadyDisplayed == false and i.scoreType == 'Time'");
    EXPECT_TRUE(lua->GetGlobal("ok").GetBoolean());
}

TEST_F(TrainingClientTest, ShortBodiesLogOneExceptionAndCallNoLua)
{
    lua->DoString("function Training.Engine.OnRewardsReceived() calls[#calls + 1] = 'r' end");
    for (const std::uint8_t code : {97, 98, 102, 217, 220}) {
        SCOPED_TRACE(static_cast<int>(code));
        capture.Clear();
        Receive(code, std::string("\0\0", 2));
        EXPECT_EQ(capture.Count(std::string("Exception [") + static_cast<char>(code) + ", Read Failed: Version not found]",
                                "ERROR") +
                      capture.Count("Exception [Read Failed: Version not found]", "ERROR"),
                  1)
            << capture.Dump();
    }
    EXPECT_EQ(CallCount(), 0);
}

TEST_F(TrainingClientTest, QuitMachineIfInsideCallsTheEngineOnlyInsideAMachine)
{
    lua->DoString("function Training.Engine.QuitMachine(self) quits = (quits or 0) + 1; quitSelf = self == Training.Engine end");
    client.QuitMachineIfInside();
    lua->DoString("Training.isInMachine = true");
    client.QuitMachineIfInside();
    EXPECT_EQ(lua->GetGlobal("quits").GetInteger(), 1);
    EXPECT_TRUE(lua->GetGlobal("quitSelf").GetBoolean());
}

TEST_F(TrainingClientTest, AnExistingTrainingTableKeepsItsFieldsAndDestroyingTheClientRemovesItsHandlers)
{
    NETTEST::RecordingClientInterface other;
    {
        client::Client second;
        second.Connect(other, 5);
        second.RegisterLua(lua->GetGlobals());
        lua->DoString("ok = type(Training.Client.StartMachine) == 'function' and type(Training.SendSpawn) == 'function'");
        EXPECT_TRUE(lua->GetGlobal("ok").GetBoolean());
    }
    for (const std::uint8_t code : {97, 98, 102, 217, 220})
        EXPECT_EQ(other.GetMessageHandler(code), nullptr) << static_cast<int>(code);
}

} // namespace
