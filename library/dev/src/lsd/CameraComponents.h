#pragma once

#include <string>

#include "library/dev/src/lsd/ElementComponent.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/V3d.h"

namespace SPM {
class CameraNode;
class TNode;
} // namespace SPM

namespace LSD {

// Base of the components that follow the camera current when they were made.
class ElementWithCameraComponent : public ElementComponent
{
public:
    explicit ElementWithCameraComponent(SPM::CameraNode* camera) : camera(camera) {}
    SPM::CameraNode* GetCamera() const { return camera; }

protected:
    SPM::CameraNode* camera;
};

// Keeps its element at the camera position.
class AttachToCameraComponent : public ElementWithCameraComponent
{
public:
    using ElementWithCameraComponent::ElementWithCameraComponent;
    const std::string& GetName() const override;
    void Compute() override;
};

// Turns its element to face the camera, keeping its scale.
class AutoFaceCameraComponent : public ElementWithCameraComponent
{
public:
    using ElementWithCameraComponent::ElementWithCameraComponent;
    const std::string& GetName() const override;
    void Compute() override;
};

// Turns a character's head towards the local player's head while the player
// is near and in front, then back to the animated pose.
class LookAtPlayerComponent : public ElementComponent
{
public:
    enum State
    {
        Idle = 0,
        Tracking = 1,
        Returning = 2,
    };

    static const char* const kHeadHotPoint;
    static constexpr float kNearest = 20.0f;
    static constexpr float kFarthest = 500.0f;
    static constexpr float kCone = 0.3f;
    static constexpr float kDefaultHeadHeight = 170.0f;
    static constexpr float kTurnRate = 0.003f;
    static constexpr float kReturnTolerance = 0.01f;

    LookAtPlayerComponent() : ElementComponent(5) {}
    const std::string& GetName() const override;
    void Compute() override;

    // The player's head matrix; without a "Head" hot point only its
    // position moves, 170 above the player.
    void UpdatePlayerMatrix(Element& player);

    State GetState() const { return state; }
    const SPM::V3d& GetCurrentDirection() const { return currentDirection; }
    const SPM::V3d& GetTargetDirection() const { return targetDirection; }
    const SPM::Mtx4x3& GetPlayerHeadMatrix() const { return playerHeadMatrix; }

private:
    void Turn(const SPM::Mtx4x3& head);

    State state = Idle;
    SPM::V3d currentDirection;
    SPM::V3d targetDirection;
    SPM::TNode* headNode = nullptr;
    SPM::Mtx4x3 playerHeadMatrix;
};

} // namespace LSD
