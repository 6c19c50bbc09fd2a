/*
 * Delays events and Lua functions on two separate clocks, with one list of timers for each. A
 * request turns its delay into a date on the list's clock and makes a timer, which either fires at
 * once or waits in a set sorted by date. Compute moves the due timers from that set to the firing
 * vector before it runs them, so their code may send timers or compute again meanwhile. The
 * functions ending in LUA check a script's arguments, then hand over to the C++ methods.
 * RegisterLua comes before scripts send timers, since it makes the metatable for the timers'
 * tables.
 */
#include "library/dev/src/gametools/TimerManager.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include <lua.hpp>

#include "library/dev/src/hsm/EventDef.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/TimeModifier.h"

namespace GameTools {

namespace {

// Stands for no pending timer. As the largest double it also loses std::min against an ordinary
// date, which is how the manager joins the answers of its two lists.
constexpr double kNoDate = std::numeric_limits<double>::max();

// Builds the message from the kind wanted and the Lua type found: a string where a number is
// needed gives "number expected, got string". Being noreturn, it lets callers use the checked
// value straight after the test.
[[noreturn]] void ThrowBadArgument(lua_State* L, int index, const char* expected)
{
    throw LuaPlus::LuaArgumentError(index, std::string(expected) + " expected, got " + luaL_typename(L, index));
}

// A live event's table.
HSM::EventPtr EventArgument(lua_State* L, int index)
{
    HSM::Event* const event = HSM::Event::GetFromLua(L, index);
    if (!event)
        ThrowBadArgument(L, index, "event table");
    // Wrapping the raw pointer adds a reference, held until the caller is done with the event.
    return HSM::EventPtr(event);
}

double DelayArgument(lua_State* L, int index)
{
    // The type itself is tested because lua_isnumber would also accept a string such as "3".
    if (lua_type(L, index) != LUA_TNUMBER)
        ThrowBadArgument(L, index, "number");
    // A NaN date compares false with every clock: such a timer never fires.
    const double delay = lua_tonumber(L, index);
    // Infinities are refused along with NaN. A negative delay passes: its date is already behind
    // the clock, so Add fires the timer at once.
    if (!std::isfinite(delay))
        throw LuaPlus::LuaArgumentError(index, "finite number expected, got " + std::to_string(delay));
    return delay;
}

// A live event definition's table.
const HSM::EventDef* DefinitionArgument(lua_State* L, int index)
{
    const HSM::EventDef* const definition =
        HSM::EventDef::FromLua(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, index));
    if (!definition)
        ThrowBadArgument(L, index, "event definition table");
    return definition;
}

// Any table; the timer it names when that one still exists, else null.
AbstractTimer* TimerArgument(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TTABLE)
        ThrowBadArgument(L, index, "timer table");
    AbstractTimer* const object = LuaPlus::ToObject<AbstractTimer>(L, index);
    // A table may outlast its timer, so IsLive is asked before a caller follows the address. Null
    // is a normal answer: Unregister then does nothing and Exists says false.
    return AbstractTimer::IsLive(object) ? object : nullptr;
}

// "__eq" of the timer tables: the same timer under "__object".
int TimerTablesEqual(lua_State* L)
{
    // Addresses compared, never followed: a copy naming the same timer is equal.
    const void* objects[2] = {};
    for (int i = 0; i < 2; ++i) {
        objects[i] = LuaPlus::ClaimedAddress(L, i + 1);
    }
    // Two tables that name no object are not equal, hence the null test. Lua asks __eq only about
    // tables that are not already the same one.
    lua_pushboolean(L, objects[0] && objects[0] == objects[1]);
    return 1;
}

} // namespace

TimerList::TimerList(SYS::AbstractTimeModifier* timeModifier, HSM::Dispatcher* dispatcher)
    : timeModifier(timeModifier), dispatcher(dispatcher)
{
}

// Timers still waiting are dropped without Abort or Fire. A script may still hold the list's
// table, so its __object is cleared to keep it from leading to a destroyed list.
TimerList::~TimerList()
{
    pending.clear();
    firing.clear();
    if (table.IsTable())
        table.SetNil("__object");
}

double TimerList::GetNow() const
{
    return timeModifier ? timeModifier->GetCurrentLoopTime() : 0.0;
}

