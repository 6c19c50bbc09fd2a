#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

struct lua_State;
namespace GameTools::Trajectories { class Trajectory; }
namespace LuaPlus { class LuaState; }

namespace Zandor {

struct PlayerTimingDef;

// A named timing of one owner (player or agent), seen from Lua as a table
// whose "__object" is the timing.
class AbstractTiming : public virtual LuaPlus::Bound
{
public:
    using Trajectory = GameTools::Trajectories::Trajectory;

    AbstractTiming(const std::string& ownerName, const std::string& timingName);
    // Lets the table go; a table a script kept no longer reaches the timing.
    virtual ~AbstractTiming();
    AbstractTiming(const AbstractTiming&) = delete;
    AbstractTiming& operator=(const AbstractTiming&) = delete;

    virtual std::shared_ptr<AbstractTiming> Clone(const std::string& ownerName, const std::string& timingName,
                                                  Trajectory* src, Trajectory* dest) const = 0;
    // The base takes the names only.
    virtual void Reset(const std::string& ownerName, const std::string& timingName, Trajectory* src,
                       Trajectory* dest);
    // "__object", then "GetOwnerName", "GetTimingName", "ComputeIntersection"
    // and "AddInterception"; derived classes add theirs after.
    virtual void RegisterLuaMethods(LuaPlus::LuaObject& table);
    virtual bool ComputeIntersection(const PlayerTimingDef& def, double maxCollisionTime) = 0;
    // The base ignores the table.
    virtual void AddInterception(const LuaPlus::LuaObject& table);
    // The trajectory manager deleted it: a timing following it drops it.
    virtual void ForgetTrajectory(const Trajectory* trajectory);

    // A new table in the state, with the methods.
    void CreateLuaTable(LuaPlus::LuaState* state);
    // The table, first made in the state when it belongs to another.
    LuaPlus::LuaObject GetLuaObject(LuaPlus::LuaState* state);
    // The table loses "__object" and is let go.
    void ReleaseLuaTable();

    std::string GetOwnerName() const { return _ownerName; }
    std::string GetTimingName() const { return _timingName; }

protected:
    LuaPlus::LuaObject _lua;
    std::string _ownerName;
    std::string _timingName;

private:
    int ComputeIntersectionLua(lua_State* L);
};

// Prototypes by timing name, and the released timings waiting for reuse.
class PlayerTimingPool
{
public:
    PlayerTimingPool() = default;
    virtual ~PlayerTimingPool();
    PlayerTimingPool(const PlayerTimingPool&) = delete;
    PlayerTimingPool& operator=(const PlayerTimingPool&) = delete;

    // A name already present keeps its first prototype.
    void RegisterPrototype(const std::string& timingName, std::shared_ptr<AbstractTiming> timing);
    // A free timing of the name reset for the owner, else a clone of the
    // prototype; null when the name has no prototype.
    std::shared_ptr<AbstractTiming> GetTiming(const std::string& ownerName, const std::string& timingName,
                                              AbstractTiming::Trajectory* src, AbstractTiming::Trajectory* dest);
    void Release(std::shared_ptr<AbstractTiming> timing);

    bool HasPrototype(const std::string& timingName) const { return _prototypes.count(timingName) != 0; }
    const std::multimap<std::string, std::shared_ptr<AbstractTiming>>& GetFreeTimings() const { return _freeTimings; }
    const std::map<std::string, std::shared_ptr<AbstractTiming>>& GetPrototypes() const { return _prototypes; }

private:
    std::multimap<std::string, std::shared_ptr<AbstractTiming>> _freeTimings;
    std::map<std::string, std::shared_ptr<AbstractTiming>> _prototypes;
};

// The live timings by owner and timing name, published to Lua as the global
// table "PlayerTimingManager".
class PlayerTimingManager : public virtual LuaPlus::Bound
{
public:
    struct TimingMapKey
    {
        std::string ownerName;
        std::string timingName;

        // By timing name first, so the timings of one kind stay together.
        bool operator<(const TimingMapKey& other) const
        {
            if (timingName != other.timingName)
                return timingName < other.timingName;
            return ownerName < other.ownerName;
        }
    };

    PlayerTimingManager() = default;
    ~PlayerTimingManager();
    PlayerTimingManager(const PlayerTimingManager&) = delete;
    PlayerTimingManager& operator=(const PlayerTimingManager&) = delete;

    void RegisterPlayerTiming(const std::string& timingName, std::shared_ptr<AbstractTiming> timing);
    // The new timing with a fresh table in the manager's state; a live key's
    // timing goes back to the pool. Null (an ERROR) for a name without
    // prototype, nothing stored.
    std::shared_ptr<AbstractTiming> CreatePlayerTiming(const TimingMapKey& key, AbstractTiming::Trajectory* src,
                                                       AbstractTiming::Trajectory* dest);
    bool DeletePlayerTiming(const TimingMapKey& key);
    // Creates the global "PlayerTimingManager" in the state.
    void InitLua(LuaPlus::LuaState* state);
    // Every live and free timing following the trajectory drops it.
    void ForgetTrajectory(const AbstractTiming::Trajectory* trajectory);

    const std::map<TimingMapKey, std::shared_ptr<AbstractTiming>>& GetTimings() const { return _timings; }
    const PlayerTimingPool& GetPool() const { return _pool; }
    const LuaPlus::LuaObject& GetLuaObject() const { return _lua; }

private:
    int CreatePlayerTimingLua(lua_State* L);
    int DeletePlayerTimingLua(lua_State* L);

    std::map<TimingMapKey, std::shared_ptr<AbstractTiming>> _timings;
    PlayerTimingPool _pool;
    LuaPlus::LuaObject _lua;
};

} // namespace Zandor
