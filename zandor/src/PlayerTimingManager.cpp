/*
 * Creates, recycles and deletes named timings and exposes them to Lua scripts. A creation request
 * asks the pool, which resets a released timing of that name or clones the prototype; the manager
 * then gives it a Lua table and stores it under owner and timing name. Deleting or replacing a
 * timing sends it back to the pool with its table cut off. Prototypes must therefore be
 * registered, and InitLua called, before scripts can create anything.
 */
#include "zandor/src/PlayerTimingManager.h"

#include <lua.hpp>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaState.h"
#include "zandor/src/LuaArguments.h"
#include "zandor/src/PlayerTimingDef.h"
#include "zandor/src/TrajectoryFunction.h"
#include "zandor/src/ZandorLog.h"

namespace Zandor {

AbstractTiming::AbstractTiming(const std::string& ownerName, const std::string& timingName)
    : _ownerName(ownerName), _timingName(timingName)
{
}

// ReleaseLuaTable is not virtual, so calling it here is sound even though the derived part is
// already gone.
AbstractTiming::~AbstractTiming()
{
    ReleaseLuaTable();
}

void AbstractTiming::Reset(const std::string& ownerName, const std::string& timingName, Trajectory*, Trajectory*)
{
    _ownerName = ownerName;
    _timingName = timingName;
}

// The Lua entry points take their arguments from index 2, because a call written table:Method(...)
// puts the table itself at index 1. Each lambda returns the number of results it pushed.
void AbstractTiming::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    LuaPlus::BindObject(table, this);
    table.RegisterObjectFunctor("GetOwnerName", this, +[](AbstractTiming& timing, lua_State* L) {
        lua_pushlstring(L, timing._ownerName.data(), timing._ownerName.size());
        return 1;
    });
    table.RegisterObjectFunctor("GetTimingName", this, +[](AbstractTiming& timing, lua_State* L) {
        lua_pushlstring(L, timing._timingName.data(), timing._timingName.size());
        return 1;
    });
    table.RegisterObjectFunctor("ComputeIntersection", this,
                                +[](AbstractTiming& timing, lua_State* L) { return timing.ComputeIntersectionLua(L); });
    table.RegisterObjectFunctor("AddInterception", this, +[](AbstractTiming& timing, lua_State* L) {
        timing.AddInterception(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, 2));
        return 0;
    });
}

// The def is local, so no parameter carries over from one call to the next. The virtual
// ComputeIntersection does the work, and its boolean is what the script receives.
int AbstractTiming::ComputeIntersectionLua(lua_State* L)
{
    const double maxCollisionTime = CheckLuaNumber(L, 3);
    PlayerTimingDef def;
    def.ReadFromLua(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, 2));
    lua_pushboolean(L, ComputeIntersection(def, maxCollisionTime));
    return 1;
}

void AbstractTiming::AddInterception(const LuaPlus::LuaObject&) {}

void AbstractTiming::ForgetTrajectory(const Trajectory*) {}

// The old table is cut off even when the state is null, which leaves the timing without a table
// until GetLuaObject is called with a state.
void AbstractTiming::CreateLuaTable(LuaPlus::LuaState* state)
{
    ReleaseLuaTable();
    if (!state)
        return;
    _lua.AssignNewTable(state);
    RegisterLuaMethods(_lua);
}

LuaPlus::LuaObject AbstractTiming::GetLuaObject(LuaPlus::LuaState* state)
{
    if (!_lua.IsTable() || _lua.GetState() != state)
        CreateLuaTable(state);
    return _lua;
}

// "__object" must be cleared before Reset, which drops the reference needed to reach the table.
void AbstractTiming::ReleaseLuaTable()
{
    if (_lua.IsTable())
        _lua.SetNil("__object");
    _lua.Reset();
}

PlayerTimingPool::~PlayerTimingPool()
{
    _freeTimings.clear();
    _prototypes.clear();
}

void PlayerTimingPool::RegisterPrototype(const std::string& timingName, std::shared_ptr<AbstractTiming> timing)
{
    if (timing)
        _prototypes.emplace(timingName, std::move(timing));
}

// Free timings come before prototypes, so a clone is made only when none of that name is waiting.
// Reset has to wipe whatever the previous owner left, as a reused timing should behave like a new
// clone. The prototype itself is never handed out.
std::shared_ptr<AbstractTiming> PlayerTimingPool::GetTiming(const std::string& ownerName,
                                                            const std::string& timingName,
                                                            AbstractTiming::Trajectory* src,
                                                            AbstractTiming::Trajectory* dest)
{
    const auto free = _freeTimings.find(timingName);
    if (free != _freeTimings.end()) {
        // The pointer is moved out before the erase, which would otherwise destroy the timing
        // along with its entry if nothing else held it.
        std::shared_ptr<AbstractTiming> timing = std::move(free->second);
        _freeTimings.erase(free);
        timing->Reset(ownerName, timingName, src, dest);
        return timing;
    }
    const auto prototype = _prototypes.find(timingName);
    if (prototype == _prototypes.end())
        return nullptr;
    return prototype->second->Clone(ownerName, timingName, src, dest);
}

