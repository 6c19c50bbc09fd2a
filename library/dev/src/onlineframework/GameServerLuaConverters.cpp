#include "onlineframework/GameServerLuaConverters.h"

#include <cstdint>
#include <map>
#include <string>

#include "luaplus/LuaDispatch.h"
#include "msg/AvatarCharacteristicsMessage.h"

namespace OnlineFramework {
namespace {

using Details = std::map<std::int32_t, JavaNET::ExperienceService::ExperienceDetail>;

void ExperienceDetailToLua(LuaPlus::LuaObject& entry, const JavaNET::ExperienceService::ExperienceDetail& detail)
{
    entry.SetNumber("initialLevel", detail.initialLevel);
    entry.SetNumber("initialXP", detail.initialXP);
    entry.SetNumber("givenXP", detail.givenXP);
    LuaPlus::LuaObject xpTable = entry.CreateTable("XPTable");
    for (const auto& [level, points] : detail.XPTable)
        xpTable.SetNumber(level, points);
    LuaPlus::LuaObject bonuses = entry.CreateTable("bonus");
    int index = 1;
    for (const auto& bonus : detail.bonus) {
        LuaPlus::LuaObject item = bonuses.CreateTable(index++);
        item.SetNumber("type", static_cast<double>(static_cast<std::int32_t>(bonus.type)));
        item.SetNumber("xpBoost", bonus.xpBoost);
        item.SetBoolean("hasBeenGiven", bonus.hasBeenGiven);
    }
}

template <class NameOf>
void DetailsToLua(LuaPlus::LuaObject& parent, const char* key, const Details& details, NameOf nameOf)
{
    LuaPlus::LuaObject table = parent.CreateTable(key);
    for (const auto& [id, detail] : details) {
        const std::string name = nameOf(static_cast<std::uint32_t>(id));
        LuaPlus::LuaObject entry = name.empty() ? table.CreateTable(id) : table.CreateTable(name.c_str());
        ExperienceDetailToLua(entry, detail);
    }
}

} // namespace

void ExperienceDetailsToLua(LuaPlus::LuaObject& table, const JavaNET::QuestService::UnifiedReward& reward)
{
    const MESSAGE::AvatarBiMap* const bimap = MESSAGE::AvatarCharacteristicsMessage::GetBimap();
    DetailsToLua(table, "characteristics", reward.characteristics,
                 [bimap](std::uint32_t id) { return bimap ? bimap->GetAttributeName(id) : std::string(); });
    DetailsToLua(table, "domains", reward.domains,
                 [bimap](std::uint32_t id) { return bimap ? bimap->GetActivityName(id) : std::string(); });
}

} // namespace OnlineFramework

