/*
 * Owns the event definitions, keeps track of live events and exposes both to scripts through the
 * global table Event. A script declares an event with RegisterEventDef, whose list is read into
 * parameters, sorted and stored by name; later accesses to Event find the definition's table
 * directly or through the __index handler. Creating an event takes two calls here, NewEvent for
 * the object and StampEvent for its time, counter and entry in liveEvents. DereferenceEvent checks
 * that an event is live before it drops a reference. The destructor settles events first, then
 * definitions, then the Event table.
 */
#include "library/dev/src/hsm/EventDefManager.h"

#include <algorithm>
#include <cstring>

#include "library/dev/src/hsm/Dictionary.h"
#include "library/dev/src/hsm/Event.h"
#include "library/dev/src/hsm/HsmLog.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaFunction.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/TimeModifier.h"

namespace HSM {

namespace {

const char kNamePrefix[] = "name_";
// sizeof counts the closing zero as well, so 6 - 1 = 5 characters are compared and cut off.
const std::size_t kNamePrefixLength = sizeof kNamePrefix - 1;

// A type constructor: {name = argument 2, type = code}, called with the
// method syntax on "Event".
template <int32_t Code>
int TypeConstructor(lua_State* L)
{
    // Event:Number("hp") arrives with Event at index 1 and "hp" at 2, and returns {name = "hp",
    // type = kNumberType}, the form ReadDeclarationTable reads.
    lua_createtable(L, 0, 2);
    lua_pushvalue(L, 2);
    lua_setfield(L, -2, "name");
    lua_pushnumber(L, Code);
    lua_setfield(L, -2, "type");
    return 1;
}

int NumberMapConstructor(lua_State* L)
{
    // The string entries of the third argument set how many entries a value must have: a parameter
    // declared with Event:NumberMap("hp", {"a", "b"}) accepts maps of two.
    lua_createtable(L, 0, 3);
    lua_pushvalue(L, 2);
    lua_setfield(L, -2, "name");
    lua_pushnumber(L, kNumberMapType);
    lua_setfield(L, -2, "type");
    lua_pushvalue(L, 3);
    lua_setfield(L, -2, "list");
    return 1;
}

EventDefManager* ManagerOfTable(lua_State* L, int index)
{
    return LuaPlus::ToObject<EventDefManager>(L, index);
}

// "__index" of the "Event" table, for keys it does not hold.
int IndexHandler(lua_State* L)
{
    EventDefManager* const manager = ManagerOfTable(L, 1);
    // Returning no result makes Lua yield nil for the lookup.
    if (!manager || lua_type(L, 2) != LUA_TSTRING)
        return 0;
    std::size_t length = 0;
    const char* const key = lua_tolstring(L, 2, &length);
    // The key name_Foo yields the string "Foo" if such an event is defined and nil otherwise,
    // without a log line. The length test comes first so that memcmp stays inside a short key.
    if (length >= kNamePrefixLength && std::memcmp(key, kNamePrefix, kNamePrefixLength) == 0) {
        const std::string name(key + kNamePrefixLength, length - kNamePrefixLength);
        if (!manager->FindEventDef(name))
            return 0;
        LPCD::Push(L, name);
        return 1;
    }
    EventDef* const definition = manager->FindEventDef(std::string(key, length));
    if (!definition) {
        SYS_LOG_ERROR(logger, "EventDefManager", "%s event definition not found", key);
        return 0;
    }
    definition->GetLuaObject(LuaPlus::LuaState::CastState(L)).Push(L);
    return 1;
}

EventParameterDef ReadDeclarationTable(const LuaPlus::LuaObject& declaration, const std::string& eventName)
{
    EventParameterDef parameter;
    const LuaPlus::LuaObject name = declaration.GetByName("name");
    if (!name.IsString())
        throw LuaPlus::LuaException("parameter of event " + eventName + " declared without a name");
    parameter.name.assign(name.GetString(), name.StrLen());

    const LuaPlus::LuaObject type = declaration.GetByName("type");
    // Without a numeric type the parameter takes kAnyType, for which CheckParameterType accepts
    // every value.
    parameter.type = type.IsNumber() ? LuaPlus::NumberTo<int32_t>(type.GetNumber()) : kAnyType;

    const LuaPlus::LuaObject list = declaration.GetByName("list");
    if (list.IsTable()) {
        const int count = static_cast<int>(list.GetN());
        for (int i = 1; i <= count; ++i) {
            const LuaPlus::LuaObject key = list.GetByIndex(i);
            // Entries that are not strings are dropped and so lower the required count: {"a",
            // true, "b"} leaves two keys.
            if (key.IsString())
                parameter.keyList.emplace_back(key.GetString(), key.StrLen());
        }
        std::sort(parameter.keyList.begin(), parameter.keyList.end());
    }
    return parameter;
}

std::vector<EventParameterDef> ReadParameterList(const LuaPlus::LuaObject& list, const std::string& eventName)
{
    std::vector<EventParameterDef> parameters;
    // An entry is either a bare name, which keeps the default type kAnyType, or a declaration
    // table; other values are skipped. The iteration order does not matter, because
    // RegisterEventDef sorts the result.
    for (LuaPlus::LuaTableIterator it(list); it; it.Next()) {
        const LuaPlus::LuaObject& value = it.GetValue();
        if (value.IsString()) {
            EventParameterDef parameter;
            parameter.name.assign(value.GetString(), value.StrLen());
            parameters.push_back(std::move(parameter));
        } else if (value.IsTable()) {
            parameters.push_back(ReadDeclarationTable(value, eventName));
        }
    }
    return parameters;
}

} // namespace

EventDefManager::EventDefManager(SYS::AbstractTimeModifier* timeModifier)
    : pool(new EventPool), timeModifier(timeModifier)
{
}

EventDefManager::~EventDefManager()
{
    // The loop runs over a copy, since erasing and releasing events changes liveEvents underneath
    // it.
    const std::vector<Event*> live(liveEvents.begin(), liveEvents.end());
    for (Event* event : live) {
        // One reference is dropped from each event that still has any. An event counted at 2 falls
        // to 1 and, if still in liveEvents, is picked up by the second loop.
        if (event->GetReferenceCount() > 0) {
            event->RemoveReference();
            continue;
        }
        // Nobody holds it: taking one more reference away would leave it
        // counted below zero and never freed.
        liveEvents.erase(event);
        ReleaseEvent(event);
    }
    // Events still held point to this manager; a script table collected
    // later must not release one into it. What only scripts held is freed
    // here, what native code holds is freed by its last release.
    const std::vector<Event*> held(liveEvents.begin(), liveEvents.end());
    for (Event* event : held) {
        event->LeaveManager();
        liveEvents.erase(event);
        // An event with references left after LeaveManager belongs to its holders and is not
        // released here.
        if (event->GetReferenceCount() <= 0)
            ReleaseEvent(event);
    }
    // Comes after both loops, because ReleaseEvent may have put events into the pool.
    pool->Clear();

    for (const auto& definition : ownedDefinitions)
        definition->DetachLuaObject();
    // The map holds plain pointers to objects in ownedDefinitions, so it is emptied before they
    // are destroyed. Their script tables were detached above, while the definitions still existed.
    definitions.clear();
    ownedDefinitions.clear();

    // The global stays with the script state: calls through it must fail
    // cleanly instead of reaching this object.
    if (eventTable.IsTable())
        eventTable.SetNil("__object");
    // ownedDefinitions is empty by now, so this lets go of the manager's own two tables.
    ResetLuaObjects();
}

EventDef* EventDefManager::RegisterEventDef(const std::string& name, std::vector<EventParameterDef> parameters,
                                            int32_t priority, bool exclusive, bool alone)
{
    // EventDef looks names up by binary search and pairs values with a sorted map, so the order is
    // fixed here: parameters declared as z, a end up with a at index 0 and z at 1.
    std::sort(parameters.begin(), parameters.end(),
              [](const EventParameterDef& a, const EventParameterDef& b) { return a.name < b.name; });
    ownedDefinitions.emplace_back(new EventDef(this, name, parameters, exclusive, alone, priority));
    EventDef* const definition = ownedDefinitions.back().get();
    definitions.emplace(name, definition);
    if (registerNamesInDictionary)
        Dictionary::GetInstance()->AddName(name);
    return definition;
}

EventDef* EventDefManager::GetEventDef(const std::string& name) const
{
    // For callers that need the definition to exist: an unknown name throws here, whereas
    // FindEventDef returns null.
    EventDef* const definition = FindEventDef(name);
    if (!definition)
        throw EventCreationException("eventDefName = " + name + " not found in event def map");
    return definition;
}

EventDef* EventDefManager::FindEventDef(const std::string& name) const
{
    const auto found = definitions.find(name);
    return found == definitions.end() ? nullptr : found->second;
}

void EventDefManager::RegisterLua(LuaPlus::LuaState* state)
{
    const LuaPlus::LuaStackTopRestore restore(state->GetCState());

    eventTable = state->GetGlobals().CreateTable("Event");
    LuaPlus::BindObject(eventTable, this);
    // Both names lead to one function, as ReadParameterList takes bare names and typed
    // declarations alike.
    eventTable.RegisterObjectFunctor("RegisterEventDefWithoutType", &EventDefManager::RegisterEventDefLUA);
    eventTable.RegisterObjectFunctor("RegisterEventDef", &EventDefManager::RegisterEventDefLUA);
    eventTable.RegisterObjectFunctor("DereferenceEvent", &EventDefManager::DereferenceEventLUA);
    eventTable.RegisterObjectFunctor("IsValid", &EventDefManager::IsValidLUA);
    eventTable.RegisterObjectDirect("UseEventPool", this, &EventDefManager::UseEventPool);
    eventTable.Register("Number", &TypeConstructor<kNumberType>);
    eventTable.Register("AvatarId", &TypeConstructor<kAvatarIdType>);
    eventTable.Register("Boolean", &TypeConstructor<kBooleanType>);
    eventTable.Register("Vector", &TypeConstructor<kVectorType>);
    eventTable.Register("NumberMap", &NumberMapConstructor);
    eventTable.Register("String", &TypeConstructor<kStringType>);
    eventTable.Register("Date", &TypeConstructor<kDateType>);

    // Lua consults __index only for keys the table lacks. The functions set above and the
    // definitions stored by RegisterEventDefLUA are thus found without it.
    LuaPlus::LuaObject metaTable;
    metaTable.AssignNewTable(state);
    metaTable.Register("__index", &LuaPlus::Guarded<&IndexHandler>);
    eventTable.SetMetaTable(metaTable);

    eventMethodTable.AssignNewTable(state);
    Event::RegisterLuaMethods(eventMethodTable);
    // The table is its own __index, so a table that has it as metatable finds the event methods in
    // it.
    eventMethodTable.SetObject("__index", eventMethodTable);
}

LuaPlus::LuaObject EventDefManager::GetLuaObject(LuaPlus::LuaState* state)
{
    // RegisterLua builds both the Event table and the method table, so asking for either in
    // another state replaces both.
    if (eventTable.GetState() != state || !eventTable.IsTable())
        RegisterLua(state);
    return eventTable;
}

const LuaPlus::LuaObject& EventDefManager::GetEventMethodTable(LuaPlus::LuaState* state)
{
    if (eventMethodTable.GetState() != state || !eventMethodTable.IsTable())
        RegisterLua(state);
    return eventMethodTable;
}

void EventDefManager::ResetLuaObjects()
{
    eventTable.Reset();
    eventMethodTable.Reset();
    for (const auto& definition : ownedDefinitions)
        definition->ResetLuaObject();
}

Event* EventDefManager::NewEvent(EventDef* definition, const std::string& source, const std::string& destination,
                                 const std::vector<ParameterValue>& values)
{
    // Neither branch stamps the event or enters it in liveEvents; the caller does that through
    // StampEvent.
    if (usePool)
        return pool->GetEvent(definition, source, destination, values);
    return new Event(source, definition, destination, values);
}

void EventDefManager::StampEvent(Event* event)
{
    event->SetTimeCreation(GetCurrentTime());
    // Counted up before use, so events created at the same time can still be put in order.
    event->SetCreationCounter(++creationCounter);
    liveEvents.insert(event);
}

void EventDefManager::ReleaseEvent(Event* event)
{
    // The event is not taken out of liveEvents here; the destructor does that itself before each
    // call.
    if (usePool)
        pool->PutEvent(event);
    else
        delete event;
}

double EventDefManager::GetCurrentTime() const
{
    // Without a time modifier events are stamped with 0.0, which leaves the creation counter to
    // show their order.
    return timeModifier ? timeModifier->GetTime() : 0.0;
}

int EventDefManager::RegisterEventDefLUA(lua_State* L)
{
    std::size_t nameLength = 0;
    const char* const nameText = LuaPlus::CheckString(L, 2, &nameLength);
    const std::string name(nameText, nameLength);
    LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);

