#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "racqel/src/common/GameRules.h"
#include "javanet/InventoryService.h"
#include "javanet/QuestService.h"
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/msg/login/LoginMessages.h"
#include "library/dev/src/nfw/MatchRecords.h"

namespace BriskServer {

// server.json: what the login and the session table need of the server.
struct ServerSettings
{
    // The partition the login hands out first.
    std::uint32_t partitionBase = 1;
    // The login reply's connection ticket.
    std::string connectionTicket;
    // Milliseconds since 1970, the login reply's server date; the dates of
    // the deterministic mode.
    std::uint64_t serverDate = 0;
    // Logged-in sessions at once, and as many streams still to log in;
    // further ones are closed at accept.
    std::uint32_t sessionLimit = 64;
    // A stream that has not logged in this many milliseconds after it
    // connected gives its place to a newer one when the places are taken.
    std::uint32_t loginDeadlineMs = 5000;
    // The servers' version per service code, as the login reply reports them.
    std::map<std::string, std::uint32_t> serviceVersions;
    // The back end's path on the HTTP listener, before "/net/perform".
    std::string basePath = "/services";
};

// One account of accounts.json; the password only as its PBKDF2 hash.
struct Account
{
    // As MESSAGE::NormalizeNameCase gives it.
    std::string login;
    std::string salt;
    std::uint32_t iterations = 0;
    std::string hash;
    std::vector<std::uint32_t> avatars;
    std::vector<std::uint32_t> friends;
};

// One equipped item of an avatar, under its slot.
struct EquippedItem
{
    std::int32_t id = 0;
    std::uint32_t typeId = 0;
    std::int64_t durability = 0;
};

// One avatar of avatars.json: the characteristics record and what the
// login reply tells of it.
struct CannedAvatar
{
    MESSAGE::AvatarCharacteristicsMessage characteristics;
    MESSAGE::LoginService::AvatarInformations informations;
    // By slot key.
    std::map<std::uint32_t, EquippedItem> equipment;
    // The back end's money of the avatar ("money" and "credit").
    std::int32_t gold = 0;
    std::int32_t credit = 0;
};

// An avatar that stays in its instance: it never moves, and with `echo`
// answers the instance's chat lines.
struct Resident
{
    std::uint32_t avatarId = 0;
    // Angles in degrees, as the client's location records keep them.
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, 0};
    std::uint8_t moveFlags = 0;
    bool echo = false;
};

// Where an arriving avatar is put, facing `direction` (degrees).
struct SpawnPoint
{
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, 0};
};

// One instance of a zone: its three-character code, distinct from every
// service code, how many sessions it takes and the points arrivals take.
struct ZoneInstance
{
    std::uint64_t id = 0;
    std::string code;
    std::uint32_t capacity = 0;
    std::vector<Resident> residents;
    std::vector<SpawnPoint> spawns;
};

// One zone of zones.json, its instances in the file's order.
struct Zone
{
    std::uint16_t id = 0;
    std::string name;
    std::vector<ZoneInstance> instances;
};

// One slot of an owner in items.json: the inventory's record, its equipped
// item taken from the owner's items, and the activity it serves ("": all).
struct CannedSlot
{
    JavaNET::InventoryService::Slot slot;
    std::string activity;
};

// What the inventory answers of one owner (an avatar id).
struct CannedInventory
{
    std::uint32_t owner = 0;
    std::vector<JavaNET::InventoryService::Item> items;
    std::vector<CannedSlot> slots;
};

// One quest of quests.json: the quest record, the objectives an avatar's
// quest lists and the rewards its validation gives.
struct CannedQuest
{
    JavaNET::QuestService::Quest quest;
    std::vector<std::int32_t> objectives;
    std::vector<JavaNET::QuestService::UnifiedReward> rewards;
};

// One sport of lobby.json: its game-server and match codes; only a sport
// whose writer names a start-load writer (StartLoadWriters.h) opens rooms.
struct LobbySport
{
    std::string name;
    std::string code;
    std::string matchCode;
    std::string writer;
};

// lobby.json: the sports and the lobby's limits and delays.
struct LobbySettings
{
    // By game-server code.
    std::map<std::string, LobbySport> sports;
    std::uint32_t roomsPerSport = 32;
    std::uint32_t roomsPerSession = 1;
    std::uint32_t startDelayMs = 3000;
    std::uint32_t startingStatusMarginMs = 10000;
    std::uint32_t keepAlivePeriodMs = 1000;
    // "lagManager": a keep-alive round trip above this is reported as too
    // much lag; every match's lags are reported once a period.
    std::uint32_t maxAuthorizedPingMs = 400;
    std::uint32_t lagReportPeriodMs = 5000;
    // How far a race's claimed finish time may stray from the time its
    // result took to come after the start (less the racer's lag, at most
    // maxAuthorizedPingMs) before the host's measure replaces it: a frame's
    // step and the clocks' agreement.
    std::uint32_t finishMarginMs = 500;

