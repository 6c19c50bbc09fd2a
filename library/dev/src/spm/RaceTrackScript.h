#pragma once

#include <string>

#include "platform/luaplus/LuaKind.h"
#include "library/dev/src/spm/Mtx4x3.h"

namespace LuaPlus {
class LuaObject;
}

namespace SPM {

// The script face of a race track: the racing sports implement what each
// method computes; this class checks the arguments scripts pass. Positions
// count the object itself as 1; a wrong kind raises "bad argument" for its
// position. Vectors travel as tables {x, y, z}, matrices as tables with the
// rows "right", "up", "at" and "pos".
class RaceTrackScript_ABC : public virtual LuaPlus::Bound
{
public:
    virtual ~RaceTrackScript_ABC() = default;

    virtual float GetTagDistance(const std::string& tag) = 0;
    virtual V3d GetCenter() = 0;
    virtual void AddTrackPoint(const std::string& name, float value) = 0;
    virtual void AddSegmentLinear(const V3d& from, const V3d& to) = 0;
    virtual void AddSegmentArc(const V3d& from, const V3d& to, float value) = 0;
    virtual Mtx4x3 GetMatrixAtDistance(float distance) = 0;
    virtual Mtx4x3 GetMatrixAtRelativeTrackPosition(float position, float offset) = 0;

    // Registers "GetTagDistance", "GetCenter", "AddTrackPoint",
    // "AddSegmentLinear", "AddSegmentArc", "GetMatrixAtDistance" and
    // "GetMatrixAtRelativeTrackPosition" on a script table whose "__object"
    // holds the race track.
    static void RegisterMethods(LuaPlus::LuaObject& table);
};

} // namespace SPM
