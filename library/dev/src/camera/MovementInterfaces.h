#pragma once

#include <cstdint>

#include "spm/Mtx4x3.h"

namespace LuaPlus { class LuaState; }
namespace SPM { class CameraNode; }

namespace Camera {

// How the cameras reach the game: what to follow and which camera is drawn.
class GameCameraMovementInterface
{
public:
    virtual ~GameCameraMovementInterface() = default;
    // Only asked when HasTarget is true.
    virtual void GetTargetMatrix(SPM::Mtx4x3& out) = 0;
    virtual bool GetTargetPosition(SPM::V3d& out) = 0;
    virtual bool HasTarget() = 0;
    virtual SPM::CameraNode* GetCurrentCamera() = 0;
    virtual void SelectCameraman(int32_t index) = 0;
    virtual void SelectNextCameraman() = 0;
    virtual LuaPlus::LuaState* GetLuaState() = 0;
};

// Told each time the current camera moved.
class MovementUpdateInterface
{
public:
    virtual ~MovementUpdateInterface() = default;
    virtual void OnCameraMoved(SPM::CameraNode& camera) = 0;
};

class DoNothingMovementNotifier : public MovementUpdateInterface
{
public:
    void OnCameraMoved(SPM::CameraNode&) override {}
};

} // namespace Camera
