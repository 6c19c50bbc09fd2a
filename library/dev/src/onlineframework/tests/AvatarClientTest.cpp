/*
 * Drives the avatar client mostly through its Lua table and checks the cache, the returned
 * correlators and the packets on a recording connection. Run gives "" when a script raised nothing
 * and the error text otherwise, Eval gives an expression's value as text, and Calls hands over the
 * script callbacks noted so far and clears them. Requests need Connect first; before that the
 * calls tested here return 0 or do nothing but edit the cache. Google Test builds a new fixture
 * for each test, so cache, pending records and Lua globals do not carry over.
 */
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/avatar/AvatarMessages.h"
#include "library/dev/src/msg/AvatarCreateMessage.h"
#include "library/dev/src/onlineframework/tests/support/AvatarFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/zonemanagement/Avatar.h"

namespace {

using OFWTEST::AvatarTest;

TEST_F(AvatarTest, RegistersLearnFirstThenTheMethodsOnTheOneTable)
{
    // A name missing from the table would make type() answer "nil", and the trace then names the
    // entry that failed.
    for (const char* name :
         {"Learn", "GetFriendList", "GetBlockedList", "Block", "Unblock", "AddFriend", "RefreshSportData",
          "GetActivitiesStatistics", "UpdateTalentsTree", "ResetTalentsTree", "UpdateAttributeInCache",
          "UpdateStringAttributeInCache", "SetActivity", "SetOffline", "GetActivity", "SubscribeActivity",
          "UnsubscribeActivity", "Enable", "Disable", "GetAvatarInfos", "CreateAvatar", "ChangeLook", "ChangeHair",
          "ChangeHead", "ChangeNationality", "GetAvatarNameById", "GetAvatarName", "FillAvatar", "IsCached",
          "Uncache", "SetJailDuration", "DeleteAvatar", "StringAttributeToNumber", "NumberToStringAttribute",
          "SetTitle", "SetNationality", "SetNationalityVisibility", "IsAvatarBlocked"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Eval("type(Client.Avatar." + std::string(name) + ")"), "function");
    }
    // Both sides must be the same Lua table object, since scripts reach the handler's methods
    // through Client.Avatar.
    EXPECT_TRUE(Handler().GetLuaTable() == Global("Client").GetByName("Avatar"));
    // A wrong type raises before anything is sent.
    Connect();
    // Run returns the Lua error text, so a result other than "" means that the call raised.
    EXPECT_NE(Run("Client.Avatar:Block({})"), "");
    EXPECT_NE(Run("Client.Avatar:ChangeNationality(5, 'FR', 3)"), "");
    EXPECT_EQ(connection.CountSent(), 0u);
}

TEST_F(AvatarTest, FillAvatarAsksOnlyForWhatTheCacheLacks)
{
    // Id 0 is refused with an error in the log and correlator 0, and the callback is not run.
    TST::LogCapture log;
    EXPECT_EQ(Eval("Client.Avatar:FillAvatar(0, callback)"), "0");
    EXPECT_EQ(log.Count("asked avatarId 0, do not sent FillAvatar", "ERROR"), 1);
    // Not connected: correlator 0, and nothing waits under it.
    EXPECT_EQ(Eval("Client.Avatar:FillAvatar(8, callback)"), "0");
    // "Wait..." is returned even though no request could go out, so a script cannot tell from this
    // text that an answer will follow.
    EXPECT_EQ(Eval("Client.Avatar:GetAvatarName(8, callback)"), "Wait...");
    EXPECT_EQ(Handler().CountPendingRecords(), 0u);
    EXPECT_TRUE(Calls().empty());

    Connect();
    Client().FillCache(5, Avatar(5, "Kim"));
    // A cached avatar is answered at once: the callback runs inside the call with the id alone,
    // nothing is sent, and the result is 0 because there is no request to track.
    EXPECT_EQ(Eval("Client.Avatar:FillAvatar(5, callback)"), "0");
    EXPECT_EQ(Calls(), std::vector<std::string>{"callback 5"});
    EXPECT_EQ(connection.CountSent(), 0u);
    EXPECT_NE(Run("Client.Avatar:FillAvatar(5, 'no function')"), "");

    // Only exactly three arguments with a true third one force a request.
    EXPECT_EQ(Eval("Client.Avatar:FillAvatar(5, callback, true, 1)"), "0");
    // The four-argument call above was answered from the cache and ran the callback. Draining that
    // entry here lets the check after the forced call show that forcing does not run it early.
    Calls();
    const std::string forced = Eval("Client.Avatar:FillAvatar(5, callback, true)");
    EXPECT_NE(forced, "0");
    EXPECT_TRUE(Calls().empty());
    ASSERT_EQ(LastSent().first, 70);
    // The correlator returned to the script is the one inside the packet, which is how a later
    // reply finds its record.
    const auto request = Decode<MESSAGE::CharacteristicsRequestMessage>(LastSent().second);
    EXPECT_EQ(request.avatarId, 5u);
    EXPECT_EQ(std::to_string(request.correlator), forced);
}

TEST_F(AvatarTest, NamesComeFromTheCacheOrTheServer)
{
    // An uncached id comes back as its own digits, while the C++ GetAvatarName below gives an
    // empty string for the same case.
    EXPECT_EQ(Eval("Client.Avatar:GetAvatarNameById(77)"), "77");
    Client().FillCache(5, Avatar(5, "Kim"));
    EXPECT_EQ(Eval("Client.Avatar:GetAvatarNameById(5)"), "Kim");
    EXPECT_EQ(Eval("Client.Avatar:GetAvatarName(5, callback)"), "Kim");
    EXPECT_EQ(Client().GetAvatarName(5), "Kim");
    EXPECT_EQ(Client().GetAvatarName(6), "");

    Connect();
    EXPECT_EQ(Eval("Client.Avatar:GetAvatarName(6, callback)"), "Wait...");
    const auto request = Decode<MESSAGE::CharacteristicsRequestMessage>(LastSent().second);
    EXPECT_EQ(request.category, "");
    // Any failure of a name request still ends in the callback, with a placeholder name and the
    // error code as the third argument; success passes 0 there.
    Handler().RequestError(request.correlator, 4);
    EXPECT_EQ(Calls(), std::vector<std::string>{"callback 6 Unknown Avatar 4"});

    EXPECT_EQ(Eval("Client.Avatar:GetAvatarName(7, callback)"), "Wait...");
    const auto second = Decode<MESSAGE::CharacteristicsRequestMessage>(LastSent().second);
    // The reply carries the request's correlator, which leads it to the callback, and it also
    // fills the cache, so the next lookup of 7 needs no server.
    Handler().ReplyCharacteristics(Avatar(7, "Ada", second.correlator));
    EXPECT_EQ(Calls(), std::vector<std::string>{"callback 7 Ada 0"});
    EXPECT_EQ(Client().GetAvatarName(7), "Ada");
}

TEST_F(AvatarTest, ChangeLookKeepsWhatIsNilEvenUnconnected)
{
    MESSAGE::AvatarCharacteristicsMessage kim = Avatar(5, "Kim");
    kim.hair = "Hair-AA-01";
    kim.head = "Head-AA-01";
    Client().FillCache(5, kim);
    // The arguments are id, hair, head. The nil hair leaves the stored value alone, and the new
    // head is written straight into the cache without a packet.
    EXPECT_EQ(Run("Client.Avatar:ChangeLook(5, nil, 'Head-AB-07')"), "");
    EXPECT_EQ(Client().FindEntry(5)->hair, "Hair-AA-01");
    EXPECT_EQ(Client().FindEntry(5)->head, "Head-AB-07");
    EXPECT_EQ(connection.CountSent(), 0u);
}

TEST_F(AvatarTest, CreateAvatarKeepsOnlyTheLatestPendingCreation)
{
    Client().SetAvatarCategory("Regular");
    // Torso becomes an item id while Vehicle is kept apart in 64 bits, as 2^40 + 3 would not fit
    // an item's 32 bits. The kind is mapped to a number: 'Rookie' gives 4 here and 'Regular' gives
    // 3 below.
    EXPECT_EQ(Run("first = Client.Avatar:CreateAvatar('Kim', 'Rookie', {Torso = 101, Vehicle = 2^40 + 3, Build = 1.1},"
                  " {Hair = 'Hair-AB-07'}, 'text', true)"),
              "");
    EXPECT_EQ(Client().GetPendingCreateItems(), std::vector<std::int32_t>{101});
    EXPECT_EQ(Client().GetPendingCreateVehicleId(), (std::int64_t(1) << 40) + 3);
    EXPECT_EQ(Client().GetPendingCreateMessage().kindId, 4);
    // Build passes through single precision, so 1.1 comes back as the nearest float widened to
    // double, which differs from the double 1.1.
    EXPECT_EQ(Client().GetPendingCreateMessage().build, static_cast<double>(1.1f));
    EXPECT_NE(Client().GetPendingCreateMessage().build, 1.1);
    const double first = Global("first").GetNumber();
    EXPECT_EQ(Client().GetPendingCreateCorrelator(), first);

    // Covers the conversions: 7.9 becomes item 7, -2 is kept, and height 180.6 is cut to 180. The
    // unknown key Other is ignored, and a Hair that is a number rather than text leaves the field
    // empty.
    EXPECT_EQ(Run("second = Client.Avatar:CreateAvatar('Ada', 'Regular', {Legs = 7.9, Feet = -2, Height = 180.6,"
                  " Weight = 70, Other = 5}, {DefaultArea = 'Park', Head = 'Head-AA-02', Hair = 3}, '', false)"),
              "");
    const MESSAGE::AvatarCreateMessage& message = Client().GetPendingCreateMessage();
    EXPECT_EQ(message.name, "Ada");
    EXPECT_EQ(message.kindId, 3);
    EXPECT_EQ(message.owner, "Regular");
    EXPECT_EQ(message.height, 180);
    EXPECT_EQ(message.weight, 70);
    EXPECT_EQ(message.defaultArea, "Park");
    EXPECT_EQ(message.head, "Head-AA-02");
    EXPECT_EQ(message.hair, "");
    EXPECT_FALSE(message.flag);
    // The chosen items wait beside the message, not in it; they are put into itemIds only when the
    // creation is sent.
    EXPECT_TRUE(message.itemIds.empty());
    // Sorted because the order in which a Lua table is walked is not defined.
    std::vector<std::int32_t> items = Client().GetPendingCreateItems();
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::int32_t>{-2, 7}));
    // The second table has no Vehicle, so the 2^40 + 3 of the first creation must not linger.
    EXPECT_EQ(Client().GetPendingCreateVehicleId(), 0);
    EXPECT_NE(Global("second").GetNumber(), first);
    EXPECT_EQ(Client().GetPendingCreateCorrelator(), Global("second").GetNumber());
    const auto second = static_cast<unsigned int>(Global("second").GetNumber());
    // The first correlator lost its creation when the second call replaced it. The second can be
    // taken exactly once, yet taking it leaves the message readable.
    EXPECT_FALSE(Client().TakePendingCreation(static_cast<unsigned int>(first)));
    EXPECT_TRUE(Client().TakePendingCreation(second));
    EXPECT_FALSE(Client().TakePendingCreation(second));
    EXPECT_EQ(Client().GetPendingCreateMessage().name, "Ada");

    // The sixth argument is required; leaving it out raises.
    EXPECT_NE(Run("Client.Avatar:CreateAvatar('Ada', 'Regular', {}, {}, 'x')"), "");
}

