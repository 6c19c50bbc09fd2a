#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "library/dev/src/hsm/Event.h"
#include "library/dev/src/hsm/ParameterValue.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

namespace HSM {

class EventDefManager;

// One declared parameter of an event type.
struct EventParameterDef
{
    std::string name;
    int32_t type = kAnyType;
    // Sorted; only its length counts (the entry count of a number map).
    std::vector<std::string> keyList;
};

// Parameters given by name to a native creation.
using ParameterMap = std::map<std::string, ParameterValue>;

class EventCreationException : public std::exception
{
public:
    explicit EventCreationException(const std::string& message) : message(message) {}
    EventCreationException(const EventCreationException& other) = default;
    ~EventCreationException() override = default;
    const char* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

// An event type: name, parameters sorted by name (a parameter's position is
// its index in every event of the type), priority and dispatch flags.
class EventDef : public virtual LuaPlus::Bound
{
public:
    static constexpr std::size_t kNoParameter = static_cast<std::size_t>(-1);

    // The parameters are kept as given: the manager sorts them first.
    EventDef(EventDefManager* manager, const std::string& name, const std::vector<EventParameterDef>& parameters,
             bool exclusive, bool alone, int32_t priority);
    virtual ~EventDef();
    EventDef(const EventDef&) = delete;
    EventDef& operator=(const EventDef&) = delete;

    EventDefManager* GetManager() const { return manager; }
    const std::string& GetName() const { return name; }
    int32_t GetPriority() const { return priority; }
    void SetPriority(int32_t value) { priority = value; }
    bool IsExclusive() const { return exclusive; }
    void SetExclusive(bool value) { exclusive = value; }
    bool IsAlone() const { return alone; }
    void SetAlone(bool value) { alone = value; }

    const std::vector<EventParameterDef>& GetParameters() const { return parameters; }
    bool HasParameter(const std::string& parameterName) const;
    // Lower-bound position: only meaningful for declared names.
    std::size_t GetParameterIndex(const std::string& parameterName) const;
    // Position of a declared name, kNoParameter otherwise.
    std::size_t FindParameter(const std::string& parameterName) const;
    std::string GetParameterName(std::size_t index) const;
    std::size_t GetParameterCount() const { return parameters.size(); }

    // Throw EventCreationException on a bad parameter list or value.
    EventPtr CreateEventPtr(const ParameterMap& values, const std::string& source, const std::string& destination);
    Event* CreateEvent(const ParameterMap& values, const std::string& source, const std::string& destination);

    bool AllParameterListIsDefined(const LuaPlus::LuaObject& table) const;
    bool AllParameterDefinedListAreInParameterList(const LuaPlus::LuaObject& table) const;
    bool AllParameterListIsDefined(const ParameterMap& values) const;
    bool AllParameterDefinedListAreInParameterList(const ParameterMap& values) const;

    // The script table of this definition for that state, rebuilt when it
    // belongs to another one.
    LuaPlus::LuaObject GetLuaObject(LuaPlus::LuaState* state);
    void ResetLuaObject();
    // For the manager going away: the table scripts may still hold must not
    // reach this object any more.
    void DetachLuaObject();

    // The definition a script table stands for when its "__object" names one
    // that exists; null for anything else.
    static EventDef* FromLua(const LuaPlus::LuaObject& value);

private:
    // Script method New.
    int CreateEventLUA(lua_State* L);

    EventDefManager* manager;
    std::string name;
    std::vector<EventParameterDef> parameters;
    bool exclusive;
    bool alone;
    int32_t priority;
    LuaPlus::LuaObject luaObject;
};

// The text of a failed check: "Parameter <name> is of type <kind> and should
// be of type <code>", with a second line for number maps.
std::string ParameterTypeMessage(const EventParameterDef& parameter, const ParameterValue& value);
// True when the parameter's type accepts the value; otherwise `message`
// receives the check text.
bool CheckParameterType(const EventParameterDef& parameter, const ParameterValue& value, std::string& message);

// Converts a script value into the slot of the parameter named by `key` and
// type-checks it. Throws EventCreationException for a failed check and for a
// key that names no declared parameter.
void SetParameterFromLua(const LuaPlus::LuaObject& key, const LuaPlus::LuaObject& value, const EventDef& definition,
                         std::vector<ParameterValue>& values);

} // namespace HSM
