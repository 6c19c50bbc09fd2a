#include <algorithm>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/msg/ClientServiceVersions.h"
#include "server/CannedData.h"
#include "server/Passwords.h"
#include "library/dev/src/sys/Option.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

const char* const kGood = R"({"partitionBase": 3, "connectionTicket": "t", "serverDate": 1231856521000,
  "sessionLimit": 5, "serviceVersions": {"LIS": 1, "AVA": 2}})";

TEST(CannedDataTest, TheShippedFilesLoadWithTheClientsServiceVersions)
{
    BriskServer::CannedData data;
    std::string file, reason;
    ASSERT_TRUE(BriskServer::LoadCannedData(BRISK_SERVER_DATA_DIR, data, file, reason)) << file << ": " << reason;
    EXPECT_EQ(data.server.sessionLimit, 64u);
    EXPECT_FALSE(data.server.connectionTicket.empty());
    const std::map<std::string, std::uint32_t> client(MESSAGE::ClientServiceVersions.begin(),
                                                      MESSAGE::ClientServiceVersions.end());
    EXPECT_EQ(data.server.serviceVersions, client);
    EXPECT_EQ(data.server.serviceVersions.size(), 17u);
}

TEST(CannedDataTest, ServerSettingsAreReadFieldByField)
{
    BriskServer::ServerSettings settings;
    std::string reason;
    ASSERT_TRUE(BriskServer::ParseServerSettings(kGood, settings, reason)) << reason;
    EXPECT_EQ(settings.partitionBase, 3u);
    EXPECT_EQ(settings.connectionTicket, "t");
    EXPECT_EQ(settings.serverDate, 1231856521000u);
    EXPECT_EQ(settings.sessionLimit, 5u);
    EXPECT_EQ(settings.serviceVersions, (std::map<std::string, std::uint32_t>{{"AVA", 2}, {"LIS", 1}}));

    ASSERT_TRUE(BriskServer::ParseServerSettings(
        R"({"partitionBase": 1, "connectionTicket": "", "serverDate": 0, "serviceVersions": {}})", settings, reason));
    EXPECT_EQ(settings.sessionLimit, 64u) << "the limit has a default";
}

