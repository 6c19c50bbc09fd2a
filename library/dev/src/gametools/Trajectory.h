#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "library/dev/src/gametools/AbstractCollisionCallback.h"
#include "library/dev/src/gametools/TrajectoryLua.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/Mtx3.h"
#include "library/dev/src/spm/V3d.h"

struct lua_State;

namespace GameTools::Trajectories {

class AbstractCollisionData;
class CollisionResult;
class TrajectoryFunction;
class TrajectoryManager;
class TrajectoryReconciliator;

// A chain of trajectory functions on a clock of its own, built ahead of time
// from the collision callbacks, with the collision data found along it. Its
// functions belong to the manager's pools; its callbacks and data to itself.
class Trajectory : public virtual LuaPlus::Bound
{
public:
    // One corner of the recent path and its delay.
    struct PosAndDelay
    {
        SPM::V3d pos;
        double delay = 0.0;
    };

    // Chains longer than this are cut: collisions at relative time 0 never
    // advance the clock and would grow the chain without end.
    static constexpr std::size_t kMaxChainLength = 10000;

    Trajectory(const std::string& name, TrajectoryManager* manager);
    // Runs "OnFinalize", clears, deletes the callbacks, detaches the
    // reconciliators and disowns the Lua table.
    virtual ~Trajectory();
    Trajectory(const Trajectory&) = delete;
    Trajectory& operator=(const Trajectory&) = delete;

    // Fills the table: "__object", then the methods.
    virtual void RegisterLuaMethods(LuaPlus::LuaObject& table);
    // The datum of the stop at the end of a chain, from the table's
    // "GetStopCollisionData"; null without one.
    virtual AbstractCollisionData* GetStopCollisionData(double time);

    // Building.
    void Create(TrajectoryFunction& first, const std::string& sequence, double endTime);
    void Clear();
    void AddTrajectoryFunction(TrajectoryFunction& function, double t);
    void FindCollision(TrajectoryFunction& function, CollisionResult& result);
    void FindCollisionInSequence(TrajectoryFunction& function, const std::string& sequence, int position,
                                 CollisionResult& result);

    // Callbacks; the trajectory owns what it adds.
    AbstractCollisionCallback* AddCollisionCallbackByName(const std::string& name, const std::string& key);
    AbstractCollisionCallback* AddSequenceCallbackByName(const std::string& name, const std::string& sequence,
                                                         const std::string& key);
    AbstractCollisionCallback* AddCollisionCallbackLua(const std::string& name, const LuaPlus::LuaObject& timeFunction,
                                                       const LuaPlus::LuaObject& collisionFunction);
    // By the type name they watch, each name's in the order added.
    const std::multimap<std::string, AbstractCollisionCallback*>& GetCollisionCallbacks() const
    {
        return collisionCallbacks;
    }
    AbstractCollisionCallback* AddSequenceCallbackLua(const std::string& name, const std::string& sequence,
                                                      const LuaPlus::LuaObject& timeFunction,
                                                      const LuaPlus::LuaObject& collisionFunction);

    // While Create runs (its hooks and callbacks may reach the manager), a
    // deletion waits for it to return.
    bool IsBuilding() const { return buildDepth != 0; }
    // Deletes the trajectory once the outermost Create returns.
    void DeleteWhenBuilt() { deleteWhenBuilt = true; }

    // Clock.
    const std::string& GetName() const { return name; }
    double GetCurrentTime() const { return currentTime; }
    void SetCurrentTime(double t) { currentTime = t; }
    void SetNextFrameTime(double t);
    void Next(double dt);
    bool IsAutoUpdated() const { return autoUpdated; }
    void SetAutoUpdated(bool value) { autoUpdated = value; }
    bool HasTrajectory() const { return currentFunction != nullptr; }

    // Functions.
    TrajectoryFunction* GetCurrentTrajectory() const { return currentFunction; }
    void SetCurrentTrajectory(TrajectoryFunction* function) { currentFunction = function; }
    int GetLastTrajectoryFunctionIndex() const { return static_cast<int>(functions.size()); }
    TrajectoryFunction* GetTrajectoryByIndex(int index) const;
    TrajectoryFunction* GetTrajectoryFunction(double t) const;
    int GetTrajectoryIndexInTime(double t) const;
    const std::vector<TrajectoryFunction*>& GetFunctions() const { return functions; }

    // Queries at a time on the clock. Without the function they need they
    // answer the zero vector (the zero matrix for rotations).
    SPM::V3d GetPosAt(double t) const;
    SPM::V3d GetSpeedAt(double t) const;
    SPM::V3d GetDirectionAt(double t) const;
    SPM::Mtx3 GetRotationMatrixAt(double t) const;
    SPM::V3d GetPosInTime(double dt) const { return GetPosAt(currentTime + dt); }
    SPM::V3d GetSpeedInTime(double dt) const { return GetSpeedAt(currentTime + dt); }
    SPM::V3d GetDirInTime(double dt) const { return GetDirectionAt(currentTime + dt); }
    SPM::Mtx3 GetRotationMatrixInTime(double dt) const { return GetRotationMatrixAt(currentTime + dt); }
    SPM::V3d GetPos() const;
    SPM::V3d GetSpeed() const;
    SPM::V3d GetDirection() const;
    SPM::Mtx3 GetRotationMatrix() const;
    SPM::V3d GetOriginPosition() const;
    SPM::V3d GetFirstTrajectorySpeed() const;
    SPM::V3d GetLastPosition() const;
    SPM::V3d GetLastDirection() const;
    SPM::Mtx3 GetLastRotationMatrix() const;
    double GetEndTime() const;

