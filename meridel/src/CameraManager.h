#pragma once

#include <optional>
#include <memory>
#include <set>
#include <string>

#include "library/dev/src/camera/CameraDirectorObserver.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/V3d.h"
#include "meridel/src/TrajectoryManager.h"

namespace Camera {
class CameraDirector;
}

namespace IPT {
class CommandCategory;
class CommandParser;
} // namespace IPT

namespace LSD {
class Element;
class Level;
class LevelEngine;
} // namespace LSD

namespace XML {
class Element;
}

namespace Meridel {

class Camera;

// What the camera manager asks of the city level engine: the current level's
// elements and the player's view element.
class CameraManagerLevel
{
public:
    virtual LSD::Element* FindLevelElement(const std::string& name) = 0;
    virtual void SetPlayerViewElement(LSD::Element* element) = 0;

protected:
    ~CameraManagerLevel() = default;
};

// The same over a sport's level engine: any element of its current level,
// and the view element it follows.
class LevelEngineCameraLevel : public CameraManagerLevel
{
public:
    explicit LevelEngineCameraLevel(LSD::LevelEngine* levelEngine) : levelEngine(levelEngine) {}
    LSD::Element* FindLevelElement(const std::string& name) override;
    void SetPlayerViewElement(LSD::Element* element) override;

private:
    LSD::LevelEngine* levelEngine;
};

// Runs the city's cameras beside the camera director: reads their files,
// keeps the current one, shakes and moves the viewer element with it and
// passes its field of view on to the director's current cameraman.
class CameraManager : public ::Camera::CameraDirectorObserver, public virtual LuaPlus::Bound
{
public:
    // The director may be null (no game engine); the manager then observes
    // nothing and passes no field of view on.
    CameraManager(float cameraRate, ::Camera::CameraDirector* director);
    CameraManager(const CameraManager&) = delete;
    CameraManager& operator=(const CameraManager&) = delete;
    virtual ~CameraManager();

    void OnCameramanSelected(::Camera::Cameraman* cameraman) override;
    void OnCameramanUnselected(::Camera::Cameraman* cameraman) override;
    virtual void BindToLua(LuaPlus::LuaObject& table);
    virtual Camera* CreateCameraFromElement(const XML::Element& element);
    virtual SPM::V3d GetShakeOffset(float dt);
    virtual void ComputeCamera(float dt, Camera* camera);
    // Lua (self, configuration, target element): the camera of the
    // configuration's class, configured and returned as its table; nothing
    // for an unknown class or a configuration that fails.
    int CreateCameraFromConfigLUA(lua_State* L);

    void SetLevel(CameraManagerLevel* value) { level = value; }
    void CreateCommandCategory(IPT::CommandParser& parser);
    void SetCurrentCamera(Camera* camera);
    Camera* GetCurrentCamera() const { return currentCamera; }
    void SelectCamera(Camera* camera, bool keepPrevious);
    void DestroyCamera(Camera* camera);
    // The cameras this manager made (Camera::SetManager); those still alive
    // when the manager goes are deleted with it, their tables emptied.
    void AdoptCamera(Camera* camera) { cameras.insert(camera); }
    void ForgetCamera(Camera* camera) { cameras.erase(camera); }
    const std::set<Camera*>& GetCameras() const { return cameras; }
    void Activate();
    void Compute(float dt);
    void Reset();
    void AddShake(float amplitude, float duration);
    int CreateAndRegisterCamerasFromFile(const std::string& path);
    void SetCameraBits(uint32_t category, uint32_t collide);

    TrajectoryManager& GetTrajectoryManager() { return trajectories; }
    const std::string& GetHotPointName() const { return hotPointName; }
    void SetHotPointName(const std::string& value) { hotPointName = value; }
    void SetCommandsWanted(bool value) { commandsWanted = value; }
    bool AreCommandsEnabled() const { return commandsEnabled; }
    bool IsActivated() const { return activated; }
    float GetLastFov() const { return lastFov; }
    float GetCameraRate() const { return cameraRate; }
    LSD::Element* GetViewerElement() const { return viewerElement; }
    LSD::Element* GetColliderElement() const { return colliderElement; }
    const LuaPlus::LuaObject& GetLuaObject() const { return luaObject; }
    float GetShakeAmplitude() const { return shakeAmplitude; }
    float GetShakeElapsed() const { return shakeElapsed; }

protected:
    // The unconfigured camera of a configuration's class, null for a class
    // this manager does not make; a subclass adds its own and defers to this.
    virtual std::unique_ptr<Camera> MakeCamera(const std::string& kind, const std::string& name,
                                               LSD::Element* target);

    void ApplyToViewer(float dt);

    CameraManagerLevel* level = nullptr;
    ::Camera::CameraDirector* director;
    TrajectoryManager trajectories;
    bool commandsEnabled = true;
    bool commandsWanted = true;
    IPT::CommandCategory* commandCategory = nullptr;
    bool activated = false;
    Camera* currentCamera = nullptr;
    LSD::Element* viewerElement = nullptr;
    LSD::Element* colliderElement = nullptr;
    float lastFov = 0.0f;
    float cameraRate;
    float shakeDuration = 0.0f;
    float shakeAmplitude = 0.0f;
    float shakePhase = 0.0f;
    float shakeElapsed = 0.0f;
    std::string hotPointName;
    LuaPlus::LuaObject luaObject;
    std::optional<LuaPlus::LuaObject> registerCamera;
    std::set<Camera*> cameras;
};

} // namespace Meridel