namespace OnlineFramework {
namespace {

struct CodeName
{
    int code;
    const char* name;
};

const CodeName kCreationResults[] = {{0, "SuccessfulCreation"}, {33, "InvalidOptions"}, {34, "InsufficientResources"},
    {35, "AlreadyInWaitingRoom"}, {36, "TooManyGroupMembers"}, {37, "AccessDenied"}, {38, "AccessDeniedToGroupMember"},
    {39, "SportClosed"}, {40, "InMatching"}, {255, "ServiceError"}};
const CodeName kJoinResults[] = {{0, "SuccessfulJoin"}, {65, "PasswordRequired"}, {66, "InvalidPassword"},
    {67, "GameFull"}, {68, "GameDeleted"}, {69, "GameStarted"}, {70, "GameNotFound"}, {71, "AvatarBanned"},
    {72, "InsufficientResources"}, {73, "AccessDenied"}, {74, "AccessDeniedToGroupMember"}, {75, "SportClosed"},
    {76, "InMatching"}, {255, "ServiceError"}};
const CodeName kStartFailedResults[] = {{0, "StartGameOK"}, {96, "StartCommandUnavailable"},
    {97, "NotAllowedToStartGame"}, {98, "NotEnoughPlayerReady"}, {99, "NotInAGame"}, {100, "GameAlreadyStarted"},
    {101, "NotAllStakesHonored"}, {102, "InsufficientResources"}, {255, "ServiceError"}};
const CodeName kMatchTypes[] = {{1, "Friendly"}, {2, "Official"}, {3, "Tournament"}, {17, "Tutorial"},
    {18, "Mission"}, {19, "Practice"}, {255, "All"}};
const CodeName kInstantMatchResults[] = {{0, "MatchingOK"}, {145, "NoMatchFound"}, {146, "UnknownTicket"},
    {147, "AvatarNotReserved"}, {148, "TicketAlreadyJoined"}, {149, "ReservationExpired"},
    {150, "InsufficientResources"}, {151, "AccessDenied"}, {152, "AccessDeniedToGroupMember"}, {153, "SportClosed"},
    {255, "ServiceError"}};
const CodeName kTournamentResults[] = {{0, "JoinTournamentOK"}, {129, "UnknownTournament"},
    {130, "AvatarNotSubscribed"}, {131, "TournamentAlreadyStarted"}, {132, "AccessDenied"}, {133, "TournamentIsFull"},
    {255, "ServiceError"}};
const CodeName kKickReasons[] = {{1, "KickedByRoomMaster"}, {2, "NotReady"}, {3, "MissingRequirements"},
    {4, "TournamentEnd"}, {5, "NotEnoughMoney"}, {6, "WaitingRoomClosed"}, {7, "AccessDenied"},
    {8, "ExtraAvatarRefunded"}, {9, "NotEnoughPlayers"}, {10, "SportClosed"}, {255, "InvalidKickReason"}};
const CodeName kGameStates[] = {
    {1, "WaitingRoom"}, {2, "Launching"}, {3, "Playing"}, {4, "Ended"}, {255, "Error"}};

template <std::size_t N>
void AddCodeTable(LuaPlus::LuaObject& parent, const char* key, const CodeName (&entries)[N])
{
    LuaPlus::LuaObject table = parent.CreateTable(key);
    for (const CodeName& entry : entries)
        table.SetString(entry.code, entry.name);
}

// The field as a number by the kit's conversion (NaN 0), or `fallback` when absent.
template <class T>
T FieldOr(const LuaPlus::LuaObject& table, const char* key, T fallback)
{
    const LuaPlus::LuaObject value = table.GetByName(key);
    if (!value.IsConvertibleToNumber())
        return fallback;
    return LuaPlus::NumberTo<T>(value.ToNumber());
}

template <class Key> void SetText(LuaPlus::LuaObject& table, Key key, const std::string& text)
{
    table.SetString(key, text.c_str(), static_cast<int>(text.size()));
}

} // namespace

void AddGameServerResultTables(LuaPlus::LuaObject& table)
{
    AddCodeTable(table, "creationResult", kCreationResults);
    AddCodeTable(table, "joinResult", kJoinResults);
    AddCodeTable(table, "startFailedResult", kStartFailedResults);
    AddCodeTable(table, "matchType", kMatchTypes);
    AddCodeTable(table, "instantMatchResult", kInstantMatchResults);
    AddCodeTable(table, "tournamentResult", kTournamentResults);
    AddCodeTable(table, "kickReason", kKickReasons);
}

std::string GameStateToString(MESSAGE::GameServerService::GameStateKind state)
{
    for (const CodeName& entry : kGameStates)
        if (entry.code == static_cast<std::int32_t>(state))
            return entry.name;
    return std::string();
}

std::string MatchTypeToString(std::int32_t code)
{
    for (const CodeName& entry : kMatchTypes)
        if (entry.code == code)
            return entry.name;
    return std::string();
}

std::int32_t MatchTypeFromString(const std::string& name)
{
    for (const CodeName& entry : kMatchTypes)
        if (name == entry.name)
            return entry.code;
    return 0;
}

void GameOptionsToLua(const MESSAGE::GameServerService::GameOptions& options, LuaPlus::LuaObject& table)
{
    table.SetString("name", options.name.c_str(), static_cast<int>(options.name.size()));
    table.SetNumber("numberOfTeams", options.numberOfTeams);
    table.SetNumber("playersPerTeam", options.playersPerTeam);
    table.SetNumber("minSportLevel", options.minSportLevel);
    table.SetNumber("maxSportLevel", options.maxSportLevel);
    table.SetNumber("maxPlayers", options.maxPlayers);
    table.SetNumber("gameType", options.gameType);
    const std::string matchType = MatchTypeToString(options.matchType);
    table.SetString("matchType", matchType.c_str());
    table.SetString("map", options.map.c_str(), static_cast<int>(options.map.size()));
    table.SetNumber("stake", options.stake);
    table.SetNumber("spectatorFee", options.spectatorFee);
    table.SetNumber("stakeInRealMoney", options.stakeInRealMoney);
    table.SetNumber("fixedLevel", options.fixedLevel);
    NumberListToLua(table, "options", options.options);
}

void GameOptionsFromLua(MESSAGE::GameServerService::GameOptions& options, LuaPlus::LuaObject table)
{
    if (!table.IsTable())
        return;
    const LuaPlus::LuaObject name = table.GetByName("name");
    if (name.IsString())
        options.name = name.ToString();
    options.numberOfTeams = FieldOr(table, "numberOfTeams", options.numberOfTeams);
    options.playersPerTeam = FieldOr(table, "playersPerTeam", options.playersPerTeam);
    options.maxPlayers = FieldOr<std::uint32_t>(table, "maxPlayers",
                                                std::uint32_t(options.numberOfTeams) * options.playersPerTeam);
    options.minSportLevel = FieldOr(table, "minSportLevel", options.minSportLevel);
    options.maxSportLevel = FieldOr(table, "maxSportLevel", options.maxSportLevel);
    options.gameType = FieldOr(table, "gameType", options.gameType);
    const LuaPlus::LuaObject matchType = table.GetByName("matchType");
    if (matchType.IsString())
        options.matchType = MatchTypeFromString(matchType.ToString());
    const LuaPlus::LuaObject map = table.GetByName("map");
    if (map.IsString())
        options.map = map.ToString();
    options.stake = FieldOr(table, "stake", options.stake);
    options.spectatorFee = FieldOr(table, "spectatorFee", options.spectatorFee);
    options.stakeInRealMoney = FieldOr(table, "stakeInRealMoney", options.stakeInRealMoney);
    options.fixedLevel = FieldOr(table, "fixedLevel", options.fixedLevel);
}

void GameDescriptionFromLua(MESSAGE::GameServerService::GameDescription& description, LuaPlus::LuaObject table)
{
    GameOptionsFromLua(description.options, table);
    if (!table.IsTable())
        return;
    description.id = FieldOr(table, "id", description.id);
    description.tournamentCurrentRound = FieldOr(table, "tournamentCurrentRound", description.tournamentCurrentRound);
    description.tournamentTotalRounds = FieldOr(table, "tournamentTotalRounds", description.tournamentTotalRounds);
}

void AvatarInfoToLua(const MESSAGE::GameServerService::AvatarInfo& info, LuaPlus::LuaObject& table)
{
    table.SetNumber("id", info.id);
    SetText(table, "name", info.name);
    table.SetNumber("sportLevel", info.sportLevel);
    table.SetNumber("sportProgression", info.sportProgression);
    table.SetNumber("sportRankingPoints", info.sportRankingPoints);
    SetText(table, "grade", info.grade);
    table.SetNumber("clubId", info.clubId);
    SetText(table, "clubName", info.clubName);
}

namespace {

// "owner": the avatar keys, or only "id" 0 without an owner.
void OwnerToLua(LuaPlus::LuaObject& table, const boost::optional<MESSAGE::GameServerService::AvatarInfo>& owner)
{
    LuaPlus::LuaObject entry = table.CreateTable("owner");
    if (owner)
        AvatarInfoToLua(*owner, entry);
    else
        entry.SetNumber("id", 0);
}

} // namespace

void WaitingRoomAvatarToLua(const MESSAGE::GameServerService::WaitingRoomPlayer& player, LuaPlus::LuaObject& table)
{
    AvatarInfoToLua(player, table);
    table.SetNumber("team", player.team);
    table.SetNumber("position", player.position);
    table.SetBoolean("ready", player.ready);
    SetText(table, "teamName", player.teamName);
}

void AvatarListToLua(LuaPlus::LuaObject& table,
                     const std::vector<MESSAGE::GameServerService::WaitingRoomPlayer>& players)
{
    TableListToLua(table, "avatars", players, [](LuaPlus::LuaObject& entry, const auto& player) {
        WaitingRoomAvatarToLua(player, entry);
    });
}

void TeamsToLua(LuaPlus::LuaObject& table, const std::vector<MESSAGE::GameServerService::WaitingRoomPlayer>& players)
{
    TableListToLua(table, "players", players, [](LuaPlus::LuaObject& entry, const auto& player) {
        WaitingRoomAvatarToLua(player, entry);
    });
    LuaPlus::LuaObject teams = table.CreateTable("teams");
    for (const auto& player : players) {
        LuaPlus::LuaObject team = teams.GetByIndex(player.team);
        if (!team.IsTable())
            team = teams.CreateTable(player.team);
        team.SetNumber(player.position, player.id);
    }
}

void GameMainInformationUpdateToLua(LuaPlus::LuaObject& table,
                                    const MESSAGE::GameServerService::GameListedMainDynamicInformation& information)
{
    SetText(table, "state", GameStateToString(information.state));
    table.SetNumber("numberOfPlayers", information.numberOfPlayers);
    table.SetNumber("averageLevel", information.averageLevel);
    GameOptionsToLua(information.options, table);
}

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
    table.SetNumber("launchingDate", static_cast<double>(information.launchingDate));
    table.SetNumber("spectatorsCount", information.spectatorsCount);
    OwnerToLua(table, information.owner);
    LuaPlus::LuaObject teams = table.CreateTable("teams");
    LuaPlus::LuaObject newTeams = table.CreateTable("newTeams");
    int index = 1;
    for (const auto& members : information.teams) {
        LuaPlus::LuaObject names = teams.CreateTable(index);
        LuaPlus::LuaObject details = newTeams.CreateTable(index);
        ++index;
        for (const auto& member : members) {
            const int id = static_cast<int>(member.id);
            SetText(names, id, member.name);
            LuaPlus::LuaObject entry = details.CreateTable(id);
            SetText(entry, "Name", member.name);
            entry.SetNumber("Level", member.level);
            entry.SetNumber("Rank", member.rank);
        }
    }
}

