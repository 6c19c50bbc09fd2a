#pragma once

#include <string>

#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "library/dev/src/hsm/Event.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

namespace HSM {
class Dispatcher;
class EventDef;
} // namespace HSM

// Timers of the timer lists: a delayed state-machine event or a delayed call.
namespace GameTools {

// Counted: the timer lists hold references, a script's table holds none.
class AbstractTimer : public virtual LuaPlus::Bound
{
public:
    explicit AbstractTimer(double dueDate);
    virtual ~AbstractTimer();
    AbstractTimer(const AbstractTimer&) = delete;
    AbstractTimer& operator=(const AbstractTimer&) = delete;

    virtual void Fire() = 0;
    // When unregistered or cleared.
    virtual void Abort();
    virtual bool IsOfEventClass(const HSM::EventDef* definition) const;

    double GetDueDate() const { return dueDate; }
    int GetReferenceCount() const { return referenceCount; }
    void AddReference() { ++referenceCount; }
    void RemoveReference();

    // Scripts may hand any table where a timer is due: "__object" is only
    // trusted when it names a timer that exists.
    static bool IsLive(const void* timer);

private:
    double dueDate;
    int referenceCount = 0;
};

inline void intrusive_ptr_add_ref(AbstractTimer* timer)
{
    timer->AddReference();
}

inline void intrusive_ptr_release(AbstractTimer* timer)
{
    timer->RemoveReference();
}

using TimerPtr = boost::intrusive_ptr<AbstractTimer>;

// The table scripts get for a timer: "__object" and the timer metatable of
// its list. When the timer goes, "__object" becomes a null pointer, so that
// the table kept by a script holds no timer.
class TimerLuaTable
{
public:
    TimerLuaTable() = default;
    ~TimerLuaTable();
    TimerLuaTable(const TimerLuaTable&) = delete;
    TimerLuaTable& operator=(const TimerLuaTable&) = delete;

    void Create(LuaPlus::LuaState* state, AbstractTimer* timer, const LuaPlus::LuaObject& metatable);
    const LuaPlus::LuaObject& Get() const { return table; }

private:
    LuaPlus::LuaObject table;
};

// Re-sends an event to the dispatcher when due, as a timer's: under the name
// <definition>_<destination>_<creation counter>. Holds one reference to the
// event, whose time-out date is the due date.
class EventTimer : public AbstractTimer
{
public:
    EventTimer(const HSM::EventPtr& event, HSM::Dispatcher* dispatcher, double dueDate);
    ~EventTimer() override;

    void Fire() override;
    // The event tells that its timer was aborted.
    void Abort() override;
    bool IsOfEventClass(const HSM::EventDef* definition) const override;

    std::string GetName() const;
    const HSM::EventPtr& GetEvent() const { return event; }

private:
    HSM::EventPtr event;
    HSM::Dispatcher* dispatcher;
};

class EventTimerLua : public EventTimer
{
public:
    using EventTimer::EventTimer;

    void CreateLuaTable(LuaPlus::LuaState* state, const LuaPlus::LuaObject& metatable)
    {
        luaTable.Create(state, this, metatable);
    }
    const LuaPlus::LuaObject& GetLuaTable() const { return luaTable.Get(); }

private:
    TimerLuaTable luaTable;
};

// Calls a function when due, unless aborted first.
template <class Function>
class ActionTimer : public AbstractTimer
{
public:
    ActionTimer(const Function& function, double dueDate) : AbstractTimer(dueDate), function(function) {}

    void Fire() override
    {
        if (!aborted)
            function();
    }
    void Abort() override { aborted = true; }
    bool IsAborted() const { return aborted; }

private:
    Function function;
    bool aborted = false;
};

template <class Function>
class ActionTimerLua : public ActionTimer<Function>
{
public:
    using ActionTimer<Function>::ActionTimer;

    void CreateLuaTable(LuaPlus::LuaState* state, const LuaPlus::LuaObject& metatable)
    {
        luaTable.Create(state, this, metatable);
    }
    const LuaPlus::LuaObject& GetLuaTable() const { return luaTable.Get(); }

private:
    TimerLuaTable luaTable;
};

using LuaActionTimer = ActionTimerLua<LuaPlus::LuaFunction<void>>;

} // namespace GameTools
