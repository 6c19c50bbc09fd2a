/*
 * Publishes the factory table Meridel.Censorship to Lua and owns the filters scripts create
 * through it. After creation the instance registers itself in the global state, if there is one.
 * Every registered table is remembered so that the destructor can cut its link to this object. A
 * script receives a filter's Lua table, while the filter itself stays in the censorships list
 * until it is removed or the factory goes.
 */
#include "meridel/src/CensorshipCreator.h"

#include <algorithm>

#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/lua/ObjectWithLuaSide.h"
#include "platform/luaplus/LuaState.h"
#include "meridel/src/Censorship.h"

namespace Meridel {

CensorshipCreator::~CensorshipCreator()
{
    // Scripts that kept the factory table reach nothing afterwards.
    for (LuaPlus::LuaObject& table : tables) {
        if (table.IsTable())
            table.SetNil("__object");
    }
}

void CensorshipCreator::PostInitInstance()
{
    if (LuaPlus::LuaState* state = LUA::GetGlobalState())
        RegisterLuaFunctions(state);
}

// Nothing is undone at this stage: the destructor unlinks the tables and the members then free the
// filters.
void CensorshipCreator::PreReleaseInstance() {}

void CensorshipCreator::RegisterLuaFunctions(LuaPlus::LuaState* state)
{
    if (!state)
        return;
    LuaPlus::LuaObject globals = state->GetGlobals();
    LuaPlus::LuaObject meridel = globals.GetByName("Meridel");
    // Existing tables are reused, so other entries in Meridel survive a registration.
    if (!meridel.IsTable())
        meridel = globals.CreateTable("Meridel");
    LuaPlus::LuaObject table = meridel.GetByName("Censorship");
    if (!table.IsTable())
        table = meridel.CreateTable("Censorship");
    // A table left by an earlier creator would point at the deleted one.
    LuaPlus::BindObject(table, this);
    table.RegisterObjectFunctor("CreateCensorship", &CensorshipCreator::CreateCensorship);
    table.RegisterObjectFunctor("RemoveCensorship", &CensorshipCreator::RemoveCensorship);
    tables.push_back(table);
}

int CensorshipCreator::CreateCensorship(lua_State* L)
{
    // The list owns the filter before its Lua table is pushed; returning 1 hands that table to the
    // script.
    censorships.emplace_back(new Censorship);
    censorships.back()->GetLuaObject(LuaPlus::LuaState::CastState(L)).Push(L);
    return 1;
}

int CensorshipCreator::RemoveCensorship(lua_State* L)
{
    // In a colon call index 1 is the factory table, so the filter is at index 2.
    const LuaPlus::LuaObject value(LuaPlus::LuaState::CastState(L), L, 2);
    const Censorship* object = LUA::GetObjectFromTable<Censorship>(value);
    // Only filters of this factory are destroyed: any other "__object" is left alone.
    const auto found = std::find_if(censorships.begin(), censorships.end(),
                                    [object](const std::unique_ptr<Censorship>& c) { return c.get() == object; });
    // Erasing destroys the filter through its unique_ptr; a null object or one not in the list
    // changes nothing.
    if (object && found != censorships.end())
        censorships.erase(found);
    return 0;
}

} // namespace Meridel
