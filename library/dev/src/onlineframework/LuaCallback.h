#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace OnlineFramework {

// Where a callback lives, its name, and the label logged when it fails
// (none: only reported). The source location is the caller's.
struct LuaCallSite
{
    const char* place;
    const char* name;
    const char* label;
    const char* file;
    int line;
    bool warnOnly = false;
    // Below the default level, for replies whose failures are only traced.
    bool debugOnly = false;
    // A value a script handed over as its answer function: one that is no
    // function is reported ("m_functionObj.IsFunction()") rather than skipped.
    bool mustBeFunction = false;
};

// The site of a function a script handed over with its request (the flag set
// by name: the site's fields grow).
inline LuaCallSite AnswerSite(LuaCallSite site)
{
    site.mustBeFunction = true;
    return site;
}

#define OFW_LUA_SITE(place, name, label) (::OnlineFramework::LuaCallSite{place, name, label, __FILE__, __LINE__})
#define OFW_LUA_ANSWER_SITE(place, name) (::OnlineFramework::AnswerSite(OFW_LUA_SITE(place, name, nullptr)))

// Sees every call of a callback before it runs (tests, the probe); empty: none.
using LuaCallObserver = std::function<void(const std::string& place, const std::string& name,
                                           const std::vector<LuaPlus::LuaObject>& arguments)>;
void SetLuaCallObserver(LuaCallObserver observer);

namespace Detail {

bool HasLuaCallObserver();
void ObserveLuaCall(const LuaCallSite& site, const std::vector<LuaPlus::LuaObject>& arguments);
// The label at its level with the caller's location, then LUA::ReportException.
void ReportLuaCallFailure(const LuaCallSite& site, const LuaPlus::LuaException& exception);

template <class T>
LuaPlus::LuaObject ToLuaObject(LuaPlus::LuaState* state, const T& value)
{
    lua_State* L = state->GetCState();
    LPCD::Push(L, value);
    LuaPlus::LuaObject object;
    object.AssignFromStack(state, -1);
    lua_pop(L, 1);
    return object;
}

} // namespace Detail

// Calls the function in protected mode when it is one; anything else is
// skipped without a word (unless the site says it must be a function). A
// script error is logged and reported; false then.
template <class... A>
bool CallLuaFunction(const LuaPlus::LuaObject& function, const LuaCallSite& site, const A&... args)
{
    const bool isFunction = function.IsFunction();
    // A value whose state is gone went with the module's scripts: nobody to tell.
    if (!isFunction && (!site.mustBeFunction || !function.GetState()))
        return false;
    try {
        if (isFunction && Detail::HasLuaCallObserver())
            Detail::ObserveLuaCall(site, {Detail::ToLuaObject(function.GetState(), args)...});
        const LuaPlus::LuaFunction<void> call(function);
        call(args...);
        return true;
    } catch (const LuaPlus::LuaException& exception) {
        Detail::ReportLuaCallFailure(site, exception);
    }
    return false;
}

// The field of a table; a failing "__index" of the script is reported and
// gives nil, so it never reaches the network code.
LuaPlus::LuaObject GetLuaField(const LuaPlus::LuaObject& table, const char* name);

// The field `site.name` of the table; a released or non-table holder calls nothing.
template <class... A>
bool CallLuaField(const LuaPlus::LuaObject& table, const LuaCallSite& site, const A&... args)
{
    if (!table.IsTable())
        return false;
    return CallLuaFunction(GetLuaField(table, site.name), site, args...);
}

// A path of tables from the globals ("Meridel", "LuckyDip"), then `site.name`;
// every step must be a table. Without a state nothing is called.
LuaPlus::LuaObject FindLuaTable(LuaPlus::LuaState* state, std::initializer_list<const char*> path);

template <class... A>
bool CallLuaPath(LuaPlus::LuaState* state, std::initializer_list<const char*> path, const LuaCallSite& site,
                 const A&... args)
{
    return CallLuaField(FindLuaTable(state, path), site, args...);
}

} // namespace OnlineFramework
