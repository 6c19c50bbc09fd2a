/*
 * Connects the camera director to the running game: it supplies the pose and position to follow,
 * switches cameramen, and passes camera movement on to the sound listener. The director exists
 * only after CreateDirector; until then the camera node is null and selecting a cameraman does
 * nothing. The followed element is asked from the target holder on each query, so a change of
 * element needs no notice here.
 */
#include "library/dev/src/lsd/EngineGameCameraMovement.h"

#include "library/dev/src/camera/CameraDirector.h"
#include "library/dev/src/camera/Cameraman.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/GraphicConfiguration.h"
#include "library/dev/src/lsd/AbstractModel.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/Player.h"
#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/spm/CameraNode.h"

namespace LSD {

void CameraUpdateSoundListener::OnCameraMoved(const SPM::Mtx4x3& world)
{
    if (SND::SoundManager* const sounds = SND::SoundManager::PeekInstance())
        sounds->SetListenerTransform(world);
}

std::pair<int32_t, int32_t> GetDisplayScreenSize()
{
    DPY::Core* const core = DPY::Core::PeekInstance();
    if (!core)
        return {0, 0};
    const DPY::GraphicConfiguration& configuration = core->GetGraphicConfiguration();
    return {int32_t(configuration.GetScreenWidth()), int32_t(configuration.GetScreenHeight())};
}

EngineGameCameraMovement::EngineGameCameraMovement()
    : listener(new CameraUpdateSoundListener), notifier(new Camera::DoNothingMovementNotifier)
{
}

EngineGameCameraMovement::~EngineGameCameraMovement()
{
    delete notifier;
    delete listener;
    delete director;
}

void EngineGameCameraMovement::CreateDirector()
{
    // The listener belongs to this object, not to the director, so the new director gets the same
    // one. The screen size is read once, at this point.
    delete director;
    const std::pair<int32_t, int32_t> size = GetDisplayScreenSize();
    director = new Camera::CameraDirector(*this, size.first, size.second);
    director->SetMovementNotifier(listener);
}

void EngineGameCameraMovement::GetTargetMatrix(SPM::Mtx4x3& out)
{
    // Set first, so that without a target the caller gets identity rather than whatever the matrix
    // held.
    out = SPM::Mtx4x3::Identity();
    Element* const target = targetHolder ? targetHolder->GetFollowedElement() : nullptr;
    if (!target)
        return;
    static const SYS::Symbol head = SYS::Symbol::FromCString("Head");
    AbstractModel* const model = target->GetModel();
    // A missing model, one not ready yet and one without that node all give null, and the
    // element's own transform is used instead.
    SPM::TNode* const node = model && model->IsReady() ? model->FindNode(head) : nullptr;
    out = node ? node->GetWorldMatrix() : target->GetTransform().GetNode().GetWorldMatrix();
}

bool EngineGameCameraMovement::GetTargetPosition(SPM::V3d& out)
{
    Element* const target = targetHolder ? targetHolder->GetFollowedElement() : nullptr;
    // Leaves the output untouched on false. The position is the element's, not the head node's, so
    // it can differ from the one in GetTargetMatrix.
    if (!target)
        return false;
    out = target->GetWorldPosition();
    return true;
}

bool EngineGameCameraMovement::HasTarget()
{
    return targetHolder && targetHolder->GetFollowedElement();
}

SPM::CameraNode* EngineGameCameraMovement::GetCurrentCameraNode()
{
    Camera::Cameraman* const current = director ? director->GetCurrentCameraman() : nullptr;
    return current ? &current->GetCamera() : nullptr;
}

void EngineGameCameraMovement::SelectCameramanByIndex(int32_t index)
{
    if (director)
        director->SetCurrentCameraman(index);
}

void EngineGameCameraMovement::SetNextCameraman()
{
    if (director)
        director->SetNextCameraman();
}

LuaPlus::LuaState* EngineGameCameraMovement::GetLuaState()
{
    return LUA::GetGlobalState();
}

} // namespace LSD