TEST(CannedDataTest, EveryFaultIsRefusedWithItsKeyAndLeavesTheSettingsAlone)
{
    struct Row
    {
        const char* text;
        const char* reason;
    };
    const std::vector<Row> rows = {
        {R"({"partitionBase": 1,)", ""},
        {"[1, 2]", "the top level is not an object"},
        {R"({"connectionTicket": "t", "serverDate": 0, "serviceVersions": {}})", "partitionBase: missing"},
        {R"({"partitionBase": -1, "connectionTicket": "t", "serverDate": 0, "serviceVersions": {}})",
         "partitionBase: negative"},
        {R"({"partitionBase": 4294967296, "connectionTicket": "t", "serverDate": 0, "serviceVersions": {}})",
         "partitionBase: more than 4294967295"},
        {R"({"partitionBase": 1.5, "connectionTicket": "t", "serverDate": 0, "serviceVersions": {}})",
         "partitionBase: not a whole number"},
        {R"({"partitionBase": "1", "connectionTicket": "t", "serverDate": 0, "serviceVersions": {}})",
         "partitionBase: not a whole number"},
        {R"({"partitionBase": 1, "connectionTicket": 5, "serverDate": 0, "serviceVersions": {}})",
         "connectionTicket: not a string"},
        {R"({"partitionBase": 1, "connectionTicket": "t", "serverDate": 0, "sessionLimit": 0, "serviceVersions": {}})",
         "sessionLimit: 0 would refuse every stream"},
        {R"({"partitionBase": 1, "connectionTicket": "t", "serverDate": 0, "serviceVersions": []})",
         "serviceVersions: not an object"},
        {R"({"partitionBase": 1, "connectionTicket": "t", "serverDate": 0})", "serviceVersions: missing"},
        {R"({"partitionBase": 1, "connectionTicket": "t", "serverDate": 0, "serviceVersions": {"lis": 1}})",
         "serviceVersions: \"lis\" is not a service code of three capital letters"},
        {R"({"partitionBase": 1, "connectionTicket": "t", "serverDate": 0, "serviceVersions": {"LIS": true}})",
         "LIS: not a whole number"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        BriskServer::ServerSettings settings;
        settings.connectionTicket = "unchanged";
        std::string reason;
        EXPECT_FALSE(BriskServer::ParseServerSettings(row.text, settings, reason));
        EXPECT_FALSE(reason.empty());
        if (*row.reason) {
            EXPECT_EQ(reason, row.reason);
        }
        EXPECT_EQ(settings.connectionTicket, "unchanged");
    }
}

TEST(CannedDataTest, AMissingOrBadFileIsNamed)
{
    TST::TempDir folder;
    BriskServer::CannedData data;
    std::string file, reason;
    EXPECT_FALSE(BriskServer::LoadCannedData(folder.Path(), data, file, reason));
    EXPECT_EQ(file, folder.Join("server.json"));
    EXPECT_EQ(reason, "cannot be read");
    folder.WriteFile("server.json", "{");
    EXPECT_FALSE(BriskServer::LoadCannedData(folder.Path(), data, file, reason));
    EXPECT_NE(reason, "cannot be read");
}

TEST(CannedDataTest, TheSampleAccountsCheckTheirTestPasswords)
{
    BriskServer::CannedData data;
    std::string file, reason;
    ASSERT_TRUE(BriskServer::LoadCannedData(BRISK_SERVER_DATA_DIR, data, file, reason)) << file << ": " << reason;
    const BriskServer::Account* const ada = data.FindAccount("Ada");
    ASSERT_NE(ada, nullptr);
    EXPECT_EQ(ada->avatars, (std::vector<std::uint32_t>{1001, 1002}));
    EXPECT_TRUE(BriskServer::PasswordMatches(ada, "ada-offline-1"));
    EXPECT_FALSE(BriskServer::PasswordMatches(ada, "ada-offline-2"));
    EXPECT_FALSE(BriskServer::PasswordMatches(nullptr, "ada-offline-1")) << "no account, no match";
    const BriskServer::Account* const bea = data.FindAccount("Bea");
    ASSERT_NE(bea, nullptr);
    EXPECT_TRUE(BriskServer::PasswordMatches(bea, "bea-offline-2"));
    EXPECT_EQ(data.FindAccount("ada"), nullptr) << "logins are kept as the client normalises them";

    const BriskServer::CannedAvatar* const quill = data.FindAvatar(1001);
    ASSERT_NE(quill, nullptr);
    EXPECT_EQ(quill->characteristics.name, "Ada Quill");
    EXPECT_EQ(quill->characteristics.attributes.at(2), 0.75f);
    EXPECT_EQ(quill->informations.name, "Ada Quill");
    EXPECT_EQ(quill->informations.level, 7);
    EXPECT_EQ(quill->informations.lastConnectionDate, 1231800000000);
}

TEST(CannedDataTest, AnEntryOfHashPasswordMatchesItsPassword)
{
    const std::string entry = BriskServer::FormatAccountEntry("cy\"x", "long enough");
    std::map<std::string, BriskServer::Account> accounts;
    std::string reason;
    ASSERT_TRUE(BriskServer::ParseAccounts("{\"accounts\": [" + entry + "]}", accounts, reason)) << reason << entry;
    ASSERT_EQ(accounts.count("Cy\"x"), 1u);
    EXPECT_TRUE(BriskServer::PasswordMatches(&accounts["Cy\"x"], "long enough"));
    EXPECT_EQ(entry.find("long enough"), std::string::npos);
}

TEST(CannedDataTest, AccountAndAvatarFaultsAreRefusedWithTheirKey)
{
    const std::string account = R"("salt": "00ff", "iterations": 2, "hash": "abcd", "avatars": [1])";
    struct Row
    {
        std::string accounts;
        std::string avatars;
        std::string reason;
    };
    const std::vector<Row> rows = {
        {R"({"accounts": {}})", R"({"avatars": []})", "accounts: not an array"},
        {R"({"accounts": [1]})", R"({"avatars": []})", "accounts: entry 0 is not an object"},
        {R"({"accounts": [{"login": "A", "salt": "0g", "iterations": 2, "hash": "ab"}]})", R"({"avatars": []})",
         "salt: not hexadecimal bytes"},
        {R"({"accounts": [{"login": "A", "salt": "00", "iterations": 0, "hash": "ab"}]})", R"({"avatars": []})",
         "iterations: 0"},
        {R"({"accounts": [{"login": "A", "salt": "00", "iterations": 1, "hash": "ab", "avatars": [-1]}]})",
         R"({"avatars": []})", "avatars: entry 0 is not an id"},
        {R"({"accounts": [{"login": "ada", )" + account + R"(}, {"login": "ADA", )" + account + "}]}",
         R"({"avatars": [{"id": 1, "name": "n"}]})", "accounts: entry 1 repeats an earlier one"},
        {R"({"accounts": [{"login": "A", )" + account + "}]}", R"({"avatars": []})",
         "A: avatar 1 is not in avatars.json"},
        {R"({"accounts": [{"login": "A", )" + account + R"(}, {"login": "B", )" + account + "}]}",
         R"({"avatars": [{"id": 1, "name": "n"}]})", "B: avatar 1 belongs to A too"},
        {R"({"accounts": []})", R"({"avatars": [{"id": 1}]})", "name: missing"},
        {R"({"accounts": []})", R"({"avatars": [{"id": 1, "name": "n", "attributes": {"x": 1}}]})",
         "attributes: \"x\" is not an id"},
        {R"({"accounts": []})", R"({"avatars": [{"id": 1, "name": "n", "build": "thin"}]})", "build: not a number"},
        {R"({"accounts": []})", R"({"avatars": [{"id": 1, "name": "n", "male": 1}]})", "male: not true or false"},
        {R"({"accounts": []})", R"({"avatars": [{"id": 1, "name": "n", "jailDuration": 2147483648}]})",
         "jailDuration: out of range"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.accounts + " " + row.avatars);
        TST::TempDir folder;
        folder.WriteFile("server.json", kGood);
        folder.WriteFile("accounts.json", row.accounts);
        folder.WriteFile("avatars.json", row.avatars);
        BriskServer::CannedData data;
        std::string file, reason;
        EXPECT_FALSE(BriskServer::LoadCannedData(folder.Path(), data, file, reason));
        EXPECT_EQ(reason, row.reason);
        EXPECT_TRUE(data.accounts.empty());
    }
}

} // namespace

