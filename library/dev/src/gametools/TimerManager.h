#pragma once

#include <cstddef>
#include <set>
#include <vector>

#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "library/dev/src/gametools/EventTimer.h"
#include "library/dev/src/hsm/Event.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

struct lua_State;

namespace LuaPlus {
class LuaState;
}

namespace SYS {
class AbstractTimeModifier;
}

namespace HSM {
class Dispatcher;
class EventDef;
} // namespace HSM

namespace GameTools {

// The pending timers of one clock, fired by Compute when due. Its now is the
// end date of its time modifier's current loop.
class TimerList : public virtual LuaPlus::Bound
{
public:
    TimerList(SYS::AbstractTimeModifier* timeModifier, HSM::Dispatcher* dispatcher);
    ~TimerList();
    TimerList(const TimerList&) = delete;
    TimerList& operator=(const TimerList&) = delete;

    // 0 without a time modifier.
    double GetNow() const;

    // Due at now + delay; a timer already due when added fires at once.
    boost::intrusive_ptr<EventTimer> SendDelayedEvent(const HSM::EventPtr& event, double delay);
    // The same with the timer's table, made with the list's timer metatable.
    LuaPlus::LuaObject SendDelayedEventLua(LuaPlus::LuaState* state, const HSM::EventPtr& event, double delay);
    // Throws LuaPlus::LuaException, before making a timer, for a value that is
    // not a function.
    LuaPlus::LuaObject SendDelayedActionLua(LuaPlus::LuaState* state, const LuaPlus::LuaObject& function,
                                            double delay);

    // Fires the due timers in date order (equal dates in the order added).
    // They leave the pending set first: an error of one does not lose the
    // others; the first error leaves when the pass has fired them all.
    void Compute();
    // Aborts the timer and takes it out of the pending ones when there.
    void Unregister(AbstractTimer* timer);
    void UnregisterEventClass(const HSM::EventDef* definition);
    // That very timer is pending.
    bool Contains(const AbstractTimer* timer) const;
    bool ContainsEventClass(const HSM::EventDef* definition) const;
    // The due date of the earliest pending timer of the class, else the
    // largest double.
    double GetEventTriggerDate(const HSM::EventDef* definition) const;
    // Aborts every pending timer and every timer of a pass in progress.
    void ClearAllEvents();

    std::size_t GetPendingCount() const { return pending.size(); }

    // The list's table and the metatable of its timers' tables.
    void RegisterLua(LuaPlus::LuaState* state);
    const LuaPlus::LuaObject& GetLuaObject() const { return table; }
    const LuaPlus::LuaObject& GetTimerMetatable() const { return timerMetatable; }

private:
    struct ByDueDate
    {
        using is_transparent = void;
        bool operator()(const TimerPtr& a, const TimerPtr& b) const { return a->GetDueDate() < b->GetDueDate(); }
        bool operator()(const TimerPtr& a, double b) const { return a->GetDueDate() < b; }
        bool operator()(double a, const TimerPtr& b) const { return a < b->GetDueDate(); }
    };
    using PendingSet = std::multiset<TimerPtr, ByDueDate>;

    void Add(const TimerPtr& timer);
    PendingSet::const_iterator Find(const AbstractTimer* timer) const;

    SYS::AbstractTimeModifier* timeModifier;
    HSM::Dispatcher* dispatcher;
    PendingSet pending;
    // The timers of the passes in progress: a timer's function may compute
    // again, and that pass goes after the one that runs it.
    std::vector<TimerPtr> firing;
    LuaPlus::LuaObject table;
    LuaPlus::LuaObject timerMetatable;
};

// A sport's delayed events and actions on game time and on CPU time, and
// their Lua table. Owns neither the dispatcher nor the time modifiers.
class TimerManager : public virtual LuaPlus::Bound
{
public:
    TimerManager(HSM::Dispatcher* dispatcher, SYS::AbstractTimeModifier* gameTimeModifier,
                 SYS::AbstractTimeModifier* cpuTimeModifier);
    ~TimerManager();
    TimerManager(const TimerManager&) = delete;
    TimerManager& operator=(const TimerManager&) = delete;

    boost::intrusive_ptr<EventTimer> SendGameDelayedEvent(const HSM::EventPtr& event, double delay);
    boost::intrusive_ptr<EventTimer> SendCPUDelayedEvent(const HSM::EventPtr& event, double delay);
    void Unregister(AbstractTimer* timer);
    void UnregisterEventClass(const HSM::EventDef* definition);
    bool Exists(const AbstractTimer* timer) const;
    bool ContainsEventClass(const HSM::EventDef* definition) const;
    double GetEventTriggerDate(const HSM::EventDef* definition) const;
    void ClearAllEvents();
    // The CPU-time list, then the game-time list.
    void Compute();

    // The manager's table with its functions, and the lists' tables.
    void RegisterLua(LuaPlus::LuaState* state);
    const LuaPlus::LuaObject& GetLuaObject() const { return table; }

    TimerList& GetGameTimeList() { return gameTimeList; }
    TimerList& GetCpuTimeList() { return cpuTimeList; }

private:
    int SendGameDelayedEventLUA(lua_State* L);
    int SendGameDelayedActionLUA(lua_State* L);
    int SendCPUDelayedEventLUA(lua_State* L);
    int SendCPUDelayedActionLUA(lua_State* L);
    int UnregisterLUA(lua_State* L);
    int UnregisterEventClassLUA(lua_State* L);
    int ExistsLUA(lua_State* L);
    int ContainsEventClassLUA(lua_State* L);
    int GetEventTriggerDateLUA(lua_State* L);
    int ClearAllEventsLUA(lua_State* L);
    int ComputeLUA(lua_State* L);

    static int SendDelayedEvent(lua_State* L, TimerList& list);
    static int SendDelayedAction(lua_State* L, TimerList& list);

    TimerList gameTimeList;
    TimerList cpuTimeList;
    LuaPlus::LuaObject table;
};

} // namespace GameTools
