/*
 * Keeps a camera at a chosen distance from the element it follows, pulls it in when something is
 * in the way, and can let it trail on a spring. Compute is the path for each frame: it settles the
 * distance, derives the look-at point and camera position, corrects the position with the ray and
 * then the sphere, and fills the view. SmoothThirdPersonCamera runs all that first, then smooths
 * the offset from the look-at point and rebuilds the view. The hit flag links the two: a collision
 * turns the spring off for that frame. ConstructFromConfig has to run before a saved zoom level is
 * loaded, because levels are ignored while the list is empty.
 */
#include "meridel/src/ThirdPersonCamera.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/phy/Geom.h"
#include "meridel/src/CameraManager.h"
#include "meridel/src/MeridelLog.h"

namespace Meridel {

namespace {

void LuaThirdPersonIncZoom(ThirdPersonCamera& self, float step)
{
    self.IncZoom(step);
}

void LuaThirdPersonSetCurrentZoom(ThirdPersonCamera& self, float level)
{
    self.SetCurrentZoom(level);
}

double LuaThirdPersonGetCurrentZoom(ThirdPersonCamera& self)
{
    return self.GetCurrentZoom();
}

double LuaThirdPersonGetMaxZoomLevel(ThirdPersonCamera& self)
{
    return self.GetMaxZoomLevel();
}

void LuaSmoothEnableSmooth(SmoothThirdPersonCamera& self, bool enable)
{
    self.EnableSmooth(enable);
}

std::string VectorText(const SPM::V3d& v)
{
    std::ostringstream text;
    text << v.x << ' ' << v.y << ' ' << v.z;
    return text.str();
}

} // namespace

ThirdPersonCamera::ThirdPersonCamera(const std::string& name, LSD::Element* element, LSD::Element* collider,
                                     float cameraRate)
    : FollowingCamera(name, element, cameraRate), collider(collider)
{
    // The cast gives null for a null collider or one without physics, and the geoms are then not
    // looked up.
    if (auto* const physic = dynamic_cast<LSD::PhysicElement*>(collider)) {
        ray = physic->FindRayGeom("camera_collider", "camera_ray");
        sphere = physic->FindSphereGeom("camera_collider", "camera_sphere");
    }
}

void ThirdPersonCamera::BindToLua(LuaPlus::LuaObject& table)
{
    FollowingCamera::BindToLua(table);
    ThirdPersonCamera* const self = nullptr;
    table.RegisterObjectDirect("IncZoom", self, &LuaThirdPersonIncZoom);
    table.RegisterObjectDirect("SetCurrentZoom", self, &LuaThirdPersonSetCurrentZoom);
    table.RegisterObjectDirect("GetCurrentZoom", self, &LuaThirdPersonGetCurrentZoom);
    table.RegisterObjectDirect("GetMaxZoomLevel", self, &LuaThirdPersonGetMaxZoomLevel);
}

float ThirdPersonCamera::GetZoomDistance() const
{
    // Levels count from 1, and a value outside the list is brought to its nearest end: with three
    // levels, 0 reads the first and 9 the third. The list must not be empty, or level - 1 would
    // wrap; callers check that.
    const uint32_t level = std::min(std::max(currentZoom, 1u), uint32_t(zoomLevels.size()));
    return zoomLevels[level - 1];
}

void ThirdPersonCamera::UpdateDistance(bool forced)
{
    // With no zoom levels the distance comes from the follow speed through distanceMap.
    const float base = zoomLevels.empty() ? distanceMap.Evaluate(GetFollowSpeed()) : GetZoomDistance();
    // The margin is added on top: a level of 300 with a margin of 50 gives 350.
    const float d = viewPointMargin + base;
    if (forced || d != distance) {
        distance = d;
        if (ray)
            ray->SetLength(d);
    }
}

void ThirdPersonCamera::SetZoomLevel(int level)
{
    if (zoomLevels.empty())
        return;
    // The clamp is done on signed values, so a level below 1 ends at 1 rather than wrapping to a
    // huge number.
    const uint32_t clamped = uint32_t(std::min(std::max(level, 1), int(zoomCount)));
    if (clamped == currentZoom)
        return;
    currentZoom = clamped;
    // This is the bare level; the next UpdateDistance adds viewPointMargin and sets the ray again.
    distance = zoomLevels[clamped - 1];
    if (ray)
        ray->SetLength(distance);
}

void ThirdPersonCamera::IncZoom(float step)
{
    // A positive step lowers the level number, and the fraction is cut: from level 4, a step of
    // 1.7 leads to 3 and a step of 0.7 changes nothing.
    SetZoomLevel(int(currentZoom) - int(step));
}

bool ThirdPersonCamera::ConstructFromConfig(const LuaPlus::LuaObject& table)
{
    FollowingCamera::ConstructFromConfig(table);
    int32_t defaultZoom = 0;
    LUA::GetTableField(defaultZoom, "defaultZoom", table);
    if (defaultZoom != 0)
        currentZoom = uint32_t(defaultZoom);
    viewPointMargin = 50.0f;
    nearestViewPoint = 50.0f;
    LUA::GetTableField(viewPointMargin, "viewpointmargin", table);
    LUA::GetTableField(nearestViewPoint, "viewpointnearest", table);
    const LuaPlus::LuaObject levels = table["zoomLevels"];
    if (levels.IsTable()) {
        zoomLevels.clear();
        for (int i = 1;; ++i) {
            const LuaPlus::LuaObject entry = levels[i];
            // The list ends at the first entry that is not a number, so 200, 300, "x", 400 gives
            // two levels.
            if (!entry.IsNumber())
                break;
            zoomLevels.push_back(entry.GetFloat());
        }
        zoomCount = uint32_t(zoomLevels.size());
        if (!zoomLevels.empty()) {
            distance = GetZoomDistance();
            if (ray)
                ray->SetLength(distance);
        }
    } else {
        // Read only when zoomLevels is not a table. Anything but exactly four numbers leaves
        // distanceMap as it was.
        const LuaPlus::LuaObject distances = table["distances"];
        if (distances.IsTable() && distances.GetN() == 4 && distances[1].IsNumber() && distances[2].IsNumber() &&
            distances[3].IsNumber() && distances[4].IsNumber())
            distanceMap.Set(distances[1].GetFloat(), distances[2].GetFloat(), distances[3].GetFloat(),
                            distances[4].GetFloat());
    }
    return true;
}

void ThirdPersonCamera::LoadConfig(const LuaPlus::LuaObject& table)
{
    FollowingCamera::LoadConfig(table);
    const LuaPlus::LuaObject level = table["ZoomLevel"];
    // A saved level with a fraction, such as 2.5, is ignored rather than rounded; SetZoomLevel
    // clamps the rest.
    if (level.IsNumber() && level.GetNumber() == std::floor(level.GetNumber()))
        SetZoomLevel(level.GetInteger());
}

void ThirdPersonCamera::SaveConfig(LuaPlus::LuaObject& table)
{
    FollowingCamera::SaveConfig(table);
    table.SetNumber("ZoomLevel", currentZoom);
}

void ThirdPersonCamera::OnSelect(Camera* previous)
{
    FollowingCamera::OnSelect(previous);
    // Forced, so the ray gets its length even when the distance works out the same as before.
    UpdateDistance(true);
}

SPM::V3d ThirdPersonCamera::GetTargetOffset(const SPM::V3d& elementPos)
{
    SPM::V3d t = hotPoint.pos + relativePosition;
    if (manager && !manager->GetHotPointName().empty()) {
        SPM::Mtx4x3 point;
        const float height = element && element->GetHotPoint(manager->GetHotPointName(), point) ? point.pos.y : 0.0f;
        // The hot point replaces only the height, made relative to the element: a point at y = 180
        // on an element at y = 100 gives 80. x and z keep their configured offset.
        t.y = height - elementPos.y;
    }
    return t;
}

void ThirdPersonCamera::Compute(float dt)
{
    FollowingCamera::Compute(dt);
    if (!element) {
        SYS_LOG_DEBUG(Logger("ThirdPersonCamera"), "ThirdPersonCamera", "Third person camera '%s' has no element",
                      name.c_str());
        return;
    }
    const SPM::Mtx3 rotation = GetElementOrientation();
    const SPM::V3d position = GetElementPos();
    // This has to come before the offset below, which uses distance.
    UpdateDistance(false);
    const SPM::V3d t = GetTargetOffset(position);
    lookAt = position + t * rotation;
    // The offset is built in the element's space, then turned into the world. With both rotations
    // at identity, t = (0, 150, 0) and a distance of 350, the camera stands at (0, 150, -350) from
    // the element and looks at (0, 150, 0).
    const SPM::V3d offset = t - SPM::V3d(0.0f, 0.0f, distance) * orientation;
    cameraPosition = position + offset * rotation;
    if (collider) {
        // Cleared each frame, before either test can set it, so an old collision does not keep the
        // smooth camera's spring off.
        hit = false;
        // The ray goes first: it may pull the camera in, and the sphere test then starts from that
        // corrected position.
        if (ray)
            RayTest();
        if (sphere)
            SphereTest();
    }
    view.pos = cameraPosition;
    view.right = rotation.right;
    view.up = rotation.up;
    view.at = rotation.at;
}

void ThirdPersonCamera::MoveColliderTo(const SPM::V3d& position)
{
    auto* const physic = dynamic_cast<LSD::PhysicElement*>(collider);
    // The identity rotation keeps the collider's own axes lined up with the world's.
    if (physic && physic->GetBody())
        physic->GetBody()->SetMatrix(SPM::Mtx4x3(SPM::Mtx3::Identity(), position));
}

void ThirdPersonCamera::RayTest()
{
    MoveColliderTo(cameraPosition);
    const SPM::V3d direction = (cameraPosition - lookAt).NormalizeFast();
    // The ray geom rides the body: setting its start places it (and the body)
    // in world coordinates, so it runs from the look-at point toward the camera.
    ray->SetDirection(direction);
    ray->SetOrigin(lookAt);
    auto* const physic = dynamic_cast<LSD::PhysicElement*>(collider);
    if (!physic)
        return;
    // Old contacts are dropped before colliding, so the ones read below belong to the pose just
    // set.
    physic->ClearCollisions();
    physic->Collide();
    const std::vector<PHY::ContactRecord>& contacts = ray->GetContacts();
    if (contacts.empty())
        return;
    std::vector<SPM::V3d> points;
    points.reserve(contacts.size());
    for (const PHY::ContactRecord& contact : contacts)
        points.push_back(contact.GetPosition());
    ApplyRayContacts(points, direction);
}

void ThirdPersonCamera::ApplyRayContacts(const std::vector<SPM::V3d>& points, const SPM::V3d& direction)
{
    if (points.empty())
        return;
    hit = true;
    float nearest = distance * distance;
    for (const SPM::V3d& point : points) {
        const float q = SPM::V3d::SquaredDistance(point, lookAt);
        // Squared distances are enough to find the nearest. A contact exactly at the look-at point
        // is skipped, as it would win every comparison.
        if (q > 0.0f && q < nearest)
            nearest = q;
    }
    // The camera stops short of the contact by the margin, but not closer than nearestViewPoint.
    // With both at 50, a contact at 200 gives 150, while one at 70 would give 20 and is raised to
    // 50.
    const float r = std::max(std::sqrt(nearest) - viewPointMargin, nearestViewPoint);
    cameraPosition = lookAt + direction * r;
}

void ThirdPersonCamera::SphereTest()
{
    MoveColliderTo(cameraPosition);
    auto* const physic = dynamic_cast<LSD::PhysicElement*>(collider);
    if (!physic)
        return;
    physic->ClearCollisions();
    physic->Collide();
    const std::vector<PHY::ContactRecord> contacts = sphere->GetContacts();
    if (contacts.empty())
        return;
    hit = true;
    const float radius = sphere->GetRadius();
    for (const PHY::ContactRecord& contact : contacts) {
        const SPM::V3d normal = contact.GetNormal();
        const SPM::V3d difference = (contact.GetPosition() - cameraPosition);
        const SPM::V3d along = normal * SPM::V3d::Dot(difference, normal);
        const float h = along.GetLength();
        // Moves the camera out until the contact is a full radius away along the normal: with a
        // radius of 30 and h = 20 it moves by 10. The position changes inside the loop, so a
        // second contact on the same wall then measures 30 and adds nothing.
        cameraPosition += normal * (radius - h);
    }
}

SPM::V3d CriticallyDampedSmoother::Update(const SPM::V3d& target, float dt)
{
    // A pending start wins over any earlier state. With neither, the first call begins on the
    // target, so there is nothing to catch up with.
    if (startPending) {
        current = start;
        startPending = false;
        initialized = true;
    } else if (!initialized) {
        current = target;
        initialized = true;
    }
    // A smoothTime of 0 would divide by zero below, so it means no smoothing.
    if (enabled && smoothTime != 0.0f) {
        const float omega = 2.0f / smoothTime;
        const float e = std::exp(-omega * dt);
        const SPM::V3d change = current - target;
        const SPM::V3d temp = (velocity + change * omega) * dt;
        velocity = (velocity - temp * omega) * e;
        // Exact step of a critically damped spring, so it stays stable for long frames. With
        // smoothTime 0.5 omega is 4; for dt = 0.25, a gap of 10 and no velocity, temp is 10 and e
        // is 0.368, so the gap shrinks to 20 * 0.368 = 7.36.
        current = target + (change + temp) * e;
        return current;
    }
    // While disabled, current still follows the target, so the spring later starts from there
    // without a jump.
    current = target;
    return target;
}

bool SmoothThirdPersonCamera::ConstructFromConfig(const LuaPlus::LuaObject& table)
{
    ThirdPersonCamera::ConstructFromConfig(table);
    LUA::GetTableField(positionSmoothCoef, "positionSmoothCoef", table);
    smoother.smoothTime = positionSmoothCoef;
    smoother.velocity = SPM::V3d(0.0f, 0.0f, 0.0f);
    smoother.initialized = false;
    smoother.startPending = false;
    // Off for the first Compute, which snaps to the target; reenablePending turns the spring on
    // for the next one.
    smoother.enabled = false;
    reenablePending = true;
    return true;
}

void SmoothThirdPersonCamera::BindToLua(LuaPlus::LuaObject& table)
{
    ThirdPersonCamera::BindToLua(table);
    table.RegisterObjectDirect("EnableSmooth", static_cast<SmoothThirdPersonCamera*>(nullptr), &LuaSmoothEnableSmooth);
}

void SmoothThirdPersonCamera::EnableSmooth(bool enable)
{
    // Turning smoothing off leaves the spring running with a very short time. From rest with dt =
    // 0.02, about 9 percent of a gap remains after one frame.
    smoother.smoothTime = enable ? positionSmoothCoef : 0.01f;
}

void SmoothThirdPersonCamera::Compute(float dt)
{
    ThirdPersonCamera::Compute(dt);
    if (!element)
        return;
    if (hit) {
        // A collision cancels the lag for this frame.
        smoother.enabled = false;
        smoother.velocity = SPM::V3d(0.0f, 0.0f, 0.0f);
        reenablePending = true;
    }
    const SYS::LoggerPtr& logger = Logger("SmoothThirdPersonCamera");
    SYS_LOG_DEBUG(logger, "SmoothThirdPersonCamera", "Computing Smooth : lookFrom = %s, lookAt = %s",
                  VectorText(cameraPosition).c_str(), VectorText(lookAt).c_str());
    // The offset from the look-at point is smoothed, not the world position: the camera moves
    // along with its target at once and only changes of angle and distance lag.
    const SPM::V3d s = smoother.Update(cameraPosition - lookAt, dt);
    SYS_LOG_DEBUG(logger, "SmoothThirdPersonCamera", "Computed Smooth = %s", VectorText(s).c_str());
    // Done after Update, so a frame that asked for a snap gets it and the spring resumes on the
    // next. While collisions go on, each frame asks again.
    if (reenablePending) {
        smoother.enabled = true;
        reenablePending = false;
    }
    const SPM::Mtx3 rotation = GetElementOrientation();
    view.at = (-s).NormalizeFast();
    // Right and up are rebuilt from the smoothed viewing direction, as the element's own axes no
    // longer match it. The order matters: up is derived from the new right.
    view.right = SPM::V3d::Cross(view.at, rotation.up).NormalizeFast();
    view.up = SPM::V3d::Cross(view.right, view.at);
    view.pos = lookAt + s;
}

void SmoothThirdPersonCamera::OnSelect(Camera* previous)
{
    ThirdPersonCamera::OnSelect(previous);
    if (previous && previous->IsSmooth() && element) {
        const SPM::V3d position = GetElementPos();
        // Compute has not yet run for this selection, so the look-at point is worked out here; the
        // start offset needs it.
        lookAt = position + GetTargetOffset(position) * GetElementOrientation();
        // The spring starts from where the previous camera stood, seen from this look-at point, so
        // the view glides over instead of cutting.
        smoother.start = previous->GetPos() - lookAt;
        smoother.startPending = true;
        smoother.velocity = SPM::V3d(0.0f, 0.0f, 0.0f);
        // The spring must run from the start on the first frame too, or a
        // camera never computed before would jump instead.
        smoother.enabled = true;
    } else {
        // With no smooth camera to take over from, the first frame snaps to its place and the
        // spring starts on the second.
        smoother.enabled = false;
        smoother.velocity = SPM::V3d(0.0f, 0.0f, 0.0f);
        reenablePending = true;
    }
}

} // namespace Meridel
