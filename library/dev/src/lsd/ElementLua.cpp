/*
 * Ties an Element to its Lua table and stops script calls on elements that are gone. The shared
 * state is a locked set of live addresses, which the closures put around methods, component
 * functions and attribute accessors consult before they follow a pointer. FillLuaObject builds a
 * table in a fixed order: attributes and their guard, components, the bound pointer, then a
 * metatable leading to methods shared by type name. ProtectDeletedLuaObject later turns such a
 * table into a shell that logs. Functions waiting for a model sit in a map keyed by element until
 * they run or the element is unregistered.
 */
#include "library/dev/src/lsd/ElementLua.h"

#include <atomic>
#include <cinttypes>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <unordered_set>

#include "library/dev/src/lsd/AbstractModel.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/ElementComponent.h"
#include "library/dev/src/lsd/EltDef.h"
#include "library/dev/src/lsd/GameComputations.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace LSD {

namespace {

// Addresses are kept as plain `const void*`, so a pointer of unknown state can be looked up
// without being followed. The mutex covers the set only; a positive answer does not keep the
// element alive.
struct LiveElements
{
    std::mutex mutex;
    std::unordered_set<const void*> elements;
};

// Built on first use, so an element created during static initialisation still finds a constructed
// set.
LiveElements& GetLiveElements()
{
    static LiveElements live;
    return live;
}

// Model-loaded functions waiting for their element's model; main thread only.
std::multimap<const Element*, LuaPlus::LuaObject>& PendingModelLoadedFunctions()
{
    // A multimap, because one element can have several functions waiting; equal keys keep the
    // order in which they were added.
    static std::multimap<const Element*, LuaPlus::LuaObject> pending;
    return pending;
}

// Counts up across elements, giving "anonymous_0", "anonymous_1" and so on. Atomic, so two threads
// cannot draw the same number.
std::atomic<unsigned> anonymousElementCounter{0};

void LogDeadElementCall(lua_State* L)
{
    SYS_LOG_ERROR(Logger(), "Elt_ABC_LUA", "Trying to call a method from a deleted element");
    LUA::LogDeletedElementAccess(L, Logger());
}

// Stands in for the function fields of a deleted element's table. Returning no results makes the
// call read as nil in the script.
int AccessToDeletedElementMethod(lua_State* L)
{
    LogDeadElementCall(L);
    return 0;
}

int SettingAttributeToDeletedElement(lua_State* L)
{
    SYS_LOG_ERROR(Logger(), "Elt_ABC_LUA", "Trying to set an attribute to a deleted element");
    LUA::LogDeletedElementAccess(L, Logger());
    return 0;
}

// Answers the number 0 rather than nil, so script arithmetic goes on: `attributes.x + 1` gives 1
// on a dead element.
int GettingAttributeFromDeletedElement(lua_State* L)
{
    SYS_LOG_ERROR(Logger(), "Elt_ABC_LUA", "Trying to get an attribute from a deleted element");
    LUA::LogDeletedElementAccess(L, Logger());
    lua_pushnumber(L, 0);
    return 1;
}

// The object of the table at `index` as a T, or null (not bound, released,
// of another class).
template <class T>
T* EltRawObjectOf(lua_State* L, int index)
{
    return lua_type(L, index) == LUA_TTABLE ? LuaPlus::ToObject<T>(L, index) : nullptr;
}

// A value the kit bound as a T whose object has gone since.
template <class T>
bool EltIsReleased(lua_State* L, int index)
{
    // Kinds are compared by address, so a table released as another class answers false here.
    return lua_type(L, index) == LUA_TTABLE && LuaPlus::FindReleasedKind(L, index) == &LuaPlus::KindOf<T>();
}

// Upvalue 1: the method. A call on a dead element's table stops here;
// anything else (a stale shell, no element at all) reaches the method and
// its own errors. No C++ object lives across lua_call.
int CheckedElementMethod(lua_State* L)
{
    // A copy of a dead element's "__object" is compared, never followed.
    Element* const object = EltRawObjectOf<Element>(L, 1);
    // When no bound object comes back, a table may still carry an address. It is used only for the
    // lookup in the live set.
    const void* const claimed =
        object ? static_cast<const void*>(object) : (lua_istable(L, 1) ? LuaPlus::ClaimedAddress(L, 1) : nullptr);
    if ((claimed && !IsLiveElement(claimed)) || EltIsReleased<Element>(L, 1)) {
        LogDeadElementCall(L);
        return 0;
    }
    // With the element and two arguments the top is 3. Pushing the method makes it 4, lua_insert
    // moves it to slot 1, and lua_call takes 4 - 1 = 3 arguments. Afterwards only the results are
    // left, so the top is their count.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// The element must be found live before GetComponents reads it. The component is only compared by
// address, so one already removed from a living element gives false without being touched.
bool EltOwnsComponent(const void* element, const void* component)
{
    if (!element || !IsLiveElement(element))
        return false;
    for (const ElementComponent* owned : static_cast<const Element*>(element)->GetComponents()) {
        if (owned == component)
            return true;
    }
    return false;
}

// Upvalues: the method, the element. The component must still be one of
// the live element's.
int CheckedComponentMethod(lua_State* L)
{
    ElementComponent* const component = EltRawObjectOf<ElementComponent>(L, 1);
    if ((component && !EltOwnsComponent(lua_touserdata(L, lua_upvalueindex(2)), component)) ||
        EltIsReleased<ElementComponent>(L, 1)) {
        LogDeadElementCall(L);
        return 0;
    }
    // The same shuffle as in CheckedElementMethod: the wrapped function goes below its arguments,
    // and what remains after the call is its results.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Upvalues: the holder's own "__index" or "__newindex", the element, whether
// it reads. A throw-away table outlives its element: its attributes then
// read 0 and take no writes.
int CheckedAttributeAccess(lua_State* L)
{
    // The element's address comes from the closure, not from the table the script passes, and is
    // checked before the original accessor runs.
    if (!IsLiveElement(lua_touserdata(L, lua_upvalueindex(2)))) {
        if (lua_toboolean(L, lua_upvalueindex(3)))
            return GettingAttributeFromDeletedElement(L);
        return SettingAttributeToDeletedElement(L);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Replaces both accessors in the metatable of `attributes` with checked closures. They hold this
// element's address, so the metatable must belong to this element alone, and a second run would
// wrap the wrappers.
void EltGuardAttributesTable(lua_State* L, int table, Element* element)
{
    lua_pushliteral(L, "attributes");
    lua_rawget(L, table);
    // lua_getmetatable pushes nothing when there is no metatable, so only the `attributes` value
    // has to be popped.
    if (!lua_getmetatable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    const int meta = lua_gettop(L);
    for (const char* key : {"__index", "__newindex"}) {
        lua_getfield(L, meta, key);
        lua_pushlightuserdata(L, element);
        // The third character tells the two keys apart: "__index" has 'i' there and "__newindex"
        // has 'n', so the flag is true for reads.
        lua_pushboolean(L, key[2] == 'i');
        lua_pushcclosure(L, &CheckedAttributeAccess, 3);
        lua_setfield(L, meta, key);
    }
    lua_pop(L, 2);
}

// Wraps each function of the table at `table` in `checker`, with `extra`
// (when not null) as second upvalue.
void EltWrapFunctions(lua_State* L, int table, lua_CFunction checker, void* extra)
{
    // `table` must be an absolute index, since the pushes below would shift a negative one.
    // Functions added after this pass stay unwrapped.
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        if (lua_isfunction(L, -1)) {
            // key, value -> key, key, closure(value[, extra])
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            int upvalues = 1;
            if (extra) {
                lua_pushlightuserdata(L, extra);
                upvalues = 2;
            }
            lua_pushcclosure(L, checker, upvalues);
            // Only the value of an existing key changes, which Lua permits during lua_next. The
            // rawset uses up one copy of the key and leaves the other for the next step.
            lua_rawset(L, table);
        } else {
            lua_pop(L, 1);
        }
    }
}

// "components".__index (components table, name): the component's table,
// made on first use.
int LuaFindComponent(lua_State* L)
{
    const char* const name = LuaPlus::CheckString(L, 2);
    // FillLuaObject binds the components table to the element itself, which is why argument 1
    // yields an Element here.
    Element* const object = EltRawObjectOf<Element>(L, 1);
    if (!object && EltIsReleased<Element>(L, 1))
        LogDeadElementCall(L);
    if (!object)
        return 0;
    if (!IsLiveElement(object)) {
        LogDeadElementCall(L);
        return 0;
    }
    Element* const element = object;
    ElementComponent* const component = element->GetComponent(name);
    if (!component)
        return 0;
    LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);
    LuaPlus::LuaObject components(state, L, 1);
    // Created inside the components table, so a later read under the component's own name finds it
    // there and `__index` is not called again.
    LuaPlus::LuaObject table = components.CreateTable(component->GetName().c_str());
    LuaPlus::BindObject(table, component);
    component->RegisterLuaMethods(table);
    // Wrapping has to follow RegisterLuaMethods, as only functions already in the table are
    // covered. The element goes along as second upvalue for the ownership check.
    table.Push(L);
    EltWrapFunctions(L, lua_gettop(L), &CheckedComponentMethod, element);
    return 1;
}

// Nil when any step is no table.
LuaPlus::LuaObject EltFindInLevelAll(LuaPlus::LuaState* state, const std::string& name)
{
    LuaPlus::LuaObject value = state->GetGlobals();
    for (const char* key : {"universe", "Level", "All"}) {
        value = value.IsTable() ? value.GetByName(key) : LuaPlus::LuaObject();
        if (!value.IsTable())
            return LuaPlus::LuaObject();
    }
    return value.GetByName(name.c_str());
}

// A raw read: the element's table has a metatable.
LuaPlus::LuaObject EltRawField(const LuaPlus::LuaObject& table, const char* key)
{
    // lua_rawget skips `__index`, so a field the element lacks is not answered from the shared
    // method table. The returned object is built before `restore` resets the stack.
    lua_State* const L = table.GetCState();
    const LuaPlus::LuaStackTopRestore restore(L);
    table.Push(L);
    lua_pushstring(L, key);
    lua_rawget(L, -2);
    return LuaPlus::LuaObject(table.GetState(), L, -1);
}

// The functions are copied out and erased before the first one runs, so a function that sets
// another or destroys the element cannot upset the iteration. Each has its own try block: a
// failing one is reported and the rest still run.
void RunModelLoadedFunctions(Element* element)
{
    auto& pending = PendingModelLoadedFunctions();
    const auto range = pending.equal_range(element);
    std::vector<LuaPlus::LuaObject> functions;
    for (auto it = range.first; it != range.second; ++it)
        functions.push_back(it->second);
    pending.erase(range.first, range.second);
    for (const LuaPlus::LuaObject& function : functions) {
        if (function.IsNil())
            continue;
        try {
            LuaPlus::LuaFunction<void> call(function);
            call();
        } catch (const LuaPlus::LuaException& exception) {
            LUA::ReportException(exception);
        }
    }
}

} // namespace

// Until this has run, the guards treat the element as deleted, so it must come before scripts get
// to use the element's table.
void RegisterLiveElement(const Element* element)
{
    LiveElements& live = GetLiveElements();
    const std::lock_guard<std::mutex> lock(live.mutex);
    live.elements.insert(element);
}

void UnregisterLiveElement(const Element* element)
{
    {
        // The inner block releases the mutex before the waiting Lua functions are dropped.
        LiveElements& live = GetLiveElements();
        const std::lock_guard<std::mutex> lock(live.mutex);
        live.elements.erase(element);
    }
    // The map is keyed by address, so functions left behind would pass to a later element created
    // at the same place.
    PendingModelLoadedFunctions().erase(element);
}

bool IsLiveElement(const void* object)
{
    LiveElements& live = GetLiveElements();
    const std::lock_guard<std::mutex> lock(live.mutex);
    return live.elements.count(object) != 0;
}

// Null covers both a wrong argument and a dead element; only the dead one is logged. Callers have
// to test the result.
Element* LuaGetElement(lua_State* L, int index)
{
    Element* const object = EltRawObjectOf<Element>(L, index);
    if (!object && EltIsReleased<Element>(L, index))
        LogDeadElementCall(L);
    if (!object)
        return nullptr;
    if (!IsLiveElement(object)) {
        LogDeadElementCall(L);
        return nullptr;
    }
    return object;
}

// Decides whether an argument fits an Element* parameter. Nil fits and becomes null, while a
// missing argument does not. A dead element's table also fits, so the call goes ahead with the
// null that LuaGetElement returns.
bool LuaMatchElement(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    if (type == LUA_TNIL)
        return true;
    Element* const object = EltRawObjectOf<Element>(L, index);
    // A dead element's table stands for nil.
    if (!object && EltIsReleased<Element>(L, index)) {
        LogDeadElementCall(L);
        return true;
    }
    if (!object)
        return false;
    if (!IsLiveElement(object))
        LogDeadElementCall(L);
    return true;
}

// An element without a lasting table may get a new one on each push, so two pushes need not
// compare equal in Lua.
void LuaPushElement(lua_State* L, Element* element)
{
    if (!element) {
        lua_pushnil(L);
        return;
    }
    element->GetLuaObject(LuaPlus::LuaState::CastState(L)).Push(L);
}

// Catches nothing, unlike the Element callbacks below; the caller has to handle the exception.
void LuaCallObjectFunction(const LuaPlus::LuaObject& function, const LuaPlus::LuaObject& object,
                           const std::string& text)
{
    LuaPlus::LuaFunction<void> call(function);
    call(object, text);
}

// No second upvalue is passed because the method table is shared by many elements; the closure
// takes the element from argument 1. Call it once, after the methods are registered.
void GuardElementMethods(LuaPlus::LuaObject& table)
{
    if (!table.IsTable())
        return;
    lua_State* const L = table.GetCState();
    const LuaPlus::LuaStackTopRestore restore(L);
    table.Push(L);
    EltWrapFunctions(L, lua_gettop(L), &CheckedElementMethod, nullptr);
}

void Element::InitLuaObject(LuaPlus::LuaObject& parent)
{
    SYS_LOG_DEBUG(Logger(), "Elt_ABC_LUA", "Creating Lua object for element %s (address %" PRIxPTR ")", name.c_str(),
                  reinterpret_cast<uintptr_t>(this));
    // An existing table is placed under the parent as it is, so fields that scripts stored in it
    // survive.
    if (!luaObject.IsNil() && luaObject.GetState() != nullptr) {
        parent.SetObject(GetLuaKey(parent).c_str(), luaObject);
        return;
    }
    luaObject = CreateLuaObject(parent);
}

LuaPlus::LuaObject Element::CreateLuaObject(LuaPlus::LuaObject& parent)
{
    // The name must be settled before GetLuaKey uses it, and the generated one stays with the
    // element.
    if (name.empty())
        name = "anonymous_" + std::to_string(anonymousElementCounter++);
    LuaPlus::LuaObject table = parent.CreateTable(GetLuaKey(parent).c_str());
    FillLuaObject(table);
    return table;
}

// Uses the plain name while it is free in the parent. If "door" is taken and the unique id is 12,
// the key becomes "door12".
std::string Element::GetLuaKey(const LuaPlus::LuaObject& parent) const
{
    if (parent.GetByName(name.c_str()).IsNil())
        return name;
    std::ostringstream key;
    key << name << GetAttribute(Key::UniqueId);
    return key.str();
}

void Element::FillLuaObject(LuaPlus::LuaObject& table)
{
    LuaPlus::LuaState* const state = table.GetState();
    lua_State* const L = table.GetCState();
    const LuaPlus::LuaStackTopRestore restore(L);
    CreateLuaAttributesTable(table, *this);
    table.Push(L);
    // Comes after CreateLuaAttributesTable, whose accessors it wraps.
    EltGuardAttributesTable(L, lua_gettop(L), this);
    lua_pop(L, 1);

    LuaPlus::LuaObject components = table.CreateTable("components");
    LuaPlus::BindObject(components, this);
    LuaPlus::LuaObject componentsMeta;
    componentsMeta.AssignNewTable(state);
    componentsMeta.Register("__index", &LuaPlus::Guarded<&LuaFindComponent>);
    components.SetMetaTable(componentsMeta);

    LuaPlus::BindObject(table, this);
    table.SetString("name", name.c_str(), int(name.size()));
    // A Lua value belongs to one state, so the definition's table is linked only when it lives in
    // this one.
    if (definition && definition->GetLuaTable().GetState() == state && !definition->GetLuaTable().IsNil())
        table.SetObject("def", definition->GetLuaTable());
    table.CreateTable("stringAttributes");

    LuaPlus::LuaObject globals = state->GetGlobals();
    LuaPlus::LuaObject lsd = LUA::GetOrCreateTable(globals, "LSD");
    LuaPlus::LuaObject metatables = LUA::GetOrCreateTable(lsd, "ElementMetatables");
    const std::string typeName = definition ? definition->GetTypeName() : std::string();
    LuaPlus::LuaObject methods = metatables.GetByName(typeName.c_str());
    // The first element of a type name fills the method table and later ones reuse it. Elements
    // with the same type name must therefore register the same methods.
    if (methods.IsNil()) {
        methods = metatables.CreateTable(typeName.c_str());
        RegisterLuaMethods(methods);
        GuardElementMethods(methods);
    }
    // Each element has its own metatable, so changing it on one table leaves the others alone.
    // `__index` is asked only for missing keys, so a field set on the element hides the shared
    // method of that name.
    LuaPlus::LuaObject meta;
    meta.AssignNewTable(state);
    meta.SetObject("__index", methods);
    table.SetMetaTable(meta);
}

// Tries the element's own table, then the one filed under its name in universe.Level.All, and last
// builds a table that is not stored in `luaObject`. Without a state the answer is nil.
LuaPlus::LuaObject Element::GetLuaObject(LuaPlus::LuaState* state)
{
    if (!state && computations)
        state = computations->GetLuaState();
    if (!state)
        return LuaPlus::LuaObject();
    if (state == luaObject.GetState() && !luaObject.IsNil())
        return luaObject;
    const LuaPlus::LuaStackTopRestore restore(state->GetCState());
    if (!name.empty()) {
        LuaPlus::LuaObject found = EltFindInLevelAll(state, name);
        if (!found.IsNil())
            return found;
    }
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    FillLuaObject(table);
    return table;
}

// The value lives in the `stringAttributes` of whatever table GetLuaObject returns, and lasts as
// long as that table.
void Element::SetStringAttribute(const std::string& key, const std::string& value)
{
    try {
        LuaPlus::LuaObject table = GetLuaObject(nullptr);
        if (!table.IsTable())
            return;
        LuaPlus::LuaObject strings = EltRawField(table, "stringAttributes");
        if (strings.IsTable())
            strings.SetString(key.c_str(), value.c_str(), int(value.size()));
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
}

// Works on the stored table only; an element that never got one through InitLuaObject is skipped.
void Element::CallComputeFunction()
{
    if (luaObject.IsNil() || computeFunction.IsNil())
        return;
    try {
        LuaPlus::LuaFunction<void> call(computeFunction);
        call(luaObject);
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
}

void Element::CallLuaHandleGraphicChanges()
{
    if (luaObject.IsNil() || !luaObject.IsTable())
        return;
    try {
        // The raw read means only a handler stored on this very table counts; having none is
        // normal and not logged.
        const LuaPlus::LuaObject handler = EltRawField(luaObject, "HandleGraphicChanges");
        if (handler.IsFunction()) {
            LuaPlus::LuaFunction<void> call(handler);
            call(luaObject);
        }
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
}

void Element::CallCustomEvent(const std::string& event)
{
    LuaPlus::LuaState* const state = computations ? computations->GetLuaState() : nullptr;
    try {
        const LuaPlus::LuaObject function = state ? state->GetGlobal("CallCustomEvent") : LuaPlus::LuaObject();
        if (!function.IsFunction()) {
            SYS_LOG_ERROR(Logger(), "Elt_ABC_LUA",
                          "Element '%s' receive a CustomEvent '%s' but there is no CallCustomEvent function defined",
                          name.c_str(), event.c_str());
            return;
        }
        LuaPlus::LuaFunction<void> call(function);
        // GetLuaObject also serves elements without a stored table, so they can receive events
        // too.
        call(GetLuaObject(state), event);
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
}

void Element::SetOnModelLoadedFunction(const LuaPlus::LuaObject& function)
{
    // Without a model instance the function is dropped, not kept for a later model.
    if (!model || !model->HasInstance())
        return;
    if (model->IsReady()) {
        // A ready model still goes through the queue, so functions already waiting run first, and
        // all of them before this call returns.
        PendingModelLoadedFunctions().emplace(this, function);
        RunModelLoadedFunctions(this);
        return;
    }
    // Queued before RunWhenDataLoaded, so the function is in place however soon the data arrives.
    // Two functions set while loading cause two posted runs: the first takes both, the second
    // finds nothing.
    PendingModelLoadedFunctions().emplace(this, function);
    // The instance may finish on the loading thread: only the handle crosses.
    const std::weak_ptr<ElementHandle> weak = GetHandle();
    model->RunWhenDataLoaded([weak] {
        if (const std::shared_ptr<ElementHandle> target = weak.lock()) {
            // The pending map is for the main thread only, so the run is posted instead of made
            // here. If the element has gone, the weak handle gives nothing and no run follows.
            if (Element* const owner = target->GetElement())
                PostToHandle(target, [owner] { RunModelLoadedFunctions(owner); });
        }
    });
}

void Element::ProtectDeletedLuaObject(LuaPlus::LuaObject& table)
{
    if (!table.GetState() || !table.IsTable())
        return;
    lua_State* const L = table.GetCState();
    const LuaPlus::LuaStackTopRestore restore(L);
    table.Push(L);
    const int index = lua_gettop(L);
    // Dropping the metatable cuts the shell off from the shared methods, and clearing "__object"
    // then removes the stored address.
    lua_pushnil(L);
    lua_setmetatable(L, index);
    lua_pushliteral(L, "__object");
    lua_pushnil(L);
    lua_rawset(L, index);
    lua_pushliteral(L, "name");
    lua_pushlstring(L, name.data(), name.size());
    lua_rawset(L, index);
    LUA::ReplaceFunctionFields(L, index, &AccessToDeletedElementMethod);
    const auto pushGuardMetatable = [L] {
        lua_newtable(L);
        lua_pushcfunction(L, &GettingAttributeFromDeletedElement);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, &SettingAttributeToDeletedElement);
        lua_setfield(L, -2, "__newindex");
    };
    lua_pushliteral(L, "attributes");
    lua_newtable(L);
    // The name goes in before the guard metatable, because lua_setfield honours `__newindex` and
    // the write would be refused afterwards.
    lua_pushlstring(L, name.data(), name.size());
    lua_setfield(L, -2, "name");
    pushGuardMetatable();
    lua_setmetatable(L, -2);
    lua_rawset(L, index);
    // Missing fields of the shell now read as 0 and new ones are not stored. Lua asks `__newindex`
    // only for absent keys, so existing fields such as "name" stay readable and writable.
    pushGuardMetatable();
    lua_setmetatable(L, index);
}

} // namespace LSD