// With now at 10, a delay of 2 gives date 12 and waits; a delay of 0 gives 10, and since 10 < 10
// is false the timer fires before Add returns. Callers must therefore have the timer complete
// before they add it.
void TimerList::Add(const TimerPtr& timer)
{
    // A date not later than now (or not a number) never waits.
    if (GetNow() < timer->GetDueDate())
        pending.insert(timer);
    else
        timer->Fire();
}

boost::intrusive_ptr<EventTimer> TimerList::SendDelayedEvent(const HSM::EventPtr& event, double delay)
{
    const boost::intrusive_ptr<EventTimer> timer(new EventTimer(event, dispatcher, GetNow() + delay));
    Add(timer);
    return timer;
}

LuaPlus::LuaObject TimerList::SendDelayedEventLua(LuaPlus::LuaState* state, const HSM::EventPtr& event,
                                                  double delay)
{
    const boost::intrusive_ptr<EventTimerLua> timer(new EventTimerLua(event, dispatcher, GetNow() + delay));
    timer->CreateLuaTable(state, timerMetatable);
    // The table is made and taken before Add, which may fire the timer right away; the script gets
    // its table in both cases.
    const LuaPlus::LuaObject timerTable = timer->GetLuaTable();
    Add(timer);
    return timerTable;
}

LuaPlus::LuaObject TimerList::SendDelayedActionLua(LuaPlus::LuaState* state, const LuaPlus::LuaObject& function,
                                                   double delay)
{
    if (!function.IsFunction())
        throw LuaPlus::LuaException("m_functionObj.IsFunction()", state);
    const boost::intrusive_ptr<LuaActionTimer> timer(
        new LuaActionTimer(LuaPlus::LuaFunction<void>(function), GetNow() + delay));
    timer->CreateLuaTable(state, timerMetatable);
    const LuaPlus::LuaObject timerTable = timer->GetLuaTable();
    Add(timer);
    return timerTable;
}