// The back end's flagged items end the creation: the chosen items it listed
// and the whole vehicle id go out once, under a new correlator.
TEST_F(AvatarTest, TheFlaggedItemsReplySendsTheCreationOnce)
{
    Connect();
    Client().SetAvatarCategory("Regular");
    EXPECT_EQ(Run("c = Client.Avatar:CreateAvatar('Kim', 'Rookie', {Torso = 101, Legs = 102, Feet = 103,"
                  " Vehicle = 2^40 + 3}, {}, '', false)"),
              "");
    const auto created = static_cast<unsigned int>(Global("c").GetNumber());
    ASSERT_NE(created, 0u);
    // Packets are counted relative to this point, so whatever CreateAvatar itself sent does not
    // disturb the checks.
    const std::size_t before = connection.CountSent();
    auto entry = [](std::int64_t id) {
        JavaNET::InventoryService::PoolEntry pooled;
        pooled.id = id;
        return pooled;
    };
    OnlineFramework::InventoryClientHandlerV2& inventory = hub->GetInventoryClientV2().GetHandler();
    // A reply under a foreign correlator must neither send the creation nor use it up, or the real
    // reply below would find nothing.
    inventory.GetCreatedFlaggedItems(created + 1, {entry(101)});
    EXPECT_EQ(connection.CountSent(), before);

    // Only ids both chosen and listed survive: from the chosen 101, 102, 103 and the listed 103,
    // 999, 101, the message gets 101 and 103.
    inventory.GetCreatedFlaggedItems(created, {entry(103), entry(999), entry(101)});
    ASSERT_EQ(connection.CountSent(), before + 1);
    ASSERT_EQ(LastSent().first, 67);
    const auto message = Decode<MESSAGE::AvatarCreateMessage>(LastSent().second);
    std::vector<std::int32_t> items = message.itemIds;
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::int32_t>{101, 103}));
    EXPECT_EQ(message.referenceId, (std::int64_t(1) << 40) + 3);
    EXPECT_EQ(message.name, "Kim");
    // Sending stores the new correlator in the handler, so that the outcome of the creation can be
    // matched to it later.
    EXPECT_NE(Handler().GetCreateAvatarCorrelator(), 0u);

    // The pending creation was taken by the first matching reply, so a repeat sends nothing more.
    inventory.GetCreatedFlaggedItems(created, {entry(101)});
    EXPECT_EQ(connection.CountSent(), before + 1);
}

