#pragma once

#include <memory>
#include <string>

#include <boost/signals2/connection.hpp>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/Mtx3.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/V3d.h"

namespace LSD {
class Element;
class PhysicElement;
} // namespace LSD

namespace XML {
class Element;
}

namespace Meridel {

class CameraManager;
class Trajectory;
class TrajectoryManager;

// y0 up to x0, y1 from x1 on, the line between them in between.
class ClampedLinearMap
{
public:
    ClampedLinearMap() = default;
    ClampedLinearMap(float x0, float x1, float y0, float y1) { Set(x0, x1, y0, y1); }

    void Set(float x0, float x1, float y0, float y1);
    // A map whose two inputs meet is a step there: y0 up to x0, y1 above.
    float Evaluate(float v) const;

    float x0 = 0.0f;
    float x1 = 1.0f;
    float y0 = 0.0f;
    float y1 = 0.0f;
    float slope = 0.0f;
    float offset = 0.0f;
};

// A city camera: a view matrix turned by its pitch and yaw. The manager reads
// it through its direction, up, position, speed, field of view and shake.
class Camera : public virtual LuaPlus::Bound
{
public:
    Camera(const std::string& name, float cameraRate);
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;
    // Scripts that kept the table reach nothing afterwards.
    virtual ~Camera();

    virtual void Compute(float dt);
    virtual void OnSelect(Camera* previous);
    virtual void OnDeselect();
    virtual bool ConstructFromConfig(const LuaPlus::LuaObject& table);
    virtual bool ConstructFromElement(const XML::Element& element);
    virtual void BindToLua(LuaPlus::LuaObject& table);
    virtual bool IsSmooth() const { return false; }
    virtual void LoadConfig(const LuaPlus::LuaObject& table);
    virtual void SaveConfig(LuaPlus::LuaObject& table);
    virtual SPM::V3d GetDir();
    virtual SPM::V3d GetUp();
    virtual SPM::V3d GetPos();
    virtual SPM::V3d GetSpeed() { return speed; }
    virtual void SetAt(float x, float y, float z);
    virtual float GetShakeIntensity() { return 0.0f; }

    // The kept table of that state; another state gets a fresh table, not kept.
    LuaPlus::LuaObject GetLuaObject(LuaPlus::LuaState* state);
    const LuaPlus::LuaObject& GetKeptLuaObject() const { return luaObject; }
    static Camera* FromLua(const LuaPlus::LuaObject& table);

    void SetPitch(float value);
    void SetYaw(float value);
    float GetPitch() const { return pitch; }
    float GetYaw() const { return yaw; }
    void SetPitchLimits(float minimum, float maximum);
    void SetYawLimits(float minimum, float maximum);
    float GetPitchMin() const { return pitchMin; }
    float GetPitchMax() const { return pitchMax; }
    float GetYawMin() const { return yawMin; }
    float GetYawMax() const { return yawMax; }

    // The manager that made the camera keeps it until a script destroys it,
    // and deletes it when the manager goes.
    void SetManager(CameraManager* value);
    CameraManager* GetManager() const { return manager; }
    const std::string& GetName() const { return name; }
    const std::string& GetGroup() const { return group; }
    bool ShouldSave() const { return shouldSave; }
    float GetFOV() const { return fov; }
    void SetFOV(float value) { fov = value; }
    float GetShakeFactor() const { return shakeFactor; }
    void SetShakeFactor(float value) { shakeFactor = value; }
    const ClampedLinearMap& GetShakeMap() const { return shakeMap; }
    const ClampedLinearMap& GetFovMap() const { return fovMap; }
    const SPM::Mtx4x3& GetViewMatrix() const { return view; }
    void SetPos(const SPM::V3d& position) { view.pos = position; }
    void LockPosition(bool locked);

protected:
    void UpdateOrientation();
    // False with the message when the text does not read as a whole.
    bool ReadParameter(const std::string& parameter, const std::string& value);

