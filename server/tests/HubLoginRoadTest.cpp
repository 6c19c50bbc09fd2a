// The client's online hub logged in through its own Lua login against the
// stand-in program: the session it then has (registrations, friend and black
// lists), a second login of its account, and the back-end calls of the
// selected avatar, directly over HTTP and through the proxy of the main
// connection.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/javanet/Client.h"
#include "library/dev/src/msg/chat/Client.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/zonemanagement/Avatar.h"
#include "library/dev/src/zonemanagement/Client.h"
#include "library/dev/src/zonemanagement/InstanceSelection.h"
#include "library/dev/src/zonemanagement/tests/support/ZoneFixtures.h"
#include "server/tests/GamePlayer.h"
#include "server/tests/LoginPlayer.h"
#include "server/testing/HubHarness.h"
#include "server/testing/ServerProcess.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Ada's password is also searched for in the server's output and in the captured log, so it has to
// be a text that would not turn up there by chance.
const char* const kAdaPassword = "ada-offline-1";
const char* const kBeaPassword = "bea-offline-2";

// Looks at what the server has written so far and does not wait. A line still on its way is
// missed, which is why most callers put this inside the harness's UpdateUntil.
bool ServerSaid(const BriskServer::ServerProcess& server, const std::string& text)
{
    return server.GetStandardError().find(text) != std::string::npos;
}

// Matches a part of a message at whatever level it was logged, which suits lines that end in an id
// the test does not know, such as "Subscribe server do diffListId[".
bool AnyLineHolds(const TST::LogCapture& log, const std::string& text)
{
    for (const TST::LogEntry& entry : log.Entries())
        if (entry.message.find(text) != std::string::npos)
            return true;
    return false;
}

// The shipped canned files with a replies file of the test's own.
class DataFolder : public TST::TempDir
{
public:
    explicit DataFolder(const std::string& replies, const std::string& zones = "")
    {
        // This form of copy_file throws when a file is missing, so an incomplete data directory
        // stops the test here and not later as an odd server answer.
        for (const char* name : {"server.json", "avatars.json", "accounts.json", "items.json", "quests.json"})
            std::filesystem::copy_file(std::filesystem::path(BRISK_SERVER_DATA_DIR) / name, Join(name));
        WriteFile("backend.replies", replies);
        // Without a zones text no zones.json is written to the folder, whereas backend.replies is
        // written even when its text is empty.
        if (!zones.empty())
            WriteFile("zones.json", zones);
    }
};

// The quest is the avatar's once taken: taken through the hub's quest client.
bool TakeQuest(BriskServer::HubHarness& harness, std::int32_t avatar, std::int32_t quest)
{
    // Set by the first callback, which runs while the hub is pumped below. The other two callbacks
    // do nothing, so any other outcome shows as the wait running out and false being returned.
    bool taken = false;
    harness.GetHub().GetQuestClient().AddQuestToAvatar(
        avatar, quest, [&](std::int32_t) { taken = true; }, [](int, int, const std::string&) {}, [] {});
    return harness.UpdateUntil([&] { return taken; });
}

// Another client program on an interface of its own, logged in through the
// message layer while the hub runs; pumped by the hub's waits.
struct OtherPlayer
{
    // The connection is merely begun here. It is finished by later Pump() calls, so a test waits
    // for player.completion.complete before it calls LogIn(). The check inside is an EXPECT
    // because a fatal gtest assertion cannot be used in a constructor.
    explicit OtherPlayer(const BriskServer::ServerProcess& server) : player(server.GetClientDir() + "/key.pb")
    {
        EXPECT_TRUE(player.Connect(server.GetPort()));
    }
    // Once connected: the login and, when given, the selection.
    void LogIn(const std::string& name, const char* password, std::uint32_t avatar)
    {
        // Only the login is sent here. The avatar is remembered in "selecting", since the
        // selection has to wait for the login's answer, and Pump() sends it then. With avatar 0
        // the player logs in and selects nothing.
        player.login.Initialize(&player.net, player.stream);
        loginCorrelator = player.login.Login(name, password, "", 1, 0);
        if (avatar != 0)
            selecting = avatar;
    }
    void Pump()
    {
        // The network is pumped first, so an answer that arrives in this round can trigger the
        // selection in the same call.
        player.Pump();
        // The awaited text is made of the login's correlator and the partition received:
        // correlator 5 with partition 2 gives "infos 5 2".
        if (selecting != 0 && player.Saw("infos " + std::to_string(loginCorrelator) + " " +
                                         std::to_string(player.infos.partition))) {
            selectCorrelator = player.login.SelectAvatar(selecting);
            // Cleared so that the selection goes out once: the infos line stays recorded and would
            // match again at the next pump.
            selecting = 0;
        }
    }
    // A code of 0 in the "login error" line means the selection succeeded. The test for a zero
    // correlator keeps this false until Pump() has sent the selection.
    bool Selected() const { return selectCorrelator != 0 && player.Saw("login error " + std::to_string(selectCorrelator) + " 0"); }

