/*
 * Drives the hub as game scripts do: a chunk calls the methods of the Client table, and the test
 * reads the outcome from Lua globals, from the hub's C++ caches and from fake servers. The fixture
 * owns the Lua state and a fake real-time server; the quest tests add a fake back end whose
 * answers are set before the hub connects. Settings come first, then Initialize, then Connect
 * where a connection is needed. Answers arrive later than the calls, so the tests keep updating
 * the hub until a global or a counter changes.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/javanet/testing/FakeBackEnd.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/onlineframework/testing/FakeRealTimeServer.h"
#include "library/dev/src/onlineframework/tests/support/HubFixture.h"
#include "library/dev/src/zonemanagement/Avatar.h"
#include "library/dev/src/onlineframework/tests/support/RunProtected.h"

namespace {

using OnlineFramework::OnlineClient;
using OnlineFramework::Testing::FakeRealTimeServer;

// Keeps the client table it is handed at each registration, so that a test can count the calls and
// compare the tables. The other hooks do nothing.
class RecordingBehavior : public OnlineFramework::SpecificBehavior
{
public:
    void ConnectEmbeddedServices() override {}
    void RegisterLua(LuaPlus::LuaObject& clientTable) override { tables.push_back(clientTable); }
    void HandleEvent(int) override {}
    void OnAvatarSelected() override {}
    std::vector<LuaPlus::LuaObject> tables;
};

// The hub with the script table in a fresh Lua state; the scripts' results
// are read back from globals.
class HubLuaTest : public OFWTEST::HubTest
{
protected:
    HubLuaTest() : state(LuaPlus::LuaState::Create(true)) {}
    ~HubLuaTest() override
    {
        // Several tests give the zone client the address of a local Avatar. That local is gone
        // once the test body ends, so the pointer is cleared before anything else is torn down.
        hub->GetZoneClient().SetAvatar(nullptr);
        hub->ReleaseScriptReferences();
        LuaPlus::LuaState::Destroy(state);
    }

    void Register() { hub->RegisterLuaObjects(state); }
    // Runs the chunk; its error text, empty on success.
    std::string Run(const std::string& code)
    {
        return OFWTEST::RunProtected(state, code);
    }
    LuaPlus::LuaObject Global(const char* name) { return state->GetGlobal(name); }
    // Evaluates a Lua expression by way of the global "result", which it overwrites. If the chunk
    // fails, the test is marked as failed, but the function goes on and returns whatever "result"
    // held before.
    double Number(const std::string& expression)
    {
        EXPECT_EQ(Run("result = " + expression), "");
        return Global("result").ToNumber();
    }
    // The port is taken from the running fake, so no fixed port is needed. "extra" is appended to
    // the server section and carries further settings such as AvatarId. A failed ASSERT leaves
    // only this helper: the calling test continues.
    void ConnectToFakes(const std::string& extra = std::string(), const std::string& baseUrl = "http://h:0/a")
    {
        Configure(OFWTEST::ServerSection("127.0.0.1", server.GetPort(), baseUrl) + extra);
        hub->Initialize();
        ASSERT_TRUE(hub->Connect());
        ASSERT_TRUE(server.WaitForConnections(1, 5000));
    }

    LuaPlus::LuaState* state;
    FakeRealTimeServer server;
};

// Methods that must be functions of the Client table itself, checked after the second
// registration.
const char* const kClientMethods[] = {
    "GetFriendList", "CancelTeleportation", "GetFriendListFromCache", "RegisterTimeoutCallBack",
    "RegisterEndConnectionCallback", "SetIntervalBetweenEstimateLag", "RestoreDefaultIntervalBetweenEstimateLag",
    "GetLag", "GetLowLagRange", "GetHighLagRange", "GetDisplayTooMuchLagIndicator", "DisableNotificationService",
    "EnableNotificationService", "GetClubsOfAvatar", "AddClub", "RemoveClub", "GetZoneIdFromZoneName",
    "SelectAvatar", "AddFriendInDB", "AddAvatarIdToFriendList", "DeleteAvatarIdFromFriendList", "ResetFriendList",
    "AddAvatarIdToBlockedList", "DeleteAvatarIdFromBlockedList", "ResetBlockedList", "AddAvatarIdToGroupList",
    "DeleteAvatarIdFromGroupList", "ResetGroupPopulationSet", "GetInventory", "GetInventoryId", "GetAvatarId",
    "GetServerAddress", "GetQuestRewardsForAvatar", "ValidateQuest", "GetPlateformInMaintenance", "SimulateConnectionDrop"};

// Tables inside Client, which must each hold a light userdata under "__object".
const char* const kSubTables[] = {
    "Login", "Avatar", "AvatarJavaNet", "Experience", "InventoryService", "Inventory", "Group", "Exchange", "Buff",
    "Quest", "Postal", "Ranking", "Resource", "Money", "Money2", "Achievement", "Account", "Billing", "Clubs",
    "ClubTree", "ShopService", "HighscoreService", "TricksService", "NPC", "SportEvent", "AchievementNotification",
    "DataBackup", "TrainingService", "Health", "GoodPack", "Lottery", "Token", "Notification", "Plane"};

TEST_F(HubLuaTest, RegisteringTwiceReusesEveryTable)
{
    auto* behavior = new RecordingBehavior;
    hub->SetSpecificBehavior(behavior);
    // GameEngine exists beforehand but is empty, so registration has to add Network to it.
    ASSERT_EQ(state->DoString("GameEngine = {}"), 0);
    Register();
    // Globals remember the tables of the first registration. GetLag is removed so that the second
    // one must put it back while leaving the tables the same objects.
    ASSERT_EQ(state->DoString("first = Client; firstNotification = Client.Notification; "
                              "firstArenex = GameEngine.Network.Arenex; Client.GetLag = nil"),
              0);
    Register();
    const LuaPlus::LuaObject client = Global("Client");
    EXPECT_TRUE(client == Global("first"));
    EXPECT_TRUE(client["Notification"] == Global("firstNotification"));
    EXPECT_TRUE(Global("GameEngine")["Network"]["Arenex"] == Global("firstArenex"));
    EXPECT_EQ(client["__object"].GetLightUserData(), hub);
    for (const char* name : kClientMethods)
        EXPECT_TRUE(client[name].IsFunction()) << name;
    for (const char* name : kSubTables) {
        EXPECT_TRUE(client[name].IsTable()) << name;
        EXPECT_TRUE(client[name]["__object"].IsLightUserData()) << name;
    }
    // Notification and Plane carry the hub itself as their object, as Client does.
    EXPECT_EQ(client["Notification"]["__object"].GetLightUserData(), hub);
    EXPECT_EQ(client["Plane"]["__object"].GetLightUserData(), hub);
    EXPECT_TRUE(Global("MissionServer").IsTable());
    const LuaPlus::LuaObject network = Global("GameEngine")["Network"];
    for (const char* name : {"Arenex", "Chat", "Tournament"})
        EXPECT_TRUE(network[name]["__object"].IsLightUserData()) << name;
    // The behavior is called once per registration, the second time with the very table the
    // scripts see as Client.
    ASSERT_EQ(behavior->tables.size(), 2u);
    EXPECT_TRUE(behavior->tables[1] == client);
}

TEST_F(HubLuaTest, ScriptSurfaceEdges)
{
    // Zone id 0 counts as no zone: 'Zero' is listed in the file, yet the script gets nil for it,
    // just as for the unlisted 'nowhere'.
    WriteCityZone("[Zone]\n12=Park\n0=Zero\n");
    Configure(OFWTEST::ServerSection("", 0, "http://h:0/a") + "GameServer = \"arena-7\"\nAvatarId = 77\n");
    hub->Initialize();
    Register();
    EXPECT_EQ(hub->GetChatClient().GetGameServerName(), "arena-7");
    EXPECT_EQ(Run("zoneA = Client:GetZoneIdFromZoneName('nowhere') zoneB = Client:GetZoneIdFromZoneName('Zero') "
                  "zoneC = Client:GetZoneIdFromZoneName('Park')"),
              "");
    EXPECT_TRUE(Global("zoneA").IsNil());
    EXPECT_TRUE(Global("zoneB").IsNil());
    EXPECT_EQ(Global("zoneC").ToNumber(), 12);

    EXPECT_EQ(Run("called = false Client:RegisterTimeoutCallBack(function() called = true end) "
                  "Client:RegisterEndConnectionCallback(function() called = true end)"),
              "");
    // Registering the callbacks must not call them.
    EXPECT_FALSE(Global("called").GetBoolean());
    EXPECT_NE(Run("Client:SetIntervalBetweenEstimateLag('x')").find("bad argument"), std::string::npos);
    EXPECT_EQ(Run("Client:SetIntervalBetweenEstimateLag(5)"), "");
    EXPECT_EQ(hub->GetLagInterval(), 5);
    EXPECT_EQ(Run("Client:RestoreDefaultIntervalBetweenEstimateLag()"), "");
    // The default is 30000, and restoring it discards the 5 set by the script.
    EXPECT_EQ(hub->GetLagInterval(), 30000);
    // Without a connection the lag reads as -1, so a script can tell it from a measured 0.
    EXPECT_EQ(Number("Client:GetLag()"), -1);
    EXPECT_EQ(Number("Client:GetFriendList()"), 0);  // unbound friend client

    // Stale tables and wrong types are Lua errors, never a call.
    EXPECT_NE(Run("Client.GetLag({})"), "");
    EXPECT_NE(Run("Client:AddClub('x')").find("bad argument"), std::string::npos);
    EXPECT_NE(Run("Client.Notification:Ask(1, 'two', 3)").find("bad argument"), std::string::npos);

    EXPECT_EQ(Run("Client:DisableNotificationService()"), "");
    EXPECT_FALSE(hub->GetNotificationClient().IsEnabled());
    EXPECT_EQ(Run("Client:EnableNotificationService()"), "");
    EXPECT_TRUE(hub->GetNotificationClient().IsEnabled());

    const LuaPlus::LuaObject texts = Global("Client")["Notification"]["ErrorCodeToText"];
    // The texts are indexed from 0, unlike an ordinary Lua list. Index 4 has a text and index 5 is
    // nil.
    EXPECT_STREQ(texts[0].GetString(), "Succeeded");
    EXPECT_STREQ(texts[4].GetString(), "Message has been queued");
    EXPECT_TRUE(texts[5].IsNil());

    // A NaN id converts to 0.
    EXPECT_EQ(Run("Client:AddAvatarIdToGroupList(0/0)"), "");
    // With neither a connection nor an avatar both requests return 0. The connected test below
    // gets positive numbers from the same calls.
    EXPECT_EQ(Number("Client.Plane:Eat()"), 0);
    EXPECT_EQ(Number("Client.Plane:Relax()"), 0);
}

TEST_F(HubLuaTest, MaintenanceOnlyFromAnHttpTxtRecord)
{
    // One row gives the configured name, the text the look-up returns, the expected result and how
    // many look-ups may happen. With an empty name the result is false without any look-up, even
    // though the answer would have matched.
    struct Case
    {
        const char* setting;
        const char* answer;
        bool maintenance;
        int lookups;
    };
    const Case cases[] = {
        {"maint.test", "http://maint", true, 1},
        {"maint.test", "closed", false, 1},
        {"maint.test", "", false, 1},  // a failed look-up
        {"", "http://maint", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting + std::string(" / ") + c.answer);
        Configure(OFWTEST::ServerSection("", 0, "http://h:0/a") + "MaintenanceURL = \"" + c.setting + "\"\n");
        int lookups = 0;
        std::string asked;
        // The function captures locals of this round by reference, so it must not be called after
        // the round ends. The next round installs its own before the script asks again.
        hub->SetTxtLookup([&](const std::string& name) {
            ++lookups;
            asked = name;
            return std::string(c.answer);
        });
        Register();
        EXPECT_EQ(Run("result = Client:GetPlateformInMaintenance()"), "");
        EXPECT_EQ(Global("result").GetBoolean(), c.maintenance);
        EXPECT_EQ(lookups, c.lookups);
        if (c.lookups)
            EXPECT_EQ(asked, c.setting);
    }
}

// The login screen names the server it could not reach.
TEST_F(HubLuaTest, TheServerAddressIsTheConfiguredHostAndPort)
{
    // The hub is initialized but never connected: the address comes from the settings alone, so
    // the host need not exist.
    Configure(OFWTEST::ServerSection("park.invalid", 5123, "http://h:0/a"));
    hub->Initialize();
    Register();
    EXPECT_EQ(Run("result = Client:GetServerAddress()"), "");
    EXPECT_STREQ(Global("result").GetString(), "park.invalid:5123");
}

TEST_F(HubLuaTest, ConnectedHubRequestsOfTheScripts)
{
    ConnectToFakes();
    // Leaves room for ten ids in the friend set, where the test needs one.
    hub->GetInstanceSelection()._friendListSizeLimit = 10;
    Register();

    const double request = Number("Client.Notification:Ask(1, 2, 500)");
    EXPECT_GT(request, 0);
    EXPECT_EQ(hub->GetNotificationClient().CountPendingRequests(), 1u);
    // An identical question is a request of its own and gets the next number, which lets a script
    // tell the two apart.
    EXPECT_EQ(Number("Client.Notification:Ask(1, 2, 500)"), request + 1);

    EXPECT_EQ(Run("Client:AddAvatarIdToFriendList(9)"), "");
    EXPECT_EQ(hub->GetInstanceSelection().GetFriendsPopulation(), std::vector<std::uint32_t>{9});
    EXPECT_EQ(hub->GetFriendClient().GetFriends().count(9), 1u);
    // The script call changes the local sets at once, but the server sees the message later, hence
    // the wait. Adding is counted under 30 and deleting, further down, under 31.
    EXPECT_TRUE(server.WaitForCount(30, 1, 5000));
    EXPECT_EQ(Run("cache = Client:GetFriendListFromCache()"), "");
    // The cache table uses the avatar id as its key and as its value.
    EXPECT_EQ(Global("cache")[9].ToNumber(), 9);
    EXPECT_EQ(Run("Client:DeleteAvatarIdFromFriendList(9)"), "");
    EXPECT_TRUE(hub->GetInstanceSelection().GetFriendsPopulation().empty());
    EXPECT_TRUE(server.WaitForCount(31, 1, 5000));

    // A new avatar empties the friend set.
    EXPECT_EQ(Run("Client:AddAvatarIdToFriendList(9)"), "");
    EXPECT_EQ(Run("Client:SelectAvatar(4242) cache = Client:GetFriendListFromCache()"), "");
    EXPECT_TRUE(Global("cache").IsTable());
    EXPECT_EQ(Number("next(cache) == nil and 1 or 0"), 1);

    // Made with the id the hub holds now, after SelectAvatar(4242), so that the zone client's
    // avatar and the hub agree.
    ZoneManagement::Avatar avatar(hub->GetAvatarId());
    hub->GetZoneClient().SetAvatar(&avatar);
    const double eat = Number("Client.Plane:Eat()");
    EXPECT_GT(eat, 0);
    // Eat and Relax draw from the same counter, so consecutive calls give consecutive numbers.
    EXPECT_EQ(Number("Client.Plane:Relax()"), eat + 1);
    EXPECT_TRUE(server.WaitForCount(82, 1, 5000));
    EXPECT_TRUE(server.WaitForCount(83, 1, 5000));

    ASSERT_TRUE(hub->IsConnectionUp());
    EXPECT_EQ(Run("Client:SimulateConnectionDrop()"), "");
    // The connection need not be down when the script call returns, so its state is polled.
    EXPECT_TRUE(UpdateUntil([&] { return !hub->IsConnectionUp(); }));
}

TEST_F(HubLuaTest, ClubCache)
{
    Register();
    // No avatar is selected yet, so AddClub has no key to store a club under and the cache stays
    // empty.
    ASSERT_EQ(hub->GetAvatarId(), 0u);
    const std::string addFirst = "Client:AddClub(5, 'Oaks', 'l', 'lc', 'p', 'pc', 'sc', 'first', 31)";
    EXPECT_EQ(Run(addFirst), "");
    EXPECT_TRUE(hub->GetClubCache().empty());

    Configure(OFWTEST::ServerSection("", 0, "http://h:0/a") + "AvatarId = 77\n");
    hub->Initialize();
    ZoneManagement::Avatar avatar(77);
    avatar.SetHasSpawned(true);
    hub->GetZoneClient().SetAvatar(&avatar);
    TST::LogCapture log;
    EXPECT_EQ(Run(addFirst), "");
    EXPECT_EQ(Run("Client:AddClub(6, 'Elms', 'l2', 'lc2', 'p2', 'pc2', 'sc2', 'second', 32)"), "");
    // Clubs are cached by avatar, not by club id. Both calls belong to avatar 77, so club 6
    // replaces club 5 and one entry remains; the avatar object follows along.
    ASSERT_EQ(hub->GetClubCache().size(), 1u);
    EXPECT_EQ(hub->FindClub(77)->id, 6u);
    EXPECT_EQ(avatar.GetClub().id, 6u);
    const auto entries = log.Entries();
    int debugLines = 0;
    for (const auto& entry : entries) {
        // rfind with position 0 only tests the start of the message. Two AddClub calls must give
        // two such lines, and swapping club 5 for club 6 must not be logged as leaving a club.
        if (entry.message.rfind("AddClubLUA avatarId[", 0) == 0 && entry.message.find("] description [") != std::string::npos)
            ++debugLines;
        EXPECT_EQ(entry.message.find("Leave club"), std::string::npos) << entry.message;
    }
    EXPECT_EQ(debugLines, 2);

    // An avatar without a cached club gives an empty table, not nil, so scripts can walk the
    // result unchecked. The table for 77 is keyed by club id, which is why the entry is read at 6.
    EXPECT_EQ(Run("none = Client:GetClubsOfAvatar(78) clubs = Client:GetClubsOfAvatar(77)"), "");
    EXPECT_EQ(Number("next(none) == nil and 1 or 0"), 1);
    const LuaPlus::LuaObject club = Global("clubs")[6];
    ASSERT_TRUE(club.IsTable());
    EXPECT_EQ(club["name"].ToString(), "Elms");
    // AddClub takes no tag, so a club added by a script has an empty one.
    EXPECT_EQ(club["tag"].ToString(), "");
    EXPECT_EQ(club["description"].ToString(), "second");
    EXPECT_EQ(club["shapeColor"].ToString(), "sc2");
    EXPECT_EQ(club["presidentId"].ToNumber(), 32);

    // The local avatar's club from the group service: the cached other club
    // is left first (the avatar's own saved club differs, so it says so).
    ZoneManagement::StringData saved;
    saved.id = 99;
    avatar.JoinClub(saved);
    ZoneManagement::StringData next;
    next.id = 8;
    next.name = "Ash";
    log.Clear();
    hub->SetLocalAvatarClub(next);
    // Club 6 comes from the cache and 99 from the avatar's own record. The text is compared to the
    // letter, including the blank before 99.
    EXPECT_EQ(log.Count("avatarId[77] Leave club id[6]different than saved id[ 99]", "WARN"), 1) << log.Dump();
    EXPECT_EQ(avatar.GetClub().id, 8u);
    EXPECT_EQ(hub->FindClub(77)->name, "Ash");

    hub->ClearLocalAvatarClub();
    EXPECT_EQ(hub->FindClub(77), nullptr);
    EXPECT_EQ(avatar.GetClub().id, 0u);

    // "RemoveClub": one number for the key and for the club left.
    hub->GetClubCache()[8] = next;
    // The number 8 is both the cache key and the id of the avatar's club, so a single
    // RemoveClub(8) empties both places.
    avatar.JoinClub(next);
    EXPECT_EQ(Run("Client:RemoveClub(8)"), "");
    EXPECT_EQ(hub->FindClub(8), nullptr);
    EXPECT_EQ(avatar.GetClub().id, 0u);
    // The club stored under key 12 has id 8, so the entry can only be found by its key.
    hub->GetClubCache()[12] = next;
    hub->RemoveClubOfAvatar(12);
    EXPECT_TRUE(hub->GetClubCache().empty());
}

// Sets just the three fields the equipment test compares.
MESSAGE::InventoryService::ItemV2 Item(std::int32_t id, std::uint32_t typeId, std::int64_t durability)
{
    MESSAGE::InventoryService::ItemV2 item;
    item.id = id;
    item.typeId = typeId;
    item.durability = durability;
    return item;
}

TEST_F(HubLuaTest, EquipmentCache)
{
    Configure(OFWTEST::ServerSection("", 0, "http://h:0/a") + "AvatarId = 77\n");
    hub->Initialize();
    Register();
    hub->SetEquipment(500, {{1, Item(10, 100, 7)}, {2, Item(20, 200, 8)}});
    // Equipment is merged slot by slot: this call names only slot 2, so slot 1 keeps item 10 while
    // slot 2 changes from item 20 to 21.
    hub->SetEquipment(500, {{2, Item(21, 201, 9)}});
    const auto items = hub->GetEquipment(500);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items.at(1).id, 10);
    EXPECT_EQ(items.at(2).id, 21);
    EXPECT_TRUE(hub->GetEquipment(501).empty());

    EXPECT_EQ(Run("unknown = Client:GetInventory(501) known = Client:GetInventory(500)"), "");
    EXPECT_EQ(Number("next(unknown) == nil and 1 or 0"), 1);
    EXPECT_EQ(Global("known")[2]["typeId"].ToNumber(), 201);
    EXPECT_EQ(Global("known")[2]["durability"].ToNumber(), 9);

    // No inventory id yet: nothing is written.
    EXPECT_EQ(Number("Client:GetInventoryId()"), 0);
    hub->SetEquippedItem(1, 55, false);
    EXPECT_EQ(hub->GetEquipment(500).at(1).id, 10);

    MESSAGE::AvatarCharacteristicsMessage own(77);
    own.inventoryId = 500;
    own.name = "Kim";
    // Caching the characteristics links avatar 77 to inventory 500. From here on GetInventoryId
    // returns 500 and SetEquippedItem knows which equipment to change.
    hub->GetAvatarClient().FillCache(own.avatarId, own);
    EXPECT_EQ(Number("Client:GetInventoryId()"), 500);
    ZoneManagement::Avatar avatar(77);
    hub->GetZoneClient().SetAvatar(&avatar);
    hub->SetEquippedItem(3, 55, false);
    EXPECT_EQ(hub->GetEquipment(500).at(3).typeId, 55u);
    // With true the slot is emptied, not erased: slot 1 stays in the map with an item of zeros,
    // and type 55 is not stored.
    hub->SetEquippedItem(1, 55, true);
    const auto emptied = hub->GetEquipment(500).at(1);
    EXPECT_EQ(emptied.id, 0);
    EXPECT_EQ(emptied.typeId, 0u);
    EXPECT_EQ(emptied.durability, 0);
    // Slots 1 and 3 were changed while the avatar was set, but slot 2 was only in the cache, so
    // the avatar receives the whole map.
    EXPECT_EQ(avatar.GetEquipment().size(), 3u);

    // The avatar's copy is cleared to show that RefreshLocalAvatar fills it again from the cache.
    avatar.GetEquipment().clear();
    hub->RefreshLocalAvatar(own);
    EXPECT_EQ(avatar.GetCharacteristics().name, "Kim");
    EXPECT_EQ(avatar.GetEquipment().size(), 3u);

    TST::LogCapture log;
    hub->RemoveEquipmentFromAvatar(7);
    EXPECT_EQ(log.Count("Try Removing inventory cache from unknown avatar[7]", "WARN"), 1);
    // Removal takes an avatar id and finds the inventory through the cached characteristics: 77
    // leads to 500. Avatar 7 has none, so it only causes the warning.
    hub->RemoveEquipmentFromAvatar(77);
    EXPECT_TRUE(hub->GetEquipment(500).empty());
}

// One reward: icon "a", quantity 2, type 16 (INVALID), no key, type id 9.
const std::string kOneInvalidReward = [] {
    const unsigned char bytes[] = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0, 2, 0, 0, 0, 16, 0, 0, 0,
                                   0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The size is passed because the data begins with zero bytes, where a C string would end.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}();

// Little-endian S32 at a body offset (after the version word).
std::int32_t BodyInt(const std::string& body, std::size_t offset)
{
    std::uint32_t value = 0;
    // Starts at the highest byte and shifts left, so the bytes 77, 0, 0, 0 give 77. The unsigned
    // cast keeps bytes above 127 from spreading their sign bit, and at() throws if the body is too
    // short.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(body.at(offset + i));
    return static_cast<std::int32_t>(value);
}

TEST_F(HubLuaTest, QuestRewardQueries)
{
    JavaNET::Testing::FakeBackEnd backEnd("/q/net/perform");
    // Answer 24 serves the reward query and 11 the validation of a quest.
    backEnd.SetAnswer("QLB", 24, JavaNET::Testing::BackEndAnswer::Reply(kOneInvalidReward));
    backEnd.SetAnswer("QLB", 11, JavaNET::Testing::BackEndAnswer::Reply(kOneInvalidReward));
    ConnectToFakes("AvatarId = 77\n", "http://127.0.0.1:" + std::to_string(backEnd.GetPort()) + "/q");
    Register();
    ASSERT_EQ(state->DoString("got = {} "
                              "function OnGetQuestRewards(n, t) got[#got + 1] = n .. ':' .. t[1].Type .. ':' .. t[1].Icon end "
                              "function OnRewards(q, t) rewardType = t[1].Type; rewardQuest = q; "
                              "  hasMaps = type(t[1].characteristics) == 'table' and type(t[1].domains) == 'table' end"),
              0);
    const double n = Number("Client:GetQuestRewardsForAvatar(2, 3)");
    // The returned number is what the callback later gets as its first argument, so a script can
    // match two identical queries to their answers.
    EXPECT_EQ(Number("Client:GetQuestRewardsForAvatar(2, 3)"), n + 1);
    EXPECT_EQ(hub->GetQuestRequestCounter(), n + 1);
    ASSERT_TRUE(UpdateUntil([&] { return Global("got")[2].IsString(); }));
    const std::string first = Global("got")[1].ToString();
    const std::string second = Global("got")[2].ToString();
    EXPECT_EQ(std::vector<std::string>({first, second}),
              std::vector<std::string>({std::to_string(int(n)) + ":16:a", std::to_string(int(n) + 1) + ":16:a"}));
    ASSERT_EQ(backEnd.CountRequests(), 2u);
    // The script passes 2 and then 3, but the body carries 3 before 2.
    EXPECT_EQ(BodyInt(backEnd.GetRequests()[0].body, 4), 3);
    EXPECT_EQ(BodyInt(backEnd.GetRequests()[0].body, 8), 2);

    EXPECT_EQ(Run("Client:ValidateQuest(40)"), "");
    ASSERT_TRUE(UpdateUntil([&] { return Global("rewardType").IsString(); }));
    // OnRewards receives the type as a name, while OnGetQuestRewards above received the number 16
    // for the same reward.
    EXPECT_EQ(Global("rewardType").ToString(), "INVALID");
    EXPECT_EQ(Global("rewardQuest").ToNumber(), 40);
    EXPECT_TRUE(Global("hasMaps").GetBoolean());
    ASSERT_EQ(backEnd.CountRequests(), 3u);
    // The script names only the quest; the avatar id 77 comes from the hub's settings and goes
    // first.
    EXPECT_EQ(BodyInt(backEnd.GetRequests()[2].body, 4), 77);
    EXPECT_EQ(BodyInt(backEnd.GetRequests()[2].body, 8), 40);

    // A raising callback is reported and the next answer still arrives.
    ASSERT_EQ(state->DoString("rewardType = nil function OnRewards(q, t) error('boom') end"), 0);
    TST::LogCapture log;
    EXPECT_EQ(Run("Client:ValidateQuest(41)"), "");
    ASSERT_TRUE(UpdateUntil([&] { return log.Contains("Exception stack trace:"); }));
    ASSERT_EQ(state->DoString("function OnRewards(q, t) rewardQuest = q end"), 0);
    EXPECT_EQ(Run("Client:ValidateQuest(42)"), "");
    ASSERT_TRUE(UpdateUntil([&] { return Global("rewardQuest").ToNumber() == 42; }));

    // Without the globals nothing happens; after the release nothing is called.
    ASSERT_EQ(state->DoString("OnGetQuestRewards = nil OnRewards = nil"), 0);
    EXPECT_EQ(Run("Client:ValidateQuest(43)"), "");
    // Two reward queries and the validations of 40, 41, 42 and 43 make six requests.
    ASSERT_TRUE(UpdateUntil([&] { return backEnd.CountRequests() == 6u; }));
    ASSERT_EQ(state->DoString("function OnRewards(q, t) rewardQuest = q end"), 0);
    // The release comes before the next update, so OnRewards must not run for quest 44 although it
    // is defined again.
    hub->ValidateQuest(44);
    hub->ReleaseScriptReferences();
    for (int i = 0; i < 50; ++i)
        hub->Update();
    // The condition never holds, so this simply keeps updating for the full time. The fifty
    // updates before it may be over before the answer has arrived.
    UpdateUntil([&] { return false; }, 300);
    EXPECT_EQ(Global("rewardQuest").ToNumber(), 42);
}

TEST_F(HubLuaTest, QuestTimeOutAndErrorReachTheErrorGlobals)
{
    JavaNET::Testing::FakeBackEnd backEnd("/q/net/perform");
    backEnd.SetAnswer("QLB", 11, JavaNET::Testing::BackEndAnswer::Silence());
    backEnd.SetAnswer("QLB", 24, JavaNET::Testing::BackEndAnswer::Error(3, 4, "no quest"));
    ConnectToFakes("AvatarId = 77\n", "http://127.0.0.1:" + std::to_string(backEnd.GetPort()) + "/q");
    // Long enough for the error answer on a loaded machine; the silent call still times out.
    hub->GetQuestClient().GetService()->SetRequestTimeout(3000);
    Register();
    ASSERT_EQ(state->DoString("function OnRewardsError(q, c, k, m) timedOut = q .. ',' .. c .. ',' .. k .. ',' .. m end "
                              "function OnGetQuestRewardsError(n, c, k, m) failed = n .. ',' .. c .. ',' .. k .. ',' .. m end"),
              0);
    // This call gets the error answer, whose 3, 4 and text must reach the script unchanged after
    // the request number.
    const double n = Number("Client:GetQuestRewardsForAvatar(1, 2)");
    ASSERT_TRUE(UpdateUntil([&] { return Global("failed").IsString(); }));
    EXPECT_EQ(Global("failed").ToString(), std::to_string(int(n)) + ",3,4,no quest");
    EXPECT_EQ(Run("Client:ValidateQuest(40)"), "");
    // The limit of 15000 is well above the request time-out of 3000, so the time-out is reported
    // before the wait gives up.
    ASSERT_TRUE(UpdateUntil([&] { return Global("timedOut").IsString(); }, 15000));
    // A time-out uses the same error callback as a refusal by the back end: the quest id comes
    // first, then 42 twice and a fixed text.
    EXPECT_EQ(Global("timedOut").ToString(), "40,42,42,Java Timeout");
}

} // namespace
