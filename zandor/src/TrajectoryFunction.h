#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <boost/container/static_vector.hpp>

#include "library/dev/src/gametools/AbstractCollisionCallback.h"
#include "library/dev/src/gametools/TrajectoryFunction.h"
#include "library/dev/src/hsm/EventDef.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/Mtx3.h"
#include "library/dev/src/spm/V3d.h"

struct lua_State;

namespace GameTools {
class TimerManager;
namespace Trajectories {
class StopFunction;
class TrajectoryManager;
} // namespace Trajectories
} // namespace GameTools
namespace HSM { class EventDefManager; }
namespace SYS { class AbstractTimeModifier; }

namespace Zandor {

namespace GT = GameTools::Trajectories;

// What the trajectory code of the running ball game reaches: its trajectory
// manager, event definitions and game-time timers. The engine sets them for
// its lifetime; any may be null (no engine).
struct TrajectoryServices
{
    GT::TrajectoryManager* trajectories = nullptr;
    HSM::EventDefManager* events = nullptr;
    GameTools::TimerManager* timers = nullptr;
    // The game time, whose extra time is the match's local delay.
    SYS::AbstractTimeModifier* gameTime = nullptr;
};
const TrajectoryServices& GetTrajectoryServices();
void SetTrajectoryServices(const TrajectoryServices& services);

// The real roots of a·t² + b·t + c = 0, at most two, without allocating.
using QuadraticRoots = boost::container::static_vector<double, 2>;
// a = 0: -c/b (or 0 when b = c = 0, none when only b = 0); otherwise
// (-√d - b)/2a then (√d - b)/2a, twice the same root when d = 0.
QuadraticRoots SolveQuadratic(double a, double b, double c);

// The process-wide court rectangle (x and z extents, centred on the origin).
const SPM::V3d& GetMaxCourtRectangle();
void SetMaxCourtRectangle(const SPM::V3d& extents);
// target clipped into the rectangle along the line from start, both at y 0.
SPM::V3d ClipToMaxCourtRectangle(SPM::V3d start, SPM::V3d target);

// The running engine's "StopFunction" at position (a zero direction keeps
// the stop's own), begun at the time floored to 0.1; null without a manager.
GT::StopFunction* CreateStopFunction(const SPM::V3d& position, const SPM::V3d& direction, double time);
GT::StopFunction* CreateStopFunction(const SPM::V3d& position, const SPM::V3d& direction);
GT::StopFunction* CreateStopFunction(const SPM::V3d& position);

// Files at `time` an EventCollisionData carrying a new event from source to
// destination (the source itself when destination is empty). An unknown
// event name throws HSM::EventCreationException and files nothing.
void PostEventAt(GT::CollisionDataMap& data, double time, const std::string& eventName, const std::string& source,
                 const std::string& destination, const HSM::ParameterMap& parameters);

// The readers of "Reset" tables and callback parameters: the key's value when
// it has the right Lua type, else 0 (or `fallback`), false, "" ; a vector is
// kept when the key holds no table.
void ReadNumber(const LuaPlus::LuaObject& table, const char* key, double& target, double fallback = 0.0);
void ReadBoolean(const LuaPlus::LuaObject& table, const char* key, bool& target);
void ReadString(const LuaPlus::LuaObject& table, const char* key, std::string& target);
void ReadVector(const LuaPlus::LuaObject& table, const char* key, SPM::V3d& target);
// The object of the table at `key` as a T; null when none or of another class.
template <class T>
T* ReadObject(const LuaPlus::LuaObject& table, const char* key)
{
    return table.IsTable() ? LuaPlus::ToObject<T>(table.GetByName(key)) : nullptr;
}
// The rows right, up, at of a matrix table; identity when the key holds none.
SPM::Mtx3 ReadRotation(const LuaPlus::LuaObject& table, const char* key);
// The trajectory of a Lua table that the running manager still holds; null
// for any other value.
GT::Trajectory* TrajectoryFromLua(const LuaPlus::LuaObject& value);

// Base of every motion law of the ball game: the vertical-plane and height
// queries the ball laws answer, and the interception queries of the scripts.
class TrajectoryFunction : public GT::TrajectoryFunction
{
public:
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    // Local time from t at which the function crosses the vertical plane
    // through point with that normal; -1 for none.
    virtual double GetIntersectionTimeWithVerticalPlane(const SPM::V3d& point, const SPM::V3d& normal,
                                                        double t) const;
    // Local times at which the centre is at height a + b.
    virtual std::vector<double> ComputeTimesAtHeight(double a, double b) const;

    // Absolute time at which the function first comes within the horizontal
    // radius r of p at a reachable height; begin time - 1 for none.
    double GetIntersectionTimeFromPos(const SPM::V3d& p, double r, double a, double b, double c, double lateTime) const;
    struct TimeAndDistance
    {
        double time;
        double distance;
    };
    // Absolute time and horizontal distance of the closest approach to p.
    TimeAndDistance GetMinDistanceAndTimeFromPos(const SPM::V3d& p) const;

protected:
    using GT::TrajectoryFunction::TrajectoryFunction;

private:
    int GetMinDistanceAndTimeFromPosLua(lua_State* L);
};

} // namespace Zandor
