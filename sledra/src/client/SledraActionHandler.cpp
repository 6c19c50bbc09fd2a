/*
 * Turns a race's match messages into calls on sled physics and Lua callbacks, and keeps the timer
 * that sends the local sled's move. Stream id 0 marks a replayed message, whose avatar ids are
 * translated before they are used. Moves go to the physics of the sled found for the avatar;
 * results, load messages, statuses and sequence updates become Lua tables for the scripts. The
 * game start arms the timer, and cancelling it or destroying this object ends it. Work that needs
 * the engine, the script interface or a Lua state is skipped when that is absent.
 */
#include "sledra/src/client/SledraActionHandler.h"

#include <exception>

#include "sledra/src/client/LuaInterface.h"
#include "sledra/src/client/SledPhysics.h"
#include "sledra/src/client/SledraGameEngine.h"
#include "sledra/src/client/SledraNetwork.h"
#include "sledra/src/common/Actions.h"
#include "sledra/src/common/IngameStatus.h"
#include "sledra/src/common/SledraLog.h"
#include "sledra/src/common/StartLoadMessage.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "library/dev/src/nfw/NFWLog.h"
#include "library/dev/src/sys/Symbol.h"

namespace Sledra {

namespace {

// The sled physics of an avatar: its element from the scripts, the physics
// by the element's name.
SledPhysics* SledOf(GameEngine* engine, std::uint32_t avatarId)
{
    LuaInterface* const script = LuaInterface::PeekInstance();
    if (!engine || !script)
        return nullptr;
    LSD::Element* const element = script->GetSledFromId(avatarId);
    if (!element)
        return nullptr;
    return engine->GetPhysicsManager().GetSledFromId(SYS::Symbol::FromString(element->GetName()));
}

} // namespace

void RelocateTimer::HandleScheduledEvent(std::uint32_t)
{
    // SendMove makes its own checks of connection, current sled and pilot, so a tick that comes
    // before they are in place sends nothing.
    if (engine)
        engine->SendMove(1);
}

ActionHandler::ActionHandler(Network& client, GameEngine* owner)
    : ReplayableActionHandler(&client), network(client), engine(owner), relocateTimer(owner)
{
}

ActionHandler::~ActionHandler()
{
    // Members die in reverse order, relocateTimer before timers, so the schedule is dropped while
    // both still exist.
    CancelRelocateTimer();
}

std::uint64_t ActionHandler::Now() const
{
    // This is the clock SendMove stamps its moves with, which is what makes the subtraction of
    // dates below meaningful.
    return engine ? engine->GetTimeInMs() : 0;
}

// Arms the timer so that the first move goes out one period after the start date. The scripts are
// told of the start even when no timer could be set.
void ActionHandler::HandleGameStart(std::uint32_t, std::uint64_t dateToStart)
{
    const std::uint64_t now = Now();
    SYS_LOG_INFO(NFW::GetLogger(), "ActionHandler", "Game Start received at date %llu for date %llu",
                 static_cast<unsigned long long>(now), static_cast<unsigned long long>(dateToStart));
    const LuaInterface* const script = LuaInterface::PeekInstance();
    const float periodMs = script ? script->GetTuning().RelocationPeriodicityInMs : 0.0f;
    // The negated test also refuses NaN. A missing script interface gives 0, and a period under 1
    // ms would be cut to 0 by the cast below.
    if (!(periodMs >= 1.0f)) {
        SYS_LOG_ERROR(GetLogger(), "ActionHandler", "RelocationPeriodicityInMs %g: no position updates scheduled",
                      static_cast<double>(periodMs));
    } else {
        // With a start at 10000, a period of 200 and now at 9500 the delay is 700; with now at
        // 10500 it is -300 and is clamped to 0.
        const auto period = static_cast<std::int64_t>(periodMs);
        // Signed: a start already past fires at once instead of never.
        const std::int64_t delay =
            static_cast<std::int64_t>(dateToStart) + period - static_cast<std::int64_t>(now);
        // A repeated start replaces the schedule; otherwise the earlier timer's id would be
        // overwritten and that timer could no longer be cancelled.
        CancelRelocateTimer();
        relocateTimer.SetPeriod(static_cast<std::uint64_t>(period));
        relocateTimer.SetRepeatCount(-1);
        relocateTimerId = timers.ScheduleTimer(&relocateTimer, static_cast<std::uint64_t>(delay < 0 ? 0 : delay));
    }
    network.CallLuaCallback("OnGameStartReceived", static_cast<double>(dateToStart));
}

void ActionHandler::CancelRelocateTimer()
{
    // Id 0 means that nothing is scheduled, so a second call does nothing.
    if (relocateTimerId != 0)
        timers.CancelTimer(relocateTimerId);
    relocateTimerId = 0;
}

void ActionHandler::HandlePlayerEntry(std::uint32_t avatarId)
{
    SYS_LOG_INFO(GetLogger(), "ActionHandler", "[Network] Entry received from avatar %u", avatarId);
}

void ActionHandler::HandlePlayerExit(std::uint32_t& avatarId, std::int32_t, bool, std::uint32_t streamId)
{
    // The id is a reference, so the caller gets the translated one back; a live exit leaves it as
    // it was.
    if (streamId == 0)
        avatarId = TranslateId(avatarId);
}

void ActionHandler::HandlePlayerAction(NFW::Common::ActionBase::Type type, const NET::Data& body,
                                       std::uint32_t streamId)
{
    // The flag travels with the body, because ids can be translated only once the body has been
    // decoded.
    const bool replayed = streamId == 0;
    switch (type) {
    case Common::kMoveAction:
        HandlePlayerMoveAction(body, replayed);
        break;
    case Common::kStartPowerAction:
    case Common::kControlAbilityAction:
        HandleSequenceAction(type, body, replayed);
        break;
    default:
        SYS_LOG_WARN(GetLogger(), "ActionHandler", " ActionHandler received message of an unknown type ");
        break;
    }
}

void ActionHandler::HandlePlayerMoveAction(const NET::Data& body, bool replayed)
{
    Common::MoveAction move;
    NET::Serializer::FromData(body, move);
    // Translation comes before the pilot check and the sled lookup, since both go by the move's
    // avatar id.
    if (replayed)
        Translate(move);
    // A null engine takes this branch too, so the code below can rely on having one.
    if (!engine || !engine->IsPilot(move.GetAvatarId())) {
        SYS_LOG_DEBUG(GetLogger(), "ActionHandler",
                      "Avatar %u tried to send a Move message even though he is not a pilot.", move.GetAvatarId());
        return;
    }
    // MotionFault gives a reason for values it refuses and null otherwise; a refused move ends
    // here, before it can change the sled's state.
    if (const char* const fault = Common::MotionFault(move.pos, move.speed, move.dirUp, move.dirAt)) {
        SYS_LOG_WARN(GetLogger(), "ActionHandler", "Move of avatar %u dropped: %s", move.GetAvatarId(), fault);
        return;
    }
    SledPhysics* const sled = SledOf(engine, move.GetAvatarId());
    if (!sled)
        return;
    const std::uint64_t now = Now();
    // Both dates are cut to 32 bits and subtracted modulo 2^32, so the signed result holds for
    // gaps under about 24 days. It is negative for a move dated ahead of this clock: now 5000 and
    // date 5040 give -40.
    const std::int32_t lag = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                                       static_cast<std::uint32_t>(move.GetDate()));
    SYS_LOG_DEBUG(NFW::GetLogger(), "ActionHandler", "Time of emission : %llu Time of reception : %llu Lag : %d",
                 static_cast<unsigned long long>(move.GetDate()), static_cast<unsigned long long>(now), lag);
    sled->OnMoveReceivedFromNetwork(move, lag);
    if (replayed) {
        // A ghost is shown where its move put it now, not at the frame's end.
        sled->ApplyModelOffset();
        ReportReplayedMove(move.GetAvatarId(), *sled);
    }
}

