#pragma once

#include <map>
#include <set>
#include <string>

#include <boost/signals2/signal.hpp>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/V3d.h"

struct lua_State;

namespace GameTools::Trajectories {

class AbstractCollisionCallbackFactory;
class StopFunction;
class Trajectory;
class TrajectoryFunction;
class TrajectoryReconciliator;

// The pool of the functions of one type name. It never deletes them.
class TrajectoryFunctionContainer
{
public:
    // The first free member in address order, or null.
    TrajectoryFunction* GetFirstAvailable() const;
    void Add(TrajectoryFunction* function) { functions.insert(function); }
    void ReleaseAll();
    const std::set<TrajectoryFunction*>& GetFunctions() const { return functions; }
    // Forgets every member.
    void Forget() { functions.clear(); }

private:
    std::set<TrajectoryFunction*> functions;
};

// The trajectories of a game module by name, the pools of their functions by
// type name and the reconciliators, with the global Lua table
// "TrajectoryManager". A sport supplies its own functions through
// CreateTrajectoryFunction and its native callbacks through the factory.
class TrajectoryManager : public virtual LuaPlus::Bound
{
public:
    TrajectoryManager();
    // The factory stays the caller's.
    explicit TrajectoryManager(AbstractCollisionCallbackFactory* factory);
    // Clears, then deletes the pooled functions (global new does not collect).
    virtual ~TrajectoryManager();
    TrajectoryManager(const TrajectoryManager&) = delete;
    TrajectoryManager& operator=(const TrajectoryManager&) = delete;

    // The sport's hook: a function of that type name, or null.
    virtual TrajectoryFunction* CreateTrajectoryFunction(const std::string& typeName);
    // Registers the seven functions; a subclass calls the base first.
    virtual void RegisterLuaMethods(LuaPlus::LuaObject& table);
    virtual void Clear();

    // Replaces the global "TrajectoryManager" with this manager's table.
    void InitLua(LuaPlus::LuaState* state);
    const LuaPlus::LuaObject& GetLuaObject() const { return luaObject; }

    // A free member of the type's pool, cleared, or a new one: the hook's,
    // else a StopFunction for "StopFunction", else a Lua-scripted function.
    TrajectoryFunction* GetOrCreateTrajectoryFunction(const std::string& typeName);
    // A stop at position with zero origin speed and begin and end time 0;
    // a zero direction keeps the one the function already had.
    StopFunction* CreateStopFunction(const SPM::V3d& direction, const SPM::V3d& position);
    StopFunction* CreateStopFunction(const SPM::V3d& direction, const SPM::V3d& position, double beginTime);
    StopFunction* CreateStopFunction(const SPM::V3d& position);

    Trajectory* CreateTrajectory(const std::string& name);
    // Fired for every trajectory deleted (DeleteTrajectory, Clear), before it
    // goes: holders of its pointer forget it.
    boost::signals2::signal<void(Trajectory*)> trajectoryDeleted;
    void DeleteTrajectory(const std::string& name);
    Trajectory* FindTrajectory(const std::string& name) const;
    const std::map<std::string, Trajectory*>& GetTrajectories() const { return trajectories; }

    TrajectoryReconciliator* CreateReconciliator(Trajectory* trajectory);
    // Deletes it whichever manager made it (or none did); its own manager
    // forgets it first, so it is deleted once.
    void DeleteReconciliator(TrajectoryReconciliator* reconciliator);
    const std::set<TrajectoryReconciliator*>& GetReconciliators() const { return reconciliators; }

    void AdvanceInTime(double dt);

    AbstractCollisionCallbackFactory* GetCollisionCallbackFactory() const { return collisionCallbackFactory; }
    const std::map<std::string, TrajectoryFunctionContainer>& GetContainers() const { return containers; }

private:
    // Lua forms.
    int CreateTrajectoryFunctionLua(lua_State* L);
    int CreateTrajectoryLua(lua_State* L);
    // Deletes it now, or after its running Create.
    void Dispose(Trajectory* trajectory);
    void DeleteTrajectoryLua(const std::string& name) { DeleteTrajectory(name); }
    TrajectoryReconciliator* CreateReconciliatorLua(Trajectory* trajectory) { return CreateReconciliator(trajectory); }
    void DeleteReconciliatorLua(TrajectoryReconciliator* reconciliator) { DeleteReconciliator(reconciliator); }
    void AdvanceInTimeLua(double dt) { AdvanceInTime(dt); }
    void ClearLua() { Clear(); }
    // A stop function from the pool; a plain one when the hook makes
    // something else for "StopFunction".
    StopFunction* GetStopFunction();

    LuaPlus::LuaObject luaObject;
    std::map<std::string, TrajectoryFunctionContainer> containers;
    std::map<std::string, Trajectory*> trajectories;
    AbstractCollisionCallbackFactory* collisionCallbackFactory;
    std::set<TrajectoryReconciliator*> reconciliators;
    // The plain stops made when the pool of "StopFunction" holds another kind.
    TrajectoryFunctionContainer fallbackStopFunctions;
};

} // namespace GameTools::Trajectories
