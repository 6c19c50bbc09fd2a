#include "server/StartLoadWriters.h"

#include "common/GolaraStartLoadingMessage.h"
#include "common/HoopraStartLoadingMessage.h"
#include "common/StartLoading.h"
#include "nfw/AvatarCharacteristics.h"
#include "server/CannedData.h"

namespace BriskServer {

namespace {

// The tennis record carries the rules of match/tennis.json with the teams
// of the room, and the event dictionary both sides must share.
NET::Data WriteTennis(const CannedData& data, const std::vector<StartLoadPlayer>& players)
{
    Racqel::StartLoading startLoad;
    Racqel::GameRules::TeamComposition teams;
    for (const StartLoadPlayer& player : players) {
        if (const CannedAvatar* const avatar = data.FindAvatar(player.avatarId))
            startLoad.avatars[player.avatarId] = NFW::Common::AvatarCharacteristics(avatar->characteristics);
        const std::size_t team = player.team == 0 ? 0 : player.team - 1;
        if (teams.size() <= team)
            teams.resize(team + 1);
        NFW::Common::ClubTeamMember member;
        member.avatarId = player.avatarId;
        member.position = player.position;
        teams[team].members.push_back(member);
    }
    startLoad.teamComposition = teams;
    startLoad.healthStatesUpperStep = data.tennis.healthSteps;
    startLoad.GetRules() = data.tennis.rules;
    startLoad.GetRules().SetTeamComposition(teams);
    startLoad.SetDictionaryVersion(data.tennis.dictionaryVersion);
    startLoad.GetAIList() = data.tennis.aiList;
    NET::Data body;
    NET::Serializer::ToData(startLoad, body);
    return body;
}

// The ball sports' records: the room's players with their avatars and job
// positions (the position a player took in the room), the period length the
// sample matches play, and the event dictionary of the sport.
template <class Record>
NET::Data WriteBallGame(const CannedData& data, const std::vector<StartLoadPlayer>& players, Record record)
{
    std::vector<NFW::Common::ClubTeam> teams;
    for (const StartLoadPlayer& player : players) {
        if (const CannedAvatar* const avatar = data.FindAvatar(player.avatarId))
            record.avatars[player.avatarId] = NFW::Common::AvatarCharacteristics(avatar->characteristics);
        record.AddHumanPosition(player.avatarId, player.position);
        const std::size_t team = player.team == 0 ? 0 : player.team - 1;
        if (teams.size() <= team)
            teams.resize(team + 1);
        NFW::Common::ClubTeamMember member;
        member.avatarId = player.avatarId;
        member.position = player.position;
        teams[team].members.push_back(member);
    }
    record.teamComposition = teams;
    record.nbrPlayer = static_cast<std::uint32_t>(players.size());
    NET::Serializer::OArchive ar;
    NET::Serializer::WriteVersion(0, ar);
    record.serialize(ar, 0);
    return NET::Serializer::GetData(ar);
}

constexpr std::uint32_t kBallGamePeriodMs = 12000;

NET::Data WriteSoccer(const CannedData& data, const std::vector<StartLoadPlayer>& players)
{
    Golara::StartLoadingMessage record;
    record.periodDuration = kBallGamePeriodMs;
    record.dictionaryVersion = 1;
    return WriteBallGame(data, players, record);
}

NET::Data WriteBasket(const CannedData& data, const std::vector<StartLoadPlayer>& players)
{
    Hoopra::StartLoadingMessage record;
    record.quarterDuration = kBallGamePeriodMs;
    record.dictionaryVersion = 3;
    return WriteBallGame(data, players, record);
}

} // namespace

const std::map<std::string, StartLoadWriter>& StartLoadWriters()
{
    static const std::map<std::string, StartLoadWriter> writers{
        {"tennis", &WriteTennis}, {"soccer", &WriteSoccer}, {"basket", &WriteBasket}};
    return writers;
}

StartLoadWriter FindStartLoadWriter(const std::string& name)
{
    const auto found = StartLoadWriters().find(name);
    return found == StartLoadWriters().end() ? nullptr : found->second;
}

} // namespace BriskServer
