/*
 * Gathers a frame's models and effects into one list per kind of drawing and puts the
 * order-dependent ones in drawing order. Elements fill the lists through the Add methods,
 * SortRenderLists runs once they are full, and ResetRenderLists empties them for the next round.
 * The sorts first copy each entry with a precomputed key into scratch vectors, sort those and
 * write the entries back, so a distance is worked out once per entry instead of at each
 * comparison. The model pointers are borrowed, so ForgetModel must run before a listed model is
 * freed.
 */
#include "library/dev/src/renderer/RenderLists.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/renderer/EnvironmentHolder.h"
#include "library/dev/src/renderer/ShadowEngine.h"
#include "library/dev/src/vfx/EffectElt.h"

namespace Renderer {

namespace {

// A model without a volume yet is placed by its root node.
SPM::V3d ModelCenter(MDL::Model& model)
{
    if (const CLN::Volume_ABC* const volume = model.GetWorldBoundingVolume())
        return volume->GetCenter();
    return model.GetRootNode().GetWorldMatrix().pos;
}

} // namespace

// Works in two steps because a model's own data must have arrived before what it refers to can be
// found. At index 0 of 20 entries, entry 16 is asked for its own data and entry 8 for what it
// references; from index 4 on, the farther request would pass the end and is skipped.
void PrefetchAhead(const RenderList& list, std::size_t at)
{
    if (at + kPrefetchDistance < list.size())
        list[at + kPrefetchDistance].model->PrefetchOwn();
    if (at + kPrefetchDistance / 2 < list.size())
        list[at + kPrefetchDistance / 2].model->PrefetchReferenced();
}

int64_t BackToFrontKey(const SPM::V3d& eye, const SPM::V3d& center)
{
    // Doubles keep the squares finite: a float offset of 1e20 would overflow once squared, while
    // here it gives 1e40 and then saturates. A centre 3 and 4 units away on two axes gives the key
    // 25.
    const double dx = double(center.x) - double(eye.x);
    const double dy = double(center.y) - double(eye.y);
    const double dz = double(center.z) - double(eye.z);
    const double squared = std::nearbyint(dx * dx + dy * dy + dz * dz);
    // 2^63 itself is not representable in int64_t; NaN sorts as the farthest.
    if (!(squared < 9223372036854775807.0))
        return std::numeric_limits<int64_t>::max();
    return int64_t(squared);
}

void SortByModelName(RenderList& list)
{
    std::sort(list.begin(), list.end(), [](const RenderEntry& a, const RenderEntry& b) {
        return a.model->GetName().GetIndex() > b.model->GetName().GetIndex();
    });
}

// Both references are kept, so the environment holder and the shadow engine must outlive the
// lists.
RenderLists::RenderLists(const EnvironmentHolder& environments, ShadowEngine& shadows)
    : environments(environments), shadows(shadows)
{
}

void RenderLists::AddToRenderList(int32_t layer, MDL::Model* model, uint32_t color)
{
    // Layers 2 and 8 share the gradual list, and a number without a case falls into the opaque
    // one. Opaque, mask and gradual entries need a non-null model, since the sorts dereference it.
    switch (layer) {
    case 1:
        mask.push_back({model, color});
        break;
    case 2:
    case 8:
        gradual.push_back({model, color});
        break;
    case 4:
        // The colour argument is ignored here; the environment that is current at the time of
        // adding decides.
        highlight.push_back({model, environments.GetCurrentEnvironment().GetHighlightColor()});
        break;
    case 5:
        outline.push_back({model, color});
        break;
    case 6:
        picking.push_back({model, color});
        break;
    case 7:
        shadow.push_back({model, color});
        break;
    default:
        opaque.push_back({model, color});
        break;
    }
}

void RenderLists::AddToSkyList(MDL::Model* model, uint32_t color, int32_t layer)
{
    sky.push_back({model, color, layer});
    if (!model)
        return;
    // The volume is refreshed first so that the radius is not taken from an outdated one. A null
    // model still gets its sky entry but leaves the radius alone.
    model->UpdateWorldBoundingVolume();
    if (const CLN::Volume_ABC* const volume = model->GetWorldBoundingVolume())
        skyRadius = std::max(skyRadius, volume->GetBoundingSphere().GetRadius());
}

void RenderLists::ForgetModel(const MDL::Model* model)
{
    if (!model)
        return;
    const auto same = [model](const auto& entry) { return entry.model == model; };
    // remove_if keeps the remaining entries in order, so lists already sorted stay sorted. The
    // sort scratch is left alone because it is cleared before its next use.
    for (RenderList* const list : {&opaque, &mask, &gradual, &highlight, &outline, &picking, &shadow})
        list->erase(std::remove_if(list->begin(), list->end(), same), list->end());
    sky.erase(std::remove_if(sky.begin(), sky.end(), same), sky.end());
}

void RenderLists::ResetRenderLists()
{
    opaque.clear();
    mask.clear();
    gradual.clear();
    fxList.clear();
    sky.clear();
    // Zero, not kInitialSkyRadius: from the first reset on, only the sky models added since then
    // decide the radius.
    skyRadius = 0.0f;
    highlight.clear();
    outline.clear();
    picking.clear();
    shadow.clear();
    shadows.GetShadowCasters().clear();
}

void RenderLists::SortByModelNameNearFirst(RenderList& list, const SPM::V3d& eye)
{
    // Instances of one model stay side by side; among them the nearest come
    // first, so that the depth test rejects what they hide before it is shaded.
    keyedByName.clear();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const RenderEntry& entry = list[i];
        PrefetchAhead(list, i);
        keyedByName.push_back(
            {entry.model->GetName().GetIndex(), BackToFrontKey(eye, ModelCenter(*entry.model)), entry});
    }
    std::sort(keyedByName.begin(), keyedByName.end(), [](const NameKeyed& a, const NameKeyed& b) {
        // With (name, distance) pairs (7, 25), (9, 100) and (7, 4), the order becomes (9, 100),
        // (7, 4), (7, 25).
        return a.name != b.name ? a.name > b.name : a.distance < b.distance;
    });
    for (std::size_t i = 0; i < keyedByName.size(); ++i)
        list[i] = keyedByName[i].entry;
}

// The highlight, outline, picking and shadow lists are left as filled; the shadow pass sorts its
// own by name.
void RenderLists::SortRenderLists(const SPM::V3d& eye)
{
    SortByModelNameNearFirst(opaque, eye);
    SortByModelNameNearFirst(mask, eye);

    keyedModels.clear();
    for (const RenderEntry& entry : gradual)
        keyedModels.emplace_back(BackToFrontKey(eye, ModelCenter(*entry.model)), entry);
    std::sort(keyedModels.begin(), keyedModels.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < keyedModels.size(); ++i)
        gradual[i] = keyedModels[i].second;

    keyedEffects.clear();
    for (VFX::EffectElt* const effect : fxList)
        keyedEffects.emplace_back(BackToFrontKey(eye, effect->GetBounds().GetCenter()), effect);
    std::sort(keyedEffects.begin(), keyedEffects.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < keyedEffects.size(); ++i)
        fxList[i] = keyedEffects[i].second;

    // Lower layers come first; std::sort promises no order among entries of one layer.
    std::sort(sky.begin(), sky.end(), [](const SkyEntry& a, const SkyEntry& b) { return a.layer < b.layer; });
}

} // namespace Renderer
