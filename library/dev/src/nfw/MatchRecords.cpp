/*
 * Moves the match records between Lua tables, C++ objects and the network archive. For a
 * start-load record, CreateFromLua fills the object section by section, serialize carries it over
 * the stream in a fixed field order, and ToLua lays it out as tables again on the other side.
 * Sections are independent, except that high scores attach to avatars already loaded. The loaders
 * add to what the object holds and do not clear it, so a second load into the same object
 * accumulates.
 */
#include "library/dev/src/nfw/MatchRecords.h"

#include <cmath>

#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/nfw/LuaFields.h"
#include "library/dev/src/nfw/NFWLog.h"

namespace NFW {
namespace Common {

using NET::Serializer::IArchive;
using NET::Serializer::OArchive;

ActionBase::~ActionBase() = default;
ResultBase::~ResultBase() = default;

AbstractIngameStatus::AbstractIngameStatus() = default;
AbstractIngameStatus::~AbstractIngameStatus() = default;

// The LuaObject is a handle passed by value; the write still reaches the caller's table.
void AbstractIngameStatus::ToLua(LuaPlus::LuaObject table) const
{
    table.SetBoolean("isInAftermatch", isInAftermatch);
}

// The base puts nothing on the stream, so isInAftermatch is not carried by this version of
// serialize.
void AbstractIngameStatus::serialize(OArchive&, unsigned int) const
{
}

void AbstractIngameStatus::serialize(IArchive&, unsigned int)
{
}

namespace {

// The number of entries, whatever their keys.
std::size_t CountEntries(const LuaPlus::LuaObject& table)
{
    std::size_t count = 0;
    // Counts by walking the table, so string keys and gaps are handled, and the count can be
    // larger than the number of usable team positions.
    for (LuaPlus::LuaTableIterator it(table); it; it.Next())
        ++count;
    return count;
}

// The position 0 ... count - 1 of an integer key 1 ... count; false for any
// other key.
bool TeamPosition(const LuaPlus::LuaObject& key, std::size_t count, std::size_t& position)
{
    if (!key.IsNumber())
        return false;
    // NaN fails this test too, because it is unequal to itself.
    const double number = key.GetNumber();
    if (std::trunc(number) != number)
        return false;
    // Unsigned on purpose: key 0 or a negative key wraps to a huge value, and the single
    // comparison below rejects it. With count 3, key 1 gives 0, key 3 gives 2, and keys 0 and 4
    // are refused.
    const std::uint64_t shifted = static_cast<std::uint64_t>(LuaPlus::TruncateToInt64(number)) - 1;
    if (shifted >= count)
        return false;
    position = static_cast<std::size_t>(shifted);
    return true;
}

// The avatar id is the key of the members table, not a field of the value. The caller must have
// checked that the key is a number and the value a table. A missing or mistyped field keeps the
// value a new ClubTeamMember starts with.
ClubTeamMember MemberFromLua(const LuaPlus::LuaObject& key, const LuaPlus::LuaObject& value)
{
    ClubTeamMember member;
    member.avatarId = LuaPlus::NumberTo<std::uint32_t>(key.GetNumber());
    TakeNumber(value, "position", member.position);
    TakeBoolean(value, "isInFreeMode", member.isInFreeMode);
    return member;
}

} // namespace

StartLoadBase::StartLoadBase() = default;
StartLoadBase::~StartLoadBase() = default;

// Hooks for the sport's own part, empty by default. An override must write and read the same
// fields, or all shared fields that follow are read from the wrong place.
void StartLoadBase::SerializeDerived(OArchive&, unsigned int) const
{
}

void StartLoadBase::SerializeDerived(IArchive&, unsigned int)
{
}

// One template for both directions: Self is const when writing and mutable when reading, so the
// field order cannot differ between the two.
template <class Archive, class Self>
void StartLoadBase::SerializeFields(Archive& ar, Self& self, unsigned int version)
{
    ar & self.avatars;
    // The sport's part sits between the avatars and the game score.
    self.SerializeDerived(ar, version);
    // The version reaches only SerializeDerived. These fields are read and written for every
    // version, so adding one here changes the layout of all of them.
    ar & self.gameScore & self.gameScoreOwner & self.teamComposition & self.fixedTournamentTeam
        & self.healthStatesUpperStep & self.buffsMaxPercentageGain;
}

void StartLoadBase::serialize(OArchive& ar, unsigned int version) const
{
    SerializeFields(ar, *this, version);
}

void StartLoadBase::serialize(IArchive& ar, unsigned int version)
{
    SerializeFields(ar, *this, version);
}

// A section that is missing is logged and skipped, and the others still load.
void StartLoadBase::CreateFromLua(LuaPlus::LuaObject& table)
{
    if (!table.IsTable()) {
        SYS_LOG_ERROR(GetLogger(), "StartLoadBase", "No avatars table found");
        return;
    }
    // Must come before PlayersHighScoreFromLua, which only updates avatars it can find.
    AvatarsFromLua(table.GetByName("avatars"));
    FixedTournamentTeamFromLua(table.GetByName("fixedTournamentTeam"));
    TeamCompositionFromLua(table.GetByName("teamComposition"));
    HealthStepsFromLua(table.GetByName("healthStatesUpperStep"));
    PlayersHighScoreFromLua(table.GetByName("playersHighScore"));
    GameHighScoreFromLua(table.GetByName("gameHighScore"));
}

void StartLoadBase::AvatarsFromLua(const LuaPlus::LuaObject& table)
{
    if (!table.IsTable()) {
        SYS_LOG_ERROR(GetLogger(), "StartLoadBase", "No avatars table found");
        return;
    }
    for (LuaPlus::LuaTableIterator it(table); it; it.Next()) {
        // The keys of this table are not used; the id comes from the avatar's own record.
        if (!it.GetValue().IsTable())
            continue;
        AvatarCharacteristics avatar;
        avatar.CreateFromLua(it.GetValue());
        // The last avatar of an id wins.
        avatars[avatar.id] = std::move(avatar);
    }
}

void StartLoadBase::FixedTournamentTeamFromLua(const LuaPlus::LuaObject& table)
{
    if (!table.IsTable()) {
        SYS_LOG_WARN(GetLogger(), "StartLoadBase", "No fixedTournamentTeam table found");
        return;
    }
    const std::size_t count = CountEntries(table);
    // Sized up front because Lua does not promise an order of traversal, so each team is placed by
    // its key. With keys 1, 2 and "x" the size is 3: slots 0 and 1 are filled and slot 2 stays a
    // default team.
    fixedTournamentTeam.resize(count);
    for (LuaPlus::LuaTableIterator it(table); it; it.Next()) {
        std::size_t position = 0;
        if (!TeamPosition(it.GetKey(), count, position) || !it.GetValue().IsTable())
            continue;
        const LuaPlus::LuaObject& entry = it.GetValue();
        // The reference stays valid because the list is not resized inside the loop.
        FixedTournamentTeam& team = fixedTournamentTeam[position];
        TakeString(entry, "TeamName", team.teamName);
        const LuaPlus::LuaObject ids = entry.GetByName("overrideItemTypeIds");
        if (!ids.IsTable())
            continue;
        for (LuaPlus::LuaTableIterator id(ids); id; id.Next()) {
            const LuaPlus::LuaObject& value = id.GetValue();
            // An id with a fraction is dropped, not truncated: 12.5 is skipped, where TakeNumber
            // would have made it 12.
            if (value.IsNumber() && std::trunc(value.GetNumber()) == value.GetNumber())
                team.overrideItemTypeIds.push_back(LuaPlus::NumberTo<std::int32_t>(value.GetNumber()));
        }
    }
}

void StartLoadBase::TeamCompositionFromLua(const LuaPlus::LuaObject& table)
{
    if (!table.IsTable()) {
        SYS_LOG_WARN(GetLogger(), "StartLoadBase", "No teamComposition table found");
        return;
    }
    const std::size_t count = CountEntries(table);
    // Same placement by key as for the fixed tournament teams: an entry that is skipped leaves a
    // default team in its slot, so later teams keep their positions.
    teamComposition.resize(count);
    for (LuaPlus::LuaTableIterator it(table); it; it.Next()) {
        std::size_t position = 0;
        if (!TeamPosition(it.GetKey(), count, position) || !it.GetValue().IsTable())
            continue;
        const LuaPlus::LuaObject& entry = it.GetValue();
        ClubTeam& team = teamComposition[position];
        TakeNumber(entry, "clubId", team.clubId);
        TakeNumber(entry, "clubTeamId", team.clubTeamId);
        const LuaPlus::LuaObject members = entry.GetByName("avatars");
        if (!members.IsTable())
            continue;
        // Members are keyed by avatar id, so their order in the list is whatever the traversal
        // gives; the place in the team is the member's position field.
        for (LuaPlus::LuaTableIterator member(members); member; member.Next()) {
            if (member.GetKey().IsNumber() && member.GetValue().IsTable())
                team.members.push_back(MemberFromLua(member.GetKey(), member.GetValue()));
        }
    }
}

void StartLoadBase::HealthStepsFromLua(const LuaPlus::LuaObject& table)
{
    if (!table.IsTable()) {
        SYS_LOG_WARN(GetLogger(), "StartLoadBase", "No healthStatesUpperStep table found");
        return;
    }
    for (LuaPlus::LuaTableIterator it(table); it; it.Next()) {
        HealthStateStep step;
        // The order of the tests matters: IsString comes before ToString, as converting a numeric
        // key to a string in place can upset a Lua traversal. Names HealthStateFromName does not
        // know are skipped.
        if (!it.GetKey().IsString() || !it.GetValue().IsNumber()
            || !HealthStateFromName(it.GetKey().ToString(), step.state))
            continue;
        step.upperStep = it.GetValue().GetNumber();
        // Appended in traversal order, not sorted by upperStep.
        healthStatesUpperStep.push_back(step);
    }
}

void StartLoadBase::PlayersHighScoreFromLua(const LuaPlus::LuaObject& table)
{
    if (!table.IsTable()) {
        SYS_LOG_WARN(GetLogger(), "StartLoadBase", "No playersHighScore table found");
        return;
    }
    for (LuaPlus::LuaTableIterator it(table); it; it.Next()) {
        if (!it.GetKey().IsNumber() || !it.GetValue().IsNumber())
            continue;
        // Uses find and not the index operator, so a score for an unknown id is ignored instead of
        // creating an empty avatar.
        const auto avatar = avatars.find(LuaPlus::NumberTo<std::uint32_t>(it.GetKey().GetNumber()));
        if (avatar != avatars.end())
            avatar->second.highScore = LuaPlus::NumberTo<std::uint32_t>(it.GetValue().GetNumber());
    }
}

void StartLoadBase::GameHighScoreFromLua(const LuaPlus::LuaObject& table)
{
    if (!table.IsTable()) {
        SYS_LOG_WARN(GetLogger(), "StartLoadBase", "No gameHighScore table found");
        return;
    }
    // A missing or mistyped field leaves the current value in place.
    TakeNumber(table, "GameScore", gameScore);
    TakeString(table, "GameScoreOwner", gameScoreOwner);
}

// Writes the sections CreateFromLua reads, under the same keys, plus buffsMaxPercentageGain, which
// has no loader there and comes in through serialize.
void StartLoadBase::ToLua(LuaPlus::LuaObject table) const
{
    if (!table.IsTable())
        return;
    LuaPlus::LuaObject teams = table.CreateTable("teamComposition");
    // Lua lists start at 1, so the team in slot 0 goes under key 1, which TeamPosition turns back
    // into 0.
    int teamIndex = 1;
    for (const ClubTeam& team : teamComposition) {
        LuaPlus::LuaObject entry = teams.CreateTable(teamIndex++);
        entry.SetNumber("clubId", team.clubId);
        entry.SetNumber("clubTeamId", team.clubTeamId);
        LuaPlus::LuaObject members = entry.CreateTable("avatars");
        for (const ClubTeamMember& member : team.members) {
            // The id goes in as a double because the int overload cannot hold ids such as
            // 3000000000.
            LuaPlus::LuaObject memberTable = CreateTableAt(members, member.avatarId);
            memberTable.SetNumber("position", member.position);
            memberTable.SetBoolean("isInFreeMode", member.isInFreeMode);
        }
    }

    LuaPlus::LuaObject fixedTeams = table.CreateTable("fixedTournamentTeam");
    teamIndex = 1;
    for (const FixedTournamentTeam& team : fixedTournamentTeam) {
        LuaPlus::LuaObject entry = fixedTeams.CreateTable(teamIndex++);
        // The length is passed along, so a name containing a zero byte is not cut short;
        // TakeString reads it back by length as well.
        entry.SetString("TeamName", team.teamName.c_str(), static_cast<int>(team.teamName.size()));
        LuaPlus::LuaObject ids = entry.CreateTable("overrideItemTypeIds");
        int idIndex = 1;
        // Lua numbers are doubles here, which hold whole numbers exactly up to 2 to the power 53.
        for (const std::int64_t id : team.overrideItemTypeIds)
            ids.SetNumber(idIndex++, static_cast<double>(id));
    }

    LuaPlus::LuaObject steps = table.CreateTable("healthStatesUpperStep");
    for (const HealthStateStep& step : healthStatesUpperStep) {
        // A state without a name has no key to go under.
        if (const char* const name = HealthStateName(step.state))
            steps.SetNumber(name, step.upperStep);
    }

    LuaPlus::LuaObject avatarTable = table.CreateTable("avatars");
    LuaPlus::LuaObject highScores = table.CreateTable("playersHighScore");
    LuaPlus::LuaObject gameHighScore = table.CreateTable("gameHighScore");
    gameHighScore.SetNumber("GameScore", gameScore);
    gameHighScore.SetString("GameScoreOwner", gameScoreOwner.c_str(), static_cast<int>(gameScoreOwner.size()));
    LuaPlus::LuaObject gains = table.CreateTable("buffsMaxPercentageGain");
    gains.SetNumber("XP", buffsMaxPercentageGain.XP);
    gains.SetNumber("Silver", buffsMaxPercentageGain.Silver);
    gains.SetNumber("Characteristics", buffsMaxPercentageGain.Characteristics);

    // The two tables are keyed differently: avatars is a list by order of iteration,
    // playersHighScore goes by id. An avatar 7 visited first becomes avatars[1] but
    // playersHighScore[7], the key PlayersHighScoreFromLua looks up.
    int rank = 1;
    for (const auto& avatar : avatars) {
        avatar.second.ToLua(avatarTable.CreateTable(rank++));
        SetNumberAt(highScores, avatar.first, avatar.second.highScore);
    }
}

} // namespace Common
} // namespace NFW
