/*
 * Turns XML parameters, pitch and yaw, script calls and a followed scene node into the matrix and
 * lens settings of a camera node. ConstructFromXMLElement loads the start matrix and hands each
 * parameter to the virtual ReadParameter, where a derived type asks its base first and then tries
 * its own names. An angle change rebuilds the rotation at once, while Compute in the types that
 * follow a target replaces the whole matrix whenever a target is set. The follow maps, home, start
 * distance and tilt are derived at the end of XML construction, because they depend on values read
 * during it. Script wrappers check numbers for being finite before they reach the camera.
 */
#include "library/dev/src/camera/Cameraman.h"

#include <algorithm>

#include <boost/lexical_cast.hpp>

#include "library/dev/src/camera/CameraLog.h"
#include "library/dev/src/camera/MovementInterfaces.h"
#include "library/dev/src/cln/Frustum.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/ipt/CommandParser.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/ipt/MouseDevice.h"
#include "library/dev/src/camera/CameraLuaArguments.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "library/dev/src/spm/MathsXml.h"
#include "library/dev/src/xml/Document.h"

namespace Camera {

namespace {

// The script methods every cameraman has; the table's "__object" is the
// Cameraman* its side was created for.
std::string LuaCameramanGetName(Cameraman& self)
{
    return self.GetName();
}

void LuaCameramanSetName(Cameraman& self, std::string value)
{
    self.SetName(value);
}

void LuaCameramanSetMatrix(Cameraman& self, SPM::Mtx4x3 matrix)
{
    // All four rows are checked before anything is stored, so a bad position cannot leave a
    // half-applied matrix. The index is 2 because the object itself is argument 1.
    for (const SPM::V3d* row : {&matrix.right, &matrix.up, &matrix.at, &matrix.pos})
        RequireFinite(2, *row);
    self.SetMatrix(matrix);
}

SPM::Mtx4x3 LuaCameramanGetMatrix(Cameraman& self)
{
    return self.GetCamera().GetLocalMatrix();
}

SPM::V3d LuaCameramanGetPos(Cameraman& self)
{
    return self.GetCamera().GetLocalMatrix().pos;
}

// Works on the raw Lua stack because the number of results varies: x and y when the point
// projects, a single nil when it does not. The returned int tells Lua how many values were pushed.
int LuaCameramanProjectOnScreen(Cameraman& self, lua_State* L)
{
    if (lua_type(L, 2) != LUA_TTABLE)
        throw LuaPlus::LuaArgumentError(2, "bad argument");
    const SPM::V3d point = LPCD::Type<SPM::V3d>::Get(L, 2);
    const GUI::WindowHandler* const window = GUI::WindowHandler::PeekInstance();
    // Without a window handler the result is not mirrored, so the width of 0 passed below is never
    // used.
    const bool rightToLeft = window && window->IsRightToLeft();
    float x = 0.0f;
    float y = 0.0f;
    if (!self.ProjectOnScreen(point, x, y, rightToLeft, window ? float(window->GetScreenWidth()) : 0.0f)) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    return 2;
}

void LuaStaticIncZoom(StaticCameraman& self, float delta)
{
    RequireFinite(2, {delta});
    self.IncZoom(delta);
}

void LuaThirdPersonIncZoom(ThirdPersonCameraman& self, float delta)
{
    RequireFinite(2, {delta});
    self.IncZoom(delta);
}

void LuaThirdPersonSetDistance(ThirdPersonCameraman& self, float distance)
{
    RequireFinite(2, {distance});
    self.SetDistance(distance);
}

void LuaDebugMoveLongitudinal(DebugCameraman& self, float amount)
{
    RequireFinite(2, {amount});
    self.MoveLongitudinal(amount);
}

void LuaDebugMoveLateral(DebugCameraman& self, float amount)
{
    RequireFinite(2, {amount});
    self.MoveLateral(amount);
}

void LuaDebugMoveVertical(DebugCameraman& self, float amount)
{
    RequireFinite(2, {amount});
    self.MoveVertical(amount);
}

void LuaDebugSetPos(DebugCameraman& self, SPM::V3d position)
{
    RequireFinite(2, position);
    self.SetPos(position);
}

void LuaDebugSetPitchYawRoll(DebugCameraman& self, float a, float b, float c)
{
    RequireFinite(2, {a, b, c});
    self.SetPitchYawRoll(a, b, c);
}

// The debug camera is moved by hand only: choosing a camera means nothing to it.
int LuaDebugSetCamera(DebugCameraman&, lua_State*)
{
    return 0;
}

} // namespace

Cameraman::Cameraman()
{
    // Room for the visible elements is set aside once, since CollectVisibleElements refills this
    // list on each query.
    seen.reserve(1000);
    // Virtual calls made during construction stay in this class, so an override of
    // UpdateOrientation or SetMatrix in a derived type does not run here.
    UpdateOrientation();
}

Cameraman::~Cameraman()
{
    ClearCommandCategories();
}

void Cameraman::FillLuaSide(LuaPlus::LuaObject& table)
{
    // The null pointer only gives the registration templates their object type; a call runs on the
    // object held by the script table. RegisterObjectDirect converts arguments from the function's
    // signature, while RegisterObjectFunctor passes the raw Lua state.
    Cameraman* const self = nullptr;
    table.RegisterObjectDirect("SetName", self, &LuaCameramanSetName);
    table.RegisterObjectDirect("GetName", self, &LuaCameramanGetName);
    table.RegisterObjectDirect("SetNearClip", self, &Cameraman::SetNearClip);
    table.RegisterObjectDirect("SetFarClip", self, &Cameraman::SetFarClip);
    table.RegisterObjectDirect("GetNearClip", self, &Cameraman::GetNearClip);
    table.RegisterObjectDirect("GetFarClip", self, &Cameraman::GetFarClip);
    table.RegisterObjectDirect("SetFOV", self, &Cameraman::SetFOV);
    table.RegisterObjectDirect("GetFOV", self, &Cameraman::GetFOV);
    table.RegisterObjectDirect("SetMatrix", self, &LuaCameramanSetMatrix);
    table.RegisterObjectDirect("GetMatrix", self, &LuaCameramanGetMatrix);
    table.RegisterObjectDirect("GetPos", self, &LuaCameramanGetPos);
    table.RegisterObjectDirect("GetScreenRayDir3d", self, &Cameraman::GetScreenRayDir3d);
    table.RegisterObjectDirect("GetCursorRayDir3d", self, &Cameraman::GetCursorRayDir3d);
    table.RegisterObjectFunctor("ProjectOnScreen", self, &LuaCameramanProjectOnScreen);
    table.RegisterObjectDirect("ModifyPitch", self, &Cameraman::ModifyPitch);
    table.RegisterObjectDirect("ModifyYaw", self, &Cameraman::ModifyYaw);
    table.RegisterObjectDirect("IsPointVisible", self, &Cameraman::IsPointVisible);
}

// The first non-empty name also becomes the Lua name, and later calls leave that one alone.
// SetName("A") followed by SetName("B") gives the name "B" and the Lua name "A".
void Cameraman::SetName(const std::string& value)
{
    name = value;
    if (GetLuaName().empty())
        SetLuaName(value);
}

// Adding a name that is already present deletes its bound category and leaves the entry null, so
// it does nothing until BindCommandCategories runs again.
void Cameraman::AddCommandCategory(const std::string& category)
{
    IPT::CommandCategory*& slot = categories[category];
    delete slot;
    slot = nullptr;
}

void Cameraman::RemoveCommandCategory(const std::string& category)
{
    const auto found = categories.find(category);
    if (found == categories.end())
        return;
    delete found->second;
    categories.erase(found);
}

// The map owns its categories, so they must be deleted before the entries go.
void Cameraman::ClearCommandCategories()
{
    for (auto& entry : categories)
        delete entry.second;
    categories.clear();
}

// A null parser leaves the present bindings as they are. Otherwise each entry is replaced, so
// pointers taken earlier from GetCommandCategories become invalid.
void Cameraman::BindCommandCategories(const IPT::CommandParser* commands)
{
    if (!commands)
        return;
    for (auto& entry : categories) {
        delete entry.second;
        // The slot is cleared before the new category is made: if CreateCategory throws, the
        // destructor must not find the deleted pointer and delete it a second time.
        entry.second = nullptr;
        entry.second = commands->CreateCategory(entry.first);
    }
}

void Cameraman::UpdateCommandCategories()
{
    for (auto& entry : categories) {
        if (entry.second)
            entry.second->Update();
    }
}

// Only a missing mtx element makes this fail. The parameters element is optional, and a parameter
// that is unknown or malformed is logged without stopping the load. The matrix does not feed pitch
// and yaw, so the next change through SetPitch or SetYaw replaces the loaded rotation and keeps
// the position.
bool Cameraman::ConstructFromXMLElement(const XML::Element& element)
{
    const XML::Element* const mtx = element.FindChild("mtx");
    if (!mtx) {
        SYS_LOG_ERROR(Logger(), "Cameraman", "Camera '%s' has no mtx !?!", name.c_str());
        return false;
    }
    SPM::Mtx4x3 matrix = SPM::Mtx4x3::Identity();
    SPM::ReadMtx4x3FromXML(mtx, matrix);
    // The files hold the right and at rows the other way round.
    matrix.right *= -1.0f;
    // Flipping two rows keeps the handedness, where flipping one would mirror the view. For an
    // identity rotation, right becomes (-1, 0, 0) and at becomes (0, 0, -1), which is a half turn
    // about up.
    matrix.at *= -1.0f;
    camera.SetLocalMatrix(matrix);

    const XML::Element* const parameters = element.FindChild("parameters");
    if (!parameters)
        return true;
    std::string parameterName;
    std::string parameterValue;
    for (const XML::Element* param = parameters->FindChild("param"); param; param = param->FindNextSibling("param")) {
        // An absent attribute keeps the previous parameter's text.
        param->GetAttribute("name", parameterName);
        param->GetAttribute("value", parameterValue);
        // The call is virtual, so a derived type fills its own fields during this loop, before its
        // ConstructFromXMLElement continues.
        if (!ReadParameter(parameterName, parameterValue))
            SYS_LOG_DEBUG(Logger(), "Cameraman", "In camera '%s', parameter '%s' not used", GetLuaName().c_str(),
                          parameterName.c_str());
    }
    return true;
}

// Returns true when the parameter was consumed. False means either an unknown name or text that
// did not parse, so an override that gets false from its base goes on to compare its own names.
bool Cameraman::ReadParameter(const std::string& parameter, const std::string& value)
{
    float number = 0.0f;
    if (parameter == "Fov" || parameter == "Near" || parameter == "Far") {
        if (!ReadParameterValue(number, value))
            return false;
        // The setter decides whether the parsed number is usable: a Fov of 200 counts as consumed,
        // but SetFOV ignores it.
        if (parameter == "Fov")
            SetFOV(number);
        else if (parameter == "Near")
            SetNearClip(number);
        else
            SetFarClip(number);
        return true;
    }
    if (parameter == "Group") {
        group = value;
        return true;
    }
    if (parameter == "CommandCategory") {
        AddCommandCategory(value);
        return true;
    }
    // The limits go straight into the fields and do not touch the current angles; they take effect
    // at the next SetYaw or SetPitch.
    if (parameter == "IsLimitYaw")
        return ReadParameterValue(yawLimited, value);
    if (parameter == "YawMin")
        return ReadParameterValue(yawMin, value);
    if (parameter == "YawMax")
        return ReadParameterValue(yawMax, value);
    if (parameter == "IsLimitPitch")
        return ReadParameterValue(pitchLimited, value);
    if (parameter == "PitchMin")
        return ReadParameterValue(pitchMin, value);
    if (parameter == "PitchMax")
        return ReadParameterValue(pitchMax, value);
    return false;
}

void Cameraman::OnSelect(Cameraman*) {}

void Cameraman::OnUnselect() {}

void Cameraman::SetMatrix(const SPM::Mtx4x3& matrix)
{
    camera.SetLocalMatrix(matrix);
}

// Rebuilds the rotation from pitch and yaw with zero roll and keeps the position. Any rotation set
// directly through SetMatrix is lost here.
void Cameraman::UpdateOrientation()
{
    SPM::Mtx4x3 matrix = camera.GetLocalMatrix();
    matrix.GetRotation().SetFromEulerAngles(-pitch, yaw, 0.0f);
    SetMatrix(matrix);
}

void Cameraman::AdvanceTime(float) {}

// The following types call this before placing the camera, so the notifier receives the matrix as
// it stood before their update.
void Cameraman::Compute(float)
{
    if (notifier)
        notifier->OnCameraMoved(camera.GetWorldMatrix());
}

void Cameraman::SetFOV(float degrees)
{
    // Both ends are excluded, and NaN fails both comparisons, so the old field of view stays in
    // each of these cases.
    if (degrees > 0.0f && degrees < 180.0f)
        camera.SetFieldOfView(degrees);
}

// Clamps only when limited. With limits of -30 and 60, a request for 75 gives 60 and one for -45
// gives -30. The comparison below uses the clamped value, so pushing further against a limit does
// not rebuild the matrix.
void Cameraman::SetPitch(float degrees)
{
    if (pitchLimited)
        degrees = std::min(std::max(degrees, pitchMin), pitchMax);
    if (degrees == pitch)
        return;
    pitch = degrees;
    UpdateOrientation();
}

void Cameraman::SetYaw(float degrees)
{
    if (yawLimited)
        degrees = std::min(std::max(degrees, yawMin), yawMax);
    if (degrees == yaw)
        return;
    yaw = degrees;
    UpdateOrientation();
}

// Does not clamp the current pitch; the new range applies from the next SetPitch. The minimum
// should not exceed the maximum, since the maximum is applied last and would win.
void Cameraman::SetPitchLimits(bool limited, float minimum, float maximum)
{
    pitchLimited = limited;
    pitchMin = minimum;
    pitchMax = maximum;
}

void Cameraman::SetYawLimits(bool limited, float minimum, float maximum)
{
    yawLimited = limited;
    yawMin = minimum;
    yawMax = maximum;
}

void Cameraman::CopyCameraNode(const SPM::CameraNode& other)
{
    camera.SetAspect(other.GetAspect());
    camera.SetNearFar(other.GetNear(), other.GetFar());
    camera.SetLocalMatrix(other.GetLocalMatrix());
    camera.SetFieldOfView(other.GetFieldOfView());
    camera.SetProjectionType(other.GetProjectionType());
    camera.SetViewportSize(other.GetViewportWidth(), other.GetViewportHeight());
}

void Cameraman::CollectVisibleElements(WLD::AbstractSpatialPartitioning* partition, int32_t slot)
{
    // Cleared even when there is no partition, so results of an earlier query are not left behind.
    seen.clear();
    if (partition)
        partition->CollectVisible(camera, slot, seen);
}

SPM::V3d Cameraman::GetScreenRayDir3d(float x, float y)
{
    SPM::V3d nearPoint;
    SPM::V3d direction;
    camera.GetPickingRay(SPM::V2d(x, y), nearPoint, direction);
    return direction;
}

// Uses the mouse position as screen coordinates, or the point (0, 0) while there is no device
// manager.
SPM::V3d Cameraman::GetCursorRayDir3d()
{
    IPT::DeviceManager* const devices = IPT::DeviceManager::PeekInstance();
    if (!devices)
        return GetScreenRayDir3d(0.0f, 0.0f);
    const IPT::MouseDevice& mouse = devices->GetMouse();
    return GetScreenRayDir3d(float(mouse.GetX()), float(mouse.GetY()));
}

bool Cameraman::IsPointVisible(const SPM::V3d& point)
{
    // Built anew on each call, so the test matches the camera's current matrix and lens without
    // any cached state; testing many points repeats that work.
    CLN::Frustum frustum;
    frustum.BuildFromCamera(camera);
    return frustum.Contains(point);
}

// On failure x and y keep their old values. For a right-to-left layout x is mirrored and needs the
// real width: with a width of 1280, a projected x of 200 becomes 1080.
bool Cameraman::ProjectOnScreen(const SPM::V3d& point, float& x, float& y, bool rightToLeft, float screenWidth)
{
    SPM::ProjectedPoint projected;
    if (!camera.ProjectWorldPoint(point, projected))
        return false;
    x = rightToLeft ? screenWidth - projected.x : projected.x;
    y = projected.y;
    return true;
}

bool Cameraman::ReadParameterValue(float& out, const std::string& text) const
{
    try {
        // lexical_cast must consume the whole text, so "45 deg" or an empty string throws. The
        // assignment happens only after a successful conversion, which keeps the old value on
        // failure.
        out = boost::lexical_cast<float>(text);
        return true;
    } catch (const boost::bad_lexical_cast&) {
        SYS_LOG_ERROR(Logger(), "Cameraman", "Invalid parameter value in camera %s: %s", name.c_str(), text.c_str());
        return false;
    }
}

bool Cameraman::ReadParameterValue(bool& out, const std::string& text) const
{
    try {
        out = boost::lexical_cast<bool>(text);
        return true;
    } catch (const boost::bad_lexical_cast&) {
        SYS_LOG_ERROR(Logger(), "Cameraman", "Invalid parameter value in camera %s: %s", name.c_str(), text.c_str());
        return false;
    }
}

bool FollowingCameraman::ConstructFromXMLElement(const XML::Element& element)
{
    if (!Cameraman::ConstructFromXMLElement(element))
        return false;
    // The maps can be set only now, because the base call has just filled these fields through
    // ReadParameter.
    fovMap.Set(fovMin, fovMax, fovAtMin, fovAtMax);
    shakeMap.Set(shakeMin, shakeMax, shakeAtMin, shakeAtMax);
    return true;
}

bool FollowingCameraman::ReadParameter(const std::string& parameter, const std::string& value)
{
    if (Cameraman::ReadParameter(parameter, value))
        return true;
    const std::pair<const char*, float*> numbers[] = {
        {"FovMin", &fovMin},         {"FovMax", &fovMax},         {"FovAtMin", &fovAtMin},
        {"FovAtMax", &fovAtMax},     {"ShakeMin", &shakeMin},     {"ShakeMax", &shakeMax},
        {"ShakeAtMin", &shakeAtMin}, {"ShakeAtMax", &shakeAtMax},
    };
    for (const auto& number : numbers) {
        if (parameter == number.first)
            return ReadParameterValue(*number.second, value);
    }
    if (parameter == "RelativePos") {
        // Read into a temporary so that malformed text leaves the current relative position alone.
        SPM::V3d read;
        if (!read.SetFromString(value))
            return false;
        relativePosition = read;
        return true;
    }
    return false;
}

void FollowingCameraman::Compute(float frameTime)
{
    Cameraman::Compute(frameTime);
    const float fov = fovMap.Evaluate(followInput);
    // A map value of 0 means that the map does not control the field of view. Remembering the last
    // applied value lets a field of view set elsewhere survive while the map stays steady: if it
    // gives 60 in two frames running, only the first calls SetFOV.
    if (fov != 0.0f && fov != lastFov) {
        lastFov = fov;
        SetFOV(fov);
    }
}

void FollowingCameraman::GetFollowedPosition(SPM::V3d& out)
{
    out = target ? target->GetWorldMatrix().pos : SPM::V3d::Zero();
}

void FollowingCameraman::GetFollowedUp(SPM::V3d& out)
{
    out = target ? target->GetWorldMatrix().up : SPM::V3d::Zero();
}

void FollowingCameraman::GetFollowedAt(SPM::V3d& out)
{
    out = target ? target->GetWorldMatrix().at : SPM::V3d::Zero();
}

// Without a target this is a zero matrix, not identity, and must not be used as a camera rotation.
// The Compute overrides here return before reading it in that case.
void FollowingCameraman::GetFollowedRotation(SPM::Mtx3& out)
{
    out = target ? target->GetWorldMatrix().GetRotation() : SPM::Mtx3::Zero();
}

void FollowingCameraman::GetFollowedMatrix(SPM::Mtx4x3& out)
{
    out = target ? target->GetWorldMatrix() : SPM::Mtx4x3::Zero();
}

void StaticCameraman::FillLuaSide(LuaPlus::LuaObject& table)
{
    FollowingCameraman::FillLuaSide(table);
    table.RegisterObjectDirect("IncZoom", static_cast<StaticCameraman*>(nullptr), &LuaStaticIncZoom);
}

bool StaticCameraman::ConstructFromXMLElement(const XML::Element& element)
{
    // Not the following form: a static camera's maps stay constant.
    if (!Cameraman::ConstructFromXMLElement(element))
        return false;
    // Kept apart from the camera's position because Compute moves the camera while zooming.
    // Measuring from the moved position would make the zoom add up frame after frame.
    home = camera.GetLocalMatrix().pos;
    return true;
}

bool StaticCameraman::ReadParameter(const std::string& parameter, const std::string& value)
{
    if (FollowingCameraman::ReadParameter(parameter, value))
        return true;
    // Despite its name, this is the zoom fraction along the line from home to the aim point. It is
    // stored as read; IncZoom applies the range.
    if (parameter == "Position")
        return ReadParameterValue(zoom, value);
    return false;
}

// A step of 1 changes the zoom by a tenth, and the result stays between 0 and 0.9. From 0.85, a
// delta of 1 gives 0.95, which is cut to 0.9 so that the camera stops short of the aim point.
void StaticCameraman::IncZoom(float delta)
{
    zoom = std::min(std::max(zoom + delta / 10.0f, 0.0f), 0.9f);
}

void StaticCameraman::Compute(float frameTime)
{
    FollowingCameraman::Compute(frameTime);
    if (!target)
        return;
    SPM::V3d followed;
    SPM::Mtx3 rotation;
    SPM::V3d followedUp;
    GetFollowedPosition(followed);
    GetFollowedRotation(rotation);
    GetFollowedUp(followedUp);
    // The relative position is given in the target's axes, so rotating it makes the aim point turn
    // with the target.
    const SPM::V3d aim = followed + relativePosition * rotation;
    SPM::V3d dir = aim - home;
    // The limit is on the squared length, so an aim point closer than 0.01 to home counts as no
    // distance. This avoids dividing by a tiny length, and the camera then stays at home.
    const float length = dir.GetSquaredLength() < 0.0001f ? 0.0f : dir.NormalizeAndGetLength();
    if (length == 0.0f)
        dir = SPM::V3d::Zero();
    // The followed up need not be perpendicular to the view, so right is normalised. The second
    // product then needs no normalising. With up along y and a view along z, right is x and up
    // comes out as y.
    const SPM::V3d right = SPM::V3d::Cross(followedUp, dir).NormalizeOrZero();
    const SPM::V3d up = SPM::V3d::Cross(dir, right);
    // Moves from home by a share of the distance: for an aim point 10 units away, a zoom of 0.5
    // places the camera 5 units along the line.
    SetMatrix(SPM::Mtx4x3(SPM::Mtx3(right, up, dir), home + dir * (zoom * length)));
}

void EmbeddedCameraman::Compute(float frameTime)
{
    FollowingCameraman::Compute(frameTime);
    if (!target)
        return;
    SPM::Mtx3 followedRotation;
    SPM::V3d followed;
    GetFollowedRotation(followedRotation);
    GetFollowedPosition(followed);
    SPM::Mtx3 rotation;
    rotation.SetFromEulerAngles(-pitch, yaw, 0.0f);
    // The camera's own rotation comes first and the target's second, so pitch and yaw are relative
    // to the target. The offset is rotated by the target alone, so looking around does not move
    // the mount point.
    SetMatrix(SPM::Mtx4x3(rotation * followedRotation, followed + relativePosition * followedRotation));
}

void ThirdPersonCameraman::FillLuaSide(LuaPlus::LuaObject& table)
{
    FollowingCameraman::FillLuaSide(table);
    ThirdPersonCameraman* const self = nullptr;
    table.RegisterObjectDirect("IncZoom", self, &LuaThirdPersonIncZoom);
    table.RegisterObjectDirect("SetDistance", self, &LuaThirdPersonSetDistance);
}

bool ThirdPersonCameraman::ConstructFromXMLElement(const XML::Element& element)
{
    if (!FollowingCameraman::ConstructFromXMLElement(element))
        return false;
    // Starts at the farthest distance. This and the tilt must follow the base call, which reads
    // DistanceMax and Angle.
    distance = distanceMax;
    tilt = SPM::Mtx3::RotX(-angle);
    return true;
}

bool ThirdPersonCameraman::ReadParameter(const std::string& parameter, const std::string& value)
{
    if (FollowingCameraman::ReadParameter(parameter, value))
        return true;
    if (parameter == "DistanceMin")
        return ReadParameterValue(distanceMin, value);
    if (parameter == "DistanceMax")
        return ReadParameterValue(distanceMax, value);
    if (parameter == "DistanceStep")
        return ReadParameterValue(distanceStep, value);
    if (parameter == "Angle")
        return ReadParameterValue(angle, value);
    if (parameter == "LockedOnHorizon")
        return ReadParameterValue(lockedOnHorizon, value);
    if (parameter == "IgnoreTargetRot")
        return ReadParameterValue(ignoreTargetRot, value);
    return false;
}

// Also the end of IncZoom, where a positive delta moves closer. With the default limits and step,
// going from 1000 with a delta of 0.5 gives 750, and a delta of 2 gives 0, which is raised to 500.
void ThirdPersonCameraman::SetDistance(float value)
{
    distance = std::min(std::max(value, distanceMin), distanceMax);
}

void ThirdPersonCameraman::Compute(float frameTime)
{
    FollowingCameraman::Compute(frameTime);
    // Without a target the followed rotation is zero: the view would be singular.
    if (!target)
        return;
    orbit.SetFromEulerAngles(-pitch, yaw, 0.0f);
    // Identity stays in place when the target's rotation is ignored: the camera then follows the
    // target's position but orbits in world axes.
    SPM::Mtx3 followedRotation = SPM::Mtx3::Identity();
    if (!ignoreTargetRot)
        GetFollowedRotation(followedRotation);
    GetFollowedPosition(targetPosition);
    const SPM::Mtx3 view = tilt * orbit;
    // Steps back from the relative position along the view's at row. With an identity view, a
    // distance of 1000 and a relative position of (0, 200, 0), the offset is (0, 200, -1000).
    const SPM::V3d offset = relativePosition - SPM::V3d(0.0f, 0.0f, distance) * view;
    cameraPosition = targetPosition + offset * followedRotation;
    // The same target rotation is applied to the offset above and to the view here, so the camera
    // keeps facing the same point relative to the target as it turns.
    SetMatrix(SPM::Mtx4x3(view * followedRotation, cameraPosition));
}

void DebugCameraman::FillLuaSide(LuaPlus::LuaObject& table)
{
    Cameraman::FillLuaSide(table);
    DebugCameraman* const self = nullptr;
    table.RegisterObjectDirect("MoveLongitudinal", self, &LuaDebugMoveLongitudinal);
    table.RegisterObjectDirect("MoveLateral", self, &LuaDebugMoveLateral);
    table.RegisterObjectDirect("MoveVertical", self, &LuaDebugMoveVertical);
    table.RegisterObjectDirect("SetPos", self, &LuaDebugSetPos);
    table.RegisterObjectDirect("SetPitchYawRoll", self, &LuaDebugSetPitchYawRoll);
    table.RegisterObjectFunctor("SetCamera", self, &LuaDebugSetCamera);
}

// Takes over the view of the previous camera so that the picture does not jump. With no previous
// camera it keeps its own state. The angles are assigned directly because SetPitch and SetYaw
// would rebuild the copied rotation and could clamp it.
void DebugCameraman::OnSelect(Cameraman* previous)
{
    if (!previous)
        return;
    CopyCameraNode(previous->GetCamera());
    pitch = previous->GetPitch();
    yaw = previous->GetYaw();
}

// Moves level with the ground whatever the pitch. An at row of (0, -0.8, 0.6) flattens to (0, 0,
// 1), so an amount of 5 moves 5 units along z.
void DebugCameraman::MoveLongitudinal(float amount)
{
    SPM::Mtx4x3 matrix = camera.GetLocalMatrix();
    SPM::V3d dir(matrix.at.x, 0.0f, matrix.at.z);
    // When the view is almost vertical, the flattened at row is shorter than 0.1 and gives no
    // reliable direction. The cross product of right and world up gives the level forward instead:
    // x cross y is z.
    if (dir.GetSquaredLength() > 0.01f)
        dir.Normalize();
    else
        dir = SPM::V3d::Cross(matrix.right, SPM::V3d::UnitY());
    matrix.pos += dir * amount;
    SetMatrix(matrix);
}

// The sideways counterpart of MoveLongitudinal. The fallback applies when roll has turned the
// right row almost vertical; world up cross at then gives the level right, as y cross z is x.
void DebugCameraman::MoveLateral(float amount)
{
    SPM::Mtx4x3 matrix = camera.GetLocalMatrix();
    SPM::V3d dir(matrix.right.x, 0.0f, matrix.right.z);
    if (dir.GetSquaredLength() > 0.01f)
        dir.Normalize();
    else
        dir = SPM::V3d::Cross(SPM::V3d::UnitY(), matrix.at);
    matrix.pos += dir * amount;
    SetMatrix(matrix);
}

void DebugCameraman::MoveVertical(float amount)
{
    SPM::Mtx4x3 matrix = camera.GetLocalMatrix();
    // Uses world height, not the camera's up row, so a tilted camera still rises straight up.
    matrix.pos.y += amount;
    SetMatrix(matrix);
}

void DebugCameraman::SetPos(const SPM::V3d& position)
{
    SPM::Mtx4x3 matrix = camera.GetLocalMatrix();
    matrix.pos = position;
    SetMatrix(matrix);
}

// Writes the three angles as given, without the sign change UpdateOrientation makes to pitch, and
// without applying limits. The pitch and yaw fields stay as they were, so a later change through
// ModifyPitch or ModifyYaw starts from them and sets roll back to zero.
void DebugCameraman::SetPitchYawRoll(float a, float b, float c)
{
    SPM::Mtx4x3 matrix = camera.GetLocalMatrix();
    matrix.GetRotation().SetFromEulerAngles(a, b, c);
    SetMatrix(matrix);
}

} // namespace Camera