namespace {

TEST(CannedDataTest, TheShippedZoneHasOneInstanceWithTheEchoingResident)
{
    BriskServer::CannedData data;
    std::string file, reason;
    ASSERT_TRUE(BriskServer::LoadCannedData(BRISK_SERVER_DATA_DIR, data, file, reason)) << file << ": " << reason;
    const BriskServer::Zone* const city = data.FindZone(1);
    ASSERT_NE(city, nullptr);
    ASSERT_EQ(city->instances.size(), 1u);
    const BriskServer::ZoneInstance& instance = city->instances[0];
    EXPECT_EQ(instance.code, "I01");
    ASSERT_EQ(instance.residents.size(), 1u);
    EXPECT_EQ(instance.residents[0].avatarId, 900u);
    EXPECT_TRUE(instance.residents[0].echo);
    EXPECT_FLOAT_EQ(instance.residents[0].direction[1], 90.0f);
    ASSERT_NE(data.FindAvatar(900), nullptr);
    EXPECT_EQ(data.FindAvatar(900)->characteristics.name, "Echo");
    const BriskServer::Zone* zone = nullptr;
    const BriskServer::ZoneInstance* found = nullptr;
    EXPECT_TRUE(data.FindInstance("I01", zone, found));
    EXPECT_EQ(found, &instance);
    EXPECT_FALSE(data.FindInstance("LIS", zone, found));
    EXPECT_EQ(data.FindAvatar(1001)->equipment.size(), 2u);
}

TEST(CannedDataTest, EveryZoneIsNamedInTheClientsZoneFileWhenItShipsOne)
{
    const std::string path = std::string(BRISK_SERVER_DATA_DIR) + "/../CityZone.cfg";
    if (!std::ifstream(path).good())
        GTEST_SKIP() << "no CityZone.cfg in deliverable";
    SYS_Option options;
    ASSERT_TRUE(options.Load(path));
    ASSERT_TRUE(options.SetSection("Zone"));
    std::set<std::string> keys;
    options.ListKeys(keys);
    BriskServer::CannedData data;
    std::string file, reason;
    ASSERT_TRUE(BriskServer::LoadCannedData(BRISK_SERVER_DATA_DIR, data, file, reason)) << reason;
    for (const auto& zone : data.zones)
        EXPECT_EQ(keys.count(std::to_string(zone.first)), 1u) << "zone " << zone.first;
}

TEST(CannedDataTest, ZoneFaultsAreRefusedWithTheirKey)
{
    struct Row
    {
        const char* text;
        const char* reason;
    };
    const std::vector<Row> rows = {
        {R"({"zones": [{"id": 70000, "name": "a", "instances": []}]})", "id: more than 65535"},
        {R"({"zones": [{"id": 1, "name": "a"}]})", "instances: missing"},
        {R"({"zones": [{"id": 1, "name": "a", "instances": [{"id": 1, "code": "ZAB", "capacity": 1}]}]})",
         "code: \"ZAB\" is not three printable characters other than a zone code"},
        {R"({"zones": [{"id": 1, "name": "a", "instances": [{"id": 1, "code": "I 1", "capacity": 1}]}]})",
         "code: \"I 1\" is not three printable characters other than a zone code"},
        {R"({"zones": [{"id": 1, "name": "a", "instances": [{"id": 1, "code": "I01"}]}]})", "capacity: missing"},
        {R"({"zones": [{"id": 1, "name": "a", "instances": [{"id": 1, "code": "I01", "capacity": 1,
           "residents": [{"avatar": 900, "position": [1, 2]}]}]}]})", "position: not three numbers"},
        {R"({"zones": [{"id": 1, "name": "a", "instances": [{"id": 1, "code": "I01", "capacity": 1,
           "spawns": [{"direction": [0, 0, 0]}]}]}]})", "position: missing"},
        {R"({"zones": [{"id": 1, "name": "a", "instances": [{"id": 1, "code": "I01", "capacity": 1,
           "spawns": [{"position": [0, 0, 1]}, {"position": [0, 0, 2]}]}]}]})",
         "spawns: more points than the capacity"},
        {R"({"zones": [{"id": 1, "name": "a", "instances": []}, {"id": 1, "name": "b", "instances": []}]})",
         "zones: entry 1 repeats an earlier one"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::map<std::uint16_t, BriskServer::Zone> zones;
        std::string reason;
        EXPECT_FALSE(BriskServer::ParseZones(row.text, zones, reason));
        EXPECT_EQ(reason, row.reason);
    }
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(CannedDataTest, ZonesNamingAServiceCodeAnOwnedAvatarOrARepeatedInstanceStopTheLoad)
{
    const std::vector<std::pair<std::string, std::string>> rows = {
        {R"({"zones": [{"id": 1, "name": "a", "instances": [{"id": 1, "code": "LIS", "capacity": 1}]}]})",
         "zone 1: instance code LIS is a service code"},
        {R"({"zones": [{"id": 1, "name": "a", "instances": [{"id": 1, "code": "JPX", "capacity": 1}]}]})",
         "zone 1: instance code JPX is a service code"},
        {R"({"zones": [{"id": 1, "name": "a", "instances": [{"id": 1, "code": "I01", "capacity": 1,
           "residents": [{"avatar": 1001}]}]}]})",
         "zone 1: resident 1001 is not an avatar of avatars.json outside the accounts"},
        {R"({"zones": [{"id": 1, "name": "a", "instances": [{"id": 1, "code": "I01", "capacity": 1}]},
                      {"id": 2, "name": "b", "instances": [{"id": 1, "code": "I02", "capacity": 1}]}]})",
         "zone 2: instance 1 repeats an earlier id or code"},
    };
    for (const auto& row : rows) {
        TST::TempDir folder;
        for (const char* name : {"server.json", "avatars.json", "accounts.json"})
            folder.WriteFile(name, Slurp(std::string(BRISK_SERVER_DATA_DIR) + "/" + name));
        folder.WriteFile("zones.json", row.first);
        BriskServer::CannedData data;
        std::string file, reason;
        EXPECT_FALSE(BriskServer::LoadCannedData(folder.Path(), data, file, reason));
        EXPECT_EQ(file, folder.Join("zones.json"));
        EXPECT_EQ(reason, row.second);
    }
}