    // Collision data; the trajectory owns what it stores.
    void StoreCollisionData(double t, AbstractCollisionData* data);
    void ProcessStoredCollisionData();
    void DeleteStoredCollisionData();
    // -1 when none.
    double GetFirstCollisionDataTime(const std::string& dataName) const;
    double GetNextCollisionDataTime(const std::string& dataName) const;
    const std::multimap<double, AbstractCollisionData*>& GetCollisionData() const { return collisionData; }
    std::vector<PosAndDelay> GetCollisionPosAndDelayListFromRange(const SPM::V3d& first, const SPM::V3d& last,
                                                                  double range);
    // The process-wide range of the previous call, shared by all trajectories.
    static double GetLastRange() { return lastRange; }
    static void SetLastRange(double range) { lastRange = range; }

    // The Lua hooks of the table, when it exists; failures are reported.
    void CallLuaProcessCollisionData(const std::string& luaFunction, double time,
                                     const LuaPlus::LuaObject& data) const;
    void CallLuaSetupOrCleanupCollisionData(const std::string& luaFunction, const LuaPlus::LuaObject& data) const;

    LuaPlus::LuaObject GetLuaObject(LuaPlus::LuaState* state);
    TrajectoryManager* GetManager() const { return manager; }

    // A reconciliator following this trajectory; detached when it is deleted.
    void AttachReconciliator(TrajectoryReconciliator* reconciliator);
    void DetachReconciliator(TrajectoryReconciliator* reconciliator);

private:
    struct BuildScope;

    TrajectoryFunction* ProcessCollision(CollisionResult& result, TrajectoryFunction& function, double t);
    TrajectoryFunction* CreateStopFunctionAtEnd(TrajectoryFunction& function, double t);
    void RefreshCurrentFunction();
    void CallLuaHook(const char* hook);
    // The function for t, else the last one; relative time capped as the
    // direction and rotation queries do.
    const TrajectoryFunction* FunctionForDirection(double t, double& relTime) const;

    // Lua forms.
    void NextLua(double dt) { Next(dt); }
    void ClearLua() { Clear(); }
    int CreateLua(lua_State* L);
    int StopLua(lua_State* L);
    void AddTrajectoryFunctionLua(TrajectoryFunction* function, double t);
    AbstractCollisionCallback* AddCollisionCallbackByNameLua(const std::string& callbackName, const std::string& key,
                                                             const LuaPlus::LuaObject& parameters);
    void AddSequenceCallbackLuaMethod(const std::string& callbackName, const std::string& sequence,
                                      const LuaPlus::LuaObject& timeFunction,
                                      const LuaPlus::LuaObject& collisionFunction);
    AbstractCollisionCallback* AddSequenceCallbackByNameLua(const std::string& callbackName,
                                                            const std::string& sequence, const std::string& key,
                                                            const LuaPlus::LuaObject& parameters);
    LuaDirection GetDirectionAtLua(const LuaPlus::LuaObject& t) const;
    LuaDirection GetDirInTimeLua(const LuaPlus::LuaObject& dt) const;
    LuaDirection GetDirectionLua() const;
    LuaDirection GetLastDirectionLua() const;
    LuaRotation GetRotationMatrixAtLua(double t) const;
    LuaRotation GetRotationMatrixInTimeLua(double dt) const;
    LuaRotation GetRotationMatrixLua() const;
    LuaRotation GetLastRotationMatrixLua() const;
    void AddCollisionDataLua(double t, const LuaTableArgument& table);
    LuaNumberOrNil GetFirstCollisionDataTimeLua(const std::string& dataName) const;
    LuaNumberOrNil GetNextCollisionDataTimeLua(const std::string& dataName) const;
    int GetCollisionPosAndDelayListFromRangeLua(lua_State* L);

    std::string name;
    double currentTime = 0.0;
    double nextFrameTime = 0.0;
    bool hasNextFrameTime = false;
    bool autoUpdated = false;
    int buildDepth = 0;
    bool deleteWhenBuilt = false;
    std::vector<TrajectoryFunction*> functions;
    TrajectoryFunction* currentFunction = nullptr;
    std::multimap<std::string, AbstractCollisionCallback*> collisionCallbacks;
    std::map<std::string, std::vector<AbstractCollisionCallback*>> sequences;
    std::multimap<double, AbstractCollisionData*> collisionData;
    LuaPlus::LuaObject luaObject;
    TrajectoryManager* manager;
    std::set<TrajectoryReconciliator*> reconciliators;

    static double lastRange;
};

} // namespace GameTools::Trajectories