TEST_F(AvatarTest, TalentTreesPackAndReadBack)
{
    Connect();
    // Each character is one bit, lowest bit first: '101' sets bits 0 and 2, which is 1 + 4 = 5,
    // packed into a single byte.
    EXPECT_EQ(Run("Client.Avatar:UpdateTalentsTree(5, 1, '101', 9)"), "");
    ASSERT_EQ(LastSent().first, 234);
    const auto record = Decode<MESSAGE::TalentsTreeUpdateRecord>(LastSent().second);
    EXPECT_EQ(record.treeState, std::vector<std::uint8_t>{5});
    EXPECT_EQ(record.value, 9u);

    // Unpacking yields eight characters for a byte, so the three packed above come back padded
    // with zeros.
    EXPECT_EQ(OnlineFramework::AvatarClient::UnpackTreeState({5}), "10100000");
    EXPECT_EQ(OnlineFramework::AvatarClient::UnpackTreeState({}), "");
    Client().FillCache(5, Avatar(5, "Kim"));
    MESSAGE::ActivityStatisticsMessage statistics;
    // Byte 5 reads as 10100000 and 0x80, with only its top bit set, as 00000001; the script sees
    // both joined in byte order.
    statistics.talentTreeState = {5, 0x80};
    statistics.talentPoints = 3;
    statistics.numberOfTrickSlots = 4;
    Client().EntryFor(5).activityStatistics[1] = statistics;
    EXPECT_EQ(Run("infos, name = Client.Avatar:GetAvatarInfos(5)"), "");
    EXPECT_EQ(Eval("infos.activityStatistics[1].TalentTreeState"), "1010000000000001");
    EXPECT_EQ(Eval("infos.activityStatistics[1].TalentPoints"), "3");
    EXPECT_EQ(Eval("infos.activityStatistics[1].Level"), "1");
    EXPECT_EQ(Eval("infos.activityStatistics[1].NumberOfTrickSlots"), "4");
}

