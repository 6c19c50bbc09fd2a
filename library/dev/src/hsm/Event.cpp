/*
 * Implements the reference-counted event and its bridge to Lua. ToLua wraps an event in a table
 * with a holder, a piece of user data that owns one reference, and GetFromLua goes the other way,
 * accepting a table only while its holder still points to the same event. Script calls run through
 * Method, which resolves the event with SelfEvent before the function in the methods namespace
 * sees it. The count is shared by native EventPtr references and Lua holders; when it reaches
 * zero, RemoveReference returns the event to its manager, or deletes it when it has outlived that
 * manager.
 */
#include "library/dev/src/hsm/Event.h"

#include <locale>
#include <sstream>

#include "library/dev/src/hsm/EventDef.h"
#include "library/dev/src/hsm/EventDefManager.h"
#include "library/dev/src/hsm/HsmLog.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaDispatch.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/TimeModifier.h"

namespace HSM {

namespace {

// Registry key of the metatable shared by the holders of one state.
const char kHolderMetatableKey = 0;

// Declared ahead because the two functions need each other: FinaliseHolder compares against this
// metatable, and the metatable stores FinaliseHolder.
void PushHolderMetatable(lua_State* L);

// A script can call the metamethod itself: only a holder (released once).
int FinaliseHolder(lua_State* L)
{
    bool isHolder = false;
    // lua_getmetatable pushes a value only when it succeeds, so it stands last in the condition,
    // and the block pops exactly two values: the argument's metatable and the expected one.
    if (lua_type(L, 1) == LUA_TUSERDATA && lua_objlen(L, 1) == sizeof(EventLuaHolder) && lua_getmetatable(L, 1)) {
        PushHolderMetatable(L);
        isHolder = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 2);
    }
    // luaL_typerror raises a Lua error and does not return, so the cast below is reached only with
    // a real holder.
    if (!isHolder)
        return luaL_typerror(L, 1, "event holder");
    Event::ReleaseLuaHolder(static_cast<EventLuaHolder*>(lua_touserdata(L, 1)));
    return 0;
}

// Leaves exactly one value on the stack, the metatable, which it builds at the first use in a Lua
// state and finds in the registry from then on.
void PushHolderMetatable(lua_State* L)
{
    // The key is the address of the variable, not its value, so it cannot clash with string keys
    // in the registry.
    lua_pushlightuserdata(L, const_cast<char*>(&kHolderMetatableKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, &FinaliseHolder);
    lua_setfield(L, -2, "__gc");
    lua_pushlightuserdata(L, const_cast<char*>(&kHolderMetatableKey));
    // lua_rawset consumes the key and this copy; the original table stays on top as the result.
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes exactly one value for whatever kind is held, because callers return it as a single result
// or store it with lua_rawset at a fixed depth. The kind constants have to match the order of the
// variant's types: boost::get throws when asked for a type that is not held.
void PushParameterValue(lua_State* L, const ParameterValue& value)
{
    switch (value.which()) {
    case kAvatarIdKind:
        // Scripts see an avatar id as a plain Lua number, no different from the number kind below.
        lua_pushnumber(L, boost::get<uint32_t>(value));
        break;
    case kNumberKind:
        lua_pushnumber(L, boost::get<double>(value));
        break;
    case kVectorKind:
        LUA::PushVectorTable(L, boost::get<SPM::V3d>(value));
        break;
    case kBooleanKind:
        lua_pushboolean(L, boost::get<bool>(value));
        break;
    case kNumberMapKind: {
        const NumberMap& map = boost::get<NumberMap>(value);
        lua_createtable(L, 0, static_cast<int>(map.size()));
        for (const auto& entry : map) {
            lua_pushlstring(L, entry.first.data(), entry.first.size());
            lua_pushnumber(L, entry.second);
            // Pops the key and the value, so the map's table is on top again for the next entry.
            lua_rawset(L, -3);
        }
        break;
    }
    case kStringKind: {
        const std::string& text = boost::get<std::string>(value);
        // Pushed with its length, so a text with embedded zero bytes arrives whole.
        lua_pushlstring(L, text.data(), text.size());
        break;
    }
    default:
        lua_pushnil(L);
        break;
    }
}

// The event of argument 1 of a method call. A table whose holder was
// detached belongs to a released event: its "__object" may already serve
// another event or point to freed memory, so the call is refused.
Event& SelfEvent(lua_State* L)
{
    // The event used below does not come from this call but from GetFromLua, which also checks the
    // holder.
    LuaPlus::GetObjectArgument<Event>(L, 1);
    Event* const event = Event::GetFromLua(L, 1);
    if (!event)
        throw LuaPlus::LuaException("Event method called on a released event");
    return *event;
}

// Checks the type before reading, so a missing or wrong argument throws and leaves the event
// unchanged. Index 1 is the event's own table; the first real argument is at 2.
template <class T>
T Argument(lua_State* L, int index)
{
    if (!LPCD::Type<T>::Match(L, index))
        throw LuaPlus::LuaArgumentError(index, "bad argument");
    return LPCD::Type<T>::Get(L, index);
}

// Taking the function as a template parameter gives each script method its own plain C function,
// with no upvalue to carry. SelfEvent runs first, so F is not entered with a released event.
template <int (*F)(lua_State*, Event&)>
int Method(lua_State* L)
{
    return F(L, SelfEvent(L));
}

template <int (*F)(lua_State*, Event&)>
void RegisterMethod(LuaPlus::LuaObject& table, const char* name)
{
    // SelfEvent and Argument report errors with C++ exceptions, so the function is registered
    // through the Guarded wrapper and not directly.
    table.Register(name, &LuaPlus::Guarded<&Method<F>>);
}

namespace methods {

int GetName(lua_State* L, Event& event)
{
    LPCD::Push(L, event.GetName());
    return 1;
}

int GetSource(lua_State* L, Event& event)
{
    LPCD::Push(L, event.GetSource());
    return 1;
}

int GetDestination(lua_State* L, Event& event)
{
    LPCD::Push(L, event.GetDestination());
    return 1;
}

int ToString(lua_State* L, Event& event)
{
    LPCD::Push(L, event.ToString());
    return 1;
}

// The creation time takes part in Dispatcher::IsBefore, where it decides between events of equal
// priority and time-out.
int SetTimeCreation(lua_State* L, Event& event)
{
    event.SetTimeCreation(Argument<double>(L, 2));
    return 0;
}

int GetTimeCreation(lua_State* L, Event& event)
{
    lua_pushnumber(L, event.GetTimeCreation());
    return 1;
}

int IsExclusive(lua_State* L, Event& event)
{
    lua_pushboolean(L, event.IsExclusive());
    return 1;
}

int IsAlone(lua_State* L, Event& event)
{
    lua_pushboolean(L, event.IsAlone());
    return 1;
}

int GetPriority(lua_State* L, Event& event)
{
    lua_pushnumber(L, event.GetPriority());
    return 1;
}

int HasParameter(lua_State* L, Event& event)
{
    lua_pushboolean(L, event.HasParameter(Argument<std::string>(L, 2)));
    return 1;
}

int HasTimeOutDate(lua_State* L, Event& event)
{
    lua_pushboolean(L, event.HasTimeOutDate());
    return 1;
}

// Gives 0 both when no date was set and when 0 was set; HasTimeOutDate tells the two apart.
int GetTimeOutDate(lua_State* L, Event& event)
{
    lua_pushnumber(L, event.GetTimeOutDate());
    return 1;
}

int SetTimeOutDate(lua_State* L, Event& event)
{
    event.SetTimeOutDate(Argument<double>(L, 2));
    return 0;
}

// Changes only the flag; the time-out date stays as it was.
int SetTimerAborted(lua_State* L, Event& event)
{
    event.SetTimerAborted(Argument<bool>(L, 2));
    return 0;
}

int IsTimerAborted(lua_State* L, Event& event)
{
    lua_pushboolean(L, event.IsTimerAborted());
    return 1;
}

int GetCreationCounter(lua_State* L, Event& event)
{
    lua_pushnumber(L, event.GetCreationCounter());
    return 1;
}

// An unknown name returns no value and logs nothing, unlike the native Event::GetParameter, which
// logs an error and returns a default.
int GetParameter(lua_State* L, Event& event)
{
    const std::size_t index = event.GetDefinition()->FindParameter(Argument<std::string>(L, 2));
    // The constructor does not compare the number of values with the definition, so both bounds
    // count: with three declared parameters and two values, index 2 is found but refused.
    if (index == EventDef::kNoParameter || index >= event.GetParameterValues().size())
        return 0;
    PushParameterValue(L, event.GetParameterValues()[index]);
    return 1;
}

int SetParameter(lua_State* L, Event& event)
{
    // Called only for its type check; the name itself travels on as a Lua object in the next call.
    Argument<std::string>(L, 2);
    LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);
    // Works on the event's own value vector by reference, so the change is visible to whoever else
    // holds this event.
    SetParameterFromLua(LuaPlus::LuaObject(state, L, 2), LuaPlus::LuaObject(state, L, 3), *event.GetDefinition(),
                        event.GetParameterValues());
    return 0;
}

// Builds a fresh table from parameter name to value at each call; writing to it does not change
// the event.
int GetParametersTable(lua_State* L, Event& event)
{
    const EventDef& definition = *event.GetDefinition();
    const std::vector<ParameterValue>& values = event.GetParameterValues();
    lua_createtable(L, 0, static_cast<int>(values.size()));
    // Stops at the shorter of the two lists: three values with two declared names give two
    // entries.
    for (std::size_t i = 0; i < values.size() && i < definition.GetParameterCount(); ++i) {
        const std::string& name = definition.GetParameters()[i].name;
        lua_pushlstring(L, name.data(), name.size());
        // A value pushed as nil leaves its name out of the table, since storing nil in Lua creates
        // no entry.
        PushParameterValue(L, values[i]);
        lua_rawset(L, -3);
    }
    return 1;
}

int SetSource(lua_State* L, Event& event)
{
    event.SetSource(Argument<std::string>(L, 2));
    return 0;
}

int SetDestination(lua_State* L, Event& event)
{
    event.SetDestination(Argument<std::string>(L, 2));
    return 0;
}

} // namespace methods

} // namespace

void Event::ReleaseLuaHolder(EventLuaHolder* holder)
{
    Event* const event = holder->event;
    // A detached holder owns nothing any more. This also makes a second run of the finaliser
    // harmless to the count.
    if (!event)
        return;
    // The holder is unhooked from both sides before the reference goes: RemoveReference may hand
    // the event back or delete it, after which luaHolders must not be touched, and its own
    // detaching must not meet a holder that is being collected.
    holder->event = nullptr;
    event->luaHolders.erase(holder);
    // Run by the script collector: nothing may escape into Lua.
    try {
        event->RemoveReference();
    } catch (...) {
    }
}

// The count starts at zero; the first EventPtr or ToLua call takes the first reference. The values
// are copied as given, in parameter order.
Event::Event(const std::string& source, EventDef* definition, const std::string& destination,
             const std::vector<ParameterValue>& values)
    : definition(definition), source(source), destination(destination), parameterValues(values)
{
}

Event::~Event()
{
    // Holders can outlive the event in Lua memory. With their pointers nulled, a later collection
    // does not reach into the destroyed object.
    DetachLuaHolders();
}

// Meant for an event nobody refers to: the count is set back to zero and the holder set is not
// touched. Creation time and creation counter keep their earlier values until their setters are
// called.
void Event::Reinitialise(EventDef* newDefinition, const std::string& newSource, const std::string& newDestination,
                         const std::vector<ParameterValue>& values)
{
    definition = newDefinition;
    source = newSource;
    destination = newDestination;
    parameterValues = values;
    timeOutDate = 0.0;
    timerAborted = false;
    hasTimeOutDate = false;
    referenceCount = 0;
}

// This and the getters below that read the definition need it to be set; LeaveManager clears it on
// an event that stays referenced after its manager.
EventDefManager* Event::GetManager() const
{
    return definition->GetManager();
}

const std::string& Event::GetName() const
{
    return definition->GetName();
}

int32_t Event::GetPriority() const
{
    return definition->GetPriority();
}

bool Event::IsExclusive() const
{
    return definition->IsExclusive();
}

bool Event::IsAlone() const
{
    return definition->IsAlone();
}

bool Event::HasParameter(const std::string& name) const
{
    return definition->HasParameter(name);
}

void Event::SetParameter(const std::string& name, const ParameterValue& value)
{
    const std::size_t index = definition->FindParameter(name);
    // Checks the position against the values as well as the name against the definition, because
    // the two lists may differ in length.
    if (index == EventDef::kNoParameter || index >= parameterValues.size()) {
        SYS_LOG_ERROR(logger, "Event", "SetParameter: event %s has no parameter %s", GetName().c_str(), name.c_str());
        return;
    }
    parameterValues[index] = value;
}

ParameterValue Event::GetParameter(const std::string& name) const
{
    const std::size_t index = definition->FindParameter(name);
    if (index == EventDef::kNoParameter || index >= parameterValues.size()) {
        SYS_LOG_ERROR(logger, "Event", "GetParameter: event %s has no parameter %s", GetName().c_str(), name.c_str());
        return ParameterValue();
    }
    return parameterValues[index];
}

ParameterValue Event::GetParameterAt(std::size_t index) const
{
    if (index >= parameterValues.size()) {
        SYS_LOG_ERROR(logger, "Event", "GetParameterAt: event %s has no parameter at %zu", GetName().c_str(), index);
        return ParameterValue();
    }
    return parameterValues[index];
}

std::string Event::ToString() const
{
    std::ostringstream text;
    // The global locale could bring a decimal comma or digit grouping; the classic one keeps the
    // text the same everywhere. With fixed notation and six digits, 1.5 is written as 1.500000.
    text.imbue(std::locale::classic());
    text.setf(std::ios::fixed, std::ios::floatfield);
    text.precision(6);

    // The loop times come from the manager's time modifier and are written as zero when it has
    // none.
    const SYS::AbstractTimeModifier* const modifier = GetManager()->GetTimeModifier();
    text << "[ Sim=" << (modifier ? modifier->GetPreviousLoopTime() : 0.0) << "<->"
         << (modifier ? modifier->GetCurrentLoopTime() : 0.0) << " |Ct = " << (modifier ? modifier->GetTime() : 0.0)
         << " ]";
    text << " event: { name = " << GetName() << " TimeOutDate = " << timeOutDate << " TimeCreated = " << timeCreation
         << " _src = " << source << " _dest = " << destination << " priority = " << GetPriority()
         << " TimerAborted = " << (timerAborted ? 1 : 0) << " }\n";
    const std::vector<EventParameterDef>& parameters = definition->GetParameters();
    for (std::size_t i = 0; i < parameters.size() && i < parameterValues.size(); ++i)
        text << "------------------------------------------- > Attribute " << parameters[i].name << " = "
             << ParameterValueToString(parameterValues[i]) << "\n";
    return text.str();
}

// Builds a table bound to this event, with the shared method table as metatable and a
// "__reference" subtable whose "__object" is the holder. An event with one native reference that
// is passed to scripts twice has a count of 3, and needs both tables collected and the native
// reference dropped before it is released.
LuaPlus::LuaObject Event::ToLua(LuaPlus::LuaState* state)
{
    const LuaPlus::LuaObject& methods = GetManager()->GetEventMethodTable(state);
    lua_State* const L = state->GetCState();
    const LuaPlus::LuaStackTopRestore restore(L);

    lua_createtable(L, 0, 2);
    const int table = lua_gettop(L);
    LuaPlus::BindObject(L, table, this);
    methods.Push(L);
    lua_setmetatable(L, table);

    lua_createtable(L, 0, 1);
    auto* const holder = static_cast<EventLuaHolder*>(lua_newuserdata(L, sizeof(EventLuaHolder)));
    // Filled in before the metatable is attached, because from then on FinaliseHolder accepts this
    // user data and reads the pointer. The count and the set change together: each holder in
    // luaHolders stands for one reference.
    holder->event = this;
    ++referenceCount;
    luaHolders.insert(holder);
    PushHolderMetatable(L);
    lua_setmetatable(L, -2);
    // Each lua_setfield pops the value it stores: first the holder goes into the subtable, then
    // the subtable into the event's table.
    lua_setfield(L, -2, "__object");
    lua_setfield(L, table, "__reference");

    // The handle is made while the table is still on the stack; the restore guard removes it only
    // after the return value exists.
    return LuaPlus::LuaObject(state, L, table);
}

// Does not lower the count. A caller that detaches holders of a living event has to account for
// their references, as LeaveManager does.
void Event::DetachLuaHolders()
{
    for (EventLuaHolder* holder : luaHolders)
        holder->event = nullptr;
    luaHolders.clear();
}

void Event::LeaveManager()
{
    // Has to precede the detaching, which empties the set. With a count of 3 and two holders, 1
    // remains, so the definition is cleared; with a count of 2, nothing remains and the definition
    // is kept. The event is not freed here in either case.
    referenceCount -= static_cast<int32_t>(luaHolders.size());
    DetachLuaHolders();
    if (referenceCount > 0)
        definition = nullptr;
}

void Event::RemoveReference()
{
    if (--referenceCount != 0)
        return;
    DetachLuaHolders();
    // A missing definition marks an event that outlived its manager. It has no pool to return to
    // and deletes itself, so it must have been allocated with new.
    if (!definition) {
        delete this;
        return;
    }
    // The event leaves the live set before it is released. ReleaseEvent has to stay the last step,
    // because the manager may reuse or free the object from then on.
    EventDefManager* const manager = GetManager();
    manager->RemoveLiveEvent(this);
    manager->ReleaseEvent(this);
}

// The names are what scripts call, so renaming one breaks them. The functions live in one table
// that ToLua attaches as metatable, and are not copied into each event's table.
void Event::RegisterLuaMethods(LuaPlus::LuaObject& methodTable)
{
    RegisterMethod<&methods::GetName>(methodTable, "GetName");
    RegisterMethod<&methods::GetSource>(methodTable, "GetSource");
    RegisterMethod<&methods::GetDestination>(methodTable, "GetDestination");
    RegisterMethod<&methods::ToString>(methodTable, "ToString");
    RegisterMethod<&methods::SetTimeCreation>(methodTable, "SetTimeCreation");
    RegisterMethod<&methods::GetTimeCreation>(methodTable, "GetTimeCreation");
    RegisterMethod<&methods::IsExclusive>(methodTable, "IsExclusive");
    RegisterMethod<&methods::IsAlone>(methodTable, "IsAlone");
    RegisterMethod<&methods::GetPriority>(methodTable, "GetPriority");
    RegisterMethod<&methods::HasParameter>(methodTable, "HasParameter");
    RegisterMethod<&methods::HasTimeOutDate>(methodTable, "HasTimeOutDate");
    RegisterMethod<&methods::GetTimeOutDate>(methodTable, "GetTimeOutDate");
    RegisterMethod<&methods::SetTimeOutDate>(methodTable, "SetTimeOutDate");
    RegisterMethod<&methods::SetTimerAborted>(methodTable, "SetTimerAborted");
    RegisterMethod<&methods::IsTimerAborted>(methodTable, "IsTimerAborted");
    RegisterMethod<&methods::GetCreationCounter>(methodTable, "GetCreationCounter");
    RegisterMethod<&methods::GetParameter>(methodTable, "GetParameter");
    RegisterMethod<&methods::SetParameter>(methodTable, "SetParameter");
    RegisterMethod<&methods::GetParametersTable>(methodTable, "GetParametersTable");
    RegisterMethod<&methods::SetSource>(methodTable, "SetSource");
    RegisterMethod<&methods::SetDestination>(methodTable, "SetDestination");
}

Event* Event::GetFromLua(const LuaPlus::LuaObject& table)
{
    lua_State* const L = table.GetCState();
    // An empty handle has no Lua state, so this is checked before anything is pushed.
    if (!L || !table.IsTable())
        return nullptr;
    const LuaPlus::LuaStackTopRestore restore(L);
    table.Push(L);
    return GetFromLua(L, lua_gettop(L));
}

Event* Event::GetFromLua(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TTABLE)
        return nullptr;
    const int top = lua_gettop(L);
    // Made absolute because the pushes below would shift a relative index: with three values on
    // the stack, -1 becomes 3.
    if (index < 0)
        index = top + index + 1;
    Event* found = nullptr;
    // Only compared at first, not followed: the pointer may be stale until a holder confirms it.
    Event* const object = LuaPlus::ToObject<Event>(L, index);
    lua_pushnil(L);
    lua_pushliteral(L, "__reference");
    // Raw access reads only what is stored in the table itself and runs no metamethods.
    lua_rawget(L, index);
    if (object && lua_istable(L, -1)) {
        lua_pushliteral(L, "__object");
        lua_rawget(L, -2);
        // Only a holder of this kind, still owning the same event, vouches for it.
        if (lua_type(L, -1) == LUA_TUSERDATA && lua_objlen(L, -1) == sizeof(EventLuaHolder) &&
            lua_getmetatable(L, -1)) {
            PushHolderMetatable(L);
            const bool isHolder = lua_rawequal(L, -1, -2) != 0;
            // At this point the holder is third from the top, below its own metatable and the
            // expected one. It is read only once isHolder is true, since other user data of the
            // same size could hold anything.
            const auto* const holder = static_cast<const EventLuaHolder*>(lua_touserdata(L, -3));
            if (isHolder && holder->event == object)
                found = holder->event;
        }
    }
    // The number of values pushed depends on how far the checks got, so the stack is cut back to
    // its starting height and not popped by count.
    lua_settop(L, top);
    return found;
}

} // namespace HSM