TEST(CannedDataTest, TheShippedItemsAndQuestsLoadWithEquippedItemsInTheirSlots)
{
    BriskServer::CannedData data;
    std::string file, reason;
    ASSERT_TRUE(BriskServer::LoadCannedData(BRISK_SERVER_DATA_DIR, data, file, reason)) << file << ": " << reason;
    const BriskServer::CannedInventory* const ada = data.FindInventory(1001);
    ASSERT_NE(ada, nullptr);
    ASSERT_EQ(ada->items.size(), 3u);
    ASSERT_EQ(ada->slots.size(), 3u);
    EXPECT_EQ(ada->slots[0].slot.equippedItem.id, 70011);
    EXPECT_EQ(ada->slots[0].slot.equippedItem.bonuses.at(3), 5);
    EXPECT_EQ(ada->slots[2].slot.equippedItem.id, 0);
    EXPECT_EQ(ada->slots[2].activity, "Tennis");
    // The equipment of avatars.json is the same items.
    for (const auto& equipped : data.FindAvatar(1001)->equipment)
        EXPECT_TRUE(std::any_of(ada->items.begin(), ada->items.end(), [&](const auto& item) {
            return item.id == equipped.second.id && item.typeId == equipped.second.typeId;
        })) << equipped.second.id;
    const BriskServer::CannedQuest* const quest = data.FindQuest(301);
    ASSERT_NE(quest, nullptr);
    EXPECT_EQ(quest->quest.details.size(), 2u);
    EXPECT_DOUBLE_EQ(quest->quest.details[1].value, 2.5);
    EXPECT_EQ(quest->objectives, (std::vector<std::int32_t>{3011, 3012}));
    ASSERT_EQ(quest->rewards.size(), 2u);
    EXPECT_EQ(quest->rewards[0].Type, JavaNET::QuestService::UnifiedRewardType::GOLD);
}

