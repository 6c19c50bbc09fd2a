#pragma once

#include <list>
#include <string>

#include "library/dev/src/renderer/EffectPlayer.h"
#include "library/dev/src/vfx/EffectElt.h"
#include "library/dev/src/wld/AbstractTreeElement.h"

namespace WLD { class AbstractSpatialPartitioning; }

namespace Renderer {

class EffectManager;

// An effect instance filed in the world partition on the FX layer; it
// places itself whenever its bounds change.
class EffectElement : public WLD::AbstractTreeElement, public VFX::EffectElt
{
public:
    static constexpr int32_t kFxLayer = 3;

    explicit EffectElement(EffectManager& manager);
    ~EffectElement() override;

    const CLN::Volume_ABC& GetVolume() const override { return GetBounds(); }
    bool AddToRenderLayer(int32_t layer, int32_t parameter) override;
    // Rays and picking never hit an effect.
    bool IsPickable() const override { return false; }

    // The player that records this instance, told when it goes first.
    void SetRecorder(EffectPlayer* player) { recorder = player; }
    EffectPlayer* GetRecorder() const { return recorder; }

protected:
    void OnBoundsChanged() override;

private:
    EffectManager& manager;
    EffectPlayer* recorder = nullptr;
};

// Creates every effect instance as an effect element, keeps the world's own
// player and the list of live elements. The last one made is the current
// creator.
class EffectManager : public VFX::EffectCreator
{
public:
    EffectManager();
    ~EffectManager() override;
    EffectManager(const EffectManager&) = delete;
    EffectManager& operator=(const EffectManager&) = delete;

    VFX::EffectElt* CreateEffect() override;
    void RemoveEffect(VFX::EffectElt* effect) override;
    virtual void AddEffectToRender(VFX::EffectElt* effect) = 0;
    virtual void ClearEffects();

    void Update(float dt);
    void PlayEffectAt(const std::string& name, const SPM::Mtx4x3& matrix, const std::string& zone);
    bool IsEffectDefined(const std::string& name) const;
    void StopAllEffects();
    void StopAllEffectsByName(const std::string& name);
    void AddEffectSearchPath(const std::string& path);
    void AddEffectMapSearchPath(const std::string& path);

    void PlaceInPartition(EffectElement& element);
    void SetPartition(WLD::AbstractSpatialPartitioning* value) { partition = value; }
    WLD::AbstractSpatialPartitioning* GetPartition() const { return partition; }
    EffectPlayer& GetWorldPlayer() { return worldPlayer; }
    const std::list<EffectElement*>& GetEffects() const { return effects; }

private:
    WLD::AbstractSpatialPartitioning* partition = nullptr;
    EffectPlayer worldPlayer;
    std::list<EffectElement*> effects;
};

} // namespace Renderer
