#pragma once

#include <string>
#include <vector>

#include "library/dev/src/gametools/TrajectoryLua.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/Mtx3.h"
#include "library/dev/src/spm/V3d.h"

namespace GameTools::Trajectories {

// Begin and end times are whole multiples of 0.1 on a trajectory's clock,
// floored: 0.85 gives 0.8, -0.05 gives -0.1, and 0.3 (or 0.7 + 0.1, a hair
// under 0.8 in doubles) stays on its multiple, exactly the double of 0.3.
double QuantizeTime(double t);

// One motion law of a trajectory: position, speed, direction and rotation as
// functions of the time since its own begin, and the begin and end times that
// place it on a trajectory's clock (end time 0: open-ended). Owned by the
// trajectory manager's pool of its type name.
class TrajectoryFunction : public virtual LuaPlus::Bound
{
public:
    virtual ~TrajectoryFunction();
    TrajectoryFunction(const TrajectoryFunction&) = delete;
    TrajectoryFunction& operator=(const TrajectoryFunction&) = delete;

    virtual SPM::V3d ComputePos(double relTime) const;
    virtual SPM::V3d ComputeSpeed(double relTime) const;
    virtual SPM::V3d ComputeDirection(double relTime) const;
    virtual SPM::Mtx3 ComputeRotationMatrix(double relTime) const;
    virtual bool CanStop() const;
    virtual bool CanEndATrajectory() const;
    virtual SPM::V3d GetEndPosition() const;
    virtual SPM::V3d GetOrigin() const;
    virtual void SetOrigin(const SPM::V3d& position);
    // Sets "__object" first; overrides call the base first, then add theirs.
    virtual void RegisterLuaMethods(LuaPlus::LuaObject& table);
    virtual void Dump() const;
    // Resets the function for reuse and frees it in its pool; its next push
    // to Lua makes a new table.
    virtual void Clear();

    void SetBeginTime(double t) { beginTime = QuantizeTime(t); }
    void SetEndTime(double t) { endTime = QuantizeTime(t); }
    double GetBeginTime() const { return beginTime; }
    double GetEndTime() const { return endTime; }
    const SPM::V3d& GetOriginSpeed() const { return originSpeed; }
    void SetOriginSpeed(const SPM::V3d& speed) { originSpeed = speed; }
    const std::string& GetName() const { return name; }
    const std::string& GetParentName() const { return parentName; }
    void SetParentName(const std::string& parent) { parentName = parent; }
    bool IsAvailable() const { return available; }
    void SetAvailable(bool value) { available = value; }

    // The function's table in `state`, made on first use or for another state.
    LuaPlus::LuaObject GetLuaObject(LuaPlus::LuaState* state) const;
    // Empties "__object" of every table handed out (the current one and those
    // Clear dropped): calls through them are refused. The pool calls it when
    // it frees the function for good or hands it to a new user.
    void ReleaseLuaObject();

protected:
    explicit TrajectoryFunction(const std::string& typeName);

private:
    // The Lua forms of the laws.
    LuaDirection ComputeDirectionLua(double t) const;
    LuaRotation ComputeRotationMatrixLua(double t) const;
    void ClearLua() { Clear(); }

    std::string name;
    std::string parentName;
    double beginTime = 0.0;
    double endTime = 0.0;
    SPM::V3d origin;
    SPM::V3d originSpeed;
    bool available = true;
    // Keeps the table as a dropped one, still live for scripts that hold it.
    void RetireLuaObject() const;

    static constexpr std::size_t kRetiredTablesKept = 8;
    // A cache of the script side, made on demand even for const functions.
    mutable LuaPlus::LuaObject luaObject;
    mutable std::vector<LuaPlus::LuaObject> retiredTables;
};

} // namespace GameTools::Trajectories
