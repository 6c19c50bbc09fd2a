#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "library/dev/src/spm/V3d.h"

namespace MDL {
class Model;
}
namespace VFX {
class EffectElt;
}

namespace Renderer {

class EnvironmentHolder;
class ShadowEngine;

struct RenderEntry
{
    MDL::Model* model = nullptr;
    uint32_t color = 0xFFFFFFFFu;
};

struct SkyEntry
{
    MDL::Model* model = nullptr;
    uint32_t color = 0xFFFFFFFFu;
    int32_t layer = 0;
};

using RenderList = std::vector<RenderEntry>;

// How many entries ahead a frame's loop over elements or models asks for the
// next ones: those objects lie apart in the collected heap.
constexpr std::size_t kPrefetchDistance = 16;

// Called at each entry of a loop over a list of objects: asks for the one
// kPrefetchDistance entries ahead.
template <class Pointee>
void PrefetchAhead(const std::vector<Pointee*>& list, std::size_t at)
{
    if (at + kPrefetchDistance < list.size())
        __builtin_prefetch(list[at + kPrefetchDistance]);
}

// Called at each entry of a loop over the list: asks for the models a few
// entries ahead (MDL::Model::PrefetchOwn, then PrefetchReferenced nearer).
void PrefetchAhead(const RenderList& list, std::size_t at);

// Back-to-front key: the squared distance rounded to a 64-bit integer,
// saturated so that far-off or broken positions never overflow.
int64_t BackToFrontKey(const SPM::V3d& eye, const SPM::V3d& center);

// Where each frame's models wait to be drawn, one list a render layer. The
// lists keep their storage from frame to frame.
class RenderLists
{
public:
    static constexpr float kInitialSkyRadius = 100000.0f;

    // The highlight colour comes from the holder's current environment; the
    // reset also empties the shadow engine's casters.
    RenderLists(const EnvironmentHolder& environments, ShadowEngine& shadows);
    RenderLists(const RenderLists&) = delete;
    RenderLists& operator=(const RenderLists&) = delete;

    void AddToRenderList(int32_t layer, MDL::Model* model, uint32_t color);
    // Widens the largest radius by the model's world bounding sphere.
    void AddToSkyList(MDL::Model* model, uint32_t color, int32_t layer);
    void AddEffectToRender(VFX::EffectElt* effect) { fxList.push_back(effect); }
    void ClearEffectList() { fxList.clear(); }
    void ResetRenderLists();
    // Every entry of the model goes: it is about to be freed, perhaps by a
    // callback run after the lists were filled and before they are drawn.
    void ForgetModel(const MDL::Model* model);
    // Each list in its drawing order, seen from `eye`.
    void SortRenderLists(const SPM::V3d& eye);

    const RenderList& GetOpaqueList() const { return opaque; }
    const RenderList& GetMaskList() const { return mask; }
    const RenderList& GetGradualList() const { return gradual; }
    const RenderList& GetHighlightList() const { return highlight; }
    const RenderList& GetOutlineList() const { return outline; }
    const RenderList& GetPickingList() const { return picking; }
    RenderList& GetShadowList() { return shadow; }
    const std::vector<SkyEntry>& GetSkyList() const { return sky; }
    float GetSkyRadius() const { return skyRadius; }
    const std::vector<VFX::EffectElt*>& GetFxList() const { return fxList; }

private:
    const EnvironmentHolder& environments;
    ShadowEngine& shadows;
    RenderList opaque;
    RenderList mask;
    RenderList gradual;
    RenderList highlight;
    RenderList outline;
    RenderList picking;
    RenderList shadow;
    std::vector<SkyEntry> sky;
    float skyRadius = kInitialSkyRadius;
    std::vector<VFX::EffectElt*> fxList;
    // Sort scratch, kept with the lists' storage.
    std::vector<std::pair<int64_t, RenderEntry>> keyedModels;
    std::vector<std::pair<int64_t, VFX::EffectElt*>> keyedEffects;
    struct NameKeyed
    {
        uint32_t name;
        int64_t distance;
        RenderEntry entry;
    };
    std::vector<NameKeyed> keyedByName;
    void SortByModelNameNearFirst(RenderList& list, const SPM::V3d& eye);
};

// Models of one name side by side, larger name symbol first.
void SortByModelName(RenderList& list);

} // namespace Renderer
