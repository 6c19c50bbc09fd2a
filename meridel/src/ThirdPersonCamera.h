#pragma once

#include <cstdint>
#include <vector>

#include "meridel/src/Camera.h"

namespace PHY {
namespace Geoms {
class Ray;
class Sphere;
} // namespace Geoms
} // namespace PHY

namespace Meridel {

// Behind the followed element at a zoomable distance, pulled in front of
// obstacles by the collider element's ray and sphere.
class ThirdPersonCamera : public FollowingCamera
{
public:
    ThirdPersonCamera(const std::string& name, LSD::Element* element, LSD::Element* collider, float cameraRate);
    ~ThirdPersonCamera() override = default;

    void Compute(float dt) override;
    void OnSelect(Camera* previous) override;
    bool ConstructFromConfig(const LuaPlus::LuaObject& table) override;
    void BindToLua(LuaPlus::LuaObject& table) override;
    void LoadConfig(const LuaPlus::LuaObject& table) override;
    void SaveConfig(LuaPlus::LuaObject& table) override;
    SPM::V3d GetDir() override { return view.at; }
    SPM::V3d GetUp() override { return view.up; }
    virtual float GetThirdPersonFactor() { return 0.0f; }

    // Clamped to the levels there are; nothing without levels.
    void SetZoomLevel(int level);
    // A positive step moves to a lower level number.
    void IncZoom(float step);
    // Stored as given; the level used is clamped to the levels there are.
    void SetCurrentZoom(float level) { currentZoom = uint32_t(int32_t(level)); }
    uint32_t GetCurrentZoom() const { return currentZoom; }
    uint32_t GetMaxZoomLevel() const { return zoomCount; }
    float GetDistance() const { return distance; }
    bool IsHit() const { return hit; }
    const SPM::V3d& GetLookAt() const { return lookAt; }
    const SPM::V3d& GetCameraPosition() const { return cameraPosition; }
    LSD::Element* GetCollider() const { return collider; }
    PHY::Geoms::Ray* GetRay() const { return ray; }
    PHY::Geoms::Sphere* GetSphere() const { return sphere; }

    // The ray's contact points pull the camera toward the look-at point; a
    // contact on that point itself counts for nothing.
    void ApplyRayContacts(const std::vector<SPM::V3d>& points, const SPM::V3d& direction);

protected:
    void UpdateDistance(bool forced);
    // Hot point offset and relative position, with the manager's hot point height.
    SPM::V3d GetTargetOffset(const SPM::V3d& elementPos);
    float GetZoomDistance() const;
    void RayTest();
    void SphereTest();
    void MoveColliderTo(const SPM::V3d& position);

    LSD::Element* collider;
    PHY::Geoms::Ray* ray = nullptr;
    PHY::Geoms::Sphere* sphere = nullptr;
    std::vector<float> zoomLevels;
    uint32_t currentZoom = 1;
    uint32_t zoomCount = 0;
    float distance = 0.0f;
    bool hit = false;
    SPM::V3d cameraPosition{0.0f, 0.0f, 0.0f};
    SPM::V3d lookAt{0.0f, 0.0f, 0.0f};
    ClampedLinearMap distanceMap{0.0f, 1.0f, 0.0f, 0.0f};
    float viewPointMargin = 50.0f;
    float nearestViewPoint = 50.0f;
};

// A critically damped spring toward a moving target.
class CriticallyDampedSmoother
{
public:
    SPM::V3d Update(const SPM::V3d& target, float dt);

    SPM::V3d current{0.0f, 0.0f, 0.0f};
    SPM::V3d start{0.0f, 0.0f, 0.0f};
    SPM::V3d velocity{0.0f, 0.0f, 0.0f};
    float smoothTime = 0.0f;
    bool enabled = false;
    bool initialized = false;
    bool startPending = false;
};

// Lets the camera's offset from its look-at point lag behind, and continues
// from where a previous smooth camera was.
class SmoothThirdPersonCamera : public ThirdPersonCamera
{
public:
    using ThirdPersonCamera::ThirdPersonCamera;
    ~SmoothThirdPersonCamera() override = default;

    void Compute(float dt) override;
    void OnSelect(Camera* previous) override;
    bool ConstructFromConfig(const LuaPlus::LuaObject& table) override;
    void BindToLua(LuaPlus::LuaObject& table) override;
    bool IsSmooth() const override { return true; }

    void EnableSmooth(bool enable);
    const CriticallyDampedSmoother& GetSmoother() const { return smoother; }

private:
    float positionSmoothCoef = 0.0f;
    CriticallyDampedSmoother smoother;
    bool reenablePending = false;
};

} // namespace Meridel