    const LobbySport* FindByCode(const std::string& code) const;
    const LobbySport* FindByMatchCode(const std::string& code) const;
};

// match/tennis.json: the rules every tennis match is played by, the event
// dictionary version, the AI list and the health steps of the start-load.
struct TennisMatchData
{
    Racqel::GameRules rules;
    std::uint32_t dictionaryVersion = 1;
    std::map<std::uint32_t, std::uint32_t> aiList;
    std::vector<NFW::Common::HealthStateStep> healthSteps;
};

// Every canned file, loaded and checked at start.
struct CannedData
{
    ServerSettings server;
    // By login.
    std::map<std::string, Account> accounts;
    // By avatar id.
    std::map<std::uint32_t, CannedAvatar> avatars;
    // By zone id.
    std::map<std::uint16_t, Zone> zones;
    // By owner; by quest id.
    std::map<std::uint32_t, CannedInventory> inventories;
    std::map<std::int32_t, CannedQuest> quests;
    LobbySettings lobby;
    TennisMatchData tennis;

    const Account* FindAccount(const std::string& login) const;
    const CannedAvatar* FindAvatar(std::uint32_t id) const;
    const Zone* FindZone(std::uint16_t id) const;
    const CannedInventory* FindInventory(std::uint32_t owner) const;
    const CannedQuest* FindQuest(std::int32_t id) const;
    // The zone and instance of an instance code; false when none has it.
    bool FindInstance(const std::string& code, const Zone*& zone, const ZoneInstance*& instance) const;
};

// The loaders take the file's text: false and the reason for any fault
// (syntax, missing key, wrong type, out of range); `out` is then unchanged.
bool ParseServerSettings(const std::string& text, ServerSettings& out, std::string& reason);
// lobby.json: {"sports": [{"name", "code", "match", "writer"}], "roomsPerSport",
// "roomsPerSession", "startDelayMs", "startingStatusMarginMs", "keepAlivePeriodMs", "lagManager":
// {"maxAuthorizedPingMs", "reportPeriodMs", "finishMarginMs"}}.
bool ParseLobby(const std::string& text, LobbySettings& out, std::string& reason);
// match/tennis.json: {"rules": {...}, "dictionaryVersion", "aiList", "healthSteps"}.
bool ParseTennisMatch(const std::string& text, TennisMatchData& out, std::string& reason);

// accounts.json: {"accounts": [{"login", "salt" and "hash" in hexadecimal,
// "iterations", "avatars", "friends"}]}; a login twice is refused.
bool ParseAccounts(const std::string& text, std::map<std::string, Account>& out, std::string& reason);
// avatars.json: {"avatars": [{"id", "name", ... }]}; keys of later issues
// (money, inventory) are carried in the file and not read yet; "equipment" is
// a list of {"slot", "id", "typeId", "durability"}.
bool ParseAvatars(const std::string& text, std::map<std::uint32_t, CannedAvatar>& out, std::string& reason);

// zones.json: {"zones": [{"id", "name", "instances": [{"id", "code",
// "capacity", "residents": [{"avatar", "position", "direction",
// "moveFlags", "echo"}], "spawns": [{"position", "direction"}]}]}]}; ids and
// codes are unique.
bool ParseZones(const std::string& text, std::map<std::uint16_t, Zone>& out, std::string& reason);

// items.json: {"owners": [{"owner", "items": [{"id", "typeId", "kind",
// "quantity", "installed", "durability", "quality", "acquisitionDateInS",
// "expirationDateInS", "bonuses", "isSellable", "isBound",
// "bindingBehaviour"}], "slots": [{"id", "typeId", "type", "flag", "item",
// "extra1", "extra2", "activity"}]}]}; a slot's "item" names one of the
// owner's items (0 or absent: empty).
bool ParseItems(const std::string& text, std::map<std::uint32_t, CannedInventory>& out, std::string& reason);
// quests.json: {"quests": [{"id", "details": [{"id", "type", "number",
// "value", "text"}], "objectives", "rewards": [{"icon", "quantity", "type",
// "translationKey", "typeId"}]}]}.
bool ParseQuests(const std::string& text, std::map<std::int32_t, CannedQuest>& out, std::string& reason);

// Loads every canned file of the folder (zones.json, items.json and
// quests.json may be absent: none of theirs); false with the failing file's
// path and the reason.
bool LoadCannedData(const std::string& folder, CannedData& out, std::string& file, std::string& reason);

} // namespace BriskServer