TEST(CannedDataTest, ItemAndQuestFaultsAreRefusedWithTheirKey)
{
    const std::vector<std::pair<std::string, std::string>> items = {
        {R"({"owners": [{"owner": 1001, "items": [{"typeId": 1}]}]})", "id: missing"},
        {R"({"owners": [{"owner": 1001, "items": [{"id": 1}, {"id": 1}]}]})", "items: item 1 twice"},
        {R"({"owners": [{"owner": 1001, "items": [{"id": 1, "bindingBehaviour": 3}]}]})",
         "bindingBehaviour: not 0, 1 or 2"},
        {R"({"owners": [{"owner": 1001, "slots": [{"id": 1, "item": 9}]}]})",
         "slots: item 9 of slot 1 is not an item of the owner"},
        {R"({"owners": [{"owner": 1001, "slots": [{"id": 1}, {"id": 1}]}]})", "slots: slot 1 twice"},
        {R"({"owners": [{"owner": 1001, "items": [{"id": 1, "durability": 3000000000}]}]})", "durability: out of range"},
        {R"({"owners": [{"owner": 1001}, {"owner": 1001}]})", "owners: entry 1 repeats an earlier one"},
    };
    for (const auto& row : items) {
        SCOPED_TRACE(row.first);
        std::map<std::uint32_t, BriskServer::CannedInventory> out;
        std::string reason;
        EXPECT_FALSE(BriskServer::ParseItems(row.first, out, reason));
        EXPECT_EQ(reason, row.second);
    }
    const std::vector<std::pair<std::string, std::string>> quests = {
        {R"({"quests": [{"details": []}]})", "id: missing"},
        {R"({"quests": [{"id": 1, "rewards": [{"type": 17}]}]})", "rewards: type 17 is not 0 to 16"},
        {R"({"quests": [{"id": 1, "details": [{"value": "x"}]}]})", "value: not a number"},
        {R"({"quests": [{"id": 1, "objectives": [-1]}]})", "objectives: entry 0 is not an id"},
        {R"({"quests": [{"id": 1}, {"id": 1}]})", "quests: entry 1 repeats an earlier one"},
    };
    for (const auto& row : quests) {
        SCOPED_TRACE(row.first);
        std::map<std::int32_t, BriskServer::CannedQuest> out;
        std::string reason;
        EXPECT_FALSE(BriskServer::ParseQuests(row.first, out, reason));
        EXPECT_EQ(reason, row.second);
    }
    // An owner outside avatars.json stops the load.
    TST::TempDir folder;
    for (const char* name : {"server.json", "avatars.json", "accounts.json"})
        folder.WriteFile(name, Slurp(std::string(BRISK_SERVER_DATA_DIR) + "/" + name));
    folder.WriteFile("items.json", R"({"owners": [{"owner": 77}]})");
    BriskServer::CannedData data;
    std::string file, reason;
    EXPECT_FALSE(BriskServer::LoadCannedData(folder.Path(), data, file, reason));
    EXPECT_EQ(file, folder.Join("items.json"));
    EXPECT_EQ(reason, "owner 77 is not an avatar of avatars.json");
}

} // namespace
