/*
 * Keeps trajectories by name, functions in pools by type name and a set of reconciliators, and
 * opens them to scripts through one global table. Functions are recycled: a request takes a free
 * member of its pool or makes a new one, Clear marks them all free, and only the destructor
 * deletes them. Trajectories and reconciliators are deleted instead. Since deleting a trajectory
 * can run script hooks that call back into the manager, it leaves the map first, then the signal
 * fires, then the object goes.
 */
#include "library/dev/src/gametools/TrajectoryManager.h"

#include <utility>

#include "library/dev/src/gametools/GameToolsLog.h"
#include "library/dev/src/gametools/LuaTrajectoryFunction.h"
#include "library/dev/src/gametools/StopFunction.h"
#include "library/dev/src/gametools/Trajectory.h"
#include "library/dev/src/gametools/TrajectoryLua.h"
#include "library/dev/src/gametools/TrajectoryReconciliator.h"
#include "platform/luaplus/LuaDispatch.h"
#include "library/dev/src/sys/Log.h"

namespace GameTools::Trajectories {

// Only looks: the caller must mark the member as taken, or the next call answers the same one.
TrajectoryFunction* TrajectoryFunctionContainer::GetFirstAvailable() const
{
    for (TrajectoryFunction* function : functions)
        if (function->IsAvailable())
            return function;
    return nullptr;
}

// The members stay in the pool and keep their state; GetOrCreateTrajectoryFunction clears one when
// it is taken again.
void TrajectoryFunctionContainer::ReleaseAll()
{
    for (TrajectoryFunction* function : functions) {
        // Cuts off tables that scripts still hold, so they cannot reach a function that later
        // serves another owner.
        function->ReleaseLuaObject();
        function->SetAvailable(true);
    }
}

TrajectoryManager::TrajectoryManager() : TrajectoryManager(nullptr) {}

TrajectoryManager::TrajectoryManager(AbstractCollisionCallbackFactory* factory) : collisionCallbackFactory(factory)
{
}

TrajectoryManager::~TrajectoryManager()
{
    // Trajectories and reconciliators go while the pooled functions still exist. The qualified
    // call runs this class's Clear, not an override of a subclass, whose part is already
    // destroyed.
    TrajectoryManager::Clear();
    for (auto& entry : containers) {
        for (TrajectoryFunction* function : entry.second.GetFunctions())
            delete function;
        // Drops the pointers, which now name deleted objects.
        entry.second.Forget();
    }
    for (TrajectoryFunction* function : fallbackStopFunctions.GetFunctions())
        delete function;
    fallbackStopFunctions.Forget();
    ReleaseObjectTable(luaObject);
}

// The base class knows no types of its own; null sends GetOrCreateTrajectoryFunction on to its
// built-in choices.
TrajectoryFunction* TrajectoryManager::CreateTrajectoryFunction(const std::string&)
{
    return nullptr;
}

// `state` must not be null, as it is used at once. The table is bound before the virtual
// RegisterLuaMethods runs, which lets a subclass add its functions to the same table.
void TrajectoryManager::InitLua(LuaPlus::LuaState* state)
{
    const LuaPlus::LuaStackTopRestore restore(state->GetCState());
    LuaPlus::LuaObject globals = state->GetGlobals();
    luaObject = globals.CreateTable("TrajectoryManager");
    LuaPlus::BindObject(luaObject, this);
    RegisterLuaMethods(luaObject);
}

void TrajectoryManager::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    table.RegisterObjectFunctor("CreateTrajectoryFunction", &TrajectoryManager::CreateTrajectoryFunctionLua);
    table.RegisterObjectFunctor("CreateTrajectory", &TrajectoryManager::CreateTrajectoryLua);
    table.RegisterObjectDirect("DeleteTrajectory", this, &TrajectoryManager::DeleteTrajectoryLua);
    table.RegisterObjectDirect("CreateReconciliator", this, &TrajectoryManager::CreateReconciliatorLua);
    table.RegisterObjectDirect("DeleteReconciliator", this, &TrajectoryManager::DeleteReconciliatorLua);
    table.RegisterObjectDirect("AdvanceInTime", this, &TrajectoryManager::AdvanceInTimeLua);
    table.RegisterObjectDirect("Clear", this, &TrajectoryManager::ClearLua);
}

int TrajectoryManager::CreateTrajectoryFunctionLua(lua_State* L)
{
    // Index 1 holds the manager's table from the colon call, so the first argument is at 2.
    const std::string typeName = LuaPlus::CheckString(L, 2);
    LPCD::Type<TrajectoryFunction*>::Push(L, GetOrCreateTrajectoryFunction(typeName));
    return 1;
}

int TrajectoryManager::CreateTrajectoryLua(lua_State* L)
{
    const std::string name = LuaPlus::CheckString(L, 2);
    LPCD::Type<Trajectory*>::Push(L, CreateTrajectory(name));
    return 1;
}

TrajectoryFunction* TrajectoryManager::GetOrCreateTrajectoryFunction(const std::string& typeName)
{
    // The first request for a type name creates its empty pool.
    TrajectoryFunctionContainer& pool = containers[typeName];
    if (TrajectoryFunction* const free = pool.GetFirstAvailable()) {
        // Cleaning happens on reuse, not on release. The old Lua table is let go as well, so the
        // function gets a new one when it is next pushed.
        free->Clear();
        free->ReleaseLuaObject();
        free->SetAvailable(false);
        return free;
    }
    // The hook is asked first, even for "StopFunction", so a subclass may supply its own kind.
    // GetStopFunction deals with one that is not a StopFunction.
    TrajectoryFunction* function = CreateTrajectoryFunction(typeName);
    if (!function) {
        if (typeName == StopFunction::GetTypeName())
            function = new StopFunction();
        else
            function = new LuaTrajectoryFunction(typeName);
    }
    function->SetAvailable(false);
    pool.Add(function);
    return function;
}