TEST_F(AvatarTest, AnUpdateCopiesTheListedFieldsAndKeepsTheRest)
{
    // These values are set so that the second fill can show which of them an update overwrites and
    // which it leaves.
    MESSAGE::AvatarCharacteristicsMessage first = Avatar(5, "Kim");
    first.jailDuration = 30;
    first.timeToRegenerate = 40;
    first.faction = "North";
    first.SetAttributeValue("Strength", 7);
    first.SetAttributeValue("Height", 9);
    Client().FillCache(5, first);
    Client().EntryFor(5).activityStatistics[1].talentPoints = 6;

    MESSAGE::AvatarCharacteristicsMessage second = Avatar(5, "Kimberly");
    second.jailDuration = 0;
    second.faction = "South";
    second.level = 12;
    second.SetAttributeValue("Strength", 8);
    second.hair = "Hair-AA-03";
    second.numberPairs = {{1, 4}};
    second.nationality = "FR";
    TST::LogCapture log;
    // The id is already cached, so this takes the update path instead of adding an entry.
    Client().FillCache(5, second);
    EXPECT_EQ(log.Count("Updateing new avatar[5] in cache", "DEBUG"), 1);

    const auto& entry = *Client().FindEntry(5);
    EXPECT_EQ(entry.name, "Kimberly");
    EXPECT_EQ(entry.level, 12u);
    EXPECT_EQ(entry.hair, "Hair-AA-03");
    EXPECT_EQ(entry.nationality, "FR");
    EXPECT_EQ(entry.numberPairs.at(1), 4);
    EXPECT_EQ(entry.GetAttributeValue("Strength"), 8);
    // The fixed "Height" of the new message (0) is written through the bimap.
    EXPECT_EQ(entry.GetAttributeValue("Height"), 0);
    // Jail time, regeneration time, faction and activity statistics are not among the copied
    // fields: 30 stays although the new message says 0, and "North" stays although it says
    // "South".
    EXPECT_EQ(entry.jailDuration, 30);
    EXPECT_EQ(entry.timeToRegenerate, 40u);
    EXPECT_EQ(entry.faction, "North");
    EXPECT_EQ(entry.activityStatistics.at(1).talentPoints, 6u);

    Client().Uncache(5);
    EXPECT_FALSE(Client().IsCached(5));
    // Asking for an avatar that is no longer cached gives blank characteristics instead of
    // failing.
    EXPECT_EQ(Client().GetCharacteristics(5).name, "");
}

