/*
 * Keeps timers that a list fires when due, and records which ones exist. Each timer enters a
 * shared address set in its constructor and leaves it in its destructor, so a pointer from a
 * script can be checked before use. An event timer stamps its event with the due date and later
 * passes it to the dispatcher; a Lua table bound to a timer is unbound when its wrapper goes.
 */
#include "library/dev/src/gametools/EventTimer.h"

#include <unordered_set>

#include "library/dev/src/hsm/Dispatcher.h"
#include "library/dev/src/hsm/EventDef.h"

namespace GameTools {

namespace {

std::unordered_set<const void*>& LiveTimers()
{
    static std::unordered_set<const void*> timers;
    return timers;
}

} // namespace

AbstractTimer::AbstractTimer(double dueDate) : dueDate(dueDate)
{
    LiveTimers().insert(this);
}

AbstractTimer::~AbstractTimer()
{
    LiveTimers().erase(this);
}

void AbstractTimer::Abort() {}

bool AbstractTimer::IsOfEventClass(const HSM::EventDef*) const
{
    return false;
}

void AbstractTimer::RemoveReference()
{
    // The count starts at 0, so the first holder must add a reference before any is removed.
    if (--referenceCount == 0)
        delete this;
}

bool AbstractTimer::IsLive(const void* timer)
{
    // Only the address is compared, so a dangling pointer may be passed. It must be the
    // AbstractTimer address, as the constructor stored that one.
    return timer && LiveTimers().count(timer) != 0;
}

TimerLuaTable::~TimerLuaTable()
{
    // A light user data that points to nothing: Lua does not see it as nil.
    if (table.IsTable())
        LuaPlus::BindObject(table, nullptr);
}

void TimerLuaTable::Create(LuaPlus::LuaState* state, AbstractTimer* timer, const LuaPlus::LuaObject& metatable)
{
    if (!state)
        return;
    table.AssignNewTable(state, 0, 1);
    LuaPlus::BindObject(table, timer);
    if (metatable.IsTable())
        table.SetMetaTable(metatable);
}

EventTimer::EventTimer(const HSM::EventPtr& event, HSM::Dispatcher* dispatcher, double dueDate)
    : AbstractTimer(dueDate), event(event), dispatcher(dispatcher)
{
    if (event)
        event->SetTimeOutDate(dueDate);
}

EventTimer::~EventTimer() = default;

std::string EventTimer::GetName() const
{
    if (!event)
        return std::string();
    const HSM::EventDef* const definition = event->GetDefinition();
    // Definition "Goal", destination "Ball" and counter 7 give "Goal_Ball_7"; without a definition
    // it is "_Ball_7".
    return (definition ? definition->GetName() : std::string()) + "_" + event->GetDestination() + "_" +
           std::to_string(event->GetCreationCounter());
}

void EventTimer::Fire()
{
    if (dispatcher && event)
        dispatcher->SendEventFromTimerManager(event, GetName());
}

void EventTimer::Abort()
{
    if (event)
        event->SetTimerAborted(true);
}

bool EventTimer::IsOfEventClass(const HSM::EventDef* definition) const
{
    return event && definition && event->GetDefinition() == definition;
}

} // namespace GameTools
