/*
 * Sets up the city cameras from Lua tables or XML elements, binds them to script tables, and works
 * out their view matrix, field of view and shake. A camera is configured first, OnSelect then
 * prepares it for use, and Compute refreshes it with the elapsed time. Pitch and yaw live in a
 * separate orientation matrix that GetDir and GetUp combine with the view on reading. Moving
 * cameras build the view from two named trajectories; following cameras build it from a level
 * element, whose pointers are cleared when that element is destroyed. Overrides call the base
 * version first and then add their own part.
 */
#include "meridel/src/Camera.h"

#include <algorithm>
#include <vector>

#include <boost/lexical_cast.hpp>

#include "library/dev/src/lsd/AbstractModel.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lua/ObjectWithLuaSide.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "library/dev/src/spm/MathsXml.h"
#include "meridel/src/CameraManager.h"
#include "meridel/src/ElementAxes.h"
#include "meridel/src/MeridelLog.h"
#include "meridel/src/Trajectory.h"
#include "meridel/src/TrajectoryManager.h"
#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/xml/Document.h"

namespace Meridel {

namespace {

// The numbers of a table from index 1 up to the first entry that is none.
std::vector<float> ReadTableNumbers(const LuaPlus::LuaObject& table)
{
    std::vector<float> numbers;
    for (int i = 1;; ++i) {
        const LuaPlus::LuaObject entry = table[i];
        // A nil ends the loop as well, so a table with a hole at index 3 gives two numbers and
        // fails the callers' test for exactly four.
        if (!entry.IsNumber())
            break;
        numbers.push_back(entry.GetFloat());
    }
    return numbers;
}

// The free functions from here on adapt script arguments and results to methods with other
// signatures: a string returned by value, a vector split into three floats, a table turned into a
// camera or element pointer.
std::string LuaCameraGetName(Camera& self)
{
    return self.GetName();
}

std::string LuaCameraGetGroupName(Camera& self)
{
    return self.GetGroup();
}

void LuaCameraOnSelect(Camera& self, LuaPlus::LuaObject previous)
{
    self.OnSelect(Camera::FromLua(previous));
}

void LuaCameraSetAt(Camera& self, SPM::V3d at)
{
    self.SetAt(at.x, at.y, at.z);
}

void LuaCameraSetPos(Camera& self, SPM::V3d position)
{
    self.SetPos(position);
}

// Any argument that is not a table is ignored here, so LoadConfig can index what it gets without
// testing it.
void LuaCameraLoadConfig(Camera& self, LuaPlus::LuaObject table)
{
    if (table.IsTable())
        self.LoadConfig(table);
}

void LuaCameraSaveConfig(Camera& self, LuaPlus::LuaObject table)
{
    if (table.IsTable())
        self.SaveConfig(table);
}

void LuaFollowingSetElement(FollowingCamera& self, LuaPlus::LuaObject element)
{
    self.SetElement(LUA::GetObjectFromTable<LSD::Element>(element));
}

void LuaTrackingSetOrigin(TrackingCamera& self, SPM::V3d origin)
{
    self.SetOrigin(origin);
}

// The symbol is made on the first call and then shared, so hiding and showing an element write to
// the same attribute.
const SYS::Symbol& IsInvisibleKey()
{
    static const SYS::Symbol key = SYS::Symbol::FromCString("IsInvisible");
    return key;
}

} // namespace

// With x 0 to 50 and y 60 to 90, slope is (60 - 90) / (0 - 50) = 0.6 and offset is 60, so an input
// of 25 gives 75.
void ClampedLinearMap::Set(float newX0, float newX1, float newY0, float newY1)
{
    x0 = newX0;
    x1 = newX1;
    y0 = newY0;
    y1 = newY1;
    // Equal inputs would divide by zero. In both skipped cases slope and offset keep their old
    // values, which does no harm because Evaluate returns y0 or y1 before it reaches them.
    if (y0 != y1 && x0 != x1) {
        slope = (y0 - y1) / (x0 - x1);
        offset = y0 - slope * x0;
    }
}

float ClampedLinearMap::Evaluate(float v) const
{
    // The order of the tests matters: a flat map answers y0 for any input, and when x0 equals x1
    // an input on the step still gives y0, while anything above it falls through to y1.
    if (y0 == y1 || v <= x0)
        return y0;
    if (v > x1 || x0 == x1)
        return y1;
    return slope * v + offset;
}

// A rate of 0 is stored as an inverse of 0 instead of dividing by it; a rate of 25 gives 0.04.
Camera::Camera(const std::string& name, float cameraRate)
    : name(name), inverseCameraRate(cameraRate != 0.0f ? 1.0f / cameraRate : 0.0f)
{
    UpdateOrientation();
}

// The manager drops its pointer before the members go. Clearing "__object" then cuts the kept
// script table off from the deleted camera, since the table itself may live on in a script.
Camera::~Camera()
{
    SetManager(nullptr);
    if (luaObject.IsTable())
        luaObject.SetNil("__object");
}

// The old manager is told while `manager` still points to it, and the new one only after the field
// has changed. Passing the current manager does nothing, so a camera is not adopted twice in a
// row.
void Camera::SetManager(CameraManager* value)
{
    if (manager == value)
        return;
    if (manager)
        manager->ForgetCamera(this);
    manager = value;
    if (manager)
        manager->AdoptCamera(this);
}

void Camera::Compute(float)
{
}

void Camera::OnSelect(Camera*)
{
    // The reset goes through the setters, so the configured angles are still held to the limits in
    // force at this moment. Without the flag the camera keeps the angles it was last given.
    if (resetOnSelect) {
        SetPitch(configuredPitch);
        SetYaw(configuredYaw);
    }
    UpdateOrientation();
}

void Camera::OnDeselect()
{
}

// Limits are read before the angles are applied because SetPitch and SetYaw clamp. Both limits are
// on and 0 to 0 by default, so on a new camera a table with pitch 30 and no limit fields ends at
// min(max(30, 0), 0) = 0. This version reports success whatever the table holds.
bool Camera::ConstructFromConfig(const LuaPlus::LuaObject& table)
{
    LUA::GetTableField(limitPitch, "isLimitPitch", table);
    LUA::GetTableField(pitchMin, "pitchMin", table);
    LUA::GetTableField(pitchMax, "pitchMax", table);
    LUA::GetTableField(limitYaw, "isLimitYaw", table);
    LUA::GetTableField(yawMin, "yawMin", table);
    LUA::GetTableField(yawMax, "yawMax", table);
    LUA::GetTableField(configuredPitch, "pitch", table);
    LUA::GetTableField(configuredYaw, "yaw", table);
    LUA::GetTableField(group, "group", table);
    SetPitch(configuredPitch);
    SetYaw(configuredYaw);
    // The setters skip the rebuild when the value does not change, so the matrix is brought up to
    // date here in either case.
    UpdateOrientation();
    LUA::GetTableField(shouldSave, "shouldSave", table);
    LUA::GetTableField(resetOnSelect, "resetOnSelect", table);

    const LuaPlus::LuaObject fovValue = table["fov"];
    // A single number becomes a flat map that gives the same angle at any speed. A table must hold
    // exactly four numbers in the order x0, x1, y0, y1; with another count the map stays as it
    // was.
    if (fovValue.IsNumber()) {
        fovMap.Set(0.0f, 0.0f, fovValue.GetFloat(), fovValue.GetFloat());
    } else if (fovValue.IsTable()) {
        const std::vector<float> numbers = ReadTableNumbers(fovValue);
        if (numbers.size() == 4)
            fovMap.Set(numbers[0], numbers[1], numbers[2], numbers[3]);
    }
    const LuaPlus::LuaObject shakeValue = table["shake"];
    // Unlike the field of view, a missing or non-table shake resets the map to a constant 0.
    if (!shakeValue.IsTable()) {
        shakeMap.Set(0.0f, 0.0f, 0.0f, 0.0f);
    } else {
        const std::vector<float> numbers = ReadTableNumbers(shakeValue);
        if (numbers.size() == 4)
            shakeMap.Set(numbers[0], numbers[1], numbers[2], numbers[3]);
    }
    return true;
}

// An element without a "parameters" child is valid and leaves the defaults in place. Reading stops
// at the first bad value, but the parameters before it have already been applied.
bool Camera::ConstructFromElement(const XML::Element& element)
{
    const XML::Element* const parameters = element.FindChild("parameters");
    if (!parameters)
        return true;
    for (const XML::Element* param = parameters->FindChild("param"); param; param = param->FindNextSibling("param")) {
        std::string parameter;
        std::string value;
        param->GetAttribute("name", parameter);
        param->GetAttribute("value", value);
        if (!ReadParameter(parameter, value))
            return false;
    }
    return true;
}

// An unknown parameter name is accepted and has no effect. The numbers must fill the whole text,
// so "60x" fails, and the flags read as "0" or "1" only: lexical_cast to bool rejects "true".
bool Camera::ReadParameter(const std::string& parameter, const std::string& value)
{
    try {
        if (parameter == "Fov")
            fov = boost::lexical_cast<float>(value);
        else if (parameter == "IsLimitYaw")
            limitYaw = boost::lexical_cast<bool>(value);
        else if (parameter == "IsLimitPitch")
            limitPitch = boost::lexical_cast<bool>(value);
        else if (parameter == "YawMin")
            yawMin = boost::lexical_cast<float>(value);
        else if (parameter == "YawMax")
            yawMax = boost::lexical_cast<float>(value);
        else if (parameter == "PitchMin")
            pitchMin = boost::lexical_cast<float>(value);
        else if (parameter == "PitchMax")
            pitchMax = boost::lexical_cast<float>(value);
        else if (parameter == "Group")
            group = value;
        return true;
    } catch (const boost::bad_lexical_cast&) {
        SYS_LOG_ERROR(Logger("Camera"), "Camera", "Invalid parameter value in camera %s: %s", name.c_str(),
                      value.c_str());
        return false;
    }
}

// Overrides call this first and then add their own functions. It also makes the given table the
// kept one, which GetLuaObject has to undo for a table of another state.
void Camera::BindToLua(LuaPlus::LuaObject& table)
{
    luaObject = table;
    LuaPlus::BindObject(table, this);
    // The pointer is null on purpose: it only tells the registration template which class the
    // methods belong to. Virtual methods registered through a Camera member pointer still reach
    // the derived override.
    Camera* const self = nullptr;
    table.RegisterObjectDirect("GetName", self, &LuaCameraGetName);
    table.RegisterObjectDirect("Compute", self, &Camera::Compute);
    table.RegisterObjectDirect("OnSelect", self, &LuaCameraOnSelect);
    table.RegisterObjectDirect("OnDeselect", self, &Camera::OnDeselect);
    table.RegisterObjectDirect("GetDir", self, &Camera::GetDir);
    table.RegisterObjectDirect("GetUp", self, &Camera::GetUp);
    table.RegisterObjectDirect("GetPos", self, &Camera::GetPos);
    table.RegisterObjectDirect("GetSpeed", self, &Camera::GetSpeed);
    table.RegisterObjectDirect("SetAt", self, &LuaCameraSetAt);
    table.RegisterObjectDirect("SetPos", self, &LuaCameraSetPos);
    table.RegisterObjectDirect("GetFOV", self, &Camera::GetFOV);
    table.RegisterObjectDirect("SetFOV", self, &Camera::SetFOV);
    table.RegisterObjectDirect("GetPitch", self, &Camera::GetPitch);
    table.RegisterObjectDirect("SetPitch", self, &Camera::SetPitch);
    table.RegisterObjectDirect("GetPitchMin", self, &Camera::GetPitchMin);
    table.RegisterObjectDirect("GetPitchMax", self, &Camera::GetPitchMax);
    table.RegisterObjectDirect("SetPitchLimits", self, &Camera::SetPitchLimits);
    table.RegisterObjectDirect("GetYaw", self, &Camera::GetYaw);
    table.RegisterObjectDirect("SetYaw", self, &Camera::SetYaw);
    table.RegisterObjectDirect("GetYawMin", self, &Camera::GetYawMin);
    table.RegisterObjectDirect("GetYawMax", self, &Camera::GetYawMax);
    table.RegisterObjectDirect("SetYawLimits", self, &Camera::SetYawLimits);
    table.RegisterObjectDirect("GetShakeFactor", self, &Camera::GetShakeFactor);
    table.RegisterObjectDirect("SetShakeFactor", self, &Camera::SetShakeFactor);
    table.RegisterObjectDirect("ShouldSave", self, &Camera::ShouldSave);
    table.RegisterObjectDirect("LoadConfig", self, &LuaCameraLoadConfig);
    table.RegisterObjectDirect("SaveConfig", self, &LuaCameraSaveConfig);
    table.RegisterObjectDirect("LockPosition", self, &Camera::LockPosition);
    table.RegisterObjectDirect("GetGroupName", self, &LuaCameraGetGroupName);
}

LuaPlus::LuaObject Camera::GetLuaObject(LuaPlus::LuaState* state)
{
    if (!state)
        return LuaPlus::LuaObject();
    if (luaObject.IsTable() && luaObject.GetState() == state)
        return luaObject;
    // BindToLua overwrites luaObject, so the earlier table is remembered first and put back below.
    // On the first call there is nothing to put back, and the new table becomes the kept one.
    const LuaPlus::LuaObject kept = luaObject;
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    BindToLua(table);
    // A table of another state is not kept.
    if (kept.IsTable())
        luaObject = kept;
    return table;
}

Camera* Camera::FromLua(const LuaPlus::LuaObject& table)
{
    return LUA::GetObjectFromTable<Camera>(table);
}

// The keys are "Yaw" and "Pitch" as SaveConfig writes them, not the lower-case "yaw" and "pitch"
// of the configuration table. Missing or non-numeric entries leave the angle alone, and loaded
// ones are clamped by the current limits.
void Camera::LoadConfig(const LuaPlus::LuaObject& table)
{
    const LuaPlus::LuaObject savedYaw = table["Yaw"];
    if (savedYaw.IsNumber())
        SetYaw(savedYaw.GetFloat());
    const LuaPlus::LuaObject savedPitch = table["Pitch"];
    if (savedPitch.IsNumber())
        SetPitch(savedPitch.GetFloat());
}

void Camera::SaveConfig(LuaPlus::LuaObject& table)
{
    table.SetNumber("Yaw", yaw);
    table.SetNumber("Pitch", pitch);
}

// The orientation's forward row is turned by the rotation part of the view, so pitch and yaw act
// relative to where the view already looks. At zero pitch and yaw the result is the view's own
// direction.
SPM::V3d Camera::GetDir()
{
    return orientation.at * static_cast<const SPM::Mtx3&>(view);
}

SPM::V3d Camera::GetUp()
{
    return orientation.up * static_cast<const SPM::Mtx3&>(view);
}

// While the position is locked, Compute and SetPos go on changing view.pos, but readers get the
// position saved by LockPosition.
SPM::V3d Camera::GetPos()
{
    return positionLocked ? lockedPosition : view.pos;
}

// Only the direction is given, so the other axes are rebuilt around world up. For (0, 0, 1), right
// becomes (-1, 0, 0) and up becomes (0, 1, 0). The direction is stored as passed, not normalised,
// and its length carries over into up.
void Camera::SetAt(float x, float y, float z)
{
    view.at = SPM::V3d(x, y, z);
    view.right = SPM::V3d::Cross(view.at, SPM::V3d(0.0f, 1.0f, 0.0f)).NormalizeFast();
    view.up = SPM::V3d::Cross(view.right, view.at);
}

void Camera::SetPitch(float value)
{
    // The upper limit is applied last, so it wins if the limits are given in the wrong order.
    if (limitPitch)
        value = std::min(std::max(value, pitchMin), pitchMax);
    if (value != pitch) {
        pitch = value;
        UpdateOrientation();
    }
}

void Camera::SetYaw(float value)
{
    if (limitYaw)
        value = std::min(std::max(value, yawMin), yawMax);
    if (value != yaw) {
        yaw = value;
        UpdateOrientation();
    }
}

// The current pitch is not clamped again here; new limits take effect at the next SetPitch.
// SetYawLimits works the same way for yaw.
void Camera::SetPitchLimits(float minimum, float maximum)
{
    pitchMin = minimum;
    pitchMax = maximum;
}

void Camera::SetYawLimits(float minimum, float maximum)
{
    yawMin = minimum;
    yawMax = maximum;
}

// The position is saved on both locking and unlocking, but it is read only while locked. Locking
// again while already locked moves the fixed point to the current view position.
void Camera::LockPosition(bool locked)
{
    lockedPosition = view.pos;
    positionLocked = locked;
}

// Pitch enters with its sign turned and roll stays 0. Code that changes either angle has to end
// here, because GetDir and GetUp read the matrix and not the angles.
void Camera::UpdateOrientation()
{
    orientation.SetFromEulerAngles(-pitch, yaw, 0.0f);
}

bool StaticCamera::ConstructFromConfig(const LuaPlus::LuaObject& table)
{
    Camera::ConstructFromConfig(table);
    // A missing vector counts as zero.
    SPM::V3d position(0.0f, 0.0f, 0.0f);
    SPM::V3d at(0.0f, 0.0f, 0.0f);
    SPM::V3d up(0.0f, 0.0f, 0.0f);
    LUA::GetTableField(position, "position", table);
    LUA::GetTableField(at, "at", table);
    LUA::GetTableField(up, "up", table);
    view.pos = position;
    view.at = at;
    view.up = up;
    return true;
}

bool StaticCamera::ConstructFromElement(const XML::Element& element)
{
    if (!Camera::ConstructFromElement(element))
        return false;
    const XML::Element* const mtx = element.FindChild("mtx");
    if (!mtx) {
        SYS_LOG_ERROR(Logger("StaticCamera"), "StaticCamera", "Static camera '%s' has no mtx !?!", name.c_str());
        return false;
    }
    SPM::ReadMtx4x3FromXML(mtx, view);
    // The files hold the right and at rows the other way round.
    view.right *= -1.0f;
    // Turning two of the three axes round amounts to a half turn about up, so the matrix keeps its
    // handedness.
    view.at *= -1.0f;
    return true;
}

MovingCamera::MovingCamera(const std::string& name, float cameraRate, TrajectoryManager* trajectories)
    : Camera(name, cameraRate), trajectories(trajectories)
{
}

// Gives null when there is no manager, when no name is set, or when the lookup finds nothing, so
// callers must test the result each time.
Trajectory* MovingCamera::GetPositionTrajectory() const
{
    return trajectories && !positionTrajectory.empty() ? trajectories->GetTrajectory(positionTrajectory) : nullptr;
}

Trajectory* MovingCamera::GetLookAtTrajectory() const
{
    return trajectories && !lookAtTrajectory.empty() ? trajectories->GetTrajectory(lookAtTrajectory) : nullptr;
}

void MovingCamera::Compute(float dt)
{
    // Time advances even when a trajectory is missing. If it becomes available again, the camera
    // continues at the elapsed time and not where it stopped; until then the view keeps its last
    // value.
    time += dt;
    Trajectory* const position = GetPositionTrajectory();
    Trajectory* const lookAt = GetLookAtTrajectory();
    if (!position || !lookAt) {
        SYS_LOG_DEBUG(Logger("MovingCamera"), "MovingCamera", "Moving camera '%s' has lost its trajectories",
                      name.c_str());
        return;
    }
    const SPM::V3d pos = position->GetPosAtTime(time);
    // Both trajectories are sampled at the same time value, so the look-at point stays in step
    // with the position.
    const SPM::V3d target = lookAt->GetPosAtTime(time);
    view.pos = pos;
    view.at = (target - pos).NormalizeFast();
    view.right = SPM::V3d::Cross(view.at, up).NormalizeFast();
    view.up = SPM::V3d::Cross(view.right, view.at);
}

void MovingCamera::OnSelect(Camera* previous)
{
    Camera::OnSelect(previous);
    // Each selection plays the trajectories from their start.
    time = 0.0f;
}

bool MovingCamera::ConstructFromConfig(const LuaPlus::LuaObject& table)
{
    Camera::ConstructFromConfig(table);
    fov = fovMap.Evaluate(0.0f);
    // Old names are cleared first, so a field missing from this table cannot leave the camera on a
    // trajectory of an earlier configuration.
    positionTrajectory.clear();
    lookAtTrajectory.clear();
    LUA::GetTableField(positionTrajectory, "trajectoryrefPos", table);
    LUA::GetTableField(lookAtTrajectory, "trajectoryrefAt", table);
    // Both names must resolve now, or the construction counts as failed. Compute still checks
    // again, because a trajectory can disappear later.
    return GetPositionTrajectory() && GetLookAtTrajectory();
}

bool MovingCamera::ConstructFromElement(const XML::Element& element)
{
    if (!Camera::ConstructFromElement(element))
        return false;
    fov = fovMap.Evaluate(0.0f);
    positionTrajectory.clear();
    lookAtTrajectory.clear();
    for (const XML::Element* ref = element.FindChild("trajectoryref"); ref;
         ref = ref->FindNextSibling("trajectoryref")) {
        std::string refName;
        if (!ref->GetAttribute("name", refName)) {
            SYS_LOG_ERROR(Logger("MovingCamera"), "MovingCamera",
                          "Found a trajectoryref with no name in camera '%s' !", name.c_str());
            return false;
        }
        std::string type;
        if (!ref->GetAttribute("type", type)) {
            SYS_LOG_ERROR(Logger("MovingCamera"), "MovingCamera",
                          "Found a trajectoryref with no type in camera '%s' !", name.c_str());
            return false;
        }
        // An unknown trajectory is no message here: the camera is simply not made.
        const bool known = trajectories && trajectories->GetTrajectory(refName);
        if (type == "pos") {
            positionTrajectory = known ? refName : std::string();
        } else if (type == "at") {
            lookAtTrajectory = known ? refName : std::string();
        } else {
            SYS_LOG_ERROR(Logger("MovingCamera"), "MovingCamera",
                          "Found a trajectoryref an unknown type '%s' in camera '%s' !", type.c_str(), name.c_str());
            return false;
        }
    }
    return GetPositionTrajectory() && GetLookAtTrajectory();
}

FollowingCamera::FollowingCamera(const std::string& name, LSD::Element* element, float cameraRate)
    : Camera(name, cameraRate), alive(std::make_shared<FollowingCamera*>(this))
{
    SetElement(element);
}

// Model callbacks hold only a weak pointer to `alive`. Clearing the inner pointer also stops a
// callback that has already locked it, and once the member is gone the lock itself fails.
FollowingCamera::~FollowingCamera()
{
    *alive = nullptr;
}

void FollowingCamera::SetElement(LSD::Element* value)
{
    // The old connection goes first; otherwise the destruction of the previous element would clear
    // the pointers to the new one. The scoped connection also ends with the camera, so the
    // captured `this` is not used after it.
    elementGone.disconnect();
    element = value;
    // Stays null for an element without physics, and GetElementPos then falls back to the
    // transform. A null value clears both pointers and connects nothing.
    physicElement = dynamic_cast<LSD::PhysicElement*>(value);
    if (value)
        elementGone = value->ConnectOnDestroyed([this] {
            element = nullptr;
            physicElement = nullptr;
        });
}

void FollowingCamera::BindToLua(LuaPlus::LuaObject& table)
{
    Camera::BindToLua(table);
    table.RegisterObjectDirect("SetElement", static_cast<FollowingCamera*>(nullptr), &LuaFollowingSetElement);
}

bool FollowingCamera::ConstructFromConfig(const LuaPlus::LuaObject& table)
{
    Camera::ConstructFromConfig(table);
    lockedToHorizon = false;
    LUA::GetTableField(lockedToHorizon, "lockedToHorizon", table);
    LUA::GetTableField(relativePosition, "relativePos", table);
    LUA::GetTableField(hotPointName, "hotPoint", table);
    // The element has to be set before this runs, since the hot point is requested only from a
    // model that is already attached. Having none is not an error: the camera is made and hotPoint
    // stays unchanged.
    LSD::AbstractModel* const model = element ? element->GetModel() : nullptr;
    if (!model) {
        SYS_LOG_DEBUG(Logger("FollowingCamera"), "FollowingCamera",
                      "Camera '%s' follows no element with a model: no hot point", name.c_str());
        return true;
    }
    const std::weak_ptr<FollowingCamera*> guard = alive;
    model->RunWhenDataLoaded([guard]() {
        if (const auto self = guard.lock()) {
            if (*self)
                (*self)->UpdateHotPoint();
        }
    });
    return true;
}

void FollowingCamera::UpdateHotPoint()
{
    if (hotPointName.empty() || !element)
        return;
    SPM::Mtx4x3 matrix;
    if (!element->GetHotPoint(hotPointName, matrix))
        return;
    hotPoint = matrix;
    // Only the position is made relative: a hot point at (10, 3, 5) on an element at (10, 1, 5)
    // leaves (0, 2, 0). The rotation part stays as it was read.
    hotPoint.pos -= GetElementPos();
}

void FollowingCamera::Compute(float)
{
    if (lockedToHorizon)
        view.up = SPM::V3d(0.0f, 1.0f, 0.0f);
    // The base follow speed is 0, so the map gives its value at 0 unless a derived class overrides
    // GetFollowSpeed.
    fov = fovMap.Evaluate(GetFollowSpeed());
}

float FollowingCamera::GetShakeIntensity()
{
    return shakeMap.Evaluate(GetFollowSpeed());
}

// The physics body's position is preferred, then the world position of the element's node. Without
// an element the result is the origin, not an error.
SPM::V3d FollowingCamera::GetElementPos()
{
    if (physicElement && physicElement->GetBody())
        return physicElement->GetPhysicPos();
    if (element)
        return element->GetTransform().GetNode().GetWorldMatrix().pos;
    return SPM::V3d(0.0f, 0.0f, 0.0f);
}

SPM::V3d FollowingCamera::GetElementUp()
{
    return ElementUp(element, physicElement);
}

SPM::V3d FollowingCamera::GetElementAt()
{
    return ElementAt(element, physicElement);
}

SPM::Mtx3 FollowingCamera::GetElementOrientation()
{
    return ElementOrientation(element, physicElement);
}

// Gives an all-zero matrix without an element, which is no usable view, so Compute in
// EmbeddedCamera tests the element before calling it.
SPM::Mtx4x3 FollowingCamera::GetElementMatrix()
{
    return element ? element->GetTransform().GetNode().GetWorldMatrix() : SPM::Mtx4x3::Zero();
}

void EmbeddedCamera::Compute(float dt)
{
    FollowingCamera::Compute(dt);
    if (!element) {
        SYS_LOG_DEBUG(Logger("EmbeddedCamera"), "EmbeddedCamera", "Embedded camera '%s' has no element",
                      name.c_str());
        return;
    }
    SPM::Mtx4x3 m = GetElementMatrix();
    // The offset stored at load time is the fallback. A hot point named by the manager replaces it
    // and is measured afresh on each call, so it follows the element's animation.
    float rise = hotPoint.pos.y;
    const std::string followed = manager ? manager->GetHotPointName() : std::string();
    SPM::Mtx4x3 followedPoint;
    if (!followed.empty() && element->GetHotPoint(followed, followedPoint))
        rise = followedPoint.pos.y - GetElementPos().y;
    // Only heights are added; x and z of the offsets are not used. With the element at height 10,
    // the hot point at 11.7 and a relative height of 0.2, the camera sits at 10 + 0.2 + 1.7 =
    // 11.9.
    m.pos.y += relativePosition.y + rise;
    view = m;
}

void EmbeddedCamera::OnSelect(Camera* previous)
{
    FollowingCamera::OnSelect(previous);
    if (!element) {
        SYS_LOG_DEBUG(Logger("EmbeddedCamera"), "EmbeddedCamera", "Embedded camera '%s' has no element to hide",
                      name.c_str());
        return;
    }
    // The element stays hidden until OnDeselect writes 0.0 to the same attribute, so the two calls
    // have to come in pairs.
    element->SetAttribute(IsInvisibleKey(), 1.0);
}

void EmbeddedCamera::OnDeselect()
{
    FollowingCamera::OnDeselect();
    if (!element) {
        SYS_LOG_DEBUG(Logger("EmbeddedCamera"), "EmbeddedCamera", "Embedded camera '%s' has no element to show",
                      name.c_str());
        return;
    }
    element->SetAttribute(IsInvisibleKey(), 0.0);
}

void TrackingCamera::BindToLua(LuaPlus::LuaObject& table)
{
    FollowingCamera::BindToLua(table);
    table.RegisterObjectDirect("SetOrigin", static_cast<TrackingCamera*>(nullptr), &LuaTrackingSetOrigin);
}

bool TrackingCamera::ConstructFromConfig(const LuaPlus::LuaObject& table)
{
    FollowingCamera::ConstructFromConfig(table);
    // The "position" field sets the fixed origin here, not the view position, which Compute
    // derives from it.
    LUA::GetTableField(origin, "position", table);
    LUA::GetTableField(advance, "advance", table);
    return true;
}

void TrackingCamera::Compute(float dt)
{
    FollowingCamera::Compute(dt);
    if (!element) {
        SYS_LOG_DEBUG(Logger("TrackingCamera"), "TrackingCamera", "Tracking camera '%s' has no element",
                      name.c_str());
        return;
    }
    const SPM::V3d target = GetElementPos() + (hotPoint.pos + relativePosition) * GetElementOrientation();
    SPM::V3d a = target - origin;
    const float square = a.GetSquaredLength();
    // A target closer than 0.01 to the origin counts as distance 0, which leaves the camera
    // standing on its origin.
    const float length = square < 0.0001f ? 0.0f : std::sqrt(square);
    view.at = a.NormalizeFast();
    view.right = SPM::V3d::Cross(view.at, GetElementUp()).NormalizeFast();
    view.up = SPM::V3d::Cross(view.right, view.at);
    // `advance` is the share of the way from origin to target: 0 stays at the origin and 1 reaches
    // the target. With the target 100 away, 0.25 places the camera 25 along the line.
    view.pos = origin + view.at * (advance * length);
}

} // namespace Meridel
