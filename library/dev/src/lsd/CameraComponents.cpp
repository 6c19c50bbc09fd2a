/*
 * Places or turns elements from the camera or the local player whenever Compute runs. Two
 * components copy the camera's world position or axes to their element. The third is a small state
 * machine for a character's head: Compute picks a target direction, and Turn eases the current
 * direction towards it and writes the result as the head node's local matrix. World matrices are
 * refreshed before they are read, because the directions and the change of frame are derived from
 * them.
 */
#include "library/dev/src/lsd/CameraComponents.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "library/dev/src/lsd/AbstractModel.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/GameComputations.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/spm/TNode.h"

namespace LSD {

const char* const LookAtPlayerComponent::kHeadHotPoint = "Head";

namespace {

// An element without a model counts as not loaded. Both answers are needed: the model must be
// ready and must have nothing still loading.
bool IsModelLoaded(const Element& element)
{
    const AbstractModel* const model = element.GetModel();
    return model && model->IsReady() && !model->IsStillLoading();
}

float ExactDistance(const SPM::V3d& a, const SPM::V3d& b)
{
    return std::sqrt(SPM::V3d::SquaredDistance(a, b));
}

// The length of each axis row is the scale along that axis: a row (0, 2, 0) gives 2. Callers use
// it to put the scale back after replacing the axes.
SPM::V3d RowLengths(const SPM::Mtx3& m)
{
    return SPM::V3d(std::sqrt(m.right.GetSquaredLength()), std::sqrt(m.up.GetSquaredLength()),
                    std::sqrt(m.at.GetSquaredLength()));
}

} // namespace

const std::string& AttachToCameraComponent::GetName() const
{
    static const std::string name = "AttachToCamera";
    return name;
}

void AttachToCameraComponent::Compute()
{
    if (!camera || !element)
        return;
    camera->GetNode().UpdateWorldMatrix();
    element->SetPos(camera->GetWorldMatrix().pos);
    element->UpdateModelToPhysic();
}

const std::string& AutoFaceCameraComponent::GetName() const
{
    static const std::string name = "AutoFaceCamera";
    return name;
}

void AutoFaceCameraComponent::Compute()
{
    if (!camera || !element)
        return;
    camera->GetNode().UpdateWorldMatrix();
    const SPM::Mtx4x3& view = camera->GetWorldMatrix();
    SPM::Mtx4x3 matrix = element->GetTransform().GetLocalMatrix();
    const SPM::V3d scale = RowLengths(matrix);
    // Right and at are both negated, so the element faces back at the camera without being
    // mirrored; flipping one axis alone would reverse its handedness. The position stays that of
    // the copied local matrix.
    matrix.right = -view.right * scale.x;
    matrix.up = view.up * scale.y;
    matrix.at = -view.at * scale.z;
    element->SetMatrix(matrix);
}

const std::string& LookAtPlayerComponent::GetName() const
{
    static const std::string name = "LookAtPlayer";
    return name;
}

void LookAtPlayerComponent::UpdatePlayerMatrix(Element& player)
{
    SPM::Mtx4x3 head;
    if (player.GetHotPoint(kHeadHotPoint, head)) {
        playerHeadMatrix = head;
        return;
    }
    SYS_LOG_WARN(Logger(), "LookAtPlayer", "Player has no hot point '%s': using 170 cm as height", kHeadHotPoint);
    playerHeadMatrix.pos = player.GetWorldPosition() + SPM::V3d(0.0f, kDefaultHeadHeight, 0.0f);
}

void LookAtPlayerComponent::Compute()
{
    Element* const player = GetElementEngineServices().localPlayer;
    if (!element || !player || !IsModelLoaded(*player) || !IsModelLoaded(*element))
        return;
    // Looked up on each call and cleared again before Compute ends, so no node pointer is kept
    // from one call to the next.
    headNode = element->GetModel()->FindNode(SYS::Symbol::FromCString(kHeadHotPoint));
    if (!headNode)
        return;
    headNode->UpdateWorldMatrix();
    const SPM::Mtx4x3 head = headNode->GetWorldMatrix();
    const float distance = ExactDistance(element->GetWorldPosition(), player->GetWorldPosition());
    if (distance > kNearest && distance < kFarthest) {
        UpdatePlayerMatrix(*player);
        const SPM::V3d toPlayer = (playerHeadMatrix.pos - head.pos).GetNormalized();
        // For a unit head axis, a dot product of 0.3 is an angle of about 72 degrees from the way
        // the head faces.
        if (SPM::V3d::Dot(toPlayer, head.at) > kCone) {
            // Starting from Idle, the turn begins at the animated pose, so the head does not jump.
            // When the player comes back during Returning, the half-turned direction is kept and
            // the turn goes on from there.
            if (state == Idle)
                currentDirection = head.at;
            state = Tracking;
            targetDirection = toPlayer;
            Turn(head);
            return;
        }
    }
    switch (state) {
    case Tracking:
        // This step still turns towards the last player direction; the next call sets the animated
        // pose as the target.
        state = Returning;
        Turn(head);
        return;
    case Returning:
        targetDirection = head.at.GetNormalized();
        // Once the direction is close enough the node is not written any more, which leaves the
        // head to its animation.
        if (SPM::V3d::IsEqual(currentDirection, targetDirection, kReturnTolerance)) {
            state = Idle;
            headNode = nullptr;
            return;
        }
        Turn(head);
        return;
    case Idle:
        headNode = nullptr;
        return;
    }
}

// Needs element and headNode to be set, which Compute checks first, and clears headNode at the
// end.
void LookAtPlayerComponent::Turn(const SPM::Mtx4x3& head)
{
    GameComputationsInterface* const computations = element->GetComputations();
    const float frameMs = computations ? float(computations->GetGameDeltaTime()) : 0.0f;
    // A frame of 40 ms gives 0.12, so 12% of the way; from about 334 ms the clamp makes it the
    // whole way. Without computations the blend is 0 and the direction holds.
    const float blend = std::clamp(frameMs * kTurnRate, 0.0f, 1.0f);
    currentDirection = SPM::V3d::Lerp(currentDirection, targetDirection, blend);
    // A mix of two unit vectors is shorter than one, so the length is restored before the cross
    // products use it.
    currentDirection.Normalize();

    // The wanted world rotation, then back into the parent's frame.
    const SPM::V3d right = SPM::V3d::Cross(head.up, currentDirection).GetNormalized();
    // The old up axis need not be perpendicular to the new direction, so up is derived again from
    // the other two axes.
    const SPM::V3d up = SPM::V3d::Cross(currentDirection, right);
    const SPM::V3d scale = RowLengths(head);
    SPM::Mtx3 world(right * scale.x, up * scale.y, currentDirection * scale.z);
    // World = local x parent world: the parent's part is the head's world
    // rotation with the head's own local rotation taken off.
    const SPM::Mtx4x3& local = headNode->GetLocalMatrix();
    const SPM::Mtx3 parent = static_cast<const SPM::Mtx3&>(local).GetInverse() * static_cast<const SPM::Mtx3&>(head);
    // Taking the parent's part off the wanted world rotation leaves the new local one. The local
    // position is kept, so the head turns in place.
    SPM::Mtx4x3 turned(world * parent.GetInverse(), local.pos);
    headNode->SetLocalMatrix(turned);
    headNode = nullptr;
}

} // namespace LSD