    BriskServerTest::Player player;
    unsigned int loginCorrelator = 0;
    unsigned int selectCorrelator = 0;
    // The avatar still to be selected, or 0 when none is waiting.
    std::uint32_t selecting = 0;
};

// Covers the whole login road in one run: the Lua result table, the hub's own state, the server's
// view of the selection and registrations, and the lists that come back afterwards.
TEST(HubLoginRoadTest, TheHubsLuaLoginSelectsRegistersAndGetsItsListsBack)
{
    TST::LogCapture log;
    BriskServer::ServerProcess server;
    ASSERT_TRUE(server.Start()) << server.GetStandardError();
    {
        // The inner block destroys the hub before the server is stopped, so the password searches
        // at the end also cover what both sides write while closing.
        BriskServer::HubHarness harness(server);
        ASSERT_TRUE(harness.IsConfigured());
        ASSERT_TRUE(harness.Connect());
        ASSERT_EQ(harness.LogIn("Ada", kAdaPassword, 1001), "") << server.GetStandardError();

        LuaPlus::LuaObject result = harness.GetLoginResult();
        EXPECT_EQ(result.GetByName("status").GetInteger(), 0);
        LuaPlus::LuaObject infos = result.GetByName("loginInfos");
        EXPECT_EQ(infos.GetByName("nbAvatars").GetInteger(), 2);
        // The first login of a run gets the canned partition base of server.json.
        EXPECT_EQ(infos.GetByName("partition").GetInteger(), 1);
        EXPECT_TRUE(harness.GetHub().IsLoggedIn());
        EXPECT_TRUE(server.WaitForLine("avatar 1001 selected"));
        // Each code gets a wait of its own, so the registrations may arrive in any order, and a
        // failure names the code that is missing.
        for (const char* code : {"JPX", "AVA", "NOT", "GRP", "NPC", "INV", "MEW", "FRI", "ACH"})
            EXPECT_TRUE(harness.UpdateUntil([&] { return ServerSaid(server, std::string("partition registered for ") + code); }))
                << code << "\n" << server.GetStandardError();
        // The two lists may come back in either order, so the wait ends when both log lines are
        // present.
        EXPECT_TRUE(harness.UpdateUntil([&] { return log.Contains("HandleBlackList[0]") && log.Contains("Receive Friends[0]"); }))
            << log.Dump();
        // Checked after the waits above, when the exchanges have filled the log. Right after the
        // login it could pass merely because nothing had arrived yet.
        EXPECT_FALSE(AnyLineHolds(log, "Version mismatched [Dest ")) << log.Dump();
    }
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_FALSE(ServerSaid(server, kAdaPassword));
    EXPECT_FALSE(AnyLineHolds(log, kAdaPassword));
}

