/*
 * Extends the base camera manager with three race cameras, picked by the kind named in a
 * configuration, and with its own shake. Both constructors set the source of level elements first
 * and then pass through Bind, which counts the controller and attaches the table. Camera creation
 * looks up the collider in that level, while the shake scales with the current camera's shake
 * factor.
 */
#include "alpena/src/client/RaceCameraController.h"

#include <cmath>
#include <memory>
#include <utility>

#include "alpena/src/client/RaceCameras.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/spm/Mtx3.h"
#include "meridel/src/Camera.h"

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

// The controller is counted with or without a table, to match the unconditional decrement in the
// destructor.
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
    // The negated comparison stops a zero, negative or NaN duration before the division below.
    if (factor == 0.0f || shakeAmplitude == 0.0f || shakeElapsed > shakeDuration || !(shakeDuration > 0.0f))
        return SPM::V3d(0.0f, 0.0f, 0.0f);
    shakeElapsed += dt;
    // The jolt fades with the square of the elapsed time: halfway through, 1 - 0.25 leaves 75 per
    // cent of the amplitude.
    const float a = shakeAmplitude * (1.0f - shakeElapsed * shakeElapsed / (shakeDuration * shakeDuration));
    // The phase advances per call, whatever dt is. From 2.4 (even, fraction 0.4) it goes to 3.2,
    // which is odd and so flips the side, with fraction 0.2.
    shakePhase += 0.8f;
    const float whole = std::trunc(shakePhase);
    // Half turns about the camera's axis: the jolt flips side with each whole
    // phase and grows with the fraction.
    SPM::Mtx3 rotation;
    rotation.SetFromAxisAngle(currentCamera->GetDir(), whole * 180.0f);
    return SPM::V3d(0.0f, 5.0f * factor * a * (shakePhase - whole), 0.0f) * rotation.GetTransposed();
}

std::unique_ptr<Meridel::Camera> RaceCameraController::MakeCamera(const std::string& kind, const std::string& name,
                                                                  LSD::Element* target)
{
    if (kind == "PlayerThirdPerson")
        return std::make_unique<PlayerThirdPersonCamera>(name, target, FindLevelElement(kColliderName), cameraRate,
                                                         design);
    // The collider comes before the skier here, unlike in the constructor above; both have the
    // same pointer type, so a swap would still compile.
    if (kind == "PlayerEmbeddedCamera")
        return std::make_unique<PlayerEmbeddedCamera>(FindLevelElement(kColliderName), target, name, cameraRate);
    if (kind == "EndTrackCamera")
        return std::make_unique<EndTrackCamera>(name, target, cameraRate, design);
    return Meridel::CameraManager::MakeCamera(kind, name, target);
}

} // namespace Alpena
