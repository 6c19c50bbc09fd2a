/*
 * Turns game server data and quest rewards into Lua tables, and reads game options and
 * descriptions back from such tables. Larger converters are built from smaller ones that write
 * into the same table, so a listed game becomes one flat table of options, tournament round, state
 * and creator. Key names therefore have to stay distinct across the layers, or a later layer
 * overwrites an earlier one. The converters keep nothing between calls: the caller supplies both
 * the data and the table.
 */
#include "library/dev/src/onlineframework/GameServerLuaConverters.h"

#include <cstdint>
#include <map>
#include <string>

#include "library/dev/src/avatar/ExperienceRecords.h"
#include "library/dev/src/avatar/LearnResultToLua.h"
#include "platform/luaplus/LuaDispatch.h"
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"

namespace OnlineFramework {
namespace {

using Details = std::map<std::int32_t, JavaNET::ExperienceService::ExperienceDetail>;

// The back end's record of a gain is the avatar service's, field by field.
MESSAGE::CharacteristicExperience ToCharacteristicExperience(const JavaNET::ExperienceService::ExperienceDetail& detail)
{
    MESSAGE::CharacteristicExperience gain;
    gain.initialLevel = detail.initialLevel;
    gain.initialXP = detail.initialXP;
    gain.givenXP = detail.givenXP;
    // A range insert copies entry by entry, so the two maps need not be of the same type as long
    // as their entries convert.
    gain.xpTable.insert(detail.XPTable.begin(), detail.XPTable.end());
    gain.bonuses.reserve(detail.bonus.size());
    for (const auto& bonus : detail.bonus) {
        MESSAGE::ExperienceBonus converted;
        // The two bonus types are unrelated, so the value crosses as its number. Both sides must
        // number the kinds alike, and a number unknown to the target type passes through
        // unchecked.
        converted.type = static_cast<MESSAGE::ExperienceBonusType>(static_cast<std::int32_t>(bonus.type));
        converted.xpBoost = bonus.xpBoost;
        converted.hasBeenGiven = bonus.hasBeenGiven;
        gain.bonuses.push_back(converted);
    }
    return gain;
}

// Builds parent[key] with one entry per detail, keyed by name where nameOf knows one and by the
// numeric id where it returns an empty string. With a name "speed" for id 7 the entry is
// table["speed"], without one it is table[7]. Scripts have to expect both kinds of key in the same
// table.
template <class NameOf>
void DetailsToLua(LuaPlus::LuaObject& parent, const char* key, const Details& details, NameOf nameOf)
{
    // Created before the loop, so an empty map still gives the script an empty table instead of
    // nil.
    LuaPlus::LuaObject table = parent.CreateTable(key);
    for (const auto& [id, detail] : details) {
        // The name lookup takes an unsigned id, while the fallback key below keeps the signed one:
        // -1 is looked up as 4294967295 but stored under -1.
        const std::string name = nameOf(static_cast<std::uint32_t>(id));
        LuaPlus::LuaObject entry = name.empty() ? table.CreateTable(id) : table.CreateTable(name.c_str());
        Avatar::CharacteristicExperienceToLua(entry, ToCharacteristicExperience(detail));
    }
}

} // namespace

void ExperienceDetailsToLua(LuaPlus::LuaObject& table, const JavaNET::QuestService::UnifiedReward& reward)
{
    // The name map may be null. The two lambdas then return empty names, and the details all end
    // up under their numeric ids.
    const MESSAGE::AvatarBiMap* const bimap = MESSAGE::AvatarCharacteristicsMessage::GetBimap();
    DetailsToLua(table, "characteristics", reward.characteristics,
                 [bimap](std::uint32_t id) { return bimap ? bimap->GetAttributeName(id) : std::string(); });
    DetailsToLua(table, "domains", reward.domains,
                 [bimap](std::uint32_t id) { return bimap ? bimap->GetActivityName(id) : std::string(); });
}

} // namespace OnlineFramework

