#pragma once

#include <cstdint>

#include "library/dev/src/spm/Mtx4x3.h"

namespace LuaPlus { class LuaState; }
namespace SPM { class CameraNode; }

namespace Camera {

// How the cameras reach the game: what to follow and which camera is drawn.
class GameCameraMovementInterface
{
public:
    virtual ~GameCameraMovementInterface() = default;
    // Identity when there is no target.
    virtual void GetTargetMatrix(SPM::Mtx4x3& out) = 0;
    virtual bool GetTargetPosition(SPM::V3d& out) = 0;
    virtual bool HasTarget() = 0;
    virtual SPM::CameraNode* GetCurrentCameraNode() = 0;
    // Modulo the number of cameramen.
    virtual void SelectCameramanByIndex(int32_t index) = 0;
    virtual void SetNextCameraman() = 0;
    virtual LuaPlus::LuaState* GetLuaState() = 0;
};

// Told the camera's world matrix each frame the camera computes.
class MovementUpdateInterface
{
public:
    virtual ~MovementUpdateInterface() = default;
    virtual void OnCameraMoved(const SPM::Mtx4x3& world) = 0;
};

class DoNothingMovementNotifier : public MovementUpdateInterface
{
public:
    void OnCameraMoved(const SPM::Mtx4x3&) override {}
};

} // namespace Camera