TEST_F(AvatarTest, InfosOfCachedAndUncachedAvatars)
{
    // An uncached avatar still yields a table with its id and an empty set of real attributes, so
    // a script can index it without a nil check. Fields such as jailDuration are simply absent.
    EXPECT_EQ(Run("infos, name = Client.Avatar:GetAvatarInfos(9)"), "");
    EXPECT_EQ(Eval("infos.currentPlayerId"), "9");
    EXPECT_EQ(Eval("type(infos.activities) .. type(infos.activities.Identity)"), "tabletable");
    EXPECT_EQ(Eval("name"), "Unknown Avatar");
    EXPECT_EQ(Eval("infos.jailDuration"), "nil");
    EXPECT_EQ(Eval("infos.nationalityVisible"), "false");
    EXPECT_EQ(Eval("next(infos.realAttributes)"), "nil");

    MESSAGE::AvatarCharacteristicsMessage kim = Avatar(5, "Kim");
    kim.build = 1.5f;
    kim.hair = "Hair-AB-07";
    kim.SetAttributeValue("Strength", 7);
    kim.SetStringAttributeValue("Motto", "go");
    // The pairs surface in Lua as activitiesLevels, keyed by the first number; a negative key must
    // survive the trip.
    kim.numberPairs = {{-1, 3}};
    kim.nationalityVisible = true;
    Client().FillCache(5, kim);
    EXPECT_EQ(Run("infos, name = Client.Avatar:GetAvatarInfos(5)"), "");
    EXPECT_EQ(Eval("name"), "Kim");
    // Unlike the table of an uncached avatar, this one has no activities field.
    EXPECT_EQ(Eval("infos.activities"), "nil");
    EXPECT_EQ(Eval("infos.stringAttributes.Gender"), "");
    // Build is a number, so its text slot is empty and the value appears under realAttributes
    // instead.
    EXPECT_EQ(Eval("infos.stringAttributes.Build"), "");
    EXPECT_EQ(Eval("infos.stringAttributes.Hair"), "Hair-AB-07");
    EXPECT_EQ(Eval("infos.stringAttributes.Motto"), "go");
    EXPECT_EQ(Eval("infos.realAttributes.Strength"), "7");
    EXPECT_EQ(Eval("infos.realAttributes.Build"), "1.5");
    EXPECT_EQ(Eval("infos.realAttributes.GeneralLevel"), "1");
    EXPECT_EQ(Eval("infos.activitiesLevels[-1]"), "3");
    EXPECT_EQ(Eval("infos.nationalityVisible"), "true");
    EXPECT_EQ(Eval("infos.currentPlayerId"), "5");
}

