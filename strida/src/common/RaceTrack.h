#pragma once

#include <string>

#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/PathTrack.h"
#include "library/dev/src/spm/RaceTrackScript.h"
#include "library/dev/src/spm/Rectangle.h"

namespace Strida {

// An athletics track: a path along its inner edge measured in distance from
// the start, named positions as fractions of the length, and the lanes
// across a fixed width on the path's side (tangent x up).
class RaceTrack : public SPM::RaceTrackScript_ABC
{
public:
    static constexpr float kTrackWidth = 976.0f;

    RaceTrack();
    ~RaceTrack() override;
    RaceTrack(const RaceTrack&) = delete;
    RaceTrack& operator=(const RaceTrack&) = delete;

    // Keeps the table, sets its "__object" and registers the sixteen methods.
    virtual void RegisterLuaMethods(LuaPlus::LuaObject& table);

    float GetTagDistance(const std::string& tag) override;
    SPM::V3d GetCenter() override;
    void AddTrackPoint(const std::string& name, float relativePosition) override;
    void AddSegmentLinear(const SPM::V3d& start, const SPM::V3d& end) override;
    void AddSegmentArc(const SPM::V3d& centre, const SPM::V3d& start, float degrees) override;
    SPM::Mtx4x3 GetMatrixAtDistance(float distance) override;
    // The lane offset is clamped to [0, width] with a WARN line.
    SPM::Mtx4x3 GetMatrixAtRelativeTrackPosition(float laneOffset, float distance) override;

    float GetLength() const { return path.GetDuration(); }
    float GetFinishDistance() { return GetTagDistance("Race_End_Location_A"); }
    float GetSizeX() const { return bounds.width; }
    float GetSizeZ() const { return bounds.height; }
    float GetWidth() const { return kTrackWidth; }
    // Keys, length and size go; the rectangle's corner and the tags stay.
    void Clear();
    void FinalizeTrack();
    void ConstructLinear(float length);
    void ConstructCircle(float circumference);
    // An XML, "BINZ" or "BINU" archive with the root "Track"; false when the
    // file is missing or does not load.
    bool ConstructFromFile(const std::string& path);

    // A whole number of laps ends at the finish, not the start.
    float WrapDistance(float distance) const;

    const SPM::Track& GetPath() const { return path; }
    const SPM::Rectangle<float>& GetBounds() const { return bounds; }

private:
    void ComputeBounds();

    SPM::Track path;
    SPM::Rectangle<float> bounds;
    LuaPlus::LuaObject table;
};

} // namespace Strida