// Runs three logins on one server: the hub as Ada, Bea on another account, then Ada again. Bea's
// is the control: it shows that the hub reacts to a second login of its own account and not to
// just any login.
TEST(HubLoginRoadTest, ASecondLoginOfTheAccountTakesTheHubsLoggedTwicePath)
{
    TST::LogCapture log;
    BriskServer::ServerProcess server;
    ASSERT_TRUE(server.Start()) << server.GetStandardError();
    {
        BriskServer::HubHarness harness(server);
        ASSERT_TRUE(harness.Connect());
        LuaPlus::LuaState& lua = harness.GetLuaState();
        // The flag is read as a field of this table, so the table has to exist before the first
        // look at it.
        ASSERT_EQ(lua.DoString("Arbor = {}"), 0);
        ASSERT_EQ(harness.LogIn("Ada", kAdaPassword, 1001), "") << server.GetStandardError();
        const auto loggedTwice = [&] {
            // Until the hub sets the field it is nil, which counts as not logged twice.
            const LuaPlus::LuaObject flag = lua.GetGlobal("Arbor").GetByName("_accountLoggedTwice");
            return !flag.IsNil() && flag.GetBoolean();
        };

        // Bea's login leaves the hub's session alone.
        OtherPlayer bea(server);
        // The harness runs the hub alone. Every wait that depends on Bea has to pump her in its
        // condition, or her side of the exchange would stand still.
        ASSERT_TRUE(harness.UpdateUntil([&] { bea.Pump(); return bea.player.completion.complete; }));
        bea.LogIn("Bea", kBeaPassword, 1003);
        ASSERT_TRUE(harness.UpdateUntil([&] { bea.Pump(); return bea.Selected(); })) << server.GetStandardError();
        // The condition is never true on purpose: the wait lasts its full 200 ms and gives an
        // unwanted notice time to arrive before the two negative checks. Its result is of no
        // interest.
        harness.UpdateUntil([&] { bea.Pump(); return false; }, 200);
        EXPECT_FALSE(loggedTwice());
        // Session 1 is the hub's, as it was the first to connect.
        EXPECT_FALSE(ServerSaid(server, "session 1 closed"));

        OtherPlayer ada(server);
        ASSERT_TRUE(harness.UpdateUntil([&] { ada.Pump(); bea.Pump(); return ada.player.completion.complete; }));
        // No avatar is given, so the login alone must be enough to set off the hub's logged-twice
        // path.
        ada.LogIn("Ada", kAdaPassword, 0);
        ASSERT_TRUE(harness.UpdateUntil([&] { ada.Pump(); bea.Pump(); return loggedTwice(); }))
            << server.GetStandardError() << log.Dump();
        EXPECT_TRUE(harness.UpdateUntil([&] { ada.Pump(); bea.Pump(); return ServerSaid(server, "session 1 closed"); }))
            << server.GetStandardError();
        // Partitions count up with the logins of a run: the hub got 1, Bea 2, and Ada's second
        // login gets 3 although the account is the same.
        EXPECT_TRUE(ada.player.Saw("infos " + std::to_string(ada.loginCorrelator) + " 3")) << "one partition a login";
        // Bea is pumped through all the waits above, so a drop or an error meant for her would
        // have been recorded by now.
        EXPECT_FALSE(bea.player.completion.dropped);
        EXPECT_FALSE(bea.player.Saw("login error 0 19"));
    }
    EXPECT_EQ(server.Stop(), 0);
}

