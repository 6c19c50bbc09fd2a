#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "library/dev/src/camera/MovementInterfaces.h"
#include "library/dev/src/lsd/GameRender.h"

namespace Camera { class CameraDirector; }

namespace LSD {

class Player;

// Moves the sound listener with the camera.
class CameraUpdateSoundListener : public Camera::MovementUpdateInterface
{
public:
    void OnCameraMoved(const SPM::Mtx4x3& world) override;
};

// The screen size the display layer keeps; (0, 0) before it starts.
std::pair<int32_t, int32_t> GetDisplayScreenSize();

// What the cameras follow (the player's element, its "Head" once loaded) and
// which camera is current. Owns the camera director.
class EngineGameCameraMovement : public Camera::GameCameraMovementInterface
{
public:
    EngineGameCameraMovement();
    EngineGameCameraMovement(const EngineGameCameraMovement&) = delete;
    EngineGameCameraMovement& operator=(const EngineGameCameraMovement&) = delete;
    ~EngineGameCameraMovement() override;

    void GetTargetMatrix(SPM::Mtx4x3& out) override;
    bool GetTargetPosition(SPM::V3d& out) override;
    bool HasTarget() override;
    SPM::CameraNode* GetCurrentCameraNode() override;
    // Modulo the number of cameramen; ignored without any.
    void SelectCameramanByIndex(int32_t index) override;
    void SetNextCameraman() override;
    LuaPlus::LuaState* GetLuaState() override;

    // Replaces the director, sized after the screen.
    void CreateDirector();
    void SetTargetHolder(Player* value) { targetHolder = value; }
    Camera::CameraDirector* GetDirector() const { return director; }

private:
    Player* targetHolder = nullptr;
    Camera::CameraDirector* director = nullptr;
    CameraUpdateSoundListener* listener;
    Camera::DoNothingMovementNotifier* notifier;
};

// The engine's render interface, over its camera movement.
class EngineGameRender : public GameRenderInterface
{
public:
    explicit EngineGameRender(EngineGameCameraMovement& movement) : movement(movement) {}
    virtual ~EngineGameRender() = default;

    SPM::CameraNode* GetCurrentCamera() override { return movement.GetCurrentCameraNode(); }
    Camera::CameraDirector* GetCameraDirector() override { return movement.GetDirector(); }
    std::pair<int32_t, int32_t> GetScreenSize() override { return GetDisplayScreenSize(); }

private:
    EngineGameCameraMovement& movement;
};

} // namespace LSD
