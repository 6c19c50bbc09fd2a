#include "client/RaceCameraController.h"

#include <cmath>
#include <memory>
#include <utility>

#include "client/RaceCameras.h"
#include "common/AlpenaLog.h"
#include "lsd/Element.h"
#include "lsd/LevelEngine.h"
#include "lua/ObjectWithLuaSide.h"
#include "lua/ScriptValues.h"
#include "luaplus/LuaException.h"
#include "luaplus/LuaState.h"
#include "spm/Mtx3.h"
#include "src/Camera.h"

namespace Alpena {

RaceCameraController::RaceCameraController(LSD::LevelEngine* levelEngine, LuaPlus::LuaObject configuration,
                                           DesignSource design, ::Camera::CameraDirector* director)
    : Meridel::CameraManager(kCameraRate, director), levelEngineElements(levelEngine), design(std::move(design))
{
    SetLevel(&levelEngineElements);
    Bind(configuration);
}

RaceCameraController::RaceCameraController(Meridel::CameraManagerLevel& elements, LuaPlus::LuaObject configuration,
                                           DesignSource design, ::Camera::CameraDirector* director)
    : Meridel::CameraManager(kCameraRate, director), design(std::move(design))
{
    SetLevel(&elements);
    Bind(configuration);
}

void RaceCameraController::Bind(LuaPlus::LuaObject& configuration)
{
    ++liveCount;
    if (configuration.IsTable())
        BindToLua(configuration);
}

RaceCameraController::~RaceCameraController()
{
    --liveCount;
}

SPM::V3d RaceCameraController::GetShakeOffset(float dt)
{
    if (!currentCamera)
        return SPM::V3d(0.0f, 0.0f, 0.0f);
    const float factor = currentCamera->GetShakeFactor();
    if (factor == 0.0f || shakeAmplitude == 0.0f || shakeElapsed > shakeDuration || !(shakeDuration > 0.0f))
        return SPM::V3d(0.0f, 0.0f, 0.0f);
    shakeElapsed += dt;
    const float a = shakeAmplitude * (1.0f - shakeElapsed * shakeElapsed / (shakeDuration * shakeDuration));
    shakePhase += 0.8f;
    const float whole = std::trunc(shakePhase);
    // Half turns about the camera's axis: the jolt flips side with each whole
    // phase and grows with the fraction.
    SPM::Mtx3 rotation;
    rotation.SetFromAxisAngle(currentCamera->GetDir(), whole * 180.0f);
    return SPM::V3d(0.0f, 5.0f * factor * a * (shakePhase - whole), 0.0f) * rotation.GetTransposed();
}

int RaceCameraController::CreateCameraFromConfigLUA(lua_State* L)
{
    if (lua_type(L, 2) != LUA_TTABLE)
        throw LuaPlus::LuaArgumentError(2, "bad argument");
    LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);
    const LuaPlus::LuaObject config(state, L, 2);
    const std::string name = LUA::GetStringField(config, "name", "");
    const std::string kind = LUA::GetStringField(config, "class", "");
    LSD::Element* target = nullptr;
    if (lua_type(L, 3) == LUA_TTABLE)
        target = static_cast<LSD::Element*>(LUA::GetObjectFromTable(LuaPlus::LuaObject(state, L, 3)));

    std::unique_ptr<Meridel::Camera> camera;
    if (kind == "PlayerThirdPerson")
        camera = std::make_unique<PlayerThirdPersonCamera>(name, target, FindLevelElement(kColliderName), cameraRate,
                                                           design);
    else if (kind == "PlayerEmbeddedCamera")
        camera = std::make_unique<PlayerEmbeddedCamera>(FindLevelElement(kColliderName), target, name, cameraRate);
    else if (kind == "EndTrackCamera")
        camera = std::make_unique<EndTrackCamera>(name, target, cameraRate, design);
    else
        return Meridel::CameraManager::CreateCameraFromConfigLUA(L);

    camera->SetManager(this);
    if (!camera->ConstructFromConfig(config)) {
        SYS_LOG_ERROR(GetLogger(), "RaceCameraController", "Camera \"%s\" of class %s not configured", name.c_str(),
                      kind.c_str());
        return 0;
    }
    // The camera belongs to its table from here; scripts destroy it.
    Meridel::Camera* const made = camera.release();
    made->GetLuaObject(state).Push(L);
    return 1;
}

} // namespace Alpena
