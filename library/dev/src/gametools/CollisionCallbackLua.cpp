/*
 * Lets two Lua functions decide when a trajectory collides and what comes next.
 * ComputeCollisionTime asks the first for a relative time. ComputeCollision calls the second,
 * takes the next trajectory function from its first result and hands the second result to
 * InterpretLuaCollisionData. SetLuaFunctions has to come first, since a method whose function is
 * unset logs an error and answers -1 or null.
 */
#include "library/dev/src/gametools/CollisionCallbackLua.h"

#include <memory>

#include "library/dev/src/gametools/CollisionData.h"
#include "library/dev/src/gametools/GameToolsLog.h"
#include "library/dev/src/gametools/TrajectoryFunction.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaFunction.h"
#include "library/dev/src/sys/Log.h"

namespace GameTools::Trajectories {

namespace {

void Insert(double key, const LuaPlus::LuaObject& value, CollisionDataMap& data)
{
    // The datum is filled before it is released into the map, so when SetLuaTable throws, the
    // datum is freed and the map is unchanged.
    auto datum = std::make_unique<CollisionDataLua>();
    datum->SetLuaTable(value);
    data.emplace(key, datum.release());
}

} // namespace

CollisionCallbackLua::CollisionCallbackLua(const std::string& name) : AbstractCollisionCallback(name) {}

void CollisionCallbackLua::SetLuaFunctions(const LuaPlus::LuaObject& time, const LuaPlus::LuaObject& collision)
{
    timeFunction = time;
    collisionFunction = collision;
}

double CollisionCallbackLua::ComputeCollisionTime(TrajectoryFunction& function)
{
    if (!timeFunction.GetState()) {
        SYS_LOG_ERROR(logger, "CollisionCallbackLua", "No lua time collision function defined for %s",
                      GetName().c_str());
        return -1.0;
    }
    const LuaPlus::LuaObject self = function.GetLuaObject(timeFunction.GetState());
    double time = -1.0;
    const bool called = ProtectedCall(
        timeFunction, 1,
        [&](lua_State* L) {
            self.Push(L);
            // A result of any type but number, even the string "5", counts as 0.0. Only a failed
            // call gives -1.0, which CollisionResult::IsBetter turns down.
            return 1;
        },
        [&](lua_State* L, int first) { time = lua_type(L, first) == LUA_TNUMBER ? lua_tonumber(L, first) : 0.0; });
    return called ? time : -1.0;
}

TrajectoryFunction* CollisionCallbackLua::ComputeCollision(const TrajectoryFunction& function, double relTime,
                                                           CollisionDataMap& data)
{
    if (!collisionFunction.GetState()) {
        SYS_LOG_ERROR(logger, "CollisionCallbackLua", "No lua collision function defined for %s", GetName().c_str());
        return nullptr;
    }
    LuaPlus::LuaState* const state = collisionFunction.GetState();
    const LuaPlus::LuaObject self = function.GetLuaObject(state);
    TrajectoryFunction* next = nullptr;
    LuaPlus::LuaObject collisionData;
    ProtectedCall(
        collisionFunction, 2,
        [&](lua_State* L) {
            self.Push(L);
            lua_pushnumber(L, relTime);
            return 2;
        },
        [&](lua_State* L, int first) {
            next = GetFunctionFromTable(LuaPlus::LuaObject(state, L, first));
            collisionData = LuaPlus::LuaObject(state, L, first + 1);
        });
    // Null after a failed call as well as when the first result gives no function; either way the
    // collision data are dropped unread.
    if (!next)
        return nullptr;
    // A failing name query is reported and goes no further: the next function is still returned,
    // with the data inserted so far.
    try {
        InterpretLuaCollisionData(collisionData, data);
    } catch (const LuaPlus::LuaException& e) {
        LUA::ReportException(e);
    }
    return next;
}

void CollisionCallbackLua::InterpretLuaCollisionData(LuaPlus::LuaObject table, CollisionDataMap& data)
{
    if (!table.IsTable())
        return;
    for (LuaPlus::LuaTableIterator entry(table); entry; entry.Next()) {
        if (!entry.GetKey().IsNumber() || !entry.GetValue().IsTable())
            continue;
        const double key = entry.GetKey().GetNumber();
        const LuaPlus::LuaObject& value = entry.GetValue();
        // Index 1 tells the two forms apart: { [0.5] = { a, b } } gives two data under 0.5, while
        // { [0.5] = { GetName = f } } gives one datum holding the inner table. An empty inner
        // table gives none, and no warning.
        if (value.GetByIndex(1).IsNil()) {
            LuaPlus::LuaTableIterator any(value);
            if (!any)
                continue;
            SYS_LOG_WARN(logger, "CollisionCallbackLua",
                         "Deprecated data in trajectory collision callback. a vector should be returned.");
            Insert(key, value, data);
            continue;
        }
        for (LuaPlus::LuaTableIterator item(value); item; item.Next())
            Insert(key, item.GetValue(), data);
    }
}

} // namespace GameTools::Trajectories
