#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/container/flat_set.hpp>

#include "library/dev/src/hsm/ParameterValue.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

namespace HSM {

class EventDef;
class EventDefManager;

// The Lua user data that owns one reference to an event while its pointer is
// set; the event nulls it when its count falls to zero.
struct EventLuaHolder
{
    class Event* event;
};

// One message between state-machine agents: an instance of an event
// definition, with one value per declared parameter, in parameter order.
// Counted: it goes back to its manager (pool) when the last reference goes.
class Event : public virtual LuaPlus::Bound
{
public:
    Event(const std::string& source, EventDef* definition, const std::string& destination,
          const std::vector<ParameterValue>& values);
    virtual ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Reuse by the pool: the strings and the value vector keep their storage.
    void Reinitialise(EventDef* newDefinition, const std::string& newSource, const std::string& newDestination,
                      const std::vector<ParameterValue>& values);

    EventDef* GetDefinition() const { return definition; }
    EventDefManager* GetManager() const;
    const std::string& GetName() const;
    int32_t GetPriority() const;
    bool IsExclusive() const;
    bool IsAlone() const;
    bool HasParameter(const std::string& name) const;

    const std::string& GetSource() const { return source; }
    void SetSource(const std::string& value) { source = value; }
    const std::string& GetDestination() const { return destination; }
    void SetDestination(const std::string& value) { destination = value; }

    double GetTimeCreation() const { return timeCreation; }
    void SetTimeCreation(double value) { timeCreation = value; }
    double GetTimeOutDate() const { return timeOutDate; }
    // Sets the flag even for 0; only reuse of the object clears it.
    void SetTimeOutDate(double value)
    {
        timeOutDate = value;
        hasTimeOutDate = true;
    }
    bool HasTimeOutDate() const { return hasTimeOutDate; }
    bool IsTimerAborted() const { return timerAborted; }
    void SetTimerAborted(bool value) { timerAborted = value; }
    uint32_t GetCreationCounter() const { return creationCounter; }
    void SetCreationCounter(uint32_t value) { creationCounter = value; }
    int32_t GetReferenceCount() const { return referenceCount; }

    // No type check. An undeclared name logs an ERROR and changes nothing.
    void SetParameter(const std::string& name, const ParameterValue& value);
    // An undeclared name or a position past the end logs an ERROR and gives
    // the default value (avatar id 0).
    ParameterValue GetParameter(const std::string& name) const;
    ParameterValue GetParameterAt(std::size_t index) const;
    const std::vector<ParameterValue>& GetParameterValues() const { return parameterValues; }
    std::vector<ParameterValue>& GetParameterValues() { return parameterValues; }

    std::string ToString() const;

    // A new table (and a new holder owning one reference) at every call.
    LuaPlus::LuaObject ToLua(LuaPlus::LuaState* state);
    std::size_t GetLuaHolderCount() const { return luaHolders.size(); }
    // The tables scripts still hold stop owning the event.
    void DetachLuaHolders();
    // The manager is going away: the script tables stop owning the event and
    // the references they owned go with them. An event still counted then
    // (held natively) no longer belongs to a manager: its last release frees it.
    void LeaveManager();

    void AddReference() { ++referenceCount; }
    // At zero: holders detached, out of the live set, back to the manager.
    void RemoveReference();

    // The script methods of events, into the manager's method table.
    static void RegisterLuaMethods(LuaPlus::LuaObject& methodTable);
    // The event of a script table whose holder still owns it; null for nil,
    // for other values and for a table of an event already released.
    static Event* GetFromLua(const LuaPlus::LuaObject& table);
    static Event* GetFromLua(lua_State* L, int index);

    // Finaliser of a holder: drops its reference when it still owns one.
    static void ReleaseLuaHolder(EventLuaHolder* holder);

private:

    EventDef* definition;
    std::string source;
    std::string destination;
    double timeCreation = 0.0;
    double timeOutDate = 0.0;
    uint32_t creationCounter = 0;
    int32_t referenceCount = 0;
    bool hasTimeOutDate = false;
    bool timerAborted = false;
    std::vector<ParameterValue> parameterValues;
    boost::container::flat_set<EventLuaHolder*> luaHolders;
};

// Counted reference to an event; null allowed. Assignment takes the new
// event before it drops the old one.
class EventPtr
{
public:
    EventPtr() = default;
    explicit EventPtr(Event* event) : event(event)
    {
        if (event)
            event->AddReference();
    }
    EventPtr(const EventPtr& other) : EventPtr(other.event) {}
    EventPtr(EventPtr&& other) noexcept : event(other.event) { other.event = nullptr; }
    ~EventPtr()
    {
        if (event)
            event->RemoveReference();
    }
    EventPtr& operator=(const EventPtr& other)
    {
        Assign(other.event);
        return *this;
    }
    EventPtr& operator=(EventPtr&& other) noexcept
    {
        if (this != &other) {
            Event* const old = event;
            event = other.event;
            other.event = nullptr;
            if (old)
                old->RemoveReference();
        }
        return *this;
    }

    void Reset() { Assign(nullptr); }
    Event* Get() const { return event; }
    Event* operator->() const { return event; }
    Event& operator*() const { return *event; }
    explicit operator bool() const { return event != nullptr; }
    bool operator==(const EventPtr& other) const { return event == other.event; }
    bool operator!=(const EventPtr& other) const { return event != other.event; }

private:
    void Assign(Event* newEvent)
    {
        if (newEvent)
            newEvent->AddReference();
        Event* const old = event;
        event = newEvent;
        if (old)
            old->RemoveReference();
    }

    Event* event = nullptr;
};

} // namespace HSM
