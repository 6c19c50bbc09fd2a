/*
 * Starts effects by definition name and keeps their pointers in two maps, one keyed by definition
 * and node, the other by definition alone for effects placed in the world. A name is first turned
 * into a definition pointer, and an unknown name makes the call do nothing. Instances of
 * EffectElement also get a pointer back to the player, so that one deleted elsewhere can be
 * dropped through Forget. Stopping leaves the record in place; the instance is freed later by
 * RemoveFinishedEffects or by one of the kill calls.
 */
#include "library/dev/src/renderer/EffectPlayer.h"

#include "library/dev/src/renderer/EffectManager.h"
#include "library/dev/src/renderer/RendererLog.h"
#include "library/dev/src/vfx/EffectDefinition.h"
#include "library/dev/src/vfx/EffectDefinitionHandler.h"
#include "library/dev/src/vfx/EffectElt.h"

namespace Renderer {

const SYS::LoggerPtr& Logger()
{
    return logger;
}

namespace {

// Deleted by its player: nothing to tell the player back.
void Delete(VFX::EffectElt* effect)
{
    // Other kinds of VFX::EffectElt carry no recorder and are deleted as they are.
    if (auto* const element = dynamic_cast<EffectElement*>(effect))
        element->SetRecorder(nullptr);
    delete effect;
}

void KillAndDelete(VFX::EffectElt* effect)
{
    effect->Kill();
    Delete(effect);
}

// The predicate may delete the instance as it answers true, because the entry is erased right
// after. It must not change the container itself, or the iterator held here could become invalid.
template <class Container, class Predicate>
void EraseIf(Container& container, Predicate predicate)
{
    for (auto it = container.begin(); it != container.end();) {
        if (predicate(it->first, it->second))
            it = container.erase(it);
        else
            ++it;
    }
}

} // namespace

EffectPlayer::~EffectPlayer()
{
    KillAll();
}

VFX::EffectDefinition* EffectPlayer::FindDefinition(const std::string& name)
{
    // Whoever runs effects holds the handler; without it nothing is known.
    VFX::EffectDefinitionHandler* const handler = VFX::EffectDefinitionHandler::PeekInstance();
    return handler ? handler->GetDefinition(name) : nullptr;
}

void EffectPlayer::Play(const std::string& name, SPM::TNode* node)
{
    VFX::EffectDefinition* const definition = FindDefinition(name);
    if (!definition)
        return;
    // The key joins definition and node, so one effect can run on several nodes and one node can
    // carry several effects.
    const auto found = nodeEffects.find(NodeKey(definition, node));
    if (found != nodeEffects.end()) {
        SYS_LOG_DEBUG(Logger(), "EffectPlayer", "Effect %s already playing on requested node",
                      definition->GetName().c_str());
        found->second->Play(nullptr);
        return;
    }
    // A failed start leaves no record, so the next call with the same name and node tries again.
    if (VFX::EffectElt* const effect = VFX::StartEffect(definition, &SPM::Mtx4x3::Identity(), node)) {
        nodeEffects.emplace(NodeKey(definition, node), effect);
        Record(effect);
    }
}

void EffectPlayer::Play(const std::string& name, SPM::TNode* node, const SPM::Mtx4x3& matrix)
{
    // Without a node the one-instance rule no longer holds: calling twice gives two instances in
    // the world.
    if (!node) {
        PlayInWorld(name, matrix);
        return;
    }
    VFX::EffectDefinition* const definition = FindDefinition(name);
    if (!definition)
        return;
    const NodeKey key(definition, node);
    if (nodeEffects.count(key) != 0) {
        SYS_LOG_DEBUG(Logger(), "EffectPlayer", "Effect %s already playing on requested node",
                      definition->GetName().c_str());
        return;
    }
    VFX::EffectCreator* const creator = VFX::GetCurrentEffectCreator();
    VFX::EffectElt* const effect = creator ? creator->CreateEffect() : nullptr;
    // One test covers both a missing creator and a creator that returned nothing.
    if (!effect) {
        SYS_LOG_ERROR(Logger(), "EffectPlayer", "Play could not start its effect");
        return;
    }
    effect->Init(definition, &matrix);
    effect->Play(&matrix);
    effect->GetNode().SetParent(node);
    nodeEffects.emplace(key, effect);
    Record(effect);
}

// The player keeps ownership of the returned instance. The pointer dangles once a kill call or
// RemoveFinishedEffects has deleted it, so callers should not hold it beyond that.
VFX::EffectElt* EffectPlayer::PlayInWorld(const std::string& name, const SPM::Mtx4x3& matrix)
{
    VFX::EffectDefinition* const definition = FindDefinition(name);
    if (!definition)
        return nullptr;
    VFX::EffectElt* const effect = VFX::StartEffect(definition, &matrix);
    if (effect) {
        worldEffects.emplace(definition, effect);
        Record(effect);
    }
    return effect;
}

// An unknown name gives the same answer as a known one with no record, so callers test for the end
// alone.
EffectPlayer::NodeEffects::iterator EffectPlayer::FindNodeEffect(const std::string& name, SPM::TNode* node)
{
    VFX::EffectDefinition* const definition = FindDefinition(name);
    return definition ? nodeEffects.find(NodeKey(definition, node)) : nodeEffects.end();
}

// True means that a record was found, not that the effect was still running. The entry stays,
// which lets Play restart the same instance.
bool EffectPlayer::Stop(const std::string& name, SPM::TNode* node)
{
    const auto found = FindNodeEffect(name, node);
    if (found == nodeEffects.end())
        return false;
    found->second->Stop();
    return true;
}

bool EffectPlayer::Kill(const std::string& name, SPM::TNode* node)
{
    const auto found = FindNodeEffect(name, node);
    if (found == nodeEffects.end())
        return false;
    VFX::EffectElt* const effect = found->second;
    // The entry goes before the instance, so the map holds no dangling pointer while the effect is
    // being destroyed.
    nodeEffects.erase(found);
    KillAndDelete(effect);
    return true;
}

void EffectPlayer::Stop(const std::string& name)
{
    VFX::EffectDefinition* const definition = FindDefinition(name);
    if (!definition)
        return;
    // The node half of the key is unknown here, so the whole map is walked; the world map can go
    // straight to the range of the definition.
    for (auto& entry : nodeEffects)
        if (entry.first.first == definition)
            entry.second->Stop();
    const auto range = worldEffects.equal_range(definition);
    for (auto it = range.first; it != range.second; ++it)
        it->second->Stop();
}

void EffectPlayer::Kill(const std::string& name)
{
    VFX::EffectDefinition* const definition = FindDefinition(name);
    if (!definition)
        return;
    EraseIf(nodeEffects, [definition](const NodeKey& key, VFX::EffectElt* effect) {
        if (key.first != definition)
            return false;
        KillAndDelete(effect);
        return true;
    });
    EraseIf(worldEffects, [definition](const VFX::EffectDefinition* key, VFX::EffectElt* effect) {
        if (key != definition)
            return false;
        KillAndDelete(effect);
        return true;
    });
}

void EffectPlayer::StopAll()
{
    for (auto& entry : nodeEffects)
        entry.second->Stop();
    for (auto& entry : worldEffects)
        entry.second->Stop();
}

void EffectPlayer::KillAll()
{
    // Emptied first: a deleted instance must not be found again meanwhile.
    NodeEffects nodes;
    nodes.swap(nodeEffects);
    WorldEffects world;
    world.swap(worldEffects);
    for (auto& entry : nodes)
        KillAndDelete(entry.second);
    for (auto& entry : world)
        KillAndDelete(entry.second);
}

bool EffectPlayer::IsPlaying(const std::string& name)
{
    VFX::EffectDefinition* const definition = FindDefinition(name);
    if (!definition)
        return false;
    const auto world = worldEffects.find(definition);
    if (world != worldEffects.end())
        return world->second->IsRunning();
    for (const auto& entry : nodeEffects)
        if (entry.first.first == definition)
            return true;
    return false;
}

// Frees instances that ended by themselves or after Stop, without calling Kill on them. Until this
// runs they stay recorded and keep their memory.
void EffectPlayer::RemoveFinishedEffects()
{
    // The key parameter is generic because the two maps have different key types.
    const auto finished = [](const auto&, VFX::EffectElt* effect) {
        if (effect->IsRunning())
            return false;
        Delete(effect);
        return true;
    };
    EraseIf(nodeEffects, finished);
    EraseIf(worldEffects, finished);
}

void EffectPlayer::Record(VFX::EffectElt* effect)
{
    if (auto* const element = dynamic_cast<EffectElement*>(effect))
        element->SetRecorder(this);
}

void EffectPlayer::Forget(VFX::EffectElt* effect)
{
    // The pointer is compared but not followed, so this works even while the instance is being
    // destroyed. Nothing is deleted here.
    EraseIf(nodeEffects, [effect](const auto&, VFX::EffectElt* recorded) { return recorded == effect; });
    EraseIf(worldEffects, [effect](const auto&, VFX::EffectElt* recorded) { return recorded == effect; });
}

void EffectPlayer::ShowEffects()
{
    for (auto& entry : nodeEffects)
        entry.second->Show();
    for (auto& entry : worldEffects)
        entry.second->Show();
}

// Acts on the instances recorded at this moment. No hidden state is kept, so an effect started
// afterwards is not hidden by it.
void EffectPlayer::HideEffects()
{
    for (auto& entry : nodeEffects)
        entry.second->Hide();
    for (auto& entry : worldEffects)
        entry.second->Hide();
}

} // namespace Renderer