TEST_F(AvatarTest, ModelPartTextsAndNumbers)
{
    // The letters and digits fold into one number: going from AA to AB adds 2600, so AB-07 is 2600
    // + 7 = 2607 and AA-07 is 7. Text with the other part's prefix, or a name that is not a model
    // part, gives nil, and fractions are cut off.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"Client.Avatar.StringAttributeToNumber('Hair', 'Hair-AB-07')", "2607"},
        {"Client.Avatar.StringAttributeToNumber('Head', 'Hair-AB-07')", "nil"},
        {"Client.Avatar.StringAttributeToNumber('Build', '1')", "nil"},
        {"Client.Avatar.NumberToStringAttribute('Head', 2607)", "Head-AB-07"},
        {"Client.Avatar.NumberToStringAttribute('Hair', 7)", "Hair-AA-07"},
        {"Client.Avatar.NumberToStringAttribute('Hair', 7.9)", "Hair-AA-07"},
        {"Client.Avatar.NumberToStringAttribute('Build', 7)", "nil"},
    };
    for (const auto& [expression, expected] : rows) {
        SCOPED_TRACE(expression);
        EXPECT_EQ(Eval(expression), expected);
    }
}

TEST_F(AvatarTest, LocalEditsOfTheCache)
{
    // Edits reach only avatars that are already cached; otherwise the call reports false.
    EXPECT_EQ(Eval("Client.Avatar:UpdateAttributeInCache(5, 'GeneralLevel', 12.7)"), "false");
    Client().FillCache(5, Avatar(5, "Kim"));
    EXPECT_EQ(Eval("Client.Avatar:UpdateAttributeInCache(5, 'GeneralLevel', 12.7)"), "true");
    EXPECT_EQ(Client().FindEntry(5)->level, 12u);
    // Single precision first, then 64 bits cut to the low 32.
    EXPECT_EQ(Eval("Client.Avatar:UpdateAttributeInCache(5, 'CurrentVehicleId', 2^32 + 512)"), "true");
    EXPECT_EQ(Client().FindEntry(5)->vehicleId, 512u);
    EXPECT_EQ(Eval("Client.Avatar:UpdateAttributeInCache(5, 'Height', 181)"), "true");
    // Height exists both as a field and as a named attribute, and the edit writes only the
    // attribute.
    EXPECT_EQ(Client().FindEntry(5)->height, 0u);
    EXPECT_EQ(Client().FindEntry(5)->GetAttributeValue("Height"), 181);
    EXPECT_EQ(Eval("Client.Avatar:UpdateStringAttributeInCache(5, 'Motto', 'hi')"), "true");
    EXPECT_EQ(Client().FindEntry(5)->GetStringAttributeValue("Motto"), "hi");
    EXPECT_EQ(Eval("Client.Avatar:UpdateStringAttributeInCache(6, 'Motto', 'hi')"), "false");
    EXPECT_EQ(Run("Client.Avatar:SetJailDuration(5, 60)"), "");
    EXPECT_EQ(Client().FindEntry(5)->jailDuration, 60);
    EXPECT_EQ(Eval("Client.Avatar:IsCached(5)"), "true");

    TST::LogCapture log;
    // Setters on an uncached avatar only log a warning, and those that return a correlator give 0.
    EXPECT_EQ(Run("Client.Avatar:SetTitle(3, 'x')"), "");
    EXPECT_EQ(log.Count("Avatar::SetTitle Id[3] Title[x] evatar not in cache", "WARN"), 1);
    EXPECT_EQ(Eval("Client.Avatar:SetNationality(3, 'FR')"), "0");
    EXPECT_EQ(log.Count("Avatar::SetNationality Id[3] Nationality[FR] avatar not in cache", "WARN"), 1);
    EXPECT_EQ(Eval("Client.Avatar:SetNationalityVisibility(3, true)"), "0");
    EXPECT_EQ(log.Count("Avatar::SetNationalityVisibility Id[3] avatar not in cache", "WARN"), 1);
}

