/*
 * Maps numeric codes to the names scripts use, for match types also the reverse, and carries team
 * lists across two wire layouts. The lookups scan constant tables handed out as pointer pairs, so
 * outside callers read the same rows as the name functions. The two team functions pick a layout
 * from the archive's version and mirror each other, so a layout change in one needs the same
 * change in the other.
 */
#include "library/dev/src/gameserver/GameServerRecords.h"

#include "library/dev/src/net/NetLog.h"

namespace MESSAGE {
namespace GameServerService {

namespace {

const NamedCode kMatchTypes[] = {{kFriendly, "Friendly"}, {kOfficial, "Official"}, {kTournament, "Tournament"},
                                  {kTutorial, "Tutorial"},  {kMission, "Mission"},   {kPractice, "Practice"},
                                  {kAllMatchTypes, "All"}};

// The numbers repeat GameStateKind's values by hand, so a state added there stays nameless until
// it gets a row here.
const NamedCode kGameStates[] = {{1, "WaitingRoom"}, {2, "Launching"}, {3, "Playing"}, {4, "Ended"}, {255, "Error"}};

const NamedCode kCreationResults[] = {
    {0, "SuccessfulCreation"},  {33, "InvalidOptions"}, {34, "InsufficientResources"},
    {35, "AlreadyInWaitingRoom"}, {36, "TooManyGroupMembers"}, {37, "AccessDenied"},
    {38, "AccessDeniedToGroupMember"}, {39, "SportClosed"}, {40, "InMatching"}, {255, "ServiceError"}};

// Codes 0 and 255 also occur among the creation results, where 0 reads "SuccessfulCreation", so a
// result must be looked up in its own request's table.
const NamedCode kJoinResults[] = {
    {0, "SuccessfulJoin"}, {65, "PasswordRequired"}, {66, "InvalidPassword"}, {67, "GameFull"},
    {68, "GameDeleted"},   {69, "GameStarted"},      {70, "GameNotFound"},    {71, "AvatarBanned"},
    {72, "InsufficientResources"}, {73, "AccessDenied"}, {74, "AccessDeniedToGroupMember"},
    {75, "SportClosed"},   {76, "InMatching"},       {255, "ServiceError"}};

template <std::size_t N>
NamedCodes RunOf(const NamedCode (&table)[N])
{
    // N is deduced from the array, so a new row needs no count; the pointers stay valid because
    // the tables are static.
    return NamedCodes{table, table + N};
}

std::string NameIn(const NamedCodes& table, std::int32_t value)
{
    for (const NamedCode& entry : table)
        if (entry.code == value)
            return entry.name;
    return std::string();
}

} // namespace

NamedCodes MatchTypeCodes()
{
    return RunOf(kMatchTypes);
}

NamedCodes GameStateCodes()
{
    return RunOf(kGameStates);
}

NamedCodes CreationResultCodes()
{
    return RunOf(kCreationResults);
}

NamedCodes JoinResultCodes()
{
    return RunOf(kJoinResults);
}

std::int32_t MatchTypeFromName(const std::string& name)
{
    // The match is exact: "official" misses "Official" and falls through to kFriendly, so a caller
    // cannot tell a misspelling from a real "Friendly".
    for (const NamedCode& entry : MatchTypeCodes())
        if (name == entry.name)
            return entry.code;
    return kFriendly;
}

std::string MatchTypeName(std::int32_t matchType)
{
    return NameIn(MatchTypeCodes(), matchType);
}

std::string GameStateName(std::int32_t state)
{
    return NameIn(GameStateCodes(), state);
}

std::string CreationResultName(std::int32_t result)
{
    return NameIn(CreationResultCodes(), result);
}

std::string JoinResultName(std::int32_t result)
{
    return NameIn(JoinResultCodes(), result);
}

void NoteOldGameOptionsVersion(unsigned int version)
{
    SYS_LOG_ERROR(NET::GetLogger(), "GameServerRecords",
                  "GameOptions Deserialization version is %u. Should be at least 5 to correctly handle "
                  "stakeInRealMoney attributes!",
                  version);
}

void NoteOldCreateGameVersion(unsigned int version)
{
    SYS_LOG_WARN(NET::GetLogger(), "GameServerRecords", "Old version [%u] Parameter checkResources not found", version);
}

void NoteOldTeamComposition()
{
    SYS_LOG_WARN(NET::GetLogger(), "GameServerRecords", "Receive Team composition in Old format");
}

void SerializeTeams(NET::Serializer::OArchive& ar, const TeamComposition& teams)
{
    if (ar.version >= 6) {
        ar & teams;
        return;
    }
    std::vector<std::vector<OldFormatTeamMember>> old;
    for (const std::vector<TeamMember>& team : teams) {
        // The team is added before its members are visited, so an empty team keeps its place:
        // sizes 2, 0, 1 go out as 2, 0, 1.
        old.emplace_back();
        for (const TeamMember& member : team) {
            OldFormatTeamMember entry;
            entry.id = member.id;
            entry.name = member.name;
            old.back().push_back(entry);
        }
    }
    ar & old;
}

void SerializeTeams(NET::Serializer::IArchive& ar, TeamComposition& teams)
{
    if (ar.version >= 6) {
        ar & teams;
        return;
    }
    NoteOldTeamComposition();
    std::vector<std::vector<OldFormatTeamMember>> old;
    ar & old;
    // The loop below appends, so teams left from an earlier read must go first or they would
    // precede the new ones.
    teams.clear();
    for (const std::vector<OldFormatTeamMember>& team : old) {
        teams.emplace_back();
        for (const OldFormatTeamMember& entry : team) {
            TeamMember member;
            member.id = entry.id;
            member.name = entry.name;
            teams.back().push_back(std::move(member));
        }
    }
}

} // namespace GameServerService
} // namespace MESSAGE