    CameraManager* manager = nullptr;
    LuaPlus::LuaObject luaObject;
    std::string name;
    bool shouldSave = false;
    bool resetOnSelect = false;
    SPM::Mtx4x3 view = SPM::Mtx4x3::Identity();
    SPM::Mtx3 orientation = SPM::Mtx3::Identity();
    SPM::V3d speed{0.0f, 0.0f, 0.0f};
    float pitch = 0.0f;
    float pitchMin = 0.0f;
    float pitchMax = 0.0f;
    float configuredPitch = 0.0f;
    bool limitPitch = true;
    float yaw = 0.0f;
    float yawMin = 0.0f;
    float yawMax = 0.0f;
    float configuredYaw = 0.0f;
    bool limitYaw = true;
    float inverseCameraRate;
    float shakeFactor = 1.0f;
    ClampedLinearMap shakeMap{0.0f, 1.0f, 0.0f, 0.0f};
    float fov = 60.0f;
    ClampedLinearMap fovMap{0.0f, 1.0f, 0.0f, 0.0f};
    bool positionLocked = false;
    SPM::V3d lockedPosition{0.0f, 0.0f, 0.0f};
    std::string group = "Global";
};

class StaticCamera : public Camera
{
public:
    using Camera::Camera;

    bool ConstructFromConfig(const LuaPlus::LuaObject& table) override;
    bool ConstructFromElement(const XML::Element& element) override;
};

// Position and look-at point from two trajectories of the manager.
class MovingCamera : public Camera
{
public:
    MovingCamera(const std::string& name, float cameraRate, TrajectoryManager* trajectories);
    ~MovingCamera() override = default;

    void Compute(float dt) override;
    void OnSelect(Camera* previous) override;
    bool ConstructFromConfig(const LuaPlus::LuaObject& table) override;
    bool ConstructFromElement(const XML::Element& element) override;

    // Looked up by name at each use: the manager deletes its trajectories
    // whenever a description file is read.
    Trajectory* GetPositionTrajectory() const;
    Trajectory* GetLookAtTrajectory() const;
    float GetTime() const { return time; }

private:
    TrajectoryManager* trajectories;
    std::string positionTrajectory;
    std::string lookAtTrajectory;
    SPM::V3d up{0.0f, 1.0f, 0.0f};
    float time = 0.0f;
};

// Base of the cameras that follow a level element.
class FollowingCamera : public Camera
{
public:
    FollowingCamera(const std::string& name, LSD::Element* element, float cameraRate);
    ~FollowingCamera() override;

    void Compute(float dt) override;
    bool ConstructFromConfig(const LuaPlus::LuaObject& table) override;
    void BindToLua(LuaPlus::LuaObject& table) override;
    float GetShakeIntensity() override;

    virtual SPM::V3d GetElementPos();
    virtual SPM::V3d GetElementUp();
    virtual SPM::V3d GetElementAt();
    virtual SPM::Mtx3 GetElementOrientation();
    virtual SPM::Mtx4x3 GetElementMatrix();
    // The speed value fed to the maps.
    virtual float GetFollowSpeed() { return 0.0f; }
    virtual void SetElement(LSD::Element* value);

    LSD::Element* GetElement() const { return element; }
    const SPM::Mtx4x3& GetHotPoint() const { return hotPoint; }
    const SPM::V3d& GetRelativePosition() const { return relativePosition; }

protected:
    // The hot point's offset from the element, in world axes of this moment.
    void UpdateHotPoint();

    LSD::Element* element = nullptr;
    LSD::PhysicElement* physicElement = nullptr;
    bool lockedToHorizon = false;
    std::string hotPointName;
    SPM::Mtx4x3 hotPoint = SPM::Mtx4x3::Zero();
    SPM::V3d relativePosition{0.0f, 0.0f, 0.0f};

private:
    // A model that loads after the camera is gone must not call into it.
    std::shared_ptr<FollowingCamera*> alive;
    // The followed element's destruction clears `element`.
    boost::signals2::scoped_connection elementGone;
};

// Rides inside the element, which is hidden while the camera is current.
class EmbeddedCamera : public FollowingCamera
{
public:
    using FollowingCamera::FollowingCamera;

    void Compute(float dt) override;
    void OnSelect(Camera* previous) override;
    void OnDeselect() override;
};

// Stands on the line from its origin toward the element.
class TrackingCamera : public FollowingCamera
{
public:
    using FollowingCamera::FollowingCamera;

    void Compute(float dt) override;
    bool ConstructFromConfig(const LuaPlus::LuaObject& table) override;
    void BindToLua(LuaPlus::LuaObject& table) override;

    void SetOrigin(const SPM::V3d& value) { origin = value; }
    void SetAdvance(float value) { advance = value; }

private:
    SPM::V3d origin{0.0f, 0.0f, 0.0f};
    float advance = 0.0f;
};

} // namespace Meridel
