/*
 * Creates effect instances, files them in the world partition and keeps a list of the live ones.
 * Constructing a manager makes it the current effect creator, and its destructor gives that role
 * up only if it still holds it. Each element keeps a reference to its manager and takes itself out
 * of the list and the partition when destroyed, so it must not outlive the manager.
 */
#include "library/dev/src/renderer/EffectManager.h"

#include "library/dev/src/vfx/EffectDefinitionHandler.h"
#include "library/dev/src/wld/AbstractSpatialPartitioning.h"

namespace Renderer {

EffectElement::EffectElement(EffectManager& manager) : manager(manager)
{
    SetRenderLayer(kFxLayer);
}

EffectElement::~EffectElement()
{
    // The player, the partition and the manager's list may each still point at this element, so
    // all are told before it goes.
    if (recorder)
        recorder->Forget(this);
    if (manager.GetPartition() && GetCell())
        manager.GetPartition()->RemoveLeaf(*this);
    manager.RemoveEffect(this);
}

bool EffectElement::AddToRenderLayer(int32_t layer, int32_t)
{
    if (layer != kFxLayer || !IsRunning())
        return false;
    manager.AddEffectToRender(this);
    return true;
}

void EffectElement::OnBoundsChanged()
{
    manager.PlaceInPartition(*this);
}

EffectManager::EffectManager()
{
    VFX::SetCurrentEffectCreator(this);
}

EffectManager::~EffectManager()
{
    // The qualified call runs this class's version, as a derived part is already destroyed by now.
    EffectManager::ClearEffects();
    if (VFX::GetCurrentEffectCreator() == this)
        VFX::SetCurrentEffectCreator(nullptr);
}

VFX::EffectElt* EffectManager::CreateEffect()
{
    EffectElement* const element = new EffectElement(*this);
    element->SetName("Global");
    effects.push_back(element);
    return element;
}

void EffectManager::RemoveEffect(VFX::EffectElt* effect)
{
    for (auto it = effects.begin(); it != effects.end(); ++it)
        if (static_cast<VFX::EffectElt*>(*it) == effect) {
            effects.erase(it);
            return;
        }
}

void EffectManager::ClearEffects()
{
    worldPlayer.KillAll();
    // Cleared before the deletions below, so those destructors skip RemoveLeaf. Each one takes its
    // element out of effects through RemoveEffect, which is what ends the loop.
    partition = nullptr;
    while (!effects.empty())
        delete effects.front();
}

void EffectManager::Update(float dt)
{
    for (EffectElement* element : effects)
        element->Update(dt);
    // Waits until the loop is over, since destroying an element erases it from the list being
    // walked.
    worldPlayer.RemoveFinishedEffects();
}

void EffectManager::PlayEffectAt(const std::string& name, const SPM::Mtx4x3& matrix, const std::string& zone)
{
    if (!partition) {
        SYS_LOG_ERROR(Logger(), "EffectManager", "Calling PlayEffectAt '%s' without SpatialTree", name.c_str());
        return;
    }
    VFX::EffectElt* const effect = worldPlayer.PlayInWorld(name, matrix);
    if (zone.empty() || !effect)
        return;
    auto* const element = static_cast<EffectElement*>(effect);
    // PlaceInPartition adds a leaf only for an element without a tree, so the renamed element is
    // detached first to be filed again.
    element->SetName(zone);
    element->Detach();
    PlaceInPartition(*element);
}

bool EffectManager::IsEffectDefined(const std::string& name) const
{
    VFX::EffectDefinitionHandler* const handler = VFX::EffectDefinitionHandler::PeekInstance();
    return handler && handler->GetDefinition(name) != nullptr;
}

void EffectManager::StopAllEffects()
{
    worldPlayer.StopAll();
    worldPlayer.RemoveFinishedEffects();
}

void EffectManager::StopAllEffectsByName(const std::string& name)
{
    worldPlayer.Stop(name);
}

void EffectManager::AddEffectSearchPath(const std::string& path)
{
    if (VFX::EffectDefinitionHandler* const handler = VFX::EffectDefinitionHandler::PeekInstance())
        handler->AddEffectSearchPath(path);
}

void EffectManager::AddEffectMapSearchPath(const std::string& path)
{
    if (VFX::EffectDefinitionHandler* const handler = VFX::EffectDefinitionHandler::PeekInstance())
        handler->AddEffectMapSearchPath(path);
}

void EffectManager::PlaceInPartition(EffectElement& element)
{
    if (WLD::SpatialBinaryTree* const tree = element.GetTree())
        tree->UpdateLeaf(element);
    else if (partition)
        partition->AddLeaf(element);
}

} // namespace Renderer