TEST_F(AvatarTest, SettersRefreshTheZoneOnlyForTheSelectedAvatar)
{
    // The selected avatar is 5, and the zone holds its own copy of that avatar's characteristics,
    // which has to follow changes in the cache.
    hub->SetAvatarId(5);
    ZoneManagement::Avatar zoneAvatar(5);
    hub->GetZoneClient().SetAvatar(&zoneAvatar);
    Client().FillCache(5, Avatar(5, "Kim"));
    Client().FillCache(6, Avatar(6, "Ada"));

    // Avatar 6 is cached but not selected, so its title changes in the cache alone and the zone's
    // avatar keeps its empty title.
    EXPECT_EQ(Run("Client.Avatar:SetTitle(6, 'Champion')"), "");
    EXPECT_EQ(Client().FindEntry(6)->titleCode, "Champion");
    EXPECT_EQ(zoneAvatar.GetCharacteristics().titleCode, "");

    EXPECT_EQ(Run("Client.Avatar:SetTitle(5, 'Captain')"), "");
    EXPECT_EQ(zoneAvatar.GetCharacteristics().titleCode, "Captain");
    EXPECT_EQ(Run("Client.Avatar:SetNationality(5, 'FR') Client.Avatar:SetNationalityVisibility(5, true)"), "");
    EXPECT_EQ(zoneAvatar.GetCharacteristics().nationality, "FR");
    EXPECT_TRUE(zoneAvatar.GetCharacteristics().nationalityVisible);
}

TEST_F(AvatarTest, BlockedSetAndItsLuaQuery)
{
    // The list replaces the set; single edits then take it from {3, 4} to {3, 8}.
    Client().SetBlockedList({3, 4});
    EXPECT_EQ(Eval("Client.Avatar:IsAvatarBlocked(4)"), "true");
    Client().UnblockAvatar(4);
    Client().BlockAvatar(8);
    EXPECT_EQ(Client().GetBlockedAvatars(), (std::set<std::uint32_t>{3, 8}));
    // This one is a method of Client itself, not of Client.Avatar, but it feeds the same set.
    EXPECT_EQ(Run("Client:AddAvatarIdToBlockedList(9)"), "");
    EXPECT_TRUE(Client().IsAvatarBlocked(9));
    Client().ResetBlockedList();
    EXPECT_TRUE(Client().GetBlockedAvatars().empty());
}

TEST_F(AvatarTest, RequestsGoOutOnlyWhenConnected)
{
    EXPECT_EQ(Eval("Client.Avatar:GetActivitiesStatistics()"), "0");
    EXPECT_EQ(Eval("Client.Avatar:DeleteAvatar(5)"), "0");
    EXPECT_EQ(Run("Client.Avatar:RefreshSportData(5, 1, callback) Client.Avatar:ResetTalentsTree(5, 1, 't', callback)"),
              "");
    // Unconnected calls must leave no record behind, since no reply could ever clear it.
    EXPECT_EQ(Handler().CountPendingRecords(), 0u);
    EXPECT_EQ(connection.CountSent(), 0u);

    Connect();
    TST::LogCapture log;
    // A nil callback is logged as an error, yet the request still goes out and keeps its record,
    // which is why two records are pending below.
    EXPECT_EQ(Run("Client.Avatar:RefreshSportData(5, 1, nil)"), "");
    EXPECT_EQ(log.Count("RefreshSportDataLUA invoked with nil callback !!", "ERROR"), 1);
    EXPECT_EQ(LastSent().first, 121);
    EXPECT_EQ(Run("Client.Avatar:ResetTalentsTree(5, 1, 't', nil, true)"), "");
    EXPECT_EQ(log.Count("ResetTalentsTreeLUA invoked with nil callback !!", "ERROR"), 1);
    EXPECT_TRUE(Decode<MESSAGE::TalentsTreeResetRecord>(LastSent().second).flag);
    EXPECT_EQ(Handler().CountPendingRecords(), 2u);
    const std::string deletion = Eval("Client.Avatar:DeleteAvatar(5)");
    // The handler remembers the deletion's correlator, as the reply is matched against it and not
    // against a pending record.
    EXPECT_EQ(std::to_string(Handler().GetDeleteAvatarCorrelator()), deletion);
    EXPECT_EQ(LastSent().first, 68);
    EXPECT_EQ(Run("Client.Avatar:ChangeNationality(5, nil)"), "");
    // With the visibility argument left out, the request asks for a visible nationality.
    EXPECT_TRUE(Decode<MESSAGE::NationalityRecord>(LastSent().second).visible);
}

} // namespace