void ActionHandler::ReportReplayedMove(std::uint32_t avatarId, const SledPhysics& sled)
{
    // Where the ghost's sled now is, for the scripts that show or check it.
    LuaPlus::LuaState* const state = network.GetLuaState();
    const LSD::PhysicElement* const element = sled.GetElement();
    if (!state || !element)
        return;
    // Read from the element, so the scripts get centimetres, while the physics itself counts in
    // metres.
    const SPM::V3d at = element->GetPhysicPos();
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    table.SetNumber("avatarId", avatarId);
    table.SetNumber("x", at.x);
    table.SetNumber("y", at.y);
    table.SetNumber("z", at.z);
    network.CallLuaCallback("OnReplayedMove", table);
}

void ActionHandler::HandleSequenceAction(std::uint8_t type, const NET::Data& body, bool replayed)
{
    Common::SequenceAction action;
    NET::Serializer::FromData(body, action);
    if (replayed)
        Translate(action);
    // Done ahead of the Lua state check, so interpolation is switched on even when no script can
    // be told.
    if (type == Common::kStartPowerAction)
        if (SledPhysics* const sled = SledOf(engine, action.GetAvatarId()))
            sled->SetInterpolationEnabled(true);
    LuaPlus::LuaState* const state = network.GetLuaState();
    if (!state)
        return;
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    table.SetNumber("avatarId", action.GetAvatarId());
    table.SetNumber("normalizedValue", action.value);
    network.CallLuaCallback(type == Common::kStartPowerAction ? "OnPowerUpdate" : "OnControlUpdate", table);
}

