/*
 * Keeps the state of a running match and of each avatar in it, and moves it in two directions:
 * through an archive between host and client, and into a Lua table for the scripts. One field list
 * serves both reading and writing, so the two cannot drift apart. The setters change the status
 * only once the match state has left 0, and those for an avatar also need it to have been added
 * with AddAvatar first. The avatars are held by id, and the setters reach them through
 * GetAvatarStatus.
 */
#include "golara/src/common/IngameStatus.h"

#include "golara/src/common/GolaraLog.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/nfw/LuaFields.h"

namespace Golara {

AvatarIngameStatus::AvatarIngameStatus() = default;
AvatarIngameStatus::~AvatarIngameStatus() = default;

// The order here is the wire format: the reading overload has to take the same fields in the same
// order, with the extension at the end.
void AvatarIngameStatus::serialize(NET::Serializer::OArchive& ar, unsigned int version) const
{
    Zandor::SerializeV3d(ar, pos);
    Zandor::SerializeV3d(ar, dir);
    ar & card & cardEndTime & cardCounter & isInOffsideOffense & offsideLineGhostId & isAskingForBall
        & hasBeenPlaced;
    WriteExtension(ar, version);
}

void AvatarIngameStatus::serialize(NET::Serializer::IArchive& ar, unsigned int version)
{
    Zandor::SerializeV3d(ar, pos);
    Zandor::SerializeV3d(ar, dir);
    ar & card & cardEndTime & cardCounter;
    // Four one-byte flags in a row; any byte but 0 is true.
    ACE_CDR::Octet flags[4];
    // The array has no initial values, so a short read must stop in Fail and not go on to the
    // lines below.
    if (!ar.read_octet_array(flags, 4))
        NET::Serializer::Fail("Read Failed: boolean");
    isInOffsideOffense = flags[0] != 0;
    // A flag in spite of its name: it tells whether there is such a ghost, not which one.
    offsideLineGhostId = flags[1] != 0;
    isAskingForBall = flags[2] != 0;
    hasBeenPlaced = flags[3] != 0;
    ReadExtension(ar, version);
}

// Does nothing here. It is called after the fixed fields, so anything written in it must be taken
// back by ReadExtension at the same place, or the next avatar is read from the wrong position.
void AvatarIngameStatus::WriteExtension(NET::Serializer::OArchive&, unsigned int) const
{
}

void AvatarIngameStatus::ReadExtension(NET::Serializer::IArchive&, unsigned int)
{
}

// The table is passed by value, but a LuaObject is a handle, so the fields end up in the caller's
// own table.
void AvatarIngameStatus::ToLua(LuaPlus::LuaObject table) const
{
    LuaPlus::LuaState* const state = table.GetState();
    table.SetObject("pos", LUA::CreateVectorTable(state, pos));
    table.SetObject("dir", LUA::CreateVectorTable(state, dir));
    table.SetNumber("card", card);
    // The end time is a 64-bit value, so it goes through an explicit conversion to a Lua number.
    table.SetNumber("cardEndTime", LuaPlus::ToLuaNumber(cardEndTime));
    table.SetNumber("cardCounter", cardCounter);
    table.SetBoolean("isInOffsideOffense", isInOffsideOffense);
    // Sent as 1 or 0 while the flags around it are booleans. Lua takes 0 as true, so a script has
    // to compare this one with a number.
    table.SetNumber("offsideLineGhostId", offsideLineGhostId ? 1 : 0);
    table.SetBoolean("isAskingForBall", isAskingForBall);
    table.SetBoolean("hasBeenPlaced", hasBeenPlaced);
}

IngameStatus::IngameStatus() = default;
IngameStatus::~IngameStatus() = default;

// The single field list for both directions. Self is const when writing and not const when
// reading, and the archive type decides what "&" does. A field added, removed or moved here
// changes the format on both sides at once, so a host and a client with different lists cannot
// read each other's bodies.
template <class Archive, class Self>
void IngameStatus::Fields(Archive& ar, Self& self)
{
    // This flag comes from the base class and goes ahead of all the soccer fields.
    ar & self.isInAftermatch;
    ar & self.mainScore & self.scoresByPeriod & self.state & self.avatars & self.periodCounter
        & self.currentKickOffIndex & self.isAdvantageRuleActive & self.periodTotalDuration & self.isGamePaused
        & self.timeOutTransition;
    // Vectors go through SerializeV3d, so they break the chain of "&". The calls must stay at
    // these places to keep the order.
    Zandor::SerializeV3d(ar, self.ballPos);
    ar & self.ghostInChargeOfBall & self.guiltyGhostId & self.victimGhostId;
    Zandor::SerializeV3d(ar, self.foulPosition);
    ar & self.isForfeitEndMatch & self.winningTeamId & self.penaltyShootoutResults & self.penaltyShootoutKickerId
        & self.penaltyShootoutGhostId & self.penaltyShootoutFirstTeamId & self.penaltyKickGhostId;
    Zandor::SerializeV3d(ar, self.penaltyKickStartingPos);
    Zandor::SerializeV3d(ar, self.penaltyKickStartingDirection);
    ar & self.freeKickGhostId;
    Zandor::SerializeV3d(ar, self.freeKickStartingPos);
    Zandor::SerializeV3d(ar, self.freeKickStartingDirection);
    ar & self.scorerGhostId & self.scoringTeamId & self.newScore & self.card & self.kickOffTeamId
        & self.kickOffComesFromPeriodBreak & self.ballOutGhostId;
    Zandor::SerializeV3d(ar, self.posFoulBallOut);
    Zandor::SerializeV3d(ar, self.posBallOut);
    ar & self.ballOutSequenceGhostId;
    Zandor::SerializeV3d(ar, self.ballOutSequenceStartingPos);
    Zandor::SerializeV3d(ar, self.ballOutSequenceStartingDirection);
    // matchTime is the last field, so a body that is one byte short is noticed only here, after
    // all the others have been filled.
    ar & self.ballOutSequenceType & self.forbiddenInterceptGhostId & self.foulOffsideOffenseGhostId
        & self.periodBreakGhostId & self.ghostHavingTheBall & self.matchTime;
}

void IngameStatus::serialize(NET::Serializer::OArchive& ar, unsigned int) const
{
    Fields(ar, *this);
}

// The version is not used: there is one layout only. A read that fails midway leaves the fields
// before it already changed, so such a status should not be used.
void IngameStatus::serialize(NET::Serializer::IArchive& ar, unsigned int)
{
    Fields(ar, *this);
}

void IngameStatus::ToLua(LuaPlus::LuaObject table) const
{
    // Anything but a table is left alone, and nothing is reported.
    if (!table.IsTable())
        return;
    LuaPlus::LuaState* const lua = table.GetState();
    // Puts the Lua stack back to its present height when the function ends, whatever the calls
    // below leave on it.
    const LuaPlus::LuaStackTopRestore restore(table.GetCState());
    // The base class adds its own fields to the same table first.
    AbstractIngameStatus::ToLua(table);
    Zandor::ScorePairToLua(table, "mainScore", mainScore);
    Zandor::PeriodScoresToLua(table, "scoresByPeriod", scoresByPeriod);
    table.SetNumber("state", state);
    LuaPlus::LuaObject avatarsTable = table.CreateTable("avatars");
    // The key is the avatar's id, not a position: avatar 4000000001 is found at
    // avatars[4000000001]. Scripts therefore have to go through this table with pairs, as ipairs
    // would stop at once unless there is an id 1. With no avatars the table is there but empty.
    for (const auto& avatar : avatars)
        avatar.second.ToLua(NFW::Common::CreateTableAt(avatarsTable, avatar.first));
    table.SetNumber("periodCounter", periodCounter);
    table.SetNumber("currentKickOffIndex", currentKickOffIndex);
    table.SetBoolean("isAdvantageRuleActive", isAdvantageRuleActive);
    table.SetNumber("periodTotalDuration", periodTotalDuration);
    table.SetBoolean("isGamePaused", isGamePaused);
    table.SetNumber("timeOutTransition", timeOutTransition);
    table.SetObject("ballPos", LUA::CreateVectorTable(lua, ballPos));
    table.SetNumber("ghostInChargeOfBall", ghostInChargeOfBall);
    table.SetNumber("guiltyGhostId", guiltyGhostId);
    table.SetNumber("victimGhostId", victimGhostId);
    table.SetObject("foulPosition", LUA::CreateVectorTable(lua, foulPosition));
    table.SetBoolean("isForfeitEndMatch", isForfeitEndMatch);
    table.SetNumber("winningTeamId", winningTeamId);
    LuaPlus::LuaObject results = table.CreateTable("penaltyShootoutResults");
    // Lua lists start at 1, so the result at place 0 goes to index 1 and three results fill 1 to
    // 3.
    for (std::size_t i = 0; i < penaltyShootoutResults.size(); ++i)
        results.SetBoolean(static_cast<int>(i + 1), penaltyShootoutResults[i]);
    table.SetNumber("penaltyShootoutKickerId", penaltyShootoutKickerId);
    table.SetNumber("penaltyShootoutGhostId", penaltyShootoutGhostId);
    table.SetNumber("penaltyShootoutFirstTeamId", penaltyShootoutFirstTeamId);
    table.SetNumber("penaltyKickGhostId", penaltyKickGhostId);
    table.SetObject("penaltyKickStartingPos", LUA::CreateVectorTable(lua, penaltyKickStartingPos));
    table.SetObject("penaltyKickStartingDirection", LUA::CreateVectorTable(lua, penaltyKickStartingDirection));
    table.SetNumber("freeKickGhostId", freeKickGhostId);
    table.SetObject("freeKickStartingPos", LUA::CreateVectorTable(lua, freeKickStartingPos));
    table.SetObject("freeKickStartingDirection", LUA::CreateVectorTable(lua, freeKickStartingDirection));
    table.SetNumber("scorerGhostId", scorerGhostId);
    table.SetNumber("scoringTeamId", scoringTeamId);
    table.SetNumber("newScore", newScore);
    table.SetNumber("card", card);
    table.SetNumber("kickOffTeamId", kickOffTeamId);
    table.SetBoolean("kickOffComesFromPeriodBreak", kickOffComesFromPeriodBreak);
    table.SetNumber("ballOutGhostId", ballOutGhostId);
    table.SetObject("posFoulBallOut", LUA::CreateVectorTable(lua, posFoulBallOut));
    table.SetObject("posBallOut", LUA::CreateVectorTable(lua, posBallOut));
    table.SetNumber("ballOutSequenceGhostId", ballOutSequenceGhostId);
    table.SetObject("ballOutSequenceStartingPos", LUA::CreateVectorTable(lua, ballOutSequenceStartingPos));
    table.SetObject("ballOutSequenceStartingDirection", LUA::CreateVectorTable(lua, ballOutSequenceStartingDirection));
    table.SetNumber("ballOutSequenceType", ballOutSequenceType);
    table.SetNumber("forbiddenInterceptGhostId", forbiddenInterceptGhostId);
    table.SetNumber("foulOffsideOffenseGhostId", foulOffsideOffenseGhostId);
    table.SetNumber("periodBreakGhostId", periodBreakGhostId);
    table.SetNumber("ghostHavingTheBall", ghostHavingTheBall);
    table.SetNumber("matchTime", matchTime);
}

// The gate for the setters: while the state is 0 it logs the refused operation by name and answers
// false, and the caller then changes nothing. The state itself is not changed by any method here
// but reading, so it has to be set directly first.
bool IngameStatus::IsPastGameBegin(const char* operation) const
{
    if (state != 0)
        return true;
    Zandor::LogRefusedOnGameBegin(operation);
    return false;
}

void IngameStatus::SetMainScore(std::uint32_t team1, std::uint32_t team2)
{
    if (!IsPastGameBegin("SetMainScore"))
        return;
    // Replaces both scores together. They are stored as signed numbers, so a value above
    // 2147483647 would not keep its meaning.
    mainScore = Score{static_cast<std::int32_t>(team1), static_cast<std::int32_t>(team2)};
}

void IngameStatus::UpdatePeriodScore(std::uint32_t period, std::uint16_t team, std::uint32_t points)
{
    // Refused at state 0 like the main score. The two are kept apart: changing a period's score
    // does not touch mainScore.
    if (IsPastGameBegin("UpdatePeriodScore"))
        Zandor::UpdatePeriodScore(scoresByPeriod, period, team, points);
}

void IngameStatus::SetAvatarPosAndDir(std::uint32_t avatarId, const SPM::V3d& position, const SPM::V3d& direction)
{
    AvatarIngameStatus* const avatar = GetAvatarStatus(avatarId);
    // The avatar is looked up first, so for an unknown id the state is not checked and no refusal
    // is logged for it. The other avatar setters keep the same order.
    if (!avatar || !IsPastGameBegin("SetAvatarPosAndDir"))
        return;
    avatar->pos = position;
    avatar->dir = direction;
    // Tells a position that was really set from the one an avatar starts with. It is not cleared
    // by any setter; adding the avatar again brings back its default.
    avatar->hasBeenPlaced = true;
}

void IngameStatus::SetAvatarCard(std::uint32_t avatarId, Card value)
{
    AvatarIngameStatus* const avatar = GetAvatarStatus(avatarId);
    // Changes the avatar's own card. The status has a separate card field, which stays as it is.
    if (avatar && IsPastGameBegin("SetAvatarCard"))
        avatar->card = value;
}

void IngameStatus::SetAvatarCardEndTime(std::uint32_t avatarId, std::uint64_t time)
{
    AvatarIngameStatus* const avatar = GetAvatarStatus(avatarId);
    // Stored as given: it is not compared with the match time, and the card itself is not touched.
    if (avatar && IsPastGameBegin("SetAvatarCardEndTime"))
        avatar->cardEndTime = time;
}

void IngameStatus::SetAvatarCardCounter(std::uint32_t avatarId, std::uint32_t count)
{
    AvatarIngameStatus* const avatar = GetAvatarStatus(avatarId);
    // Sets the count, it does not add to it: calling this twice with 1 leaves 1.
    if (avatar && IsPastGameBegin("SetAvatarCardCounter"))
        avatar->cardCounter = count;
}

void IngameStatus::SetAvatarIsAskingForBall(std::uint32_t avatarId, bool asking)
{
    AvatarIngameStatus* const avatar = GetAvatarStatus(avatarId);
    // Stays as set until the next call or until a new status is read; nothing here clears it by
    // itself.
    if (avatar && IsPastGameBegin("SetAvatarIsAskingForBall"))
        avatar->isAskingForBall = asking;
}

void IngameStatus::SetAvatarIsInOffsideOffense(std::uint32_t avatarId, bool isInOffside,
                                                std::uint32_t offsideLineGhost)
{
    AvatarIngameStatus* const avatar = GetAvatarStatus(avatarId);
    if (!avatar || !IsPastGameBegin("SetAvatarIsInOffsideOffense"))
        return;
    avatar->isInOffsideOffense = isInOffside;
    // Only whether the id is non-zero is kept: ghost 12 becomes true and reaches Lua as 1, while 0
    // becomes false. The id cannot be read back afterwards. It is set apart from the offside flag,
    // so ending an offside should also pass 0 here.
    avatar->offsideLineGhostId = offsideLineGhost != 0;
}

void IngameStatus::SetPenaltyShootoutResult(std::uint32_t penaltyIndex, std::uint32_t result)
{
    if (penaltyIndex < penaltyShootoutResults.size())
        SYS_LOG_ERROR(GetLogger(), "IngameStatus", "Invalid penaltyIndex : %u, number of penalties registered = %u",
                      penaltyIndex, static_cast<unsigned>(penaltyShootoutResults.size()));
    penaltyShootoutResults.push_back(result != 0);
}

// Null for an unknown id, so callers must check it. Otherwise it points at the avatar's entry in
// the map itself, which is how the setters change the status and not a copy.
AvatarIngameStatus* IngameStatus::GetAvatarStatus(std::uint32_t avatarId)
{
    return Zandor::FindAvatarStatus(avatars, avatarId);
}

std::uint32_t IngameStatus::GetAvatarCardCounter(std::uint32_t avatarId)
{
    const AvatarIngameStatus* const avatar = GetAvatarStatus(avatarId);
    // An unknown avatar also counts as 0, so the answer does not tell it from a known one with no
    // cards.
    return avatar ? avatar->cardCounter : 0;
}

void IngameStatus::AddAvatar(std::uint32_t avatarId)
{
    // Adding an id that is already there resets it to the defaults, losing its card, its position
    // and its flags. The state is not checked, so avatars can be added while it is still 0, before
    // the setters work.
    avatars[avatarId] = AvatarIngameStatus();
}

} // namespace Golara
