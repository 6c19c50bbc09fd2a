#pragma once

#include <map>
#include <string>
#include <utility>

#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/TNode.h"
#include "library/dev/src/sys/Log.h"

namespace VFX {
class EffectDefinition;
class EffectElt;
} // namespace VFX

namespace Renderer {

const SYS::LoggerPtr& Logger();

// Starts effects by name on nodes (one instance a definition and node) or in
// the world (any number), and owns what it started.
class EffectPlayer
{
public:
    using NodeKey = std::pair<const VFX::EffectDefinition*, const SPM::TNode*>;
    using NodeEffects = std::map<NodeKey, VFX::EffectElt*>;
    using WorldEffects = std::multimap<const VFX::EffectDefinition*, VFX::EffectElt*>;

    EffectPlayer() = default;
    virtual ~EffectPlayer();
    EffectPlayer(const EffectPlayer&) = delete;
    EffectPlayer& operator=(const EffectPlayer&) = delete;

    // Played again when already recorded: a stopping instance restarts.
    void Play(const std::string& name, SPM::TNode* node);
    // Played under the node with the matrix; already recorded: left alone.
    void Play(const std::string& name, SPM::TNode* node, const SPM::Mtx4x3& matrix);
    VFX::EffectElt* PlayInWorld(const std::string& name, const SPM::Mtx4x3& matrix);
    bool Stop(const std::string& name, SPM::TNode* node);
    bool Kill(const std::string& name, SPM::TNode* node);
    void Stop(const std::string& name);
    void Kill(const std::string& name);
    void StopAll();
    void KillAll();
    bool IsPlaying(const std::string& name);
    // Deletes every instance that is neither playing nor stopping.
    void RemoveFinishedEffects();
    void ShowEffects();
    void HideEffects();

    // Flag 12 or 13: the bounding sphere of every instance, node effects
    // first.
    void DrawEffectMarkers() const;

    // Drops the record of an instance being deleted elsewhere.
    void Forget(VFX::EffectElt* effect);

    const NodeEffects& GetNodeEffects() const { return nodeEffects; }
    const WorldEffects& GetWorldEffects() const { return worldEffects; }

private:
    static VFX::EffectDefinition* FindDefinition(const std::string& name);
    // The node effect of that name on that node, or the end.
    NodeEffects::iterator FindNodeEffect(const std::string& name, SPM::TNode* node);
    void Record(VFX::EffectElt* effect);

    NodeEffects nodeEffects;
    WorldEffects worldEffects;
};

} // namespace Renderer
