#include "server/StartLoadWriters.h"

#include <cmath>
#include <exception>

#include "golara/src/common/GolaraStartLoadingMessage.h"
#include "hoopra/src/common/HoopraStartLoadingMessage.h"
#include "alpena/src/common/StartLoad.h"
#include "sledra/src/common/StartLoadMessage.h"
#include "racqel/src/common/StartLoading.h"
#include "strida/src/common/Records.h"
#include "library/dev/src/nfw/AvatarCharacteristics.h"
#include "server/CannedData.h"
#include "library/dev/src/net/Serializer.h"

namespace BriskServer {

namespace {

// The ski race's time-out the host gives (seconds).
const std::int32_t kRaceTimeOutSeconds = 300;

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

// The room's avatars with their characteristics, as every record has them.
void AddAvatars(const CannedData& data, const std::vector<StartLoadPlayer>& players, NFW::Common::StartLoadBase& record)
{
    for (const StartLoadPlayer& player : players)
        if (const CannedAvatar* const avatar = data.FindAvatar(player.avatarId))
            record.avatars[player.avatarId] = NFW::Common::AvatarCharacteristics(avatar->characteristics);
}

template <class Record>
NET::Data Written(const Record& record)
{
    NET::Data body;
    NET::Serializer::ToData(record, body);
    return body;
}

// A ski race: the avatars and the race's time-out.
NET::Data WriteSki(const CannedData& data, const std::vector<StartLoadPlayer>& players)
{
    Alpena::StartLoad startLoad;
    AddAvatars(data, players, startLoad);
    startLoad.raceTimeOutInSecs = kRaceTimeOutSeconds;
    return Written(startLoad);
}

// A bobsleigh race: each player pilots a sled of its own, no sled is the
// computer's.
NET::Data WriteBobsleigh(const CannedData& data, const std::vector<StartLoadPlayer>& players)
{
    Sledra::StartLoadMessage startLoad;
    AddAvatars(data, players, startLoad);
    for (const StartLoadPlayer& player : players) {
        Sledra::StartLoadMessage::Crew crew;
        NFW::Common::ClubTeamMember pilot;
        pilot.avatarId = player.avatarId;
        pilot.position = 1;
        crew.members.push_back(pilot);
        startLoad.teams.push_back(crew);
    }
    return Written(startLoad);
}

// An athletics race: the avatars.
NET::Data WriteAthletics(const CannedData& data, const std::vector<StartLoadPlayer>& players)
{
    Strida::StartLoading startLoad;
    AddAvatars(data, players, startLoad);
    return Written(startLoad);
}

// The ball sports' records: the room's players with their avatars, job
// positions (the position a player took in the room) and teams, the period
// length the sample matches play, and the sport's event dictionary.
template <class Record>
NET::Data WriteBallGame(const CannedData& data, const std::vector<StartLoadPlayer>& players, Record record)
{
    AddAvatars(data, players, record);
    std::vector<NFW::Common::ClubTeam> teams;
    for (const StartLoadPlayer& player : players) {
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

// Each race's result opens with the avatar and its time in seconds; the
// rest is the sport's own.
struct RaceResultPrefix
{
    std::uint32_t avatarId = 0;
    double seconds = 0.0;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId & seconds;
    }
};

} // namespace

const std::map<std::string, StartLoadWriter>& StartLoadWriters()
{
    static const std::map<std::string, StartLoadWriter> writers{{"tennis", &WriteTennis},
                                                                {"ski", &WriteSki},
                                                                {"bobsleigh", &WriteBobsleigh},
                                                                {"athletics", &WriteAthletics},
                                                                {"soccer", &WriteSoccer},
                                                                {"basket", &WriteBasket}};
    return writers;
}

StartLoadWriter FindStartLoadWriter(const std::string& name)
{
    const auto found = StartLoadWriters().find(name);
    return found == StartLoadWriters().end() ? nullptr : found->second;
}

bool IsRaceWriter(const std::string& writer)
{
    return writer == "ski" || writer == "bobsleigh" || writer == "athletics";
}

bool ReadRaceFinish(const std::string& writer, const NET::Data& body, RaceFinish& finish, std::string& error)
{
    if (!IsRaceWriter(writer)) {
        error = writer + " is no race";
        return false;
    }
    RaceResultPrefix prefix;
    try {
        NET::Serializer::FromData(body, prefix);
    } catch (const std::exception& exception) {
        error = exception.what();
        return false;
    }
    finish = {prefix.avatarId, prefix.seconds};
    if (!std::isfinite(finish.seconds) || finish.seconds < 0.0) {
        error = "the time is no time";
        return false;
    }
    return true;
}

bool RewriteRaceFinish(const std::string& writer, const NET::Data& body, double seconds, NET::Data& out,
                       std::string& error)
{
    RaceFinish finish;
    if (!ReadRaceFinish(writer, body, finish, error))
        return false;
    if (!std::isfinite(seconds) || seconds < 0.0) {
        error = "the new time is no time";
        return false;
    }
    NET::Serializer::IArchive in(body, NET::Serializer::Borrowed());
    RaceResultPrefix prefix;
    NET::Serializer::ReadVersion(in);
    prefix.serialize(in, in.version);
    const std::size_t read = body.GetSize() - in.GetBytesLeft();
    prefix.seconds = seconds;
    // The prefix keeps its length, so the rest keeps its alignment.
    NET::Serializer::OArchive ar;
    NET::Serializer::WriteVersion(in.version, ar);
    prefix.serialize(ar, ar.version);
    const std::size_t rest = body.GetSize() - read;
    if (rest != 0 &&
        !ar.write_octet_array(reinterpret_cast<const ACE_CDR::Octet*>(body.GetBytes()) + read, ACE_CDR::ULong(rest))) {
        error = "the rest cannot be written";
        return false;
    }
    NET::Serializer::GetData(ar, out);
    return true;
}

} // namespace BriskServer
