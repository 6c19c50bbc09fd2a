/*
 * Brings match events to the remote skiers' physics and to the Lua scripts. An incoming body is
 * deserialized, given the replay's ids when it comes from stream 0, checked where it carries
 * motion, and then applied to the skier's element and passed on as a callback. In the other
 * direction, a repeating timer has the engine send the local skier's move. The timer id is shared
 * state: a game start or the engine's script method sets it, and an exit, the end of the race or
 * the destructor clears it.
 */
#include "alpena/src/client/AlpenaActionHandler.h"

#include <cmath>
#include <exception>
#include <string>

#include "alpena/src/client/AlpenaAgent.h"
#include "alpena/src/client/AlpenaGameEngine.h"
#include "alpena/src/client/AlpenaNetworkClient.h"
#include "alpena/src/client/AlpenaPhysics.h"
#include "alpena/src/common/Actions.h"
#include "alpena/src/common/AlpenaLog.h"
#include "alpena/src/common/IngameStatus.h"
#include "alpena/src/common/StartLoad.h"
#include "arbor/src/replay/MotionFault.h"
#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/NFWLog.h"
#include "library/dev/src/sys/Symbol.h"

namespace Alpena {

namespace {

// Null means the motion can be used; otherwise the text names the fault and goes into the log. The
// shared check takes velocity second and forward last, while OnPhysicStatusReceived takes forward
// second and velocity after up, so the two argument lists must not be copied from one another.
const char* MotionFault(const Common::PhysicAction& action)
{
    return GhostAndReplay::Client::MotionFault(action.position, action.velocity, action.up, action.forward);
}

// Bit n of the flags as the integer 0 or 1.
int FlagBit(std::uint8_t flags, int bit)
{
    // With flags 0x82, bits 7 and 1 give 1 and the others give 0.
    return (flags >> bit) & 1;
}

} // namespace

void RelocateTimer::HandleScheduledEvent(std::uint32_t)
{
    SYS_LOG_INFO(GetLogger(), "RelocateTimer", "Scheduled Event : Sending MOVE Msg ");
    // Flags 1 set bit 0 alone. The receiver hands bits 7 to 1 to its script, so a move sent from
    // here arrives there as seven zeros.
    if (engine)
        engine->SendMove(1);
}

namespace Client {

template <class Record>
void ActionHandler::CallWithRecord(const char* event, const Record& record) const
{
    LuaPlus::LuaState* const state = networkClient.GetLuaState();
    // Without a Lua state there is nowhere to build the table, and the event is dropped.
    if (!state)
        return;
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    record.ToLua(table);
    networkClient.CallLuaCallback(event, table);
}

// The engine member is declared before the timer, so it is already set when the timer's
// constructor reads it; swapping the declarations would pass on an unset pointer. The current
// engine counts only if it is a ski race engine. Otherwise the member stays null, which is why
// later uses test it.
ActionHandler::ActionHandler(NetworkClient& client, GameEngine* owner)
    : ReplayableActionHandler(&client)
    , networkClient(client)
    , engine(owner ? owner : dynamic_cast<GameEngine*>(GAF::GameEngine::GetCurrent()))
    , relocationTimer(engine)
{
    relocationTimer.SetRepeatCount(-1);
}

ActionHandler::~ActionHandler()
{
    // The scheduler was given the address of a member, so the schedule is withdrawn before the
    // members are destroyed.
    CancelRelocation();
}

std::uint64_t ActionHandler::Now() const
{
    // With time 0 for a missing engine, a start date is itself taken as the delay.
    return engine ? engine->GetTimeInMs() : 0;
}

Physics* ActionHandler::RemoteSkier(std::uint32_t avatarId, LSD::Element** found) const
{
    *found = nullptr;
    LSD::LevelEngine* const levels = engine ? engine->GetLevelEngine() : nullptr;
    if (!levels)
        return nullptr;
    *found = levels->FindElement("Remote_" + std::to_string(avatarId));
    // An element of that name that is no race skier leaves `found` set and the result null, so
    // callers can tell this from a missing element.
    const auto* const skier = dynamic_cast<const Agent*>(*found);
    return skier ? skier->GetPhysics() : nullptr;
}

void ActionHandler::ScheduleRelocation(std::int64_t delayMs)
{
    // Only the newest timer may stay: an older one would fire for ever.
    CancelRelocation();
    // A delay of 5000 gives a first firing after 7000 ms. A delay of -3000 gives -1000, which is
    // raised to 0 below and fires at once.
    const std::int64_t first = delayMs + static_cast<std::int64_t>(kRelocationPeriodMs);
    relocationTimer.SetPeriod(kRelocationPeriodMs);
    relocationTimer.SetRepeatCount(-1);
    relocationTimerId = timers.ScheduleTimer(&relocationTimer, first < 0 ? 0 : static_cast<std::uint64_t>(first));
}

void ActionHandler::CancelRelocation()
{
    // Id 0 stands for no timer, so cancelling twice, or before anything was scheduled, does
    // nothing.
    if (relocationTimerId != 0)
        timers.CancelTimer(relocationTimerId);
    relocationTimerId = 0;
}

void ActionHandler::HandleGameStart(std::uint32_t, std::uint64_t dateToStart)
{
    // The time is read once, so the log and the delay agree. A start at 10000 received at 13000
    // wraps as an unsigned difference but reads as -3000 once signed.
    const std::uint64_t now = Now();
    SYS_LOG_INFO(NFW::GetLogger(), "ActionHandler", "Game Start received at date %llu for date %llu",
                 static_cast<unsigned long long>(now), static_cast<unsigned long long>(dateToStart));
    if (!networkClient.IsSpectator()) {
        // Signed: a start more than a period past relocates at once rather
        // than after an unsigned wrap.
        ScheduleRelocation(static_cast<std::int64_t>(dateToStart - now));
    }
    // Spectators get this callback too, with the start date itself and not the delay.
    networkClient.CallLuaCallback("OnGameStartReceived", static_cast<double>(dateToStart));
}

void ActionHandler::HandlePlayerEntry(std::uint32_t) {}

// The id is a reference: for a replayed exit the caller goes on with the translated id.
void ActionHandler::HandlePlayerExit(std::uint32_t& avatarId, std::int32_t, bool, std::uint32_t streamId)
{
    CancelRelocation();
    if (streamId == 0)
        avatarId = TranslateId(avatarId);
}

// The body is still raw bytes here. The type alone decides which record it is read into, so each
// type must stay paired with the handler that knows its layout.
void ActionHandler::HandlePlayerAction(NFW::Common::ActionBase::Type type, const NET::Data& body,
                                       std::uint32_t streamId)
{
    const bool replayed = streamId == 0;
    switch (type) {
    case Common::kMoveAction:
        HandlePlayerMoveAction(body, replayed);
        SYS_LOG_DEBUG(GetLogger(), "ActionHandler", " ActionHandler received MOVE message ");
        break;
    case Common::kFallAction:
        HandlePlayerFallAction(body, replayed);
        SYS_LOG_DEBUG(GetLogger(), "ActionHandler", " ActionHandler received FALL message ");
        break;
    case Common::kGateAction:
        HandlePlayerGateAction(body, replayed);
        SYS_LOG_DEBUG(GetLogger(), "ActionHandler", " ActionHandler received GATE message ");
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
    // Translation comes before the check and the lookup, so the log line, the element's name and
    // the lag are all based on the replay's values.
    if (replayed)
        Translate(move);
    const std::uint32_t avatarId = move.GetAvatarId();
    // A live or a replayed move that is no state reaches neither a skier nor the scripts.
    if (const char* const fault = MotionFault(move)) {
        SYS_LOG_WARN(GetLogger(), "ActionHandler", "Move of avatar %u dropped: %s", avatarId, fault);
        return;
    }
    LSD::Element* element = nullptr;
    Physics* const physics = RemoteSkier(avatarId, &element);
    // A physic element is enough for the two ratios. The motion model needs a race skier and is
    // tested separately, so the ratios are stored even when there is no physics yet.
    if (auto* const skier = dynamic_cast<LSD::PhysicElement*>(element)) {
        const std::uint64_t now = Now();
        // The low 32 bits are enough for a short delay: emitted at 10350 and received at 10500
        // gives 150. A date ahead of the local clock would wrap to a huge lag, so it is set to 0
        // before the physics sees it.
        std::uint32_t lag = static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(move.GetDate());
        SYS_LOG_DEBUG(NFW::GetLogger(), "ActionHandler", "Time of emission : %llu Time of reception : %llu Lag : %u",
                     static_cast<unsigned long long>(move.GetDate()), static_cast<unsigned long long>(now), lag);
        if (move.GetDate() > now)
            lag = 0;
        skier->SetAttribute(SYS::Symbol::FromCString("legsPowerRatio"), move.legsPowerRatio);
        skier->SetAttribute(SYS::Symbol::FromCString("armsPowerRatio"), move.armsPowerRatio);
        if (physics && physics->IsInitialized())
            physics->OnPhysicStatusReceived(lag, move.position, move.forward, move.up, move.velocity, false);
    }
    if (replayed) {
        // Where the ghost now is: its skier's state when its physics took
        // the move, else the move's own position for the scripts to show.
        const auto* const skier = dynamic_cast<const LSD::PhysicElement*>(element);
        const SPM::V3d at = skier && physics && physics->IsInitialized() ? skier->GetPhysicPos() : move.position;
        ReportReplayedMove(avatarId, at);
    }
    // From here on the scripts are told of the move whether or not an element was found.
    LuaPlus::LuaState* const state = networkClient.GetLuaState();
    if (!state)
        return;
    // For a race script that shows the remote skier itself.
    {
        LuaPlus::LuaObject table;
        table.AssignNewTable(state);
        table.SetNumber("avatarId", avatarId);
        table.SetNumber("date", static_cast<double>(move.GetDate()));
        table.SetObject("position", LUA::CreateVectorTable(state, move.position));
        table.SetObject("velocity", LUA::CreateVectorTable(state, move.velocity));
        networkClient.CallLuaCallback("OnMoveReceived", table);
    }
    // This global is optional: a script that does not define it still gets OnMoveReceived.
    const LuaPlus::LuaObject function = state->GetGlobal("SetRemoteAgentState");
    if (!function.IsFunction())
        return;
    try {
        const LuaPlus::LuaFunction<void> call(function);
        const std::uint8_t flags = move.flags;
        // The arguments run from bit 7 down to bit 1, and the script function tells them apart by
        // position alone.
        call(static_cast<double>(avatarId), FlagBit(flags, 7), FlagBit(flags, 6), FlagBit(flags, 5),
             FlagBit(flags, 4), FlagBit(flags, 3), FlagBit(flags, 2), FlagBit(flags, 1));
    } catch (const LuaPlus::LuaException& exception) {
        // An error raised by the script function is reported and does not leave the handler.
        LUA::ReportException(exception);
    }
}

void ActionHandler::ReportReplayedMove(std::uint32_t avatarId, const SPM::V3d& at) const
{
    LuaPlus::LuaState* const state = networkClient.GetLuaState();
    if (!state)
        return;
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    table.SetNumber("avatarId", avatarId);
    // The coordinates are plain fields here, not a vector table as in OnMoveReceived.
    table.SetNumber("x", at.x);
    table.SetNumber("y", at.y);
    table.SetNumber("z", at.z);
    networkClient.CallLuaCallback("OnReplayedMove", table);
}

void ActionHandler::HandlePlayerFallAction(const NET::Data& body, bool replayed)
{
    Common::FallAction fall;
    NET::Serializer::FromData(body, fall);
    if (replayed)
        Translate(fall);
    if (const char* const fault = MotionFault(fall)) {
        SYS_LOG_WARN(GetLogger(), "ActionHandler", "Fall of avatar %u dropped: %s", fall.GetAvatarId(), fault);
        return;
    }
    LSD::Element* element = nullptr;
    Physics* const physics = RemoteSkier(fall.GetAvatarId(), &element);
    // Without an element the scripts hear nothing of the fall; with an element but no physics they
    // still do.
    if (!element)
        return;
    if (physics) {
        // The sender's state is applied first, so the fall starts from there. The lag is given as
        // 0, so the fall's date is not used here.
        physics->OnPhysicStatusReceived(0, fall.position, fall.forward, fall.up, fall.velocity, false);
        physics->StartstateFalling(FallReasonOf(fall.fallKind));
    }
    networkClient.CallLuaCallback("OnFallReceived", static_cast<double>(fall.GetAvatarId()));
}

const char* ActionHandler::FallReasonOf(float fallKind)
{
    // Exact comparison works because SendFall makes this float from a small whole number, which a
    // float holds exactly.
    if (fallKind == 1.0f)
        return "Gate";
    return fallKind == 2.0f ? "Barrier" : "";
}

void ActionHandler::HandlePlayerGateAction(const NET::Data& body, bool replayed)
{
    Common::GateAction gate;
    NET::Serializer::FromData(body, gate);
    if (replayed)
        Translate(gate);
    // A gate message touches no physics; its whole effect is the script callback.
    LuaPlus::LuaState* const state = networkClient.GetLuaState();
    if (!state)
        return;
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    table.SetNumber("avatarId", gate.GetAvatarId());
    table.SetNumber("gateId", gate.gateId);
    table.SetBoolean("isGatePassed", gate.isGatePassed);
    networkClient.CallLuaCallback("OnGateReceived", table);
}

void ActionHandler::HandleGameResult(const NET::Data& body, std::uint32_t streamId)
{
    Common::GameResult result;
    NET::Serializer::FromData(body, result);
    // The ids are changed before the table is filled from the record, so the scripts see just the
    // translated ones.
    if (streamId == 0)
        result.RemapReplayedIds([this](std::uint32_t id) { return TranslateId(id); });
    CallWithRecord("OnResultReceived", result);
}

void ActionHandler::HandleGameFinished()
{
    // The timer is stopped before the scripts run, so a script that schedules sending again in
    // this callback is not undone.
    CancelRelocation();
    networkClient.CallLuaCallback("OnRaceTimeout");
}

void ActionHandler::HandleStartLoadGame(const NET::Data& body)
{
    // The base handler gets the message first, even when the record below turns out to be
    // unreadable.
    ReplayableActionHandler::HandleStartLoadGame(body);
    StartLoad record;
    if (!ReadStartLoad(body, record, networkClient.IsSpectator(), GetLogger(),
                       "Impossible to deserialize ghost and replay StartLoadMessage (%s)"))
        return;
    CallWithRecord("OnStartLoadReceived", record);
}

void ActionHandler::HandleIngameStatus(const NET::Data& body)
{
    Common::IngameStatus status;
    // A body that cannot be deserialized is logged and dropped, and the exception ends here.
    try {
        NET::Serializer::FromData(body, status);
    } catch (const std::exception& exception) {
        SYS_LOG_ERROR(GetLogger(), "ActionHandler", "Exception [%s]", exception.what());
        return;
    }
    for (const auto& [id, avatar] : status.GetAvatars()) {
        // One avatar with bad motion drops the whole status. The scripts are called after the
        // loop, so they never get a part of it.
        if (const char* const fault =
                GhostAndReplay::Client::MotionFault(avatar.pos, avatar.speed, avatar.dirUp, avatar.dirAt)) {
            SYS_LOG_WARN(GetLogger(), "ActionHandler", "In-game status dropped: avatar %u: %s", id, fault);
            return;
        }
    }
    CallWithRecord("OnIngameStatus", status);
}

} // namespace Client
} // namespace Alpena