void TimerList::Compute()
{
    // upper_bound takes in the timers due exactly now. With dates 1, 3, 3 and 5 at now 3 it points
    // at 5, so three timers leave the set and one stays.
    const auto due = pending.upper_bound(GetNow());
    if (due == pending.begin())
        return;
    // A timer's function may call Compute again. That inner pass appends behind this one and cuts
    // the vector back to its own start: if this pass holds entries 0 to 2, the inner one starts at
    // 3 and resizes to 3, leaving this pass intact.
    const std::size_t first = firing.size();
    firing.insert(firing.end(), pending.begin(), due);
    pending.erase(pending.begin(), due);
    const std::size_t end = firing.size();
    std::exception_ptr error;
    for (std::size_t i = first; i < end; ++i) {
        // Indexed and copied because an inner pass may reallocate the vector, and a reference into
        // it would dangle while the timer runs.
        const TimerPtr timer = firing[i];
        try {
            timer->Fire();
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    // Trimmed before the rethrow, so that an error does not leave fired timers behind in the
    // vector.
    firing.resize(first);
    if (error)
        std::rethrow_exception(error);
}

TimerList::PendingSet::const_iterator TimerList::Find(const AbstractTimer* timer) const
{
    if (!timer)
        return pending.end();
    // Narrows the search to timers of the same date, then compares addresses, since several timers
    // may share a date. The set is sorted on that date, so it must not change while the timer is
    // pending.
    const auto range = pending.equal_range(timer->GetDueDate());
    const auto found =
        std::find_if(range.first, range.second, [timer](const TimerPtr& entry) { return entry.get() == timer; });
    return found == range.second ? pending.end() : found;
}

void TimerList::Unregister(AbstractTimer* timer)
{
    if (!timer)
        return;
    // Held until the end: the pending set may hold the last reference.
    const TimerPtr hold(timer);
    // Abort comes first and the search after it: code run by the abort may change the set, and an
    // iterator found earlier could be stale. A timer that is not pending here is aborted all the
    // same, which reaches one awaiting its turn in a pass.
    hold->Abort();
    const auto found = Find(timer);
    if (found != pending.end())
        pending.erase(found);
}

// Walks the pending set only; a matching timer that Compute has already moved to firing is not
// touched.
void TimerList::UnregisterEventClass(const HSM::EventDef* definition)
{
    for (auto it = pending.begin(); it != pending.end();) {
        if ((*it)->IsOfEventClass(definition)) {
            const TimerPtr hold(*it);
            hold->Abort();
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
}

bool TimerList::Contains(const AbstractTimer* timer) const
{
    return Find(timer) != pending.end();
}

bool TimerList::ContainsEventClass(const HSM::EventDef* definition) const
{
    return std::any_of(pending.begin(), pending.end(),
                       [definition](const TimerPtr& timer) { return timer->IsOfEventClass(definition); });
}

double TimerList::GetEventTriggerDate(const HSM::EventDef* definition) const
{
    // The set is sorted by date, so the first match is the earliest.
    for (const TimerPtr& timer : pending)
        if (timer->IsOfEventClass(definition))
            return timer->GetDueDate();
    return kNoDate;
}

void TimerList::ClearAllEvents()
{
    // An abort may run code that drops timers: walk copies.
    const std::vector<TimerPtr> inPass(firing);
    // The firing vector itself is left as it is: a running Compute still indexes it and trims it
    // at the end of its pass.
    for (const TimerPtr& timer : inPass)
        timer->Abort();
    const std::vector<TimerPtr> waiting(pending.begin(), pending.end());
    for (const TimerPtr& timer : waiting)
        timer->Abort();
    pending.clear();
}

void TimerList::RegisterLua(LuaPlus::LuaState* state)
{
    // Without a state the tables stay unset, which is why the destructor tests IsTable.
    if (!state)
        return;
    table.AssignNewTable(state);
    LuaPlus::BindObject(table, this);
    timerMetatable.AssignNewTable(state);
    timerMetatable.Register("__eq", &LuaPlus::Guarded<&TimerTablesEqual>);
}

TimerManager::TimerManager(HSM::Dispatcher* dispatcher, SYS::AbstractTimeModifier* gameTimeModifier,
                           SYS::AbstractTimeModifier* cpuTimeModifier)
    : gameTimeList(gameTimeModifier, dispatcher), cpuTimeList(cpuTimeModifier, dispatcher)
{
}

TimerManager::~TimerManager()
{
    // The two lists are destroyed after this body and clear their own tables.
    if (table.IsTable())
        table.SetNil("__object");
}

boost::intrusive_ptr<EventTimer> TimerManager::SendGameDelayedEvent(const HSM::EventPtr& event, double delay)
{
    return gameTimeList.SendDelayedEvent(event, delay);
}

boost::intrusive_ptr<EventTimer> TimerManager::SendCPUDelayedEvent(const HSM::EventPtr& event, double delay)
{
    return cpuTimeList.SendDelayedEvent(event, delay);
}

void TimerManager::Unregister(AbstractTimer* timer)
{
    cpuTimeList.Unregister(timer);
    gameTimeList.Unregister(timer);
}

void TimerManager::UnregisterEventClass(const HSM::EventDef* definition)
{
    cpuTimeList.UnregisterEventClass(definition);
    gameTimeList.UnregisterEventClass(definition);
}

bool TimerManager::Exists(const AbstractTimer* timer) const
{
    // Pending in either list. A timer leaves the set before its pass fires it, so it no longer
    // exists here while its own function runs.
    return gameTimeList.Contains(timer) || cpuTimeList.Contains(timer);
}

bool TimerManager::ContainsEventClass(const HSM::EventDef* definition) const
{
    return gameTimeList.ContainsEventClass(definition) || cpuTimeList.ContainsEventClass(definition);
}

double TimerManager::GetEventTriggerDate(const HSM::EventDef* definition) const
{
    // With 12.5 from one list and no match in the other, 12.5 wins over the largest double; with
    // no match in both, the largest double is returned.
    return std::min(gameTimeList.GetEventTriggerDate(definition), cpuTimeList.GetEventTriggerDate(definition));
}

void TimerManager::ClearAllEvents()
{
    cpuTimeList.ClearAllEvents();
    gameTimeList.ClearAllEvents();
}

void TimerManager::Compute()
{
    // An error thrown by the CPU pass leaves before the game-time pass; the due game timers then
    // stay pending for the next call.
    cpuTimeList.Compute();
    gameTimeList.Compute();
}

void TimerManager::RegisterLua(LuaPlus::LuaState* state)
{
    if (!state)
        return;
    // Needed before a script sends a timer: the sending functions give its table the metatable of
    // the list.
    gameTimeList.RegisterLua(state);
    cpuTimeList.RegisterLua(state);
    table.AssignNewTable(state);
    LuaPlus::BindObject(table, this);
    table.RegisterObjectFunctor("SendGameDelayedEvent", &TimerManager::SendGameDelayedEventLUA);
    table.RegisterObjectFunctor("SendGameDelayedAction", &TimerManager::SendGameDelayedActionLUA);
    table.RegisterObjectFunctor("SendCPUDelayedEvent", &TimerManager::SendCPUDelayedEventLUA);
    table.RegisterObjectFunctor("SendCPUDelayedAction", &TimerManager::SendCPUDelayedActionLUA);
    table.RegisterObjectFunctor("Unregister", &TimerManager::UnregisterLUA);
    table.RegisterObjectFunctor("UnregisterEventClass", &TimerManager::UnregisterEventClassLUA);
    table.RegisterObjectFunctor("Exists", &TimerManager::ExistsLUA);
    table.RegisterObjectFunctor("ContainsEventClass", &TimerManager::ContainsEventClassLUA);
    table.RegisterObjectFunctor("GetEventTriggerDate", &TimerManager::GetEventTriggerDateLUA);
    table.RegisterObjectFunctor("ClearAllEvents", &TimerManager::ClearAllEventsLUA);
    table.RegisterObjectFunctor("Compute", &TimerManager::ComputeLUA);
}

int TimerManager::SendDelayedEvent(lua_State* L, TimerList& list)
{
    // Script arguments start at index 2, as index 1 holds the table the function was called on.
    // Both are checked before a timer is made, so a bad delay leaves nothing pending.
    const HSM::EventPtr event = EventArgument(L, 2);
    const double delay = DelayArgument(L, 3);
    list.SendDelayedEventLua(LuaPlus::LuaState::CastState(L), event, delay).Push(L);
    return 1;
}

int TimerManager::SendDelayedAction(lua_State* L, TimerList& list)
{
    // Tested here ahead of the list's own test, so that the script gets an error naming the
    // argument.
    if (lua_type(L, 2) != LUA_TFUNCTION)
        ThrowBadArgument(L, 2, "function");
    const double delay = DelayArgument(L, 3);
    LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);
    list.SendDelayedActionLua(state, LuaPlus::LuaObject(state, L, 2), delay).Push(L);
    return 1;
}

int TimerManager::SendGameDelayedEventLUA(lua_State* L)
{
    return SendDelayedEvent(L, gameTimeList);
}

int TimerManager::SendGameDelayedActionLUA(lua_State* L)
{
    return SendDelayedAction(L, gameTimeList);
}

int TimerManager::SendCPUDelayedEventLUA(lua_State* L)
{
    return SendDelayedEvent(L, cpuTimeList);
}

int TimerManager::SendCPUDelayedActionLUA(lua_State* L)
{
    return SendDelayedAction(L, cpuTimeList);
}

int TimerManager::UnregisterLUA(lua_State* L)
{
    Unregister(TimerArgument(L, 2));
    return 0;
}

int TimerManager::UnregisterEventClassLUA(lua_State* L)
{
    UnregisterEventClass(DefinitionArgument(L, 2));
    return 0;
}

int TimerManager::ExistsLUA(lua_State* L)
{
    const bool exists = Exists(TimerArgument(L, 2));
    lua_pushboolean(L, exists);
    return 1;
}

int TimerManager::ContainsEventClassLUA(lua_State* L)
{
    const bool contains = ContainsEventClass(DefinitionArgument(L, 2));
    lua_pushboolean(L, contains);
    return 1;
}

int TimerManager::GetEventTriggerDateLUA(lua_State* L)
{
    // A script gets the largest double, not nil, when no timer of the class is pending.
    const double date = GetEventTriggerDate(DefinitionArgument(L, 2));
    lua_pushnumber(L, date);
    return 1;
}

int TimerManager::ClearAllEventsLUA(lua_State*)
{
    ClearAllEvents();
    return 0;
}

int TimerManager::ComputeLUA(lua_State*)
{
    // Called from a timer's own function, this starts the inner pass that TimerList::Compute
    // allows for.
    Compute();
    return 0;
}

} // namespace GameTools
