#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/gaf/GameEngineComponent.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/spm/Mtx4x3.h"

struct lua_State;

namespace LSD {

class Element;

// Renders one element alone, framed by a camera of its own, into an
// off-screen texture published to the GUI under a name ("Snapshot").
class Screenshot : public GAF::GameEngineComponentWithLuaBindings
{
public:
    Screenshot();

    void RegisterLuaFunctions(LuaPlus::LuaObject& table) override;
    // The global table "Snapshot".
    void CreateLuaTable(LuaPlus::LuaState* state);

    void RenderElementSnapshot(Element& element, uint32_t width, uint32_t height, const std::string& textureName,
                               bool force, const std::string& animation);

    void SetCameraOffset(const SPM::V3d& value) { offset = value; }
    void SetCameraPitchYaw(float pitchValue, float yawValue);
    void SetCameraZoomFov(float zoomValue, float fieldOfView);
    void SetCameraRadius(float value) { cameraRadius = value > 0.0f ? uint32_t(value) : 0u; }
    void SetModelKey(const std::string& value) { aimHotPoint = value; }
    void Reset();

    // The camera's distance to the centre: the radius, divided by
    // tan(half-angle) and the zoom when both are not about 0.
    float ComputeDistance() const;
    // max(2 x bounding radius + distance, 51).
    static float ComputeFarPlane(float boundingRadius, float distance);
    // Orbits the centre (aim target + offset) for the current settings.
    void BuildCamera();

    SPM::CameraNode& GetCamera() { return camera; }
    float GetZoom() const { return zoom; }
    float GetPitch() const { return pitch; }
    float GetYaw() const { return yaw; }
    uint32_t GetCameraRadius() const { return cameraRadius; }
    const std::string& GetModelKey() const { return aimHotPoint; }
    uint32_t GetWidth() const { return width; }
    uint32_t GetHeight() const { return height; }
    void SetBoundingRadius(float value) { boundingRadius = value; }
    void SetAimTarget(const SPM::V3d& value) { aimTarget = value; }
    const SPM::V3d& GetAimTarget() const { return aimTarget; }
    bool WasModelReady() const { return modelReady; }

private:
    struct SavedState
    {
        bool mixerActive = false;
        float animationTime = 0.0f;
        std::string animationName;
        int32_t animCounterDone = 0;
        Element* attachedTo = nullptr;
        SPM::Mtx4x3 attachedToMatrix;
        SPM::Mtx4x3 matrix;
    };

    void Prepare(Element& element, const std::string& animation);
    void Restore(Element& element, const std::string& animation);
    void Render(Element& element, const std::string& textureName);

    static int CreateTextureFromElementLua(Screenshot& self, lua_State* L);
    static int SetCameraOffsetLua(Screenshot& self, lua_State* L);
    static int SetCameraPitchYawLua(Screenshot& self, lua_State* L);
    static int SetCameraZoomFovLua(Screenshot& self, lua_State* L);
    static int SetCameraRadiusLua(Screenshot& self, lua_State* L);
    static int SetModelKeyLua(Screenshot& self, lua_State* L);
    static int ResetLua(Screenshot& self, lua_State* L);

    std::string aimHotPoint;
    uint32_t width = 0;
    uint32_t height = 0;
    float boundingRadius = 0.0f;
    SPM::CameraNode camera;
    float pitch = 0.0f;
    float yaw = 0.0f;
    float zoom = 1.0f;
    SPM::V3d offset;
    SPM::V3d aimTarget;
    uint32_t cameraRadius = 0;
    SavedState saved;
    bool modelReady = true;
};

} // namespace LSD