namespace OnlineFramework {
namespace {

using MESSAGE::GameServerService::NamedCode;

// Codes are tied to their own table: "InsufficientResources" is 102 here but 150 among the instant
// match results. Merging the tables or looking a code up in the wrong one would give false names.
const NamedCode kStartFailedResults[] = {{0, "StartGameOK"}, {96, "StartCommandUnavailable"},
    {97, "NotAllowedToStartGame"}, {98, "NotEnoughPlayerReady"}, {99, "NotInAGame"}, {100, "GameAlreadyStarted"},
    {101, "NotAllStakesHonored"}, {102, "InsufficientResources"}, {255, "ServiceError"}};
const NamedCode kInstantMatchResults[] = {{0, "MatchingOK"}, {145, "NoMatchFound"}, {146, "UnknownTicket"},
    {147, "AvatarNotReserved"}, {148, "TicketAlreadyJoined"}, {149, "ReservationExpired"},
    {150, "InsufficientResources"}, {151, "AccessDenied"}, {152, "AccessDeniedToGroupMember"}, {153, "SportClosed"},
    {255, "ServiceError"}};
const NamedCode kTournamentResults[] = {{0, "JoinTournamentOK"}, {129, "UnknownTournament"},
    {130, "AvatarNotSubscribed"}, {131, "TournamentAlreadyStarted"}, {132, "AccessDenied"}, {133, "TournamentIsFull"},
    {255, "ServiceError"}};
// The reasons 1 to 10 have no gap, so ipairs walks them in a script and stops before 255. There is
// no entry for 0, unlike in the three result tables above.
const NamedCode kKickReasons[] = {{1, "KickedByRoomMaster"}, {2, "NotReady"}, {3, "MissingRequirements"},
    {4, "TournamentEnd"}, {5, "NotEnoughMoney"}, {6, "WaitingRoomClosed"}, {7, "AccessDenied"},
    {8, "ExtraAvatarRefunded"}, {9, "NotEnoughPlayers"}, {10, "SportClosed"}, {255, "InvalidKickReason"}};
// Builds parent[key] as a map from code to name, so a script reads startFailedResult[98] and gets
// "NotEnoughPlayerReady". Entries is a template parameter so that the arrays above and the lists
// returned by the message functions both fit. If a code occurs twice, the later name wins. Codes
// with gaps do not form a Lua sequence; use pairs, not ipairs or the length operator, to see them
// all.
template <class Entries> void AddCodeTable(LuaPlus::LuaObject& parent, const char* key, const Entries& entries)
{
    LuaPlus::LuaObject table = parent.CreateTable(key);
    for (const NamedCode& entry : entries)
        table.SetString(entry.code, entry.name);
}

template <class Key> void SetText(LuaPlus::LuaObject& table, Key key, const std::string& text)
{
    // The length goes along, so a zero byte inside the text does not cut it short.
    table.SetString(key, text.c_str(), static_cast<int>(text.size()));
}

// A table that is none reads as one without keys.
LuaPlus::LuaObject FieldOf(const LuaPlus::LuaObject& table, const char* key)
{
    // The check comes first because a script may pass nil or another value where a table is
    // expected. A default LuaObject then stands for the absent field, and the readers need no
    // check of their own.
    return table.IsTable() ? table.GetByName(key) : LuaPlus::LuaObject();
}

void PushText(lua_State* L, const std::string& text)
{
    // An empty text is pushed as an empty Lua string, not as nil, so a table key set from it still
    // exists.
    lua_pushlstring(L, text.data(), text.size());
}

// table[id] = what `push` leaves on the stack. Avatar ids are unsigned 32-bit:
// the kit's integer keys would turn the upper half negative.
template <class Push> void SetByAvatarId(const LuaPlus::LuaObject& table, std::uint32_t id, Push push)
{
    lua_State* const L = table.GetCState();
    table.Push(L);
    // A Lua number holds each 32-bit id exactly. Id 3000000000 stays as it is, where a signed
    // 32-bit key would become -1294967296 and the script's lookup by avatar id would fail.
    lua_pushnumber(L, id);
    // The callback must leave exactly one value on the stack. The raw set below expects the table
    // at -3, the key at -2 and the value on top; one value more or less would shift them.
    push(L);
    lua_rawset(L, -3);
    // The raw set has removed key and value, so this takes off the table and leaves the stack as
    // it was found.
    lua_pop(L, 1);
}

// "owner": the avatar keys, or only "id" 0 without an owner.
void OwnerToLua(LuaPlus::LuaObject& table, const boost::optional<MESSAGE::GameServerService::AvatarInfo>& owner)
{
    // The last argument reserves room for the 8 keys AvatarInfoToLua writes, or for the single
    // "id". It is a size hint: if keys are added, a stale number costs a regrowth but loses
    // nothing. Since the table is there in both cases, scripts test owner.id against 0 and not
    // owner against nil.
    LuaPlus::LuaObject entry = table.CreateTable("owner", 0, owner ? 8 : 1);
    if (owner)
        AvatarInfoToLua(*owner, entry);
    else
        entry.SetNumber("id", 0);
}

} // namespace

// Puts seven code tables into the given table. The creation, join and match type codes come from
// the message service, the other four from the arrays above.
void AddGameServerResultTables(LuaPlus::LuaObject& table)
{
    AddCodeTable(table, "creationResult", MESSAGE::GameServerService::CreationResultCodes());
    AddCodeTable(table, "joinResult", MESSAGE::GameServerService::JoinResultCodes());
    AddCodeTable(table, "startFailedResult", kStartFailedResults);
    AddCodeTable(table, "matchType", MESSAGE::GameServerService::MatchTypeCodes());
    AddCodeTable(table, "instantMatchResult", kInstantMatchResults);
    AddCodeTable(table, "tournamentResult", kTournamentResults);
    AddCodeTable(table, "kickReason", kKickReasons);
}

void GameOptionsToLua(const MESSAGE::GameServerService::GameOptions& options, LuaPlus::LuaObject& table)
{
    SetText(table, "name", options.name);
    table.SetNumber("numberOfTeams", options.numberOfTeams);
    table.SetNumber("playersPerTeam", options.playersPerTeam);
    table.SetNumber("minSportLevel", options.minSportLevel);
    table.SetNumber("maxSportLevel", options.maxSportLevel);
    table.SetNumber("maxPlayers", options.maxPlayers);
    table.SetNumber("gameType", options.gameType);
    // The match type goes out as its name, not its number; GameOptionsFromLua turns the name back.
    // The temporary string lives until the end of this statement, long enough for Lua to take its
    // copy.
    table.SetString("matchType", MatchTypeToString(options.matchType).c_str());
    SetText(table, "map", options.map);
    table.SetNumber("stake", options.stake);
    table.SetNumber("spectatorFee", options.spectatorFee);
    table.SetNumber("stakeInRealMoney", options.stakeInRealMoney);
    table.SetNumber("fixedLevel", options.fixedLevel);
    LuaPlus::LuaObject list = table.CreateTable("options", static_cast<int>(options.options.size()));
    // Lua lists start at 1, and the reader counts from 1 as well. The first option is therefore
    // options[1] in a script and options[0] in the vector.
    int index = 1;
    for (const std::int32_t value : options.options)
        list.SetNumber(index++, value);
}

// Reads the keys that GameOptionsToLua writes. The target object also supplies defaults: the
// player limit and the match type get a starting value before their own key is read. The order
// counts, because the limit is worked out from the two team numbers read before it.
void GameOptionsFromLua(MESSAGE::GameServerService::GameOptions& options, LuaPlus::LuaObject table)
{
    const auto field = [&table](const char* key) { return FieldOf(table, key); };
    ValueFromLua(field("name"), options.name);
    ValueFromLua(field("numberOfTeams"), options.numberOfTeams);
    ValueFromLua(field("playersPerTeam"), options.playersPerTeam);
    ValueFromLua(field("minSportLevel"), options.minSportLevel);
    ValueFromLua(field("maxSportLevel"), options.maxSportLevel);

    // Two teams of five give a limit of 10 before "maxPlayers" is looked up, so a value given by
    // the script has the last word. The product is formed in unsigned 32 bits, and the cast then
    // cuts it to the type of the field.
    options.maxPlayers = static_cast<decltype(options.maxPlayers)>(std::uint32_t(options.numberOfTeams) *
                                                                   std::uint32_t(options.playersPerTeam));
    ValueFromLua(field("maxPlayers"), options.maxPlayers);

    // Starting from the name of the current match type gives the conversion below a valid name to
    // work with when the table has no "matchType".
    std::string matchType = MatchTypeToString(options.matchType);
    ValueFromLua(field("matchType"), matchType);
    options.matchType = static_cast<decltype(options.matchType)>(MatchTypeFromString(matchType));

    ValueFromLua(field("gameType"), options.gameType);
    ValueFromLua(field("map"), options.map);
    ValueFromLua(field("stake"), options.stake);
    ValueFromLua(field("stakeInRealMoney"), options.stakeInRealMoney);
    ValueFromLua(field("spectatorFee"), options.spectatorFee);
    ValueFromLua(field("fixedLevel"), options.fixedLevel);

    // The list is replaced as a whole, never merged. A table without "options" therefore leaves
    // the vector empty, whatever it held before.
    options.options.clear();
    const LuaPlus::LuaObject list = field("options");
    if (!list.IsTable())
        return;
    for (int index = 1;; ++index) {
        const LuaPlus::LuaObject value = list.GetByIndex(index);
        // The first value that is no number ends the list, so {4, 9, nil, 2} yields 4 and 9, and
        // the 2 is dropped. Scripts must fill the list without gaps, writing a number even for an
        // option they do not use.
        if (!value.IsNumber())
            break;
        options.options.push_back(LuaPlus::NumberTo<std::int32_t>(value.GetNumber()));
    }
}

// Options, id and rounds are read from one flat table, the layout ListedGameToLua produces. The
// ranks, the game state and the owner are not read back, so the description keeps what it had
// there.
void GameDescriptionFromLua(MESSAGE::GameServerService::GameDescription& description, LuaPlus::LuaObject table)
{
    GameOptionsFromLua(description.options, table);
    ValueFromLua(FieldOf(table, "id"), description.id);
    ValueFromLua(FieldOf(table, "tournamentCurrentRound"), description.tournamentCurrentRound);
    ValueFromLua(FieldOf(table, "tournamentTotalRounds"), description.tournamentTotalRounds);
}

void AvatarInfoToLua(const MESSAGE::GameServerService::AvatarInfo& info, LuaPlus::LuaObject& table)
{
    table.SetNumber("id", info.id);
    SetText(table, "name", info.name);
    // Level 0 is what the server sends for an avatar new to the sport.
    table.SetNumber("sportLevel", info.sportLevel == 0 ? 1 : info.sportLevel);
    table.SetNumber("sportProgression", info.sportProgression);
    table.SetNumber("sportRankingPoints", info.sportRankingPoints);
    SetText(table, "grade", info.grade);
    table.SetNumber("clubId", info.clubId);
    SetText(table, "clubName", info.clubName);
}

// Adds the room keys to the avatar keys in the same table, so a script handles a waiting room
// player like any avatar and finds "team", "position", "ready" and "teamName" besides.
void WaitingRoomAvatarToLua(const MESSAGE::GameServerService::WaitingRoomPlayer& player, LuaPlus::LuaObject& table)
{
    AvatarInfoToLua(player, table);
    table.SetNumber("team", player.team);
    // The position is read as signed 16 bits: 65535 reaches the script as -1. TeamsToLua uses the
    // same cast for its keys, and the two must agree if a script is to find a player's slot from
    // this field.
    table.SetNumber("position", static_cast<std::int16_t>(player.position));
    table.SetBoolean("ready", player.ready);
    SetText(table, "teamName", player.teamName);
}

void AvatarListToLua(LuaPlus::LuaObject& table, const std::vector<MESSAGE::GameServerService::AvatarInfo>& avatars)
{
    TableListToLua(table, "avatars", avatars,
                   [](LuaPlus::LuaObject& entry, const auto& avatar) { AvatarInfoToLua(avatar, entry); });
}

// The element type picks the overload. Both write to "avatars", but the entries made here carry
// the waiting room keys too.
void AvatarListToLua(LuaPlus::LuaObject& table,
                     const std::vector<MESSAGE::GameServerService::WaitingRoomPlayer>& players)
{
    TableListToLua(table, "avatars", players,
                   [](LuaPlus::LuaObject& entry, const auto& player) { WaitingRoomAvatarToLua(player, entry); });
}

// Gives two views of the same players: "players" holds the full entries, and "teams" maps team and
// position to the avatar id. Id 42 in team 1 at position 3 becomes teams[1][3] = 42. A team
// without players has no entry in "teams".
void TeamsToLua(LuaPlus::LuaObject& table, const std::vector<MESSAGE::GameServerService::WaitingRoomPlayer>& players)
{
    LuaPlus::LuaObject teams = table.CreateTable("teams");
    TableListToLua(table, "players", players,
                   [](LuaPlus::LuaObject& entry, const auto& player) { WaitingRoomAvatarToLua(player, entry); });
    for (const auto& player : players) {
        const int teamIndex = player.team;
        LuaPlus::LuaObject team = teams.GetByIndex(teamIndex);
        // A team's table is made when its first player turns up and reused for the next ones.
        // Creating it each time would drop the team mates already entered.
        if (!team.IsTable())
            team = teams.CreateTable(teamIndex);
        // If two players share team and position, the later one takes the slot here, while both
        // remain in "players".
        team.SetNumber(static_cast<std::int16_t>(player.position), player.id);
    }
}

// Also writes the game's "id", which ListedGameToLua relies on, as neither the options nor the
// state supplies it.
void TournamentRoundToLua(LuaPlus::LuaObject& table, const MESSAGE::GameServerService::GameDescription& description)
{
    table.SetNumber("id", description.id);
    table.SetNumber("tournamentCurrentRound", description.tournamentCurrentRound);
    table.SetNumber("tournamentTotalRounds", description.tournamentTotalRounds);
    table.SetNumber("lowRank", description.lowRank);
    table.SetNumber("highRank", description.highRank);
}

void GameStateToLua(LuaPlus::LuaObject& table, const MESSAGE::GameServerService::GameState& state)
{
    SetText(table, "state", GameStateToString(state.state));
    table.SetNumber("numberOfPlayers", state.numberOfPlayers);
    table.SetBoolean("passwordRequired", state.passwordRequired);
    table.SetNumber("numberOfSpectators", state.numberOfSpectators);
    OwnerToLua(table, state.owner);
}

void ListedGameToLua(LuaPlus::LuaObject& table, const MESSAGE::GameServerService::GameDescription& description)
{
    GameOptionsToLua(description.options, table);
    TournamentRoundToLua(table, description);
    GameStateToLua(table, description.state);
    // The creator is the game's owner while it has one.
    table.SetNumber("creator", description.state.owner ? description.state.owner->id : 0);
}

// Holds the part of a listed game that can change. The full information is written through this
// function too, so the first listing and later updates use the same keys.
void GameMainInformationUpdateToLua(LuaPlus::LuaObject& table,
                                    const MESSAGE::GameServerService::GameListedMainDynamicInformation& information)
{
    SetText(table, "state", GameStateToString(information.state));
    table.SetNumber("numberOfPlayers", information.numberOfPlayers);
    table.SetNumber("averageLevel", information.averageLevel);
    GameOptionsToLua(information.options, table);
}

// Id, position and the password flag are written here and not by the update function, so an update
// table lacks them.
void GameMainInformationToLua(LuaPlus::LuaObject& table,
                              const MESSAGE::GameServerService::GameListedMainInformation& information)
{
    table.SetNumber("id", information.id);
    table.SetNumber("position", information.position);
    table.SetBoolean("passwordRequired", information.passwordRequired);
    GameMainInformationUpdateToLua(table, information.dynamic);
}

void GameAdvancedDynamicInformationToLua(
    LuaPlus::LuaObject& table, const MESSAGE::GameServerService::GameListedAdvancedDynamicInformation& information)
{
    // The date becomes a double, the form of a Lua number, which is exact for whole numbers up to
    // 2^53.
    table.SetNumber("launchingDate", static_cast<double>(information.launchingDate));
    table.SetNumber("spectatorsCount", information.spectatorsCount);
    OwnerToLua(table, information.owner);
    const int teamCount = static_cast<int>(information.teams.size());
    // Both tables list the same teams under the same index. For avatar 7, teams[1][7] is the name
    // alone, while newTeams[1][7] is a table with "Name", "Level" and "Rank".
    LuaPlus::LuaObject teams = table.CreateTable("teams", teamCount);
    LuaPlus::LuaObject newTeams = table.CreateTable("newTeams", teamCount);
    int index = 1;
    for (const auto& members : information.teams) {
        const int memberCount = static_cast<int>(members.size());
        // Made even for a team without members, so the team indexes stay free of gaps. The index
        // is the place in the vector counted from 1, not a team number taken from the data.
        LuaPlus::LuaObject names = teams.CreateTable(index, 0, memberCount);
        LuaPlus::LuaObject details = newTeams.CreateTable(index, 0, memberCount);
        ++index;
        for (const auto& member : members) {
            SetByAvatarId(names, member.id, [&](lua_State* L) { PushText(L, member.name); });
            SetByAvatarId(details, member.id, [&](lua_State* L) {
                // This table stays on the stack as the one value SetByAvatarId needs. Each value
                // pushed after it lies on top, which puts the table at -2, and lua_setfield
                // removes the value again.
                lua_createtable(L, 0, 3);
                PushText(L, member.name);
                lua_setfield(L, -2, "Name");
                lua_pushnumber(L, member.level);
                lua_setfield(L, -2, "Level");
                lua_pushnumber(L, member.rank);
                lua_setfield(L, -2, "Rank");
            });
        }
    }
}

void GameAdvancedInformationToLua(LuaPlus::LuaObject& table,
                                  const MESSAGE::GameServerService::GameListedAdvancedInformation& information)
{
    GameAdvancedDynamicInformationToLua(table, information.dynamic);
    // The team count belongs to the full information alone; the rest comes from the dynamic part,
    // with the same keys as an update.
    table.SetNumber("numberOfTeams", information.numberOfTeams);
}

void TeamScoresToLua(LuaPlus::LuaObject& table,
                     const std::map<std::int32_t, MESSAGE::GameServerService::TeamScore>& scores)
{
    for (const auto& [team, score] : scores) {
        // The key is the team number from the map, not a running index, so gaps are possible and a
        // script should walk the table with pairs. The entry has room for two keys, which the
        // score fills in itself.
        LuaPlus::LuaObject entry = table.CreateTable(team, 0, 2);
        score.ToLua(entry);
    }
}

// Writes straight into the given table instead of a nested one, so the caller's table must not use
// these two keys for something else.
void RequirementFailureToLua(LuaPlus::LuaObject& table, const MESSAGE::GameServerService::AccessDeniedInfo& info)
{
    table.SetNumber("avatarId", info.avatarId);
    table.SetNumber("verificationType", info.verificationType);
}

// Ranks and winnings go into the table itself, the rewards into three lists. Items and vehicles
// have a numeric type id and a quantity, whereas a title is named by a text code and has no
// quantity, so a script cannot treat the three lists alike.
void TournamentEndedToLua(LuaPlus::LuaObject& table,
                          const MESSAGE::GameServerService::TournamentEndedInformation& information)
{
    table.SetNumber("avatarRank", information.avatarRank);
    table.SetNumber("participantsCount", information.participantsCount);
    table.SetNumber("goldWon", information.goldWon);
    table.SetNumber("pointsWon", information.pointsWon);
    TableListToLua(table, "itemTypeRewards", information.itemTypeRewards,
                   [](LuaPlus::LuaObject& entry, const auto& reward) {
                       entry.SetNumber("itemTypeId", reward.itemTypeId);
                       entry.SetNumber("quantity", reward.quantity);
                   });
    TableListToLua(table, "vehicleTypeRewards", information.vehicleTypeRewards,
                   [](LuaPlus::LuaObject& entry, const auto& reward) {
                       entry.SetNumber("vehicleTypeId", reward.vehicleTypeId);
                       entry.SetNumber("quantity", reward.quantity);
                   });
    TableListToLua(table, "titleTypeRewards", information.titleTypeRewards,
                   [](LuaPlus::LuaObject& entry, const auto& reward) {
                       SetText(entry, "titleTypeCode", reward.titleTypeCode);
                   });
}

} // namespace OnlineFramework