// Only the table is dropped here; names and trajectories stay until the next Reset. Whoever still
// holds the pointer must let it go, since the same instance will serve another owner.
void PlayerTimingPool::Release(std::shared_ptr<AbstractTiming> timing)
{
    if (!timing)
        return;
    // A table a script kept must not steer the instance the next owner gets.
    timing->ReleaseLuaTable();
    const std::string name = timing->GetTimingName();
    _freeTimings.emplace(name, std::move(timing));
}

// Live timings go first, while the manager's table still exists. The state is taken from that
// table, so the global has to be removed before Reset.
PlayerTimingManager::~PlayerTimingManager()
{
    _timings.clear();
    if (_lua.IsTable()) {
        _lua.SetNil("__object");
        if (LuaPlus::LuaState* const state = _lua.GetState())
            state->GetGlobals().SetNil("PlayerTimingManager");
    }
    _lua.Reset();
}

void PlayerTimingManager::RegisterPlayerTiming(const std::string& timingName, std::shared_ptr<AbstractTiming> timing)
{
    _pool.RegisterPrototype(timingName, std::move(timing));
}

// The new timing is fetched before the old one is released, so a key never gets back the instance
// it is replacing. Creating one key three times, with the pool empty at first, stores clone A,
// then clone B with A released, then A again with B released. An unknown name returns before the
// map is touched.
std::shared_ptr<AbstractTiming> PlayerTimingManager::CreatePlayerTiming(const TimingMapKey& key,
                                                                        AbstractTiming::Trajectory* src,
                                                                        AbstractTiming::Trajectory* dest)
{
    std::shared_ptr<AbstractTiming> timing = _pool.GetTiming(key.ownerName, key.timingName, src, dest);
    if (!timing) {
        SYS_LOG_ERROR(GetLogger(), "PlayerTimingManager", "No player timing %s for %s: the name has no prototype",
                      key.timingName.c_str(), key.ownerName.c_str());
        return nullptr;
    }
    timing->CreateLuaTable(_lua.GetState());
    const auto live = _timings.find(key);
    if (live != _timings.end()) {
        SYS_LOG_ERROR(GetLogger(), "PlayerTimingManager", "Creating new player timing %s.%s without deleting the previous one",
                      key.ownerName.c_str(), key.timingName.c_str());
        _pool.Release(std::move(live->second));
        live->second = timing;
    } else {
        _timings.emplace(key, timing);
    }
    return timing;
}

// False means the key had no live timing; scripts get the same answer through
// DeletePlayerTimingLua.
bool PlayerTimingManager::DeletePlayerTiming(const TimingMapKey& key)
{
    const auto live = _timings.find(key);
    if (live == _timings.end())
        return false;
    _pool.Release(std::move(live->second));
    _timings.erase(live);
    return true;
}

// Free timings are visited too, because Release leaves their trajectory pointers in place and the
// trajectory may be deleted before they are reused.
void PlayerTimingManager::ForgetTrajectory(const AbstractTiming::Trajectory* trajectory)
{
    for (const auto& entry : _timings)
        entry.second->ForgetTrajectory(trajectory);
    for (const auto& entry : _pool.GetFreeTimings())
        entry.second->ForgetTrajectory(trajectory);
}

// A second call cuts the earlier table off from the manager before making the new one; a null
// state changes nothing.
void PlayerTimingManager::InitLua(LuaPlus::LuaState* state)
{
    if (!state)
        return;
    if (_lua.IsTable())
        _lua.SetNil("__object");
    _lua = state->GetGlobals().CreateTable("PlayerTimingManager");
    LuaPlus::BindObject(_lua, this);
    _lua.RegisterObjectFunctor("DeletePlayerTiming", this,
                               +[](PlayerTimingManager& manager, lua_State* L) { return manager.DeletePlayerTimingLua(L); });
    _lua.RegisterObjectFunctor("CreatePlayerTiming", this,
                               +[](PlayerTimingManager& manager, lua_State* L) { return manager.CreatePlayerTimingLua(L); });
}

// Script arguments are owner name, timing name, source and destination trajectory, at indexes 2 to
// 5. All are checked before CreatePlayerTiming runs, so a bad one leaves the map and the pool as
// they were. A name without prototype gives the script nil.
int PlayerTimingManager::CreatePlayerTimingLua(lua_State* L)
{
    TimingMapKey key{CheckLuaString(L, 2), CheckLuaString(L, 3)};
    LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);
    // Only trajectories the running manager holds: a stale table would leave
    // the timing reading freed memory.
    AbstractTiming::Trajectory* const src = TrajectoryFromLua(LuaPlus::LuaObject(state, L, 4));
    if (!src)
        LuaPlus::ThrowObjectExpected(L, 4, "GameTools::Trajectories::Trajectory");
    AbstractTiming::Trajectory* const dest = TrajectoryFromLua(LuaPlus::LuaObject(state, L, 5));
    if (!dest)
        LuaPlus::ThrowObjectExpected(L, 5, "GameTools::Trajectories::Trajectory");
    const std::shared_ptr<AbstractTiming> timing = CreatePlayerTiming(key, src, dest);
    if (!timing) {
        lua_pushnil(L);
        return 1;
    }
    timing->GetLuaObject(state).Push(L);
    return 1;
}

int PlayerTimingManager::DeletePlayerTimingLua(lua_State* L)
{
    TimingMapKey key{CheckLuaString(L, 2), CheckLuaString(L, 3)};
    lua_pushboolean(L, DeletePlayerTiming(key));
    return 1;
}

} // namespace Zandor