StopFunction* TrajectoryManager::GetStopFunction()
{
    TrajectoryFunction* const function = GetOrCreateTrajectoryFunction(StopFunction::GetTypeName());
    // Covers both the built-in stop and a subclass of it made by the hook.
    if (auto* const stop = dynamic_cast<StopFunction*>(function))
        return stop;
    SYS_LOG_ERROR(logger, "TrajectoryManager",
                  "Trajectory function %s is not a StopFunction: a plain StopFunction is used",
                  StopFunction::GetTypeName().c_str());
    // The other kind goes back to its pool unused.
    function->SetAvailable(true);
    // An empty or fully used pool answers null, which the cast passes on, and a new stop is made
    // below.
    StopFunction* stop = dynamic_cast<StopFunction*>(fallbackStopFunctions.GetFirstAvailable());
    if (stop) {
        stop->Clear();
        stop->ReleaseLuaObject();
    } else {
        stop = new StopFunction();
        fallbackStopFunctions.Add(stop);
    }
    stop->SetAvailable(false);
    return stop;
}

StopFunction* TrajectoryManager::CreateStopFunction(const SPM::V3d& direction, const SPM::V3d& position)
{
    StopFunction* const stop = GetStopFunction();
    stop->SetOrigin(position);
    stop->SetOriginSpeed(SPM::V3d::Zero());
    // SetDirection is skipped for a zero vector, which names no direction.
    if (!direction.IsZero())
        stop->SetDirection(direction);
    stop->SetBeginTime(0.0);
    stop->SetEndTime(0.0);
    return stop;
}

StopFunction* TrajectoryManager::CreateStopFunction(const SPM::V3d& direction, const SPM::V3d& position,
                                                    double beginTime)
{
    StopFunction* const stop = CreateStopFunction(direction, position);
    stop->SetBeginTime(beginTime);
    return stop;
}

StopFunction* TrajectoryManager::CreateStopFunction(const SPM::V3d& position)
{
    return CreateStopFunction(SPM::V3d::Zero(), position);
}

Trajectory* TrajectoryManager::CreateTrajectory(const std::string& name)
{
    if (trajectories.count(name) != 0) {
        SYS_LOG_ERROR(logger, "TrajectoryManager",
                      "Creating trajectory %s without clearing previous one. Previous one will be deleted.",
                      name.c_str());
        DeleteTrajectory(name);
    }
    // Not in the map yet, so the DeleteTrajectory below can only hit another trajectory of that
    // name.
    auto* const trajectory = new Trajectory(name, this);
    // A hook of the old trajectory may have made one of that name again.
    DeleteTrajectory(name);
    trajectories[name] = trajectory;
    return trajectory;
}

// An unknown name is ignored.
void TrajectoryManager::DeleteTrajectory(const std::string& name)
{
    const auto found = trajectories.find(name);
    if (found == trajectories.end())
        return;
    // Out of the map first: its "OnFinalize" hook may call back into the manager.
    Trajectory* const trajectory = found->second;
    trajectories.erase(found);
    // Fired before Dispose, so the slots receive a pointer that is still valid.
    trajectoryDeleted(trajectory);
    Dispose(trajectory);
}

void TrajectoryManager::Dispose(Trajectory* trajectory)
{
    // Deleted from its own Create (a hook or a callback): it is still in use.
    if (trajectory->IsBuilding())
        trajectory->DeleteWhenBuilt();
    else
        delete trajectory;
}

// Uses find because operator[] would add a null entry, which AdvanceInTime would then dereference.
Trajectory* TrajectoryManager::FindTrajectory(const std::string& name) const
{
    const auto found = trajectories.find(name);
    return found == trajectories.end() ? nullptr : found->second;
}

TrajectoryReconciliator* TrajectoryManager::CreateReconciliator(Trajectory* trajectory)
{
    auto* const reconciliator = new TrajectoryReconciliator(trajectory, this);
    reconciliators.insert(reconciliator);
    return reconciliator;
}

void TrajectoryManager::DeleteReconciliator(TrajectoryReconciliator* reconciliator)
{
    if (!reconciliator)
        return;
    // Its own manager forgets it too, so that it is never deleted twice.
    if (TrajectoryManager* const owner = reconciliator->GetManager())
        owner->reconciliators.erase(reconciliator);
    // Matters when the reconciliator has no manager or another one; otherwise it finds nothing to
    // erase. Made by A and deleted through B, it leaves A's set above and is deleted once.
    reconciliators.erase(reconciliator);
    delete reconciliator;
}

// Goes through the trajectories in name order and skips those without a function or with automatic
// update turned off.
void TrajectoryManager::AdvanceInTime(double dt)
{
    for (auto& entry : trajectories)
        if (entry.second->IsAutoUpdated() && entry.second->HasTrajectory())
            entry.second->Next(dt);
}

void TrajectoryManager::Clear()
{
    // Only marks the functions free; the objects live on while the trajectories below are deleted.
    for (auto& entry : containers)
        entry.second.ReleaseAll();
    fallbackStopFunctions.ReleaseAll();
    std::map<std::string, Trajectory*> deleted;
    // Hooks run by the loop find an empty map. A trajectory they create goes there, outside the
    // loop, and is still present after Clear.
    deleted.swap(trajectories);
    for (auto& entry : deleted) {
        trajectoryDeleted(entry.second);
        Dispose(entry.second);
    }
    std::set<TrajectoryReconciliator*> deletedReconciliators;
    deletedReconciliators.swap(reconciliators);
    for (TrajectoryReconciliator* reconciliator : deletedReconciliators)
        delete reconciliator;
}

} // namespace GameTools::Trajectories