void GameAdvancedInformationToLua(LuaPlus::LuaObject& table,
                                  const MESSAGE::GameServerService::GameListedAdvancedInformation& information)
{
    GameAdvancedDynamicInformationToLua(table, information.dynamic);
    table.SetNumber("numberOfTeams", information.numberOfTeams);
}

void TeamScoresToLua(LuaPlus::LuaObject& table,
                     const std::map<std::int32_t, MESSAGE::GameServerService::TeamScore>& scores)
{
    for (const auto& [team, score] : scores) {
        LuaPlus::LuaObject entry = table.CreateTable(team);
        score.ToLua(entry);
    }
}

void RequirementFailureToLua(LuaPlus::LuaObject& table, const MESSAGE::GameServerService::AccessDeniedInfo& info)
{
    table.SetNumber("avatarId", info.avatarId);
    table.SetNumber("verificationType", info.verificationType);
}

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

void ListedGameToLua(LuaPlus::LuaObject& table, const MESSAGE::GameServerService::GameDescription& description)
{
    GameOptionsToLua(description.options, table);
    table.SetNumber("id", description.id);
    table.SetNumber("tournamentCurrentRound", description.tournamentCurrentRound);
    table.SetNumber("tournamentTotalRounds", description.tournamentTotalRounds);
    table.SetNumber("lowRank", description.lowRank);
    table.SetNumber("highRank", description.highRank);
    const auto& dynamic = description.state;
    SetText(table, "state", GameStateToString(dynamic.state));
    table.SetNumber("numberOfPlayers", dynamic.numberOfPlayers);
    table.SetBoolean("passwordRequired", dynamic.passwordRequired);
    table.SetNumber("numberOfSpectators", dynamic.numberOfSpectators);
    OwnerToLua(table, dynamic.owner);
    // The creator is the game's owner while it has one.
    table.SetNumber("creator", dynamic.owner ? dynamic.owner->id : 0);
}

} // namespace OnlineFramework
