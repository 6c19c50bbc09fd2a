/*
 * Implements one kind of event as a named, sorted parameter list and builds events from it, either
 * from a native map or from a script table. Both paths check names and value types, ask the
 * manager for an event object, place each value at its parameter's index and let the manager stamp
 * the result. The native path reports a bad list by throwing, while the script path logs it. Name
 * lookups are binary searches, so they depend on the manager having sorted the parameters. Each
 * definition also records its address in a shared set, against which pointers read from script
 * tables are compared.
 */
#include "library/dev/src/hsm/EventDef.h"

#include <algorithm>
#include <unordered_set>

#include "library/dev/src/hsm/EventDefManager.h"
#include "library/dev/src/hsm/HsmLog.h"
#include "library/dev/src/lua/ObjectWithLuaSide.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaFunction.h"
#include "library/dev/src/sys/Log.h"

namespace HSM {

namespace {

// Compares a whole parameter with a bare name, the argument order std::lower_bound uses, so a
// lookup needs no temporary EventParameterDef.
bool NameLess(const EventParameterDef& parameter, const std::string& name)
{
    return parameter.name < name;
}

// Text of a table key: strings as they are, numbers as Lua writes them.
bool GetKeyText(const LuaPlus::LuaObject& key, std::string& text)
{
    if (key.IsString()) {
        // The length is passed along, so a key holding a zero byte is kept whole.
        text.assign(key.GetString(), key.StrLen());
        return true;
    }
    if (key.IsNumber()) {
        text = key.ToString();
        return true;
    }
    return false;
}

bool IsVectorTable(const LuaPlus::LuaObject& table)
{
    // The first three indices decide: {1, 2, 3, 4} counts as a vector, while {1, 2} or {hp = 5}
    // does not and is read as a number map by SetParameterFromLua.
    return table.GetByIndex(1).IsNumber() && table.GetByIndex(2).IsNumber() && table.GetByIndex(3).IsNumber();
}

NumberMap ToNumberMap(const LuaPlus::LuaObject& table)
{
    NumberMap map;
    std::string key;
    // The number 1 and the string "1" yield the same text, so they share one entry and the one
    // visited later wins. That matters to CheckParameterType, which counts entries.
    for (LuaPlus::LuaTableIterator it(table); it; it.Next()) {
        // Keys without a text (booleans, tables) cannot name an entry.
        if (GetKeyText(it.GetKey(), key))
            map[key] = it.GetValue().ToNumber();
    }
    return map;
}

// Scripts may hand any table where a definition is due.
std::unordered_set<const void*>& LiveDefinitions()
{
    static std::unordered_set<const void*> definitions;
    return definitions;
}

} // namespace

EventDef::EventDef(EventDefManager* manager, const std::string& name, const std::vector<EventParameterDef>& parameters,
                   bool exclusive, bool alone, int32_t priority)
    : manager(manager), name(name), parameters(parameters), exclusive(exclusive), alone(alone), priority(priority)
{
    // Recorded for FromLua; the destructor takes the address out again, so membership means the
    // object exists.
    LiveDefinitions().insert(this);
}

EventDef* EventDef::FromLua(const LuaPlus::LuaObject& value)
{
    EventDef* const object = LUA::GetObjectFromTable<EventDef>(value);
    // The set is asked by address, so a pointer left in a table after its definition was destroyed
    // becomes null without being followed by this test.
    return object && LiveDefinitions().count(object) != 0 ? object : nullptr;
}

EventDef::~EventDef()
{
    LiveDefinitions().erase(this);
}

bool EventDef::HasParameter(const std::string& parameterName) const
{
    return FindParameter(parameterName) != kNoParameter;
}

std::size_t EventDef::GetParameterIndex(const std::string& parameterName) const
{
    // Valid only while the parameters stay sorted byte-wise. With parameters a and c, "c" gives 1,
    // but the undeclared "b" also gives 1 and "d" gives 2, one past the end.
    return static_cast<std::size_t>(
        std::lower_bound(parameters.begin(), parameters.end(), parameterName, NameLess) - parameters.begin());
}

std::size_t EventDef::FindParameter(const std::string& parameterName) const
{
    const std::size_t index = GetParameterIndex(parameterName);
    // The bound is tested before the name is compared, since the search can return the size of the
    // list.
    return index < parameters.size() && parameters[index].name == parameterName ? index : kNoParameter;
}

std::string EventDef::GetParameterName(std::size_t index) const
{
    // An index past the end, kNoParameter included, gives an empty name instead of reading outside
    // the vector.
    return index < parameters.size() ? parameters[index].name : std::string();
}

EventPtr EventDef::CreateEventPtr(const ParameterMap& values, const std::string& source,
                                  const std::string& destination)
{
    return EventPtr(CreateEvent(values, source, destination));
}

Event* EventDef::CreateEvent(const ParameterMap& values, const std::string& source, const std::string& destination)
{
    // The map's names and the parameters sort alike (byte-wise), so one walk
    // pairs each parameter with its value.
    std::string message;
    // Moves through the map once. Names that no parameter has are stepped over and parameters
    // without an entry are passed by, as list errors are dealt with below; a wrong type is
    // therefore reported ahead of a wrong name.
    auto entry = values.begin();
    for (const EventParameterDef& parameter : parameters) {
        while (entry != values.end() && entry->first < parameter.name)
            ++entry;
        if (entry != values.end() && entry->first == parameter.name &&
            !CheckParameterType(parameter, entry->second, message))
            throw EventCreationException(message);
    }

    // Equal counts plus equal names in order prove the list complete. For parameters a, b and
    // values a, c the counts match but the names do not, so the checks log c as too many and b as
    // missing. When the counts differ, the exception is thrown without those log lines.
    bool good = values.size() == parameters.size();
    if (good && !std::equal(values.begin(), values.end(), parameters.begin(),
                            [](const ParameterMap::value_type& value, const EventParameterDef& parameter) {
                                return value.first == parameter.name;
                            })) {
        // Both checks run so that both may log.
        const bool allDefined = AllParameterListIsDefined(values);
        const bool allPresent = AllParameterDefinedListAreInParameterList(values);
        good = allDefined && allPresent;
    }
    if (!good)
        throw EventCreationException("bad event parameter list for event " + name);

    // Filled in place: a pooled event keeps the storage of its values.
    static const std::vector<ParameterValue> noValues;
    Event* const event = manager->NewEvent(this, source, destination, noValues);
    std::vector<ParameterValue>& eventValues = event->GetParameterValues();
    eventValues.resize(parameters.size());
    // Map order and parameter order are known to agree here, so the running index is also the
    // index GetParameterIndex returns for that name.
    std::size_t i = 0;
    for (const auto& value : values)
        eventValues[i++] = value.second;
    manager->StampEvent(event);
    return event;
}

bool EventDef::AllParameterListIsDefined(const LuaPlus::LuaObject& table) const
{
    for (LuaPlus::LuaTableIterator it(table); it; it.Next()) {
        const LuaPlus::LuaObject& key = it.GetKey();
        // Keys of other types are passed over, as in the loop of CreateEventLUA, so {5, hp = 1} is
        // judged by hp alone.
        if (!key.IsString())
            continue;
        const std::string keyText(key.GetString(), key.StrLen());
        if (!HasParameter(keyText)) {
            SYS_LOG_ERROR(logger, "EventDef", "Too many parameters for event %s : %s", name.c_str(), keyText.c_str());
            return false;
        }
    }
    return true;
}

bool EventDef::AllParameterDefinedListAreInParameterList(const LuaPlus::LuaObject& table) const
{
    // Walks the whole list rather than stopping, so one call logs every missing parameter. A key
    // set to nil counts as missing, because a Lua table does not store it.
    bool allPresent = true;
    for (const EventParameterDef& parameter : parameters) {
        if (table.GetByName(parameter.name.c_str()).IsNil()) {
            SYS_LOG_ERROR(logger, "EventDef", "Missing parameter for event %s : %s", name.c_str(),
                          parameter.name.c_str());
            allPresent = false;
        }
    }
    return allPresent;
}

bool EventDef::AllParameterListIsDefined(const ParameterMap& values) const
{
    for (const auto& entry : values) {
        if (!HasParameter(entry.first)) {
            SYS_LOG_ERROR(logger, "EventDef", "Too many parameters for event %s : %s", name.c_str(),
                          entry.first.c_str());
            return false;
        }
    }
    return true;
}

bool EventDef::AllParameterDefinedListAreInParameterList(const ParameterMap& values) const
{
    // Unlike the table overload, this stops at the first missing name, so at most one is logged
    // per call.
    for (const EventParameterDef& parameter : parameters) {
        if (values.find(parameter.name) == values.end()) {
            SYS_LOG_ERROR(logger, "EventDef", "Missing parameter for event %s : %s", name.c_str(),
                          parameter.name.c_str());
            return false;
        }
    }
    return true;
}

LuaPlus::LuaObject EventDef::GetLuaObject(LuaPlus::LuaState* state)
{
    // The table is cached, so repeated calls for one state hand out the same one until it is
    // reset. Asking for another state replaces it.
    if (luaObject.GetState() != state || !luaObject.IsTable()) {
        LuaPlus::LuaObject table;
        table.AssignNewTable(state);
        LuaPlus::BindObject(table, this);
        table.RegisterObjectDirect("HasParameter", this, &EventDef::HasParameter);
        table.RegisterObjectDirect("SetPriority", this, &EventDef::SetPriority);
        table.RegisterObjectDirect("SetExclusive", this, &EventDef::SetExclusive);
        table.RegisterObjectDirect("SetAlone", this, &EventDef::SetAlone);
        table.RegisterObjectDirect("GetName", this, &EventDef::GetName);
        table.RegisterObjectFunctor("New", &EventDef::CreateEventLUA);
        luaObject = table;
    }
    return luaObject;
}

void EventDef::ResetLuaObject()
{
    luaObject.Reset();
}

void EventDef::DetachLuaObject()
{
    // The pointer is cleared while the table can still be reached through luaObject; after the
    // reset there would be no way to it from here.
    if (luaObject.IsTable())
        luaObject.SetNil("__object");
    luaObject.Reset();
}

int EventDef::CreateEventLUA(lua_State* L)
{
    // Outside the catch below: these are the state's own argument errors.
    std::size_t sourceLength = 0;
    std::size_t destinationLength = 0;
    // Index 1 is the table the method is called on, so the arguments start at 2: source,
    // destination and an optional table of values.
    const char* const source = LuaPlus::CheckString(L, 2, &sourceLength);
    const char* const destination = LuaPlus::CheckString(L, 3, &destinationLength);

    LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);
    int results = 0;
    try {
        // One slot per declared parameter, so each index from FindParameter fits. Without a table,
        // or when a name check fails, the slots keep their default value and the event is still
        // created.
        std::vector<ParameterValue> values(parameters.size());
        if (lua_istable(L, 4)) {
            const LuaPlus::LuaObject table(state, L, 4);
            const bool allDefined = AllParameterListIsDefined(table);
            const bool allPresent = AllParameterDefinedListAreInParameterList(table);
            if (allDefined && allPresent) {
                for (LuaPlus::LuaTableIterator it(table); it; it.Next()) {
                    if (it.GetKey().IsString())
                        SetParameterFromLua(it.GetKey(), it.GetValue(), *this, values);
                }
            }
        }
        Event* const event = manager->NewEvent(this, std::string(source, sourceLength),
                                               std::string(destination, destinationLength), values);
        manager->StampEvent(event);
        event->ToLua(state).Push(L);
        // Set once the event's table is on the stack. After an exception it stays 0, so the script
        // receives no value and the reason goes to the log.
        results = 1;
    } catch (const std::exception& e) {
        SYS_LOG_ERROR(logger, "EventDef", "[CreateEventLUA] %s", e.what());
    }
    return results;
}

