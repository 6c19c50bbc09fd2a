/*
 * Builds a race track as a path of keys, each with a point, a tangent and a distance from the
 * start, and turns a distance and a lane offset into a placement matrix. The Construct methods
 * clear the path, fill it from segments or an archive, and end in FinalizeTrack, which prepares
 * the interpolation and the bounds. Code that adds segments itself has to call FinalizeTrack
 * afterwards, or both lag behind the keys. Matrix queries wrap the distance before they evaluate
 * the path. Scripts reach the same object through a Lua table.
 */
#include "strida/src/common/RaceTrack.h"

#include <cmath>

#include "strida/src/common/StridaLog.h"
#include "library/dev/src/sys/Archive.h"

namespace Strida {

namespace {

const SPM::V3d kUp(0.0f, 1.0f, 0.0f);

// For a tangent of (1, 0, 0) this gives (0, 0, 1). It has length 1 only for a level unit tangent,
// and only then is a lane offset a true distance.
SPM::V3d Side(const SPM::V3d& tangent)
{
    return SPM::V3d::Cross(tangent, kUp);
}

SPM::V3d Normalized(const SPM::V3d& v)
{
    SPM::V3d n = v;
    n.NormalizeOrZero();
    return n;
}

using TrackKey = SPM::Key<SPM::PointWithTangent<SPM::V3d>>;

} // namespace

RaceTrack::RaceTrack() = default;
RaceTrack::~RaceTrack() = default;

void RaceTrack::RegisterLuaMethods(LuaPlus::LuaObject& luaTable)
{
    table = luaTable;
    // The checked methods find the track as the script base.
    LuaPlus::BindObject(luaTable, static_cast<SPM::RaceTrackScript_ABC*>(this));
    SPM::RaceTrackScript_ABC::RegisterMethods(luaTable);
    // These entries are bound to this very object, so the track has to outlive the scripts' use of
    // the table.
    luaTable.RegisterObjectDirect("GetLength", this, &RaceTrack::GetLength);
    luaTable.RegisterObjectDirect("GetFinishDistance", this, &RaceTrack::GetFinishDistance);
    luaTable.RegisterObjectDirect("GetSizeX", this, &RaceTrack::GetSizeX);
    luaTable.RegisterObjectDirect("GetSizeZ", this, &RaceTrack::GetSizeZ);
    luaTable.RegisterObjectDirect("GetWidth", this, &RaceTrack::GetWidth);
    luaTable.RegisterObjectDirect("Clear", this, &RaceTrack::Clear);
    luaTable.RegisterObjectDirect("FinalizeTrack", this, &RaceTrack::FinalizeTrack);
    luaTable.RegisterObjectDirect("ConstructLinear", this, &RaceTrack::ConstructLinear);
    luaTable.RegisterObjectDirect("ConstructCircle", this, &RaceTrack::ConstructCircle);
}

// fmod keeps the sign: on a track of 400, 410 gives 10 and -10 stays -10. A whole lap would give
// 0, the start, so a distance of 400 or 800 answers the length instead and lands on the finish. An
// empty track gives 0 and never divides by its length.
float RaceTrack::WrapDistance(float distance) const
{
    const float length = GetLength();
    if (length <= 0.0f)
        return 0.0f;
    const float r = std::fmod(distance, length);
    if (std::fabs(r) < 0.00001f && std::fabs(distance) >= 0.00001f)
        return length;
    return r;
}

// Tags are stored as fractions of the length: 0.25 on a track of 400 gives 100. An unknown name is
// answered with the finish.
float RaceTrack::GetTagDistance(const std::string& name)
{
    SPM::TrackTag tag;
    if (path.GetTag(name, tag))
        return tag.distance * GetLength();
    SYS_LOG_WARN(GetLogger(), "RaceTrack", "[RaceTrack] Tag %s not found in track.", name.c_str());
    return GetLength();
}

SPM::V3d RaceTrack::GetCenter()
{
    // bounds lies in the ground plane, so its y and height stand for z.
    return SPM::V3d(bounds.x + bounds.width * 0.5f, 0.0f, bounds.y + bounds.height * 0.5f);
}

void RaceTrack::AddTrackPoint(const std::string& name, float relativePosition)
{
    path.AddTag(SPM::TrackTag(name, relativePosition));
}

void RaceTrack::AddSegmentLinear(const SPM::V3d& start, const SPM::V3d& end)
{
    const SPM::V3d dir = Normalized(end - start);
    // Only the first segment adds its start. A later one continues from the last key, so its start
    // must be where the track ends now.
    if (path.GetKeys().empty())
        path.AddKey(TrackKey(SPM::PointWithTangent<SPM::V3d>(start, dir), GetLength()));
    path.AddKey(TrackKey(SPM::PointWithTangent<SPM::V3d>(end, dir), GetLength() + (end - start).GetLength()));
}

void RaceTrack::AddSegmentArc(const SPM::V3d& centre, const SPM::V3d& start, float degrees)
{
    if (degrees < 0.0f)
        return;
    const float radius = (start - centre).GetLength();
    // Read once before the loop, because the length grows with each key. With a radius of 100, the
    // key at 90 degrees lies about 157 past this base.
    const float base = GetLength();
    // One key every 5 degrees, so a full circle on an empty track gets 73 keys, from 0 to 360.
    for (float a = 0.0f; a <= degrees; a = std::floor(a + 5.0f)) {
        // The last key already stands where the arc begins. A second one at the same distance
        // would make an interval of length 0.
        if (a == 0.0f && !path.GetKeys().empty())
            continue;
        SPM::Mtx3 rotation;
        rotation.SetFromAxisAngle(kUp, a);
        const SPM::V3d q = centre + (start - centre) * rotation;
        const SPM::V3d inward = Normalized(centre - q);
        const SPM::V3d tangent = SPM::V3d::Cross(inward, kUp);
        const float distance = float(double(a) * 0.017453292519943295 * radius + base);
        path.AddKey(TrackKey(SPM::PointWithTangent<SPM::V3d>(q, tangent), distance));
    }
}

void RaceTrack::Clear()
{
    path.GetKeys().clear();
    path.SetDuration(0.0f);
    // The corner may stay, since ComputeBounds sets it anew from the first key.
    bounds.width = 0.0f;
    bounds.height = 0.0f;
}

void RaceTrack::FinalizeTrack()
{
    path.ComputeInvDeltaTimes();
    ComputeBounds();
}

void RaceTrack::ConstructLinear(float length)
{
    Clear();
    AddSegmentLinear(SPM::V3d(-length / 2.0f, 0.0f, 0.0f), SPM::V3d(length / 2.0f, 0.0f, 0.0f));
    path.ComputeTangents();
    FinalizeTrack();
}

void RaceTrack::ConstructCircle(float circumference)
{
    Clear();
    // A circumference of 400 gives a radius of about 63.66. The arc sets exact tangents itself, so
    // ComputeTangents is not needed as it is for the straight track.
    AddSegmentArc(SPM::V3d(), SPM::V3d(float(-circumference / 6.2831854820251465), 0.0f, 0.0f), 360.0f);
    FinalizeTrack();
}

bool RaceTrack::ConstructFromFile(const std::string& filePath)
{
    Clear();
    if (filePath.empty())
        return false;
    SYS_LOG_INFO(GetLogger(), "RaceTrack", "Loading track file %s", filePath.c_str());
    SYS::IArchive reader(filePath);
    if (!reader.HasPrefix("")) {
        SYS_LOG_ERROR(GetLogger(), "RaceTrack", "Cannot open track file %s", filePath.c_str());
        return false;
    }
    // The loader may have added keys before it failed, so the track is cleared again and a false
    // answer leaves it empty.
    if (!SPM::Track::LoadFromArchive(reader, path)) {
        Clear();
        return false;
    }
    // Every key's distance lies within the length, whatever the file says.
    float length = path.GetDuration();
    for (const TrackKey& key : path.GetKeys())
        length = std::max(length, key.time);
    // With a stored duration of 100 and a last key at 120 the length becomes 120; a longer
    // duration is kept.
    path.SetDuration(length);
    FinalizeTrack();
    return true;
}

void RaceTrack::ComputeBounds()
{
    const std::vector<TrackKey>& keys = path.GetKeys();
    if (keys.empty())
        return;
    // Starts at the first key, since growing an old rectangle would keep ground that the track no
    // longer covers. Each key then adds its own point and the one a full track width to the side,
    // so the lanes are covered too.
    bounds = SPM::Rectangle<float>(keys.front().value.position.x, keys.front().value.position.z, 0.0f, 0.0f);
    for (const TrackKey& key : keys) {
        const SPM::V3d& p = key.value.position;
        const SPM::V3d edge = p + Side(key.value.tangent) * kTrackWidth;
        bounds.ExtendToPoint(p.x, p.z);
        bounds.ExtendToPoint(edge.x, edge.z);
    }
}

SPM::Mtx4x3 RaceTrack::GetMatrixAtDistance(float distance)
{
    SPM::PointWithTangent<SPM::V3d> point;
    path.Evaluate(point, WrapDistance(distance), -1);
    SPM::Mtx4x3 m;
    m.GetRotation().SetFromAtAndUp(point.tangent, kUp);
    m.pos = point.position;
    return m;
}

// The offset is held between 0 and kTrackWidth, so -3 places on the inner line. It only shifts the
// point sideways: runners at the same distance face the same way in each lane.
SPM::Mtx4x3 RaceTrack::GetMatrixAtRelativeTrackPosition(float laneOffset, float distance)
{
    if (laneOffset < 0.0f) {
        SYS_LOG_WARN(GetLogger(), "RaceTrack",
                     "[RaceTrack] GetMatrixAtRelativeTrackPosition trying to set a negative lane offset: %f",
                     double(laneOffset));
        laneOffset = 0.0f;
    } else if (laneOffset > kTrackWidth) {
        SYS_LOG_WARN(GetLogger(), "RaceTrack",
                     "[RaceTrack] GetMatrixAtRelativeTrackPosition trying to set bigger lane offset than width: %f/%f",
                     double(laneOffset), double(kTrackWidth));
        laneOffset = kTrackWidth;
    }
    SPM::PointWithTangent<SPM::V3d> point;
    path.Evaluate(point, WrapDistance(distance), -1);
    SPM::Mtx4x3 m;
    m.GetRotation().SetFromAtAndUp(point.tangent, kUp);
    m.pos = point.position + Side(point.tangent) * laneOffset;
    return m;
}

} // namespace Strida