void ActionHandler::HandleGameResult(const NET::Data& body, std::uint32_t streamId)
{
    Common::GameResult result;
    NET::Serializer::FromData(body, result);
    // The result applies the translator to its own ids, before they are logged or handed to the
    // scripts.
    if (streamId == 0)
        result.RemapReplayedIds([this](std::uint32_t id) { return TranslateId(id); });
    SYS_LOG_INFO(GetLogger(), "ActionHandler", "[Network] Game Result received from avatar %u", result.GetAvatarId());
    LuaPlus::LuaState* const state = network.GetLuaState();
    if (!state)
        return;
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    table.SetNumber("avatarId", result.GetAvatarId());
    table.SetNumber("endTime", result.endTime);
    table.SetNumber("pilotId", result.pilotId);
    network.CallLuaCallback("OnResultReceived", table);
}

void ActionHandler::HandleStartLoadGame(const NET::Data& body)
{
    // The base class gets the raw body first, even when the message then proves unreadable here.
    ReplayableActionHandler::HandleStartLoadGame(body);
    StartLoadMessage message;
    // The bobsleigh clears the live crews whenever it does not record.
    if (!ReadStartLoad(body, message, true, GetLogger(), "Impossible to deserialize StartLoadMessage (%s)"))
        return;
    SYS_LOG_INFO(GetLogger(), "ActionHandler", "[Network] Start Load Game received");
    LuaPlus::LuaState* const state = network.GetLuaState();
    if (!state)
        return;
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    message.ToLua(table);
    network.CallLuaCallback("OnStartLoadReceived", table);
}

void ActionHandler::HandleIngameStatus(const NET::Data& body)
{
    Common::IngameStatus status;
    // A body that fails to decode is logged and dropped, so a half-filled status does not reach
    // the scripts.
    try {
        NET::Serializer::FromData(body, status);
    } catch (const std::exception& exception) {
        SYS_LOG_ERROR(GetLogger(), "ActionHandler", "Exception [%s]", exception.what());
        return;
    }
    // The avatars are checked before the table is built, so one refused entry drops the whole
    // status: scripts get all of it or nothing.
    for (const auto& [id, avatar] : status.GetAvatars()) {
        if (const char* const fault = Common::MotionFault(avatar.pos, avatar.speed, avatar.dirUp, avatar.dirAt)) {
            SYS_LOG_WARN(GetLogger(), "ActionHandler", "In-game status dropped: avatar %u: %s", id, fault);
            return;
        }
    }
    LuaPlus::LuaState* const state = network.GetLuaState();
    if (!state)
        return;
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    status.ToLua(table);
    network.CallLuaCallback("OnIngameStatus", table);
}

} // namespace Sledra