std::string ParameterTypeMessage(const EventParameterDef& parameter, const ParameterValue& value)
{
    std::string message = "Parameter " + parameter.name + " is of type " + GetKindName(value) +
                          " and should be of type " + std::to_string(parameter.type);
    // Kind and type agree here, so for a value that CheckParameterType rejected, the entry count
    // is what failed.
    if (value.which() == kNumberMapKind && parameter.type == kNumberMapType)
        message += "\nNumber of elements in parameter " + parameter.name + "does not match definition";
    return message;
}

bool CheckParameterType(const EventParameterDef& parameter, const ParameterValue& value, std::string& message)
{
    bool accepted = false;
    switch (value.which()) {
    case kAvatarIdKind:
        accepted = parameter.type == kAvatarIdType;
        break;
    case kNumberKind:
        // Dates travel as plain numbers, so one kind serves two declared types.
        accepted = parameter.type == kNumberType || parameter.type == kDateType;
        break;
    case kVectorKind:
        accepted = parameter.type == kVectorType;
        break;
    case kBooleanKind:
        accepted = parameter.type == kBooleanType;
        break;
    case kStringKind:
        accepted = parameter.type == kStringType;
        break;
    case kNumberMapKind:
        // A declaration with three keys accepts a map of three entries and rejects one of two. The
        // key names themselves are not compared.
        accepted = parameter.type == kNumberMapType &&
                   boost::get<NumberMap>(value).size() == parameter.keyList.size();
        break;
    default:
        break;
    }
    // kAnyType overrides every rejection above, including that of a kind that reached the default
    // branch.
    accepted = accepted || parameter.type == kAnyType;
    // Creating events checks every value: the text is made only when used.
    if (!accepted)
        message = ParameterTypeMessage(parameter, value);
    return accepted;
}

