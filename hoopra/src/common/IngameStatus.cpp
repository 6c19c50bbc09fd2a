/*
 * Turns a basketball match snapshot into a Lua table and into archive bytes and back, and guards
 * the setters that change it. Both archive directions run through a single field list, so a field
 * added there is written and read at the same place. The score, points and ball-request setters
 * first ask whether the match is still in its game-begin state and, if so, leave the record as it
 * is. Placing an avatar skips that test. Setters that change an existing avatar share one lookup,
 * and an unknown id changes nothing.
 */
#include "hoopra/src/common/IngameStatus.h"

#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/nfw/LuaFields.h"

namespace Hoopra {

namespace {

void SetVector(LuaPlus::LuaObject& table, const char* key, const SPM::V3d& value)
{
    // The vector is created in the Lua state that owns the table, since a value from another state
    // could not be stored in it.
    table.SetObject(key, LUA::CreateVectorTable(table.GetState(), value));
}

} // namespace

void AvatarIngameStatus::ToLua(LuaPlus::LuaObject& table) const
{
    SetVector(table, "pos", pos);
    SetVector(table, "dir", dir);
    table.SetNumber("nbrPointsOnShoot", nbrPointsOnShoot);
    table.SetBoolean("isAskingForBall", isAskingForBall);
    table.SetBoolean("hasBeenPlaced", hasBeenPlaced);
}

void AvatarIngameStatus::serialize(NET::Serializer::OArchive& ar, unsigned int) const
{
    // The order here must match the reading overload below. One status takes 12 + 12 + 4 + 1 + 1 =
    // 30 bytes, and whatever follows it is padded to its own alignment.
    Zandor::SerializeV3d(ar, pos);
    Zandor::SerializeV3d(ar, dir);
    ar & nbrPointsOnShoot & isAskingForBall & hasBeenPlaced;
}

void AvatarIngameStatus::serialize(NET::Serializer::IArchive& ar, unsigned int)
{
    Zandor::SerializeV3d(ar, pos);
    Zandor::SerializeV3d(ar, dir);
    ar & nbrPointsOnShoot & isAskingForBall & hasBeenPlaced;
}

IngameStatus::IngameStatus() = default;
IngameStatus::~IngameStatus() = default;

// Self is deduced as const when writing and as non-const when reading, which lets one list serve
// both. The order of the lines is the wire format: moving, adding or removing a field breaks
// exchange with a peer built with the old list.
template <class Archive, class Self>
void IngameStatus::SerializeFields(Archive& ar, Self& self)
{
    // The containers are emptied by their readers.
    ar & self.state & self.avatars & self.score & self.scoresByPeriod & self.quarterCount
        & self.extendMatchQuarterCount & self.periodTotalDuration & self.isGamePaused & self.ghostInChargeOfBallId
        & self.timeOutTransition;
    Zandor::SerializeV3d(ar, self.ballPos);
    ar & self.scorerGhostId & self.lastGhostShooterId & self.teamBasketBallEnteredId;
    Zandor::SerializeV3d(ar, self.throwInStartingPos);
    ar & self.guiltyGhostId & self.victimGhostId;
    Zandor::SerializeV3d(ar, self.posFoulBallOut);
    ar & self.pointValue;
    Zandor::SerializeV3d(ar, self.posBackInZone);
    Zandor::SerializeV3d(ar, self.posFoulStealFailed);
    ar & self.isStolenGhostShooting & self.throwInGhostId;
    Zandor::SerializeV3d(ar, self.throwInStartingDirection);
    ar & self.freeThrowGhostId & self.maxFreeThrowCount & self.quarterBreakGhostId & self.isForfeitEndMatch
        & self.sendRanking & self.teamAShotAttempt & self.teamBShotAttempt & self.winningTeamId;
}

void IngameStatus::serialize(NET::Serializer::OArchive& ar, unsigned int) const
{
    ar & isInAftermatch;
    SerializeFields(ar, *this);
}

void IngameStatus::serialize(NET::Serializer::IArchive& ar, unsigned int)
{
    ar & isInAftermatch;
    SerializeFields(ar, *this);
}

void IngameStatus::ToLua(LuaPlus::LuaObject table) const
{
    // Anything but a table is left untouched, and the base's fields are then not exported either.
    if (!table.IsTable())
        return;
    const LuaPlus::LuaStackTopRestore restore(table.GetCState());
    AbstractIngameStatus::ToLua(table);
    table.SetNumber("state", state);
    LuaPlus::LuaObject avatarsTable = table.CreateTable("avatars");
    // The avatar ids become the table's keys, so scripts must look up by id or use pairs; the
    // length operator does not give the number of avatars.
    for (const auto& avatar : avatars) {
        LuaPlus::LuaObject avatarTable = NFW::Common::CreateTableAt(avatarsTable, avatar.first);
        avatar.second.ToLua(avatarTable);
    }
    Zandor::ScorePairToLua(table, "score", score);
    // The two team scores sit at keys 1 and 2, while the periods on the next line are keyed from
    // 0, so the first period's first team is scoresByPeriod[0][1].
    Zandor::PeriodScoresToLua(table, "scoresByPeriod", scoresByPeriod);
    table.SetNumber("quarterCount", quarterCount);
    table.SetNumber("extendMatchQuarterCount", extendMatchQuarterCount);
    table.SetNumber("periodTotalDuration", periodTotalDuration);
    table.SetBoolean("isGamePaused", isGamePaused);
    table.SetNumber("ghostInChargeOfBallId", ghostInChargeOfBallId);
    table.SetNumber("timeOutTransition", timeOutTransition);
    SetVector(table, "ballPos", ballPos);
    table.SetNumber("scorerGhostId", scorerGhostId);
    table.SetNumber("lastGhostShooterId", lastGhostShooterId);
    table.SetNumber("teamBasketBallEnteredId", teamBasketBallEnteredId);
    SetVector(table, "throwInStartingPos", throwInStartingPos);
    table.SetNumber("guiltyGhostId", guiltyGhostId);
    table.SetNumber("victimGhostId", victimGhostId);
    SetVector(table, "posFoulBallOut", posFoulBallOut);
    table.SetNumber("pointValue", pointValue);
    SetVector(table, "posBackInZone", posBackInZone);
    SetVector(table, "posFoulStealFailed", posFoulStealFailed);
    table.SetBoolean("isStolenGhostShooting", isStolenGhostShooting);
    table.SetNumber("throwInGhostId", throwInGhostId);
    SetVector(table, "throwInStartingDirection", throwInStartingDirection);
    table.SetNumber("freeThrowGhostId", freeThrowGhostId);
    table.SetNumber("maxFreeThrowCount", maxFreeThrowCount);
    table.SetNumber("quarterBreakGhostId", quarterBreakGhostId);
    table.SetBoolean("isForfeitEndMatch", isForfeitEndMatch);
    table.SetBoolean("sendRanking", sendRanking);
    table.SetNumber("teamAShotAttempt", teamAShotAttempt);
    table.SetNumber("teamBShotAttempt", teamBShotAttempt);
    table.SetNumber("winningTeamId", winningTeamId);
}

bool IngameStatus::IsInGameBegin(const char* operation) const
{
    // A true result means the caller must return without changing anything; the refusal has then
    // been logged under the operation's name.
    if (state != kGameBeginState)
        return false;
    Zandor::LogRefusedOnGameBegin(operation);
    return true;
}

void IngameStatus::SetScore(std::uint32_t teamA, std::uint32_t teamB)
{
    if (IsInGameBegin("SetScore"))
        return;
    // The record keeps signed scores, so a value above 2147483647 turns negative: 4294967295 is
    // stored as -1.
    score = {static_cast<std::int32_t>(teamA), static_cast<std::int32_t>(teamB)};
}

void IngameStatus::UpdatePeriodScore(std::uint32_t period, std::uint16_t team, std::uint32_t points)
{
    if (IsInGameBegin("UpdatePeriodScore"))
        return;
    // Periods count from 1 and teams are 1 or 2. Other values are logged by the helper and leave
    // the list as it was.
    Zandor::UpdatePeriodScore(scoresByPeriod, period, team, points);
}

void IngameStatus::SetAvatarNbrPointsOnShoot(std::uint32_t avatarId, std::uint32_t points)
{
    if (IsInGameBegin("SetAvatarNbrPointsOnShoot"))
        return;
    if (AvatarIngameStatus* const avatar = GetAvatarStatus(avatarId))
        avatar->nbrPointsOnShoot = points;
}

void IngameStatus::SetAvatarIsAskingForBall(std::uint32_t avatarId, bool asking)
{
    if (IsInGameBegin("SetAvatarIsAskingForBall"))
        return;
    if (AvatarIngameStatus* const avatar = GetAvatarStatus(avatarId))
        avatar->isAskingForBall = asking;
}

void IngameStatus::SetAvatarPosAndDir(std::uint32_t avatarId, const SPM::V3d& position, const SPM::V3d& direction)
{
    // There is no state test here, because avatars are placed while the game is still in its begin
    // state.
    if (AvatarIngameStatus* const avatar = GetAvatarStatus(avatarId)) {
        avatar->pos = position;
        avatar->dir = direction;
        avatar->hasBeenPlaced = true;
    }
}

void IngameStatus::AddAvatar(std::uint32_t avatarId)
{
    // The assignment reuses an existing map node, so a pointer obtained earlier for this id stays
    // valid and sees the fresh values.
    avatars[avatarId] = AvatarIngameStatus();
}

AvatarIngameStatus* IngameStatus::GetAvatarStatus(std::uint32_t avatarId)
{
    // The pointer leads into the map itself. Reading a new snapshot empties the map, so do not
    // keep the pointer across a read.
    return Zandor::FindAvatarStatus(avatars, avatarId);
}

} // namespace Hoopra
