#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "library/dev/src/lua/ObjectWithLuaSide.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/spm/ClampedLinearMap.h"
#include "library/dev/src/wld/AbstractSpatialPartitioning.h"

namespace IPT { class CommandCategory; class CommandParser; }
namespace XML { class Element; }

namespace Camera {

class MovementUpdateInterface;

// One camera of the director: a camera node oriented by pitch and yaw (degrees,
// optionally limited), its input command categories, a movement notifier and
// a script table. The Lua name (the key in universe.Cameramen) is the base's
// name; GetName is the cameraman name.
class Cameraman : public LUA::ObjectWithLuaSide
{
public:
    Cameraman();
    Cameraman(const Cameraman&) = delete;
    Cameraman& operator=(const Cameraman&) = delete;
    virtual ~Cameraman();

    void FillLuaSide(LuaPlus::LuaObject& table) override;
    // The table stands for this cameraman; no state, no table.
    void CreateLuaSide(LuaPlus::LuaState* state)
    {
        if (state)
            LUA::ObjectWithLuaSide::CreateLuaSide(this, state);
    }
    void DestroyLuaSide(LuaPlus::LuaState* state) { LUA::ObjectWithLuaSide::DestroyLuaSide(state, this); }
    LuaPlus::LuaObject GetLuaObject(LuaPlus::LuaState* state) const { return GetLuaSide(state, this); }

    virtual bool ConstructFromXMLElement(const XML::Element& element);
    virtual bool ReadParameter(const std::string& name, const std::string& value);
    virtual void OnSelect(Cameraman* previous);
    virtual void OnUnselect();
    virtual void SetMatrix(const SPM::Mtx4x3& matrix);
    virtual void UpdateOrientation();
    virtual void AdvanceTime(float frameTime);
    virtual void Compute(float frameTime);

    // Also the Lua name while that is empty.
    void SetName(const std::string& value);
    const std::string& GetName() const { return name; }
    void SetLuaName(const std::string& value) { LUA::ObjectWithLuaSide::name = value; }
    const std::string& GetLuaName() const { return LUA::ObjectWithLuaSide::name; }
    void SetGroup(const std::string& value) { group = value; }
    const std::string& GetGroup() const { return group; }
    // The director's own cameramen survive level changes.
    bool IsPermanent() const { return permanent; }
    void SetPermanent(bool value) { permanent = value; }

    void SetNearClip(float value) { camera.SetNear(value); }
    void SetFarClip(float value) { camera.SetFar(value); }
    float GetNearClip() const { return camera.GetNear(); }
    float GetFarClip() const { return camera.GetFar(); }
    void SetFOV(float degrees);
    float GetFOV() const { return camera.GetFieldOfView(); }

    void SetPitch(float degrees);
    void SetYaw(float degrees);
    void ModifyPitch(float delta) { SetPitch(pitch + delta); }
    void ModifyYaw(float delta) { SetYaw(yaw + delta); }
    float GetPitch() const { return pitch; }
    float GetYaw() const { return yaw; }
    void SetPitchLimits(bool limited, float minimum, float maximum);
    void SetYawLimits(bool limited, float minimum, float maximum);

    // Categories stay unbound (null) until the input commands are bound.
    void AddCommandCategory(const std::string& category);
    void RemoveCommandCategory(const std::string& category);
    void ClearCommandCategories();
    // Each named category made afresh from the set; nothing without one.
    void BindCommandCategories(const IPT::CommandParser* commands);
    void UpdateCommandCategories();
    const std::map<std::string, IPT::CommandCategory*>& GetCommandCategories() const { return categories; }

    // Projection, matrix and screen size of another camera.
    void CopyCameraNode(const SPM::CameraNode& other);
    void CollectVisibleElements(WLD::AbstractSpatialPartitioning* partition, int32_t slot = 0);
    // The partition's view query from this camera.
    void CollectSeen(WLD::AbstractSpatialPartitioning& partition, int32_t slot = 0)
    {
        CollectVisibleElements(&partition, slot);
    }
    SPM::V3d GetScreenRayDir3d(float x, float y);
    // The ray under the input's mouse cursor.
    SPM::V3d GetCursorRayDir3d();
    bool IsPointVisible(const SPM::V3d& point);
    // False when the point lies at or before the near plane or at or beyond the far one.
    bool ProjectOnScreen(const SPM::V3d& point, float& x, float& y, bool rightToLeft = false,
                         float screenWidth = 0.0f);

    // A decimal number, or "0"/"1"; logs and leaves the output alone otherwise.
    bool ReadParameterValue(float& out, const std::string& text) const;
    bool ReadParameterValue(bool& out, const std::string& text) const;

