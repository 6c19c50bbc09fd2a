/*
 * Starts brisk-server as a child process and lets the client's hub talk to it over HTTP, from Lua
 * scripts and from C++ callbacks. Each test builds a data folder with reply rows of its own and
 * spawns the server on it. Where the start is meant to succeed, a harness connects, the calls go
 * out together and UpdateUntil drives the hub until their answers are in; only then are the
 * answers checked. The test with bad rows looks at the exit code and the error text instead.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/javanet/Client.h"
#include "javanet/QuestService.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "server/tests/QuestCallbackRecorder.h"
#include "server/testing/HubHarness.h"
#include "server/testing/ServerProcess.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// The shipped canned files with a replies file of the test's own.
class DataFolder : public TST::TempDir
{
public:
    // A private copy lets each test choose its reply rows while the shipped folder stays as it is.
    // copy_file throws when a source file is missing, so the test fails before a server is
    // spawned.
    explicit DataFolder(const std::string& replies)
    {
        for (const char* name : {"server.json", "avatars.json", "accounts.json", "items.json", "quests.json"})
            std::filesystem::copy_file(std::filesystem::path(BRISK_SERVER_DATA_DIR) / name, Join(name));
        WriteFile("backend.replies", replies);
    }
    std::string Get() const { return Path(); }
};

TEST(BackEndRoadTest, TheHubsMoneyClientsGetCannedValuesRowsAndTheRefusalOverHttp)
{
    // Made before the harness, so that the warning logged while connecting is caught.
    TST::LogCapture log;
    DataFolder data("MNY 3 silent  # the debit times out\n"
                    "MND 2 delay:200 reply i32:40 i32:3  # the amount comes late\n");
    BriskServer::ServerProcess server({}, data.Get());
    ASSERT_TRUE(server.Start()) << server.GetStandardError();
    BriskServer::HubHarness harness(server);
    ASSERT_TRUE(harness.IsConfigured());
    ASSERT_TRUE(harness.Connect());
    EXPECT_TRUE(log.Contains("Standalone client,  using direct connection to JavaNET service.", "WARN"));
    // The silent debit times out; the late reply must not, however loaded the machine.
    for (JavaNET::ClientInterface* const client : harness.GetHub().GetJavaNetClientsInUpdateOrder())
        client->SetRequestTimeout(5000);

    LuaPlus::LuaState& lua = harness.GetLuaState();
    const auto sent = std::chrono::steady_clock::now();
    // Four calls leave in one script. GetAmountForService meets the delayed row, GetAvatarMoney
    // the canned data, DebitAvatarMoney the silent row, and GetTransactionMaximumGolds none of
    // these, so it is refused. Each callback stores its arguments under a key of its own in seen.
    ASSERT_EQ(lua.DoString(R"(
        seen = {}
        function Client.Money.getAvatarMoneyCallback(c, gold, credit) seen.money = {c, gold, credit} end
        function Client.Money.moneyTimeout(c) seen.timeout = c end
        function Client.Money2.money2Error(c, category, code, text) seen.error = {c, category, code, text} end
        function Client.Money2.GetAmountForServiceCbk(c, credit, gold) seen.amount = {c, credit, gold} end
        amount = Client.Money2:GetAmountForService("Taxi")
        moneyRead = Client.Money:GetAvatarMoney(1001)
        debit = Client.Money:DebitAvatarMoney(1001, 10, 0)
        maximum = Client.Money2:GetTransactionMaximumGolds()
    )"), 0);
    // A key stays nil until its callback has run. The global is looked up anew on each call, so
    // the answer is current on every turn of UpdateUntil.
    const auto seen = [&](const char* key) { return !lua.GetGlobal("seen").GetByName(key).IsNil(); };
    // Waits for the amount alone. The debit takes 5000 ms to time out, and waiting for it here too
    // would let the 200 ms check below pass even if the row's delay were ignored.
    ASSERT_TRUE(harness.UpdateUntil([&] { return seen("amount"); }, 30000)) << server.GetStandardError();
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(200));
    LuaPlus::LuaObject amount = lua.GetGlobal("seen").GetByName("amount");
    // The callback's first argument is the number the call returned, which ties the answer to its
    // request.
    EXPECT_EQ(amount.GetByIndex(1).GetNumber(), lua.GetGlobal("amount").GetNumber());
    // The row sends 40 and then 3, gold before credit, while the callback takes credit first: 3
    // lands at index 2 and 40 at index 3.
    EXPECT_EQ(amount.GetByIndex(2).GetNumber(), 3);
    EXPECT_EQ(amount.GetByIndex(3).GetNumber(), 40);
    ASSERT_TRUE(harness.UpdateUntil([&] { return seen("money") && seen("error") && seen("timeout"); }, 30000))
        << server.GetStandardError();

    LuaPlus::LuaObject money = lua.GetGlobal("seen").GetByName("money");
    EXPECT_EQ(money.GetByIndex(1).GetNumber(), lua.GetGlobal("moneyRead").GetNumber());
    EXPECT_EQ(money.GetByIndex(2).GetNumber(), 1500);
    EXPECT_EQ(money.GetByIndex(3).GetNumber(), 0);
    LuaPlus::LuaObject error = lua.GetGlobal("seen").GetByName("error");
    // Index 1 holds the request again, so category, code and text follow at 2, 3 and 4.
    EXPECT_EQ(error.GetByIndex(2).GetNumber(), 1);
    EXPECT_EQ(error.GetByIndex(3).GetNumber(), 1);
    EXPECT_EQ(std::string(error.GetByIndex(4).GetString()), "not served by the offline server");
    std::ifstream offline(server.GetClientDir() + "/offline.cfg");
    const std::string config((std::istreambuf_iterator<char>(offline)), std::istreambuf_iterator<char>());
    // The HTTP port is known only once the server runs, so the file written for the client has to
    // carry the number that the running server reported.
    EXPECT_NE(config.find("BaseUrl = \"http://127.0.0.1:" + std::to_string(server.GetHttpPort()) + "/services\""),
              std::string::npos)
        << config;
    // 0 means that the server ended by itself on SIGTERM; had it been killed, this would be 128
    // plus the signal.
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_NE(server.GetStandardError().find("not served: "), std::string::npos) << server.GetStandardError();
}

TEST(BackEndRoadTest, ABadReplyRowStopsTheStartWithItsLine)
{
    DataFolder data("# fine\nMNY 1 reply i32:x\n");
    BriskServer::ServerProcess server({}, data.Get());
    EXPECT_FALSE(server.Start());
    // Start has already returned false because the child ended before it was ready, and the exit
    // code can still be asked for afterwards.
    EXPECT_EQ(server.WaitForExit(30000), 2);
    EXPECT_NE(server.GetStandardError().find("brisk-server: " + data.Join("backend.replies") + ":2: i32: "),
              std::string::npos)
        << server.GetStandardError();
}

TEST(BackEndRoadTest, TheHubsQuestAndInventoryClientsGetCannedRecordsOverHttp)
{
    TST::LogCapture log;
    DataFolder data("");
    BriskServer::ServerProcess server({}, data.Get());
    ASSERT_TRUE(server.Start()) << server.GetStandardError();
    BriskServer::HubHarness harness(server);
    ASSERT_TRUE(harness.IsConfigured());
    ASSERT_TRUE(harness.Connect());

    // The callback quest client the hub owns.
    BriskServerTest::QuestCallbackRecorder recorder;
    // A reference, so the lambdas below and the recorder's error callbacks append to one list in
    // the order in which the answers come.
    std::vector<std::string>& seen = recorder.seen;
    const auto error = [&](const char* name) { return recorder.Error(name); };
    const auto timeout = recorder.Timeout();
    auto& quests = harness.GetHub().GetQuestClient();
    quests.GetQuest(
        301,
        [&](const JavaNET::QuestService::Quest& quest) {
            seen.push_back("quest " + std::to_string(quest.id) + " " + quest.details.at(0).text + " " +
                           std::to_string(quest.details.size()));
        },
        error("get"), timeout);
    // Avatar 1002 is not selected on any session, so this call must end in the error callback and
    // "validated" must not appear.
    quests.ValidateQuest(1002, 301, [&](const auto&) { seen.push_back("validated"); }, error("validate"), timeout);

    LuaPlus::LuaState& lua = harness.GetLuaState();
    ASSERT_EQ(lua.DoString(R"(
        seen = {}
        function OnGetQuestRewards(request, rewards) seen.rewards = {request, rewards} end
        function Client.Inventory.getAllSlotsByOwnerAndActivityCallback(c, slots) seen.slots = {c, slots} end
        rewardRequest = Client:GetQuestRewardsForAvatar(1001, 301)
        slotRequest = Client.Inventory:GetAllSlotsByOwnerAndActivity(1001, "")
    )"), 0);
    const auto luaSeen = [&](const char* key) { return !lua.GetGlobal("seen").GetByName(key).IsNil(); };
    // Two entries from the C++ calls and two Lua keys make up the four answers. An error also adds
    // an entry, so a wrong outcome ends the wait and shows up in the comparison below.
    ASSERT_TRUE(harness.UpdateUntil([&] { return seen.size() == 2 && luaSeen("rewards") && luaSeen("slots"); }, 30000))
        << server.GetStandardError();

    // The comparison fixes the order as well: GetQuest is answered before ValidateQuest. The last
    // 2 counts the quest's details; 1 and 3 are the error's category and code.
    EXPECT_EQ(seen, (std::vector<std::string>{"quest 301 QUEST_301_TITLE 2",
                                              "validate error 1 3 avatar not online"}));
    LuaPlus::LuaObject rewards = lua.GetGlobal("seen").GetByName("rewards");
    EXPECT_EQ(rewards.GetByIndex(1).GetNumber(), lua.GetGlobal("rewardRequest").GetNumber());
    // Lua lists count from 1: index 2 of the stored pair is the reward list, and index 1 of that
    // list is its first reward.
    LuaPlus::LuaObject gold = rewards.GetByIndex(2).GetByIndex(1);
    EXPECT_EQ(std::string(gold.GetByName("Icon").GetString()), "Reward-Gold");
    EXPECT_EQ(gold.GetByName("Quantity").GetNumber(), 50);
    EXPECT_EQ(gold.GetByName("Type").GetNumber(), 4);
    EXPECT_EQ(std::string(gold.GetByName("TranslationKey").GetString()), "REWARD_GOLD");
    EXPECT_FALSE(rewards.GetByIndex(2).GetByIndex(2).IsNil());

    LuaPlus::LuaObject slots = lua.GetGlobal("seen").GetByName("slots");
    EXPECT_EQ(slots.GetByIndex(1).GetNumber(), lua.GetGlobal("slotRequest").GetNumber());
    LuaPlus::LuaObject head = slots.GetByIndex(2).GetByIndex(1);
    EXPECT_EQ(head.GetByName("id").GetNumber(), 1);
    EXPECT_EQ(std::string(head.GetByName("type").GetString()), "HEAD");
    EXPECT_EQ(head.GetByName("equippedItem").GetByName("id").GetNumber(), 70011);
    EXPECT_EQ(head.GetByName("equippedItem").GetByName("typeId").GetNumber(), 310);
    EXPECT_EQ(slots.GetByIndex(2).GetByIndex(2).GetByName("equippedItem").GetByName("id").GetNumber(), 70012);
    EXPECT_FALSE(slots.GetByIndex(2).GetByIndex(3).IsNil());
    EXPECT_EQ(server.Stop(), 0);
    // No quest data or reward reaches a log line.
    EXPECT_EQ(server.GetStandardError().find("Reward-Gold"), std::string::npos);
    // The check above searched the server's log; these entries were logged in the test's own
    // process, on the client side.
    for (const TST::LogEntry& entry : log.Entries())
        EXPECT_EQ(entry.message.find("QUEST_301"), std::string::npos) << entry.message;
}

} // namespace
