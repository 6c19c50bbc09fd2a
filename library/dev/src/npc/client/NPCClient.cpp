/*
 * Sends requests to the NPC service and lets Lua scripts start them through the table
 * "MissionServer". A script's request arrives in a Lua wrapper, which turns numbers into 32-bit
 * values and lists into vectors. It leaves through SendRequest, with the correlator in the body,
 * or through PushQuestMessage, with it in the session header. The sending method starts a time-out
 * and returns the correlator, by which the script can match the later answer. While no interface
 * is bound, SendRequest and SendQuest also note a deadline in unboundDeadlines, and AfterConnect
 * restores those deadlines before it adds the answer handlers.
 */
#include "library/dev/src/npc/client/NPCClient.h"

#include <algorithm>
#include <stdexcept>

#include <ace/OS_NS_sys_time.h>
#include <ace/Reactor.h>
#include <ace/Timer_Queue.h>

#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/msg/RequestMessage.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/npc/client/NPCReplyHandlers.h"
#include "library/dev/src/npc/client/ReplyCodes.h"

namespace npc {
namespace client {

std::uint32_t LuaNumberToU32(double value)
{
    // The signed 64-bit step gives negative numbers a defined result: -1.5 becomes -1 and then
    // 4294967295, which a later cast to int32 turns back into -1. Numbers past 32 bits wrap, so
    // 4294967297 becomes 1.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(LuaPlus::TruncateToInt64(value)));
}

namespace {

// The values of a Lua table in its iteration order; its keys are ignored.
// Checked before anything is sent or numbered.
template <class Id>
std::vector<Id> ListValues(const LuaPlus::LuaObject& list, const char* function)
{
    if (!list.IsTable())
        throw std::invalid_argument(std::string("bad argument to '") + function + "' (table expected, got "
                                    + list.TypeName() + ")");
    std::vector<Id> values;
    lua_State* const L = list.GetCState();
    const int top = lua_gettop(L);
    // lua_next expects the table below the current key, so the table is pushed first and then nil,
    // which asks for the first pair. An empty table ends the loop at once and gives an empty
    // vector.
    list.Push(L);
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        // lua_tonumber gives 0 for a value that is neither a number nor a string that reads as
        // one, so such an entry becomes id 0 and still counts in the list.
        values.push_back(static_cast<Id>(LuaNumberToU32(lua_tonumber(L, -1))));
        // Only the value is popped; the key must stay on the stack because lua_next needs it to
        // find the next pair.
        lua_pop(L, 1);
    }
    // Drops the pushed table, which is still on the stack after the last lua_next has removed the
    // key.
    lua_settop(L, top);
    return values;
}

} // namespace

// The base gets the same handler, but the copy kept here has the NPC type, which the answer
// handlers need to call its methods. They check it for null before use.
NPCClient::NPCClient(RequestHandler* handler)
    : MESSAGE::BaseClient("NPC", kErrorMessageType, handler)
    , requestHandler(handler)
{
}

NPCClient::~NPCClient() = default;

namespace {

// The time of the reactor the unbound client's timers run on.
ACE_Time_Value TimerNow()
{
    ACE_Reactor* const reactor = ACE_Reactor::instance();
    // Deadlines are noted and later compared on this one clock. A timer queue may have its own
    // time source, so mixing it with the system time could distort the time left.
    return reactor && reactor->timer_queue() ? reactor->timer_queue()->gettimeofday() : ACE_OS::gettimeofday();
}

} // namespace

void NPCClient::NoteUnboundRequest(unsigned int correlator)
{
    // The time-out is in milliseconds and ACE_Time_Value takes microseconds here: 30000 * 1000 =
    // 30000000, which it normalises to 30 seconds.
    if (!GetNetworkInterface())
        unboundDeadlines[correlator] = TimerNow() + ACE_Time_Value(0, static_cast<suseconds_t>(requestTimeout * 1000));
}

// Binding moves the watched requests onto the interface with the base's own
// time-out from then on; a request keeps the deadline of its call instead.
void NPCClient::KeepUnboundDeadlines()
{
    const ACE_Time_Value now = TimerNow();
    for (const auto& entry : unboundDeadlines) {
        // The timer count before and after the removal shows whether the request was still
        // waiting. If it did not change, the request has already ended and must not get a new
        // timer, or it would time out twice.
        const std::size_t before = CountRequestTimers();
        RemoveRequestTimer(entry.first);
        if (CountRequestTimers() == before)
            continue; // already timed out
        // A request made 10 seconds before binding has 20 seconds left and gets a timer of 20000.
        // One whose deadline has passed gets 1 millisecond, so it still ends through the usual
        // time-out.
        const ACE_Time_Value left = entry.second > now ? entry.second - now : ACE_Time_Value(0, 1000);
        // msec() gives 0 for a remainder below one millisecond; the maximum lifts it to 1.
        AddRequestTimer(entry.first, std::max<std::uint64_t>(1, left.msec()));
    }
    // The deadlines serve one binding only; left in place, they would be applied again at the next
    // one.
    unboundDeadlines.clear();
}

void NPCClient::AfterConnect(NET::ClientNetworkInterface* networkInterface, unsigned int)
{
    // The noted deadlines stay untouched here, ready for a later call that brings an interface.
    if (!networkInterface)
        return;
    KeepUnboundDeadlines();
    // A handler holds only a weak handle to the client, so it does not keep the client alive. An
    // answer type without a line here would reach none of these handlers.
    networkInterface->AddMessageHandler(new ReplyHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new MissionReplyHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new NPCReplyHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new QuestMessageHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new QuestByPoolMessageHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new ComboQuestMessageHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new IsPoolAvailableForAvatarMessageHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new HasPoolPrerequisitesBeenCompletedMessageHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new PrerequisitesCompletedMessageHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new HasPoolsPrerequisitesBeenCompletedMessageHandler(networkInterface, this));
}

// The message is taken by non-const reference because the correlator is written into it, and that
// must happen before SendCommand. Numbers start at 1, which leaves 0 free to mean "no request"
// until the 32-bit counter wraps.
template <class T>
unsigned int NPCClient::SendRequest(std::uint8_t command, T& message)
{
    const unsigned int correlator = NextNPCCorrelator();
    message.correlator = correlator;
    SendCommand(static_cast<char>(command), message, GetServiceCode().c_str());
    AddRequestTimer(correlator, requestTimeout);
    NoteUnboundRequest(correlator);
    return correlator;
}

void NPCClient::PushQuestMessage(std::uint8_t command, const NET::Data& body, unsigned int correlator)
{
    NET::Message message;
    message.Create();
    message.GetApplicationLayer().AddMessage(command, body);
    message.GetSessionLayer().SetServiceCode(GetServiceCode().c_str());
    message.GetSessionLayer().SetCorrelator(correlator);
    // Without an interface the finished message is simply dropped; the callers decide whether a
    // timer still runs for it.
    if (GetNetworkInterface())
        GetNetworkInterface()->PushMessageToStream(GetStreamId(), message);
}

template <class T>
unsigned int NPCClient::SendQuest(std::uint8_t command, const T& body)
{
    NET::Data data;
    NET::Serializer::ToData(body, data);
    // The number is taken only after the body is serialised, so an exception from that step would
    // leave the counter unchanged.
    const unsigned int correlator = NextNPCCorrelator();
    // Quest requests are never held back: unbound, the timer alone ends them.
    PushQuestMessage(command, data, correlator);
    AddRequestTimer(correlator, requestTimeout);
    NoteUnboundRequest(correlator);
    return correlator;
}

unsigned int NPCClient::Entry(std::uint32_t avatarId)
{
    common::IdentifyData message;
    message.action = common::kEnter;
    message.avatarId = avatarId;
    return SendRequest(73, message);
}

// Serves four script functions (add, remove, selectable, validate); only the action in the body
// tells them apart, and it is not checked here.
unsigned int NPCClient::SendMission(std::int32_t action, std::uint32_t missionId)
{
    common::MissionData message;
    message.action = action;
    message.missionId = missionId;
    return SendRequest(77, message);
}

unsigned int NPCClient::SendObjective(std::int32_t action, std::uint32_t objectiveId)
{
    common::ObjectiveData message;
    message.action = action;
    message.objectiveId = objectiveId;
    return SendRequest(79, message);
}

// Sends the same empty-handed StatesRequest as GetNPCStates; the command, 83 here and 65 there,
// decides which states are asked for.
unsigned int NPCClient::GetMissionStates()
{
    common::StatesRequest message;
    return SendRequest(83, message);
}

unsigned int NPCClient::SetNPCState(std::int32_t npcId, std::int32_t state)
{
    common::NPCStateRequest message;
    message.npcId = npcId;
    message.state = state;
    return SendRequest(67, message);
}

unsigned int NPCClient::GetNPCStates()
{
    common::StatesRequest message;
    return SendRequest(65, message);
}

unsigned int NPCClient::AddQuestFromPool(std::uint32_t poolId)
{
    return SendQuest(66, common::PoolRequest{poolId});
}

// The ids go out as unsigned here but as signed in IsSelectablePools; the element type is part of
// the body's type, so the two lists are not interchangeable. An empty list is sent too.
unsigned int NPCClient::GetQuestByPoolForToday(const std::vector<std::uint32_t>& poolIds)
{
    return SendQuest(68, common::PoolListRequest<std::uint32_t>{poolIds});
}

unsigned int NPCClient::GetComboQuest()
{
    return SendQuest(17, common::ComboQuestRequest{});
}

// AddQuestFromPool, IsPoolAvailableToday and IsSelectablePool share one body type, so the command
// alone (66, 86 or 80) carries the difference.
unsigned int NPCClient::IsPoolAvailableToday(std::uint32_t poolId)
{
    return SendQuest(86, common::PoolRequest{poolId});
}

unsigned int NPCClient::IsSelectablePool(std::uint32_t poolId)
{
    return SendQuest(80, common::PoolRequest{poolId});
}

unsigned int NPCClient::IsSelectablePools(const std::vector<std::int32_t>& poolIds)
{
    return SendQuest(27, common::PoolListRequest<std::int32_t>{poolIds});
}

unsigned int NPCClient::HaveQuestsPrerequisitesBeenCompleted(std::uint32_t first,
                                                             const std::vector<std::int32_t>& questIds)
{
    // This check comes before numbering, unlike in SendQuest. A caller that gets 0 must not wait,
    // because no timer runs and neither an answer nor a time-out will follow.
    if (!GetNetworkInterface())
        return 0;
    NET::Data data;
    NET::Serializer::ToData(common::PrerequisitesRequest{first, questIds}, data);
    const unsigned int correlator = NextNPCCorrelator();
    PushQuestMessage(118, data, correlator);
    // No deadline is noted, since an interface is known to be bound at this point.
    AddRequestTimer(correlator, requestTimeout);
    return correlator;
}

void NPCClient::RegisterLuaFunctions(LuaPlus::LuaState* state)
{
    if (!state)
        return;
    LuaPlus::LuaObject globals = state->GetGlobals();
    // An existing table is reused, so functions that scripts have already put into it are kept.
    LuaPlus::LuaObject table = globals.GetByName("MissionServer");
    if (!table.IsTable())
        table = globals.CreateTable("MissionServer");
    LuaPlus::BindObject(table, this);
    table.RegisterObjectDirect("Entry", this, &NPCClient::LuaEntry);
    table.RegisterObjectDirect("AddMission", this, &NPCClient::LuaAddMission);
    table.RegisterObjectDirect("RemoveMission", this, &NPCClient::LuaRemoveMission);
    table.RegisterObjectDirect("IsSelectableMission", this, &NPCClient::LuaIsSelectableMission);
    table.RegisterObjectDirect("GetMissionStates", this, &NPCClient::LuaGetMissionStates);
    table.RegisterObjectDirect("ValidateMission", this, &NPCClient::LuaValidateMission);
    table.RegisterObjectDirect("ValidateObjective", this, &NPCClient::LuaValidateObjective);
    table.RegisterObjectDirect("ResetObjective", this, &NPCClient::LuaResetObjective);
    table.RegisterObjectDirect("IncrementObjective", this, &NPCClient::LuaIncrementObjective);
    table.RegisterObjectDirect("DecrementObjective", this, &NPCClient::LuaDecrementObjective);
    table.RegisterObjectDirect("SetNPCState", this, &NPCClient::LuaSetNPCState);
    table.RegisterObjectDirect("GetNPCStates", this, &NPCClient::LuaGetNPCStates);
    table.RegisterObjectDirect("GetErrorMessage", this, &NPCClient::LuaGetErrorMessage);
    table.RegisterObjectDirect("AddQuestFromPool", this, &NPCClient::LuaAddQuestFromPool);
    table.RegisterObjectDirect("GetQuestByPoolForToday", this, &NPCClient::LuaGetQuestByPoolForToday);
    table.RegisterObjectDirect("GetComboQuest", this, &NPCClient::LuaGetComboQuest);
    table.RegisterObjectDirect("IsPoolAvailableToday", this, &NPCClient::LuaIsPoolAvailableToday);
    table.RegisterObjectDirect("IsSelectablePool", this, &NPCClient::LuaIsSelectablePool);
    table.RegisterObjectDirect("IsSelectablePools", this, &NPCClient::LuaIsSelectablePools);
    table.RegisterObjectDirect("HaveQuestsPrerequisitesBeenCompleted", this,
                               &NPCClient::LuaHaveQuestsPrerequisitesBeenCompleted);
}

unsigned int NPCClient::LuaEntry(double avatarId)
{
    return Entry(LuaNumberToU32(avatarId));
}

unsigned int NPCClient::LuaAddMission(double missionId)
{
    return SendMission(common::kAddMission, LuaNumberToU32(missionId));
}

unsigned int NPCClient::LuaRemoveMission(double missionId)
{
    return SendMission(common::kRemoveMission, LuaNumberToU32(missionId));
}

unsigned int NPCClient::LuaIsSelectableMission(double missionId)
{
    return SendMission(common::kIsSelectable, LuaNumberToU32(missionId));
}

unsigned int NPCClient::LuaGetMissionStates()
{
    return GetMissionStates();
}

unsigned int NPCClient::LuaValidateMission(double missionId)
{
    return SendMission(common::kValidate, LuaNumberToU32(missionId));
}

unsigned int NPCClient::LuaValidateObjective(double objectiveId)
{
    return SendObjective(common::kValidate, LuaNumberToU32(objectiveId));
}

unsigned int NPCClient::LuaResetObjective(double objectiveId)
{
    return SendObjective(common::kResetObjective, LuaNumberToU32(objectiveId));
}

unsigned int NPCClient::LuaIncrementObjective(double objectiveId)
{
    return SendObjective(common::kIncrementObjective, LuaNumberToU32(objectiveId));
}

unsigned int NPCClient::LuaDecrementObjective(double objectiveId)
{
    return SendObjective(common::kDecrementObjective, LuaNumberToU32(objectiveId));
}

// Both values pass through the unsigned form and back, so a script's -1 goes 4294967295 and
// arrives as -1.
unsigned int NPCClient::LuaSetNPCState(double npcId, double state)
{
    return SetNPCState(static_cast<std::int32_t>(LuaNumberToU32(npcId)),
                       static_cast<std::int32_t>(LuaNumberToU32(state)));
}

unsigned int NPCClient::LuaGetNPCStates()
{
    return GetNPCStates();
}

// Answers at once from the local text table; nothing is sent and no correlator is used.
std::string NPCClient::LuaGetErrorMessage(double code)
{
    return GetReplyCodeText(LuaNumberToU32(code));
}

unsigned int NPCClient::LuaAddQuestFromPool(double poolId)
{
    return AddQuestFromPool(LuaNumberToU32(poolId));
}

// The function name is passed along only for the error text that a non-table argument raises.
unsigned int NPCClient::LuaGetQuestByPoolForToday(LuaPlus::LuaObject poolIds)
{
    return GetQuestByPoolForToday(ListValues<std::uint32_t>(poolIds, "GetQuestByPoolForToday"));
}

unsigned int NPCClient::LuaGetComboQuest()
{
    return GetComboQuest();
}

unsigned int NPCClient::LuaIsPoolAvailableToday(double poolId)
{
    return IsPoolAvailableToday(LuaNumberToU32(poolId));
}

unsigned int NPCClient::LuaIsSelectablePool(double poolId)
{
    return IsSelectablePool(LuaNumberToU32(poolId));
}

unsigned int NPCClient::LuaIsSelectablePools(LuaPlus::LuaObject poolIds)
{
    return IsSelectablePools(ListValues<std::int32_t>(poolIds, "IsSelectablePools"));
}

// The list is read before the call, so a non-table argument raises an error even when unbound,
// where a proper list would give 0.
unsigned int NPCClient::LuaHaveQuestsPrerequisitesBeenCompleted(double first, LuaPlus::LuaObject questIds)
{
    return HaveQuestsPrerequisitesBeenCompleted(LuaNumberToU32(first),
                                                ListValues<std::int32_t>(questIds, "HaveQuestsPrerequisitesBeenCompleted"));
}

} // namespace client
} // namespace npc