    std::vector<EventParameterDef> parameters;
    // Arguments after the name are optional: a missing or mistyped list gives no parameters, the
    // priority becomes 0 and both flags false.
    if (lua_istable(L, 3))
        parameters = ReadParameterList(LuaPlus::LuaObject(state, L, 3), name);
    const int32_t priority = lua_type(L, 4) == LUA_TNUMBER ? LuaPlus::NumberTo<int32_t>(lua_tonumber(L, 4)) : 0;
    // lua_toboolean takes every value but nil and false as true, even 0; the type test keeps a
    // number given here from switching the flag on.
    const bool exclusive = lua_isboolean(L, 5) && lua_toboolean(L, 5);
    const bool alone = lua_isboolean(L, 6) && lua_toboolean(L, 6);

    EventDef* const definition = RegisterEventDef(name, std::move(parameters), priority, exclusive, alone);

    LuaPlus::LuaObject table(state, L, 1);
    // For an event Foo, name_Foo is set to "Foo" and Foo to its definition table, so later lookups
    // need no __index call.
    table.SetString((kNamePrefix + name).c_str(), name.c_str(), static_cast<int>(name.size()));
    table.SetObject(name.c_str(), definition->GetLuaObject(state));
    return 0;
}

int EventDefManager::DereferenceEventLUA(lua_State* L)
{
    if (!lua_istable(L, 2))
        return 0;
    Event* const event = LuaPlus::ToObject<Event>(L, 2);
    // Raw access keeps metatables out: the fields must sit in this very table. Index 2 is
    // absolute, so the pushed values do not shift it.
    lua_pushliteral(L, "__reference");
    lua_rawget(L, 2);
    const bool hasHolder = lua_istable(L, -1);
    lua_pushliteral(L, "__object");
    lua_rawget(L, 2);
    // A table that claims an object but is no event of the kit's: released,
    // copied, or of another class.
    const bool claimsObject = !lua_isnil(L, -1);
    lua_pop(L, 2);
    // A table without __object is passed over in silence; one that has it but yields no event is
    // logged.
    if (!event) {
        if (claimsObject)
            SYS_LOG_ERROR(logger, "EventDefManager", "DereferenceEvent: the event is not live any more");
        return 0;
    }

    // The address alone proves nothing: a released event may be freed or
    // already serve as another one. A table whose holder let go is stale.
    const bool live = IsLiveEvent(event) && event->GetReferenceCount() > 0 &&
                      (!hasHolder || Event::GetFromLua(L, 2) == event);
    // The conditions above run left to right, so the reference count is read only after
    // IsLiveEvent has accepted the address.
    if (!live) {
        SYS_LOG_ERROR(logger, "EventDefManager", "DereferenceEvent: the event is not live any more");
        return 0;
    }
    event->RemoveReference();
    return 0;
}

int EventDefManager::IsValidLUA(lua_State* L)
{
    bool valid = false;
    if (lua_istable(L, 2)) {
        // The address found in the table is compared with the registered definitions one by one
        // and is not followed by the search. Anything without a match gives false.
        if (const EventDef* const object = LuaPlus::ToObject<EventDef>(L, 2))
            valid = std::any_of(definitions.begin(), definitions.end(),
                                [object](const auto& entry) { return entry.second == object; });
    }
    lua_pushboolean(L, valid);
    return 1;
}

} // namespace HSM