void SetParameterFromLua(const LuaPlus::LuaObject& key, const LuaPlus::LuaObject& value, const EventDef& definition,
                         std::vector<ParameterValue>& values)
{
    std::string keyText;
    if (!GetKeyText(key, keyText))
        throw EventCreationException("Parameter name of event " + definition.GetName() + " is not a string");
    // An undeclared name would address another slot or none at all.
    const std::size_t index = definition.FindParameter(keyText);
    if (index == EventDef::kNoParameter || index >= values.size())
        throw EventCreationException("Parameter " + keyText + " is not declared for event " + definition.GetName());

    const EventParameterDef& parameter = definition.GetParameters()[index];
    ParameterValue& slot = values[index];
    switch (value.Type()) {
    case LUA_TNUMBER:
        // Ids pass through a 64-bit integer to an unsigned 32-bit one: 3000000000 arrives
        // unchanged, while 4294967298 wraps to 2.
        if (parameter.type == kAvatarIdType)
            slot = static_cast<uint32_t>(LuaPlus::TruncateToInt64(value.GetNumber()));
        else
            slot = value.GetNumber();
        break;
    case LUA_TBOOLEAN:
        slot = value.GetBoolean();
        break;
    case LUA_TTABLE:
        if (IsVectorTable(value))
            slot = LUA::GetV3d(value);
        else
            slot = ToNumberMap(value);
        break;
    default:
        break;
    }

    std::string message;
    // The slot is filled before it is checked, so on a throw it may already hold the rejected
    // value; CreateEventLUA drops its whole list in that case.
    if (!CheckParameterType(parameter, slot, message))
        throw EventCreationException(message);
}

} // namespace HSM