    void SetMovementNotifier(MovementUpdateInterface* value) { notifier = value; }
    MovementUpdateInterface* GetMovementNotifier() const { return notifier; }
    SPM::CameraNode& GetCamera() { return camera; }
    const SPM::CameraNode& GetCamera() const { return camera; }
    WLD::ElementList& GetSeen() { return seen; }

protected:
    float pitch = 0.0f;
    float pitchMin = 0.0f;
    float pitchMax = 0.0f;
    bool pitchLimited = false;
    float yaw = 0.0f;
    float yawMin = 0.0f;
    float yawMax = 0.0f;
    bool yawLimited = false;
    // The cameraman name; the Lua name is LUA::ObjectWithLuaSide::name.
    std::string name;
    std::string group;
    SPM::CameraNode camera;
    WLD::ElementList seen;
    std::map<std::string, IPT::CommandCategory*> categories;
    MovementUpdateInterface* notifier = nullptr;
    bool permanent = false;
};

// Aims at a followed scene node (not owned); without one the followed values
// are zero and the cameraman keeps its matrix.
class FollowingCameraman : public Cameraman
{
public:

    bool ConstructFromXMLElement(const XML::Element& element) override;
    bool ReadParameter(const std::string& name, const std::string& value) override;
    void Compute(float frameTime) override;
    virtual void GetFollowedPosition(SPM::V3d& out);
    virtual void GetFollowedUp(SPM::V3d& out);
    virtual void GetFollowedAt(SPM::V3d& out);
    virtual void GetFollowedRotation(SPM::Mtx3& out);
    virtual void GetFollowedMatrix(SPM::Mtx4x3& out);
    virtual float GetFollowInput() { return followInput; }
    virtual float GetShake() { return shakeMap.Evaluate(followInput); }

    void SetTarget(SPM::TNode* node) { target = node; }
    SPM::TNode* GetTarget() const { return target; }
    void SetFollowInput(float value) { followInput = value; }
    const SPM::V3d& GetRelativePosition() const { return relativePosition; }
    const SPM::ClampedLinearMap& GetFovMap() const { return fovMap; }

protected:
    SPM::TNode* target = nullptr;
    SPM::V3d relativePosition;
    SPM::ClampedLinearMap shakeMap;
    SPM::ClampedLinearMap fovMap;
    float lastFov = 0.0f;
    float followInput = 0.0f;
    float shakeMin = 0.0f;
    float shakeMax = 0.0f;
    float shakeAtMin = 0.0f;
    float shakeAtMax = 0.0f;
    float fovMin = 0.0f;
    float fovMax = 0.0f;
    float fovAtMin = 0.0f;
    float fovAtMax = 0.0f;
};

// Stays at its home and turns towards the aim point, zoomed towards it.
class StaticCameraman : public FollowingCameraman
{
public:

    void FillLuaSide(LuaPlus::LuaObject& table) override;
    bool ConstructFromXMLElement(const XML::Element& element) override;
    bool ReadParameter(const std::string& name, const std::string& value) override;
    void Compute(float frameTime) override;
    void IncZoom(float delta);
    float GetZoom() const { return zoom; }
    void SetHome(const SPM::V3d& value) { home = value; }

private:
    SPM::V3d home;
    float zoom = 0.0f;
};

// Rides on the target at the relative position.
class EmbeddedCameraman : public FollowingCameraman
{
public:
    void Compute(float frameTime) override;
};

// Orbits behind the target at a distance between its limits.
class ThirdPersonCameraman : public FollowingCameraman
{
public:

    void FillLuaSide(LuaPlus::LuaObject& table) override;
    bool ConstructFromXMLElement(const XML::Element& element) override;
    bool ReadParameter(const std::string& name, const std::string& value) override;
    void Compute(float frameTime) override;
    virtual void SetDistance(float value);
    void IncZoom(float delta) { SetDistance(distance - distanceStep * delta); }
    float GetDistance() const { return distance; }
    bool IsLockedOnHorizon() const { return lockedOnHorizon; }

private:
    SPM::V3d cameraPosition;
    SPM::V3d targetPosition;
    float distance = 0.0f;
    float distanceMin = 500.0f;
    float distanceMax = 1000.0f;
    float distanceStep = 500.0f;
    float angle = 0.0f;
    SPM::Mtx3 tilt;
    SPM::Mtx3 orbit;
    bool lockedOnHorizon = false;
    bool ignoreTargetRot = false;
};

// Moved by script calls only; starts from the camera it replaces.
class DebugCameraman : public Cameraman
{
public:

    void FillLuaSide(LuaPlus::LuaObject& table) override;
    void OnSelect(Cameraman* previous) override;
    void MoveLongitudinal(float amount);
    void MoveLateral(float amount);
    void MoveVertical(float amount);
    void SetPos(const SPM::V3d& position);
    void SetPitchYawRoll(float a, float b, float c);
};

} // namespace Camera