TEST(HubLoginRoadTest, TheLoggedInHubValidatesItsQuestAndReadsItsMoneyOverHttp)
{
    TST::LogCapture log;
    // Declared before the server that reads the folder, so it is destroyed after it. The same
    // order is kept wherever a test brings its own data.
    DataFolder data("");
    BriskServer::ServerProcess server({}, data.Path());
    ASSERT_TRUE(server.Start()) << server.GetStandardError();
    BriskServer::HubHarness harness(server);
    ASSERT_TRUE(harness.Connect());
    // This warning tells which road the hub took for its back-end calls. The connected-mode test
    // expects it to be absent.
    EXPECT_TRUE(log.Contains("Standalone client,  using direct connection to JavaNET service.", "WARN"));
    ASSERT_EQ(harness.LogIn("Ada", kAdaPassword, 1001), "") << server.GetStandardError();

    // The validation below is for this same quest, so the taking has to be answered first.
    ASSERT_TRUE(TakeQuest(harness, 1001, 301)) << server.GetStandardError();
    LuaPlus::LuaState& lua = harness.GetLuaState();
    // The callbacks are defined before the requests are sent, and each stores its arguments in
    // "seen" for the C++ side to poll. The number returned by GetAvatarMoney is kept to be
    // compared with the one its callback receives.
    ASSERT_EQ(lua.DoString(R"(
        seen = {}
        function OnRewards(quest, rewards) seen.rewards = {quest, rewards} end
        function OnRewardsError(quest, category, code, text) seen.error = {quest, category, code, text} end
        function Client.Money.getAvatarMoneyCallback(c, gold, credit) seen.money = {c, gold, credit} end
        Client:ValidateQuest(301)
        moneyRead = Client.Money:GetAvatarMoney(1001)
    )"), 0);
    const auto seen = [&](const char* key) { return !lua.GetGlobal("seen").GetByName(key).IsNil(); };
    // An error counts as an answer too, so a refused validation does not use up the 30 seconds and
    // the next line can print its text, the fourth argument of OnRewardsError.
    ASSERT_TRUE(harness.UpdateUntil([&] { return (seen("rewards") || seen("error")) && seen("money"); }, 30000))
        << server.GetStandardError();
    ASSERT_FALSE(seen("error")) << lua.GetGlobal("seen").GetByName("error").GetByIndex(4).GetString();
    LuaPlus::LuaObject rewards = lua.GetGlobal("seen").GetByName("rewards");
    EXPECT_EQ(rewards.GetByIndex(1).GetInteger(), 301);
    EXPECT_EQ(std::string(rewards.GetByIndex(2).GetByIndex(1).GetByName("Icon").GetString()), "Reward-Gold");
    LuaPlus::LuaObject money = lua.GetGlobal("seen").GetByName("money");
    // Equal numbers show that the callback answers this very request.
    EXPECT_EQ(money.GetByIndex(1).GetNumber(), lua.GetGlobal("moneyRead").GetNumber());
    EXPECT_EQ(money.GetByIndex(2).GetNumber(), 1500);
    EXPECT_EQ(server.Stop(), 0);
}

// Sends the same kind of calls over the main connection instead of HTTP, then fills the proxy's
// waiting list to find its limit.
TEST(HubLoginRoadTest, InConnectedModeMoneyAndQuestsGoThroughTheProxyAndTheThirtyThirdWaitIsRefused)
{
    TST::LogCapture log;
    // The rule holds back the answers to debits, so that they pile up at the proxy. The money and
    // quest reads are not debits and are answered as usual.
    DataFolder data("MNY 3* delay:300 reply  # every debit waits\n");
    BriskServer::ServerProcess server({}, data.Path());
    ASSERT_TRUE(server.Start()) << server.GetStandardError();
    BriskServer::HubHarness harness(server);
    LuaPlus::LuaState& lua = harness.GetLuaState();
    // Has to be defined before Connect(), because the choice of road has already been made and
    // logged when that call returns.
    ASSERT_EQ(lua.DoString("function IsConnectedMode() return true end"), 0);
    ASSERT_TRUE(harness.Connect());
    EXPECT_FALSE(log.Contains("Standalone client,  using direct connection to JavaNET service.", "WARN"));
    ASSERT_EQ(harness.LogIn("Ada", kAdaPassword, 1001), "") << server.GetStandardError();
    ASSERT_TRUE(TakeQuest(harness, 1001, 301)) << server.GetStandardError() << log.Dump();

    // Debits and errors are lists because forty answers are to come. The other three slots hold
    // one answer each.
    ASSERT_EQ(lua.DoString(R"(
        seen = {debits = {}, errors = {}}
        function OnRewards(quest, rewards) seen.rewards = {quest, rewards} end
        function OnGetQuestRewards(request, rewards) seen.questRewards = {request, rewards} end
        function Client.Money.getAvatarMoneyCallback(c, gold, credit) seen.money = {c, gold, credit} end
        function Client.Money.debitMoneyCallback(c) table.insert(seen.debits, c) end
        function Client.Money.moneyError(c, category, code, text) table.insert(seen.errors, {c, category, code, text}) end
        Client:ValidateQuest(301)
        rewardRequest = Client:GetQuestRewardsForAvatar(1001, 301)
        moneyRead = Client.Money:GetAvatarMoney(1001)
    )"), 0);
    const auto seen = [&](const char* key) { return lua.GetGlobal("seen").GetByName(key); };
    ASSERT_TRUE(harness.UpdateUntil([&] { return !seen("rewards").IsNil() && !seen("questRewards").IsNil() && !seen("money").IsNil(); }, 30000))
        << server.GetStandardError() << log.Dump();
    EXPECT_EQ(seen("rewards").GetByIndex(1).GetInteger(), 301);
    EXPECT_EQ(seen("questRewards").GetByIndex(1).GetNumber(), lua.GetGlobal("rewardRequest").GetNumber());
    EXPECT_EQ(seen("money").GetByIndex(1).GetNumber(), lua.GetGlobal("moneyRead").GetNumber());
    EXPECT_EQ(seen("money").GetByIndex(2).GetNumber(), 1500);
    // No request took the HTTP road.
    EXPECT_FALSE(ServerSaid(server, "http ")) << server.GetStandardError();

    ASSERT_EQ(lua.DoString("sent = {}\nfor i = 1, 40 do sent[i] = Client.Money:DebitAvatarMoney(1001, 1, 0) end"), 0);
    // Lua lists start at 1 and end at the first nil. With three entries, indices 1 to 3 are found,
    // index 4 is nil and the result is 3.
    const auto count = [&](const char* key) {
        int n = 0;
        while (!seen(key).GetByIndex(n + 1).IsNil())
            ++n;
        return n;
    };
    // Waits for the sum and not for the expected split, so a wrong limit fails at once in the two
    // checks below, with the real numbers.
    ASSERT_TRUE(harness.UpdateUntil([&] { return count("debits") + count("errors") >= 40; }, 30000))
        << count("debits") << " " << count("errors") << "\n" << server.GetStandardError();
    // All forty debits leave in one script run, with no hub update between them: 32 find a place
    // and the remaining 40 - 32 = 8 are refused.
    EXPECT_EQ(count("errors"), 8);
    EXPECT_EQ(count("debits"), 32);
    LuaPlus::LuaObject first = seen("errors").GetByIndex(1);
    // The first error belongs to the 33rd request, so it is the newcomer that is turned away and
    // the requests already waiting are kept.
    EXPECT_EQ(first.GetByIndex(1).GetNumber(), lua.GetGlobal("sent").GetByIndex(33).GetNumber());
    EXPECT_EQ(std::string(first.GetByIndex(4).GetString()), "refused by proxy : too many pending requests");
    EXPECT_TRUE(ServerSaid(server, "refused: 32 waiting")) << server.GetStandardError();
    EXPECT_EQ(server.Stop(), 0);
}

// Follows one avatar through its life in a zone: spawn, what it sees of others and they of it,
// chat, exit, and at last a spawn that is refused.
TEST(HubLoginRoadTest, TheLoggedInHubSpawnsSeesTheResidentHearsItsEchoAndExits)
{
    TST::LogCapture log;
    BriskServer::ServerProcess server;
    ASSERT_TRUE(server.Start()) << server.GetStandardError();
    BriskServer::HubHarness harness(server);
    ASSERT_TRUE(harness.Connect());
    ASSERT_EQ(harness.LogIn("Ada", kAdaPassword, 1001), "") << server.GetStandardError();
    LuaPlus::LuaState& lua = harness.GetLuaState();
    // Only the first and third coordinates and the last argument are kept. The eight arguments f1
    // to f8 are named merely to reach fromSpawnReply in its position.
    ASSERT_EQ(lua.DoString(R"(
        entries = {}
        lines = {}
        function HandleAgentEntry(id, position, direction, f1, f2, f3, f4, f5, f6, f7, f8, fromSpawnReply)
            table.insert(entries, {id = id, x = position[1], z = position[3], fromSpawnReply = fromSpawnReply})
        end
        Meridel = {Chat = {HandleMessage = function(t) table.insert(lines, t) end}}
    )"), 0);

    // The hub makes no local avatar of its own yet: the test attaches one,
    // as the level would.
    ZoneManagement::Client& zone = harness.GetHub().GetZoneClient();
    // A local object that the hub's zone client points to from SetAvatar() on. It is destroyed
    // before the harness, so the pointer has to be cleared at the end of the test.
    ZoneManagement::Avatar avatar(1001);
    avatar.SetClient(&zone);
    zone.SetAvatar(&avatar);
    ZoneManagement::InstanceSelectionPreferences preferences;
    avatar.Spawn(1, SPM::V3d(1, 0, 2), SPM::V3d(0, 0, 1), preferences, 0);
    ASSERT_TRUE(harness.UpdateUntil([&] { return !lua.GetGlobal("entries").GetByIndex(1).IsNil(); }))
        << server.GetStandardError() << log.Dump();
    // Entries are kept in order of arrival, and the resident, number 900, is expected ahead of the
    // hub's own avatar.
    LuaPlus::LuaObject echo = lua.GetGlobal("entries").GetByIndex(1);
    EXPECT_EQ(echo.GetByName("id").GetInteger(), 900);
    EXPECT_TRUE(echo.GetByName("fromSpawnReply").GetBoolean());
    EXPECT_TRUE(log.Contains("SpawnACK received by avatardId[1001]")) << log.Dump();
    EXPECT_TRUE(AnyLineHolds(log, "SpawnACKMessageHandler for streamId["));
    EXPECT_TRUE(server.WaitForLine("avatar 1001 entered instance I01"));
    EXPECT_TRUE(harness.UpdateUntil([&] { return AnyLineHolds(log, "Subscribe server do diffListId["); }));
    // Then the hub's own avatar, where the zone's spawn point put it.
    ASSERT_TRUE(harness.UpdateUntil([&] { return !lua.GetGlobal("entries").GetByIndex(2).IsNil(); }));
    LuaPlus::LuaObject own = lua.GetGlobal("entries").GetByIndex(2);
    EXPECT_EQ(own.GetByName("id").GetInteger(), 1001);
    EXPECT_TRUE(own.GetByName("fromSpawnReply").GetBoolean());
    // The spawn asked for x 1 and z 2, but the entry shows 40 and -100: the position comes from
    // the server and not from the caller.
    EXPECT_EQ(own.GetByName("x").GetNumber(), 40.0);
    EXPECT_EQ(own.GetByName("z").GetNumber(), -100.0);

    // Bea, a message-layer client with a zone client of her own, spawns into
    // the same instance: she sees the hub's avatar, the hub sees hers.
    OtherPlayer bea(server);
    ASSERT_TRUE(harness.UpdateUntil([&] { bea.Pump(); return bea.player.completion.complete; }));
    bea.LogIn("Bea", kBeaPassword, 1003);
    ASSERT_TRUE(harness.UpdateUntil([&] { bea.Pump(); return bea.Selected(); })) << server.GetStandardError();
    ZONETEST::RecordingListener beaListener;
    ZoneManagement::Client beaZone;
    // The zone client shares the stream Bea logged in on, so it is set up once her avatar has been
    // selected.
    ASSERT_TRUE(beaZone.Initialize(&bea.player.net, bea.player.stream, &beaListener, nullptr));
    ZoneManagement::Avatar beaAvatar(1003);
    beaAvatar.SetClient(&beaZone);
    beaZone.SetAvatar(&beaAvatar);
    BriskServerTest::ChatLines beaChat;
    // Given Bea's zone client as well as her stream, as zone chat is what she has to hear.
    Chat::Client chat(&beaZone, &beaChat);
    chat.Initialize(&bea.player.net, bea.player.stream);
    chat.SetAvatarId(1003);
    beaAvatar.Spawn(1, SPM::V3d(3, 0, 2), SPM::V3d(0, 0, 1), preferences, 0);
    // Compares whole recorded calls, so "entry 1001 reply" does not match an entry that was
    // recorded without "reply".
    const auto beaSaw = [&](const std::string& call) {
        return std::find(beaListener.calls.begin(), beaListener.calls.end(), call) != beaListener.calls.end();
    };
    // Both views must be there before going on: Bea's listener has the hub's avatar, and the hub's
    // script has a third entry.
    ASSERT_TRUE(harness.UpdateUntil([&] {
        bea.Pump();
        return beaSaw("entry 1001 reply") && !lua.GetGlobal("entries").GetByIndex(3).IsNil();
    })) << ::testing::PrintToString(beaListener.calls) << server.GetStandardError();
    LuaPlus::LuaObject peer = lua.GetGlobal("entries").GetByIndex(3);
    EXPECT_EQ(peer.GetByName("id").GetInteger(), 1003);
    // Bea came in after the hub's spawn had been answered, so her entry is not part of that reply.
    // For her it is the other way round: the hub's avatar was there first and comes with her spawn
    // reply.
    EXPECT_FALSE(peer.GetByName("fromSpawnReply").GetBoolean());

    // Zone chat from the hub's script: its own line is shown at once, Bea
    // hears it from 1001, the resident's echo comes back through the chat table.
    ASSERT_EQ(lua.DoString("GameEngine.Network.Chat:Zone('hello')\n"
                           "function EchoLine() for _, t in ipairs(lines) do if t.avatarId == 900 then return t end end end"),
              0);
    // EchoLine() returns nil until the resident has answered. The assert then raises an error and
    // DoString gives a non-zero result, so running the script again and again serves as the wait.
    ASSERT_TRUE(harness.UpdateUntil([&] { return lua.DoString("assert(EchoLine())") == 0; }))
        << server.GetStandardError() << log.Dump();
    // The own line must be the first, as it is shown without waiting for the server. The echo is
    // looked up by its speaker, so its place in the list does not matter.
    ASSERT_EQ(lua.DoString("local own = lines[1]\n"
                           "assert(own.avatarId == 1001 and own.message == 'hello', 'own line')\n"
                           "assert(EchoLine().message == 'echo: hello', 'echo')"),
              0);
    EXPECT_TRUE(AnyLineHolds(log, "Avatar 900 says:\"echo: hello\""));
    // Bea was not pumped during the wait for the echo, so her copy of the line may be picked up
    // only now.
    ASSERT_TRUE(harness.UpdateUntil([&] { bea.Pump(); return !beaChat.lines.empty(); }));
    EXPECT_EQ(beaChat.lines[0].avatarId, 1001u);
    EXPECT_EQ(beaChat.lines[0].message, "hello");

    avatar.Exit();
    // Bea's avatar is still attached to her zone client here, since her listener has to be told of
    // the exit.
    EXPECT_TRUE(harness.UpdateUntil([&] { bea.Pump(); return beaSaw("exit 1001"); }))
        << ::testing::PrintToString(beaListener.calls);
    EXPECT_TRUE(ServerSaid(server, "avatar 1001 left instance I01")) << server.GetStandardError();
    beaZone.SetAvatar(nullptr);
    // A zone the canned data does not have is refused.
    avatar.Spawn(999, SPM::V3d(1, 0, 2), SPM::V3d(0, 0, 1), preferences, 0);
    // The refusal reaches the hub as an error in its log, so the log is what the wait looks at.
    EXPECT_TRUE(harness.UpdateUntil([&] { return log.Contains("Restricted Zone: Permission Denied", "ERROR"); }))
        << server.GetStandardError();
    // Cleared while the avatar still exists, so the zone client does not keep a pointer to a
    // destroyed object.
    zone.SetAvatar(nullptr);
    EXPECT_EQ(server.Stop(), 0);
}

// Bea takes the single place in zone 1, the hub is refused, gets in once she has left, and then
// moves to zone 2. Each step depends on the one before, so the waits between them must stay.
TEST(HubLoginRoadTest, AFullInstanceTurnsTheHubAwayAndItsZoneChangeGetsTheOtherZonesInstance)
{
    TST::LogCapture log;
    // Zone 1 has room for one, zone 2 is the harbour.
    DataFolder data("", R"({"zones": [
        {"id": 1, "name": "City", "instances": [{"id": 10001, "code": "I01", "capacity": 1, "residents": []}]},
        {"id": 2, "name": "Harbour", "instances": [{"id": 20001, "code": "J02", "capacity": 4, "residents": []}]}]})");
    BriskServer::ServerProcess server({}, data.Path());
    ASSERT_TRUE(server.Start()) << server.GetStandardError();
    BriskServer::HubHarness harness(server);
    ASSERT_TRUE(harness.Connect());
    ASSERT_EQ(harness.LogIn("Ada", kAdaPassword, 1001), "") << server.GetStandardError();
    LuaPlus::LuaState& lua = harness.GetLuaState();
    // The refusal of a spawn reaches the script through this function, so it has to be in place
    // before the hub's first attempt.
    ASSERT_EQ(lua.DoString("popups = {}\n"
                           "Meridel = {PopErrorMessage = function(text) table.insert(popups, text) end}"),
              0);

    OtherPlayer bea(server);
    ASSERT_TRUE(harness.UpdateUntil([&] { bea.Pump(); return bea.player.completion.complete; }));
    bea.LogIn("Bea", kBeaPassword, 1003);
    ASSERT_TRUE(harness.UpdateUntil([&] { bea.Pump(); return bea.Selected(); })) << server.GetStandardError();
    ZONETEST::RecordingListener beaListener;
    ZoneManagement::Client beaZone;
    ASSERT_TRUE(beaZone.Initialize(&bea.player.net, bea.player.stream, &beaListener, nullptr));
    ZoneManagement::Avatar beaAvatar(1003);
    beaAvatar.SetClient(&beaZone);
    beaZone.SetAvatar(&beaAvatar);
    ZoneManagement::InstanceSelectionPreferences preferences;
    beaAvatar.Spawn(1, SPM::V3d(3, 0, 2), SPM::V3d(0, 0, 1), preferences, 0);
    ASSERT_TRUE(harness.UpdateUntil([&] { bea.Pump(); return !beaListener.calls.empty(); }));
    // The hub's attempt below proves something only if Bea really holds the place in I01, so any
    // other first call ends the test here.
    ASSERT_EQ(beaListener.calls[0], "ack I01");

    ZoneManagement::Client& zone = harness.GetHub().GetZoneClient();
    ZoneManagement::Avatar avatar(1001);
    avatar.SetClient(&zone);
    zone.SetAvatar(&avatar);
    avatar.Spawn(1, SPM::V3d(1, 0, 2), SPM::V3d(0, 0, 1), preferences, 0);
    ASSERT_TRUE(harness.UpdateUntil([&] { bea.Pump(); return !lua.GetGlobal("popups").GetByIndex(1).IsNil(); }))
        << server.GetStandardError() << log.Dump();
    EXPECT_NE(std::string(lua.GetGlobal("popups").GetByIndex(1).GetString()).find("instance is full"), std::string::npos);
    EXPECT_TRUE(ServerSaid(server, "spawn of avatar 1001 refused: every instance of zone 1 is full"));

    // Once Bea has left there is room; the zone change then lands in zone 2.
    beaAvatar.Exit();
    // Waits for the server to record that Bea has left. A spawn sent earlier could still find the
    // instance full and be refused again.
    ASSERT_TRUE(harness.UpdateUntil([&] { bea.Pump(); return ServerSaid(server, "avatar 1003 left instance I01"); }));
    avatar.Spawn(1, SPM::V3d(1, 0, 2), SPM::V3d(0, 0, 1), preferences, 0);
    ASSERT_TRUE(harness.UpdateUntil([&] { return ServerSaid(server, "avatar 1001 entered instance I01"); }))
        << server.GetStandardError();
    avatar.ChangeZone(2, SPM::V3d(0, 0, 0), SPM::V3d(0, 0, 1), preferences);
    // The zone client's service code is the code of the instance it is in, so it turns from I01 to
    // J02 when the change is complete.
    EXPECT_TRUE(harness.UpdateUntil([&] { return zone.GetServiceCode() == "J02"; }))
        << zone.GetServiceCode() << "\n" << server.GetStandardError();
    avatar.Exit();
    EXPECT_TRUE(harness.UpdateUntil([&] { return ServerSaid(server, "avatar 1001 left instance J02"); }))
        << server.GetStandardError();
    // Both avatars are locals destroyed before their zone clients, so each client lets go of its
    // avatar first.
    zone.SetAvatar(nullptr);
    beaZone.SetAvatar(nullptr);
    EXPECT_EQ(server.Stop(), 0);
}

// Sends several requests in one go and pairs each answer with its request by number, then checks
// two things the server reports on its own side: a command it does not serve and a flood of chat
// lines.
TEST(HubLoginRoadTest, TheLoggedInHubsInventoryAndChatRequestsGetTheirAnswers)
{
    TST::LogCapture log;
    BriskServer::ServerProcess server;
    ASSERT_TRUE(server.Start()) << server.GetStandardError();
    BriskServer::HubHarness harness(server);
    ASSERT_TRUE(harness.Connect());
    ASSERT_EQ(harness.LogIn("Ada", kAdaPassword, 1001), "") << server.GetStandardError();
    LuaPlus::LuaState& lua = harness.GetLuaState();
    // HandleMessage is left empty because this test looks at replies and not at chat lines.
    // CreateItem has no callback here, and its outcome is read from the server's output further
    // down.
    ASSERT_EQ(lua.DoString(R"(
        seen = {}
        Meridel = {Chat = {HandleMessage = function() end,
                           HandleReply = function(c, code) seen.activity = {c, code} end}}
        function Client.InventoryService.ReplyGetEquippedItemsByAvatar(c, avatar, items) seen.equipped = {c, avatar, items} end
        function Client.InventoryService.ReplyGetVehicles(c, list) seen.vehicles = {c, list} end
        equippedRequest = Client.InventoryService:GetEquippedItemsByAvatar(1001, "")
        vehicleRequest = Client.InventoryService:GetVehicles(1001)
        Client.InventoryService:CreateItem(0, "x")
        activityRequest = GameEngine.Network.Chat:SetActivity("Tennis")
    )"), 0);
    const auto seen = [&](const char* key) { return lua.GetGlobal("seen").GetByName(key); };
    // The three answers come from different requests and may arrive in any order.
    ASSERT_TRUE(harness.UpdateUntil([&] {
        return !seen("equipped").IsNil() && !seen("vehicles").IsNil() && !seen("activity").IsNil();
    })) << server.GetStandardError() << log.Dump();
    EXPECT_EQ(seen("equipped").GetByIndex(1).GetNumber(), lua.GetGlobal("equippedRequest").GetNumber());
    // Index 3 is the item list, following the callback's order of request, avatar and items.
    LuaPlus::LuaObject items = seen("equipped").GetByIndex(3);
    EXPECT_EQ(items.GetByIndex(1).GetByName("id").GetInteger(), 70011);
    EXPECT_EQ(items.GetByIndex(4).GetByName("typeId").GetInteger(), 412);
    EXPECT_EQ(items.GetByIndex(4).GetByName("durability").GetInteger(), 80);
    EXPECT_EQ(seen("vehicles").GetByIndex(1).GetNumber(), lua.GetGlobal("vehicleRequest").GetNumber());
    // The callback did run, so this is an empty list and not a missing answer.
    EXPECT_TRUE(seen("vehicles").GetByIndex(2).GetByIndex(1).IsNil()) << "no vehicle";
    EXPECT_EQ(seen("activity").GetByIndex(1).GetNumber(), lua.GetGlobal("activityRequest").GetNumber());
    EXPECT_EQ(seen("activity").GetByIndex(2).GetNumber(), 0);
    EXPECT_TRUE(harness.UpdateUntil([&] { return ServerSaid(server, "not served: INV command 49"); }))
        << server.GetStandardError();

    // The 21st city line within a second is the flood.
    ASSERT_EQ(lua.DoString("for i = 1, 21 do GameEngine.Network.Chat:City('line ' .. i) end"), 0);
    // The loop sends its 21 lines in one script run, with no hub update between them, so they fall
    // well within the second. With 20 there would be no flood to report.
    EXPECT_TRUE(harness.UpdateUntil([&] { return ServerSaid(server, "chat flood from stream "); }))
        << server.GetStandardError();
    EXPECT_EQ(server.Stop(), 0);
}

} // namespace
