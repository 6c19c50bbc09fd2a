// Posing a crowd: 200 skinned models of 40 bones, each mixing two clips and
// writing the result into its bones once a frame; beside it, the processor
// blend of two skinned vertex buffers. Items are models for the first and
// vertices for the second, so their rates give microseconds a model a frame
// and the blend throughput.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "dpy/NullRenderer.h"
#include "dpy/VertexBufferBlender.h"
#include "mdl/AnimationMixer.h"
#include "mdl/Model.h"
#include "mdl/ModelDef.h"
#include "mdl/PostureClip.h"
#include "mdl/Skeleton.h"

namespace {

const unsigned kModels = 200;
const unsigned kBones = 40;
const unsigned kKeys = 30;

MDL::PostureClip* WalkingClip(const std::string& name, float phase)
{
    MDL::PostureClipDef* const definition = new MDL::PostureClipDef;
    for (unsigned bone = 0; bone < kBones; ++bone) {
        MDL::PostureClipDef::Track track;
        for (unsigned k = 0; k < kKeys; ++k) {
            const float t = float(k) / float(kKeys - 1);
            const float angle = std::sin((t + phase) * 6.2831853f) * 0.5f;
            track.AddKey(SPM::Key<MDL::AnimKey>(
                MDL::AnimKey{SPM::V3d(0.0f, 0.1f, 0.0f), SPM::Quat(std::sin(angle), 0.0f, 0.0f, std::cos(angle))},
                t));
        }
        track.ComputeInvDeltaTimes();
        definition->AddTrack(SYS::Symbol::FromString("bone" + std::to_string(bone)), track);
    }
    definition->SetDuration(1.0f);
    definition->SetIsLoop(true);
    definition->SetKey(SYS::Symbol::FromString(name + "Def"));
    MDL::PostureClip* const clip = new MDL::PostureClip;
    clip->SetKey(SYS::Symbol::FromString(name));
    clip->SetDefinition(definition);
    return clip;
}

MDL::ModelDef* Walker()
{
    MDL::Skeleton* const skeleton = new MDL::Skeleton;
    for (unsigned i = 0; i < kBones; ++i) {
        MDL::BoneSkel bone;
        bone.SetName("bone" + std::to_string(i));
        bone.SetParentIndex(int32_t(i) - 1);
        skeleton->AddBone(bone);
    }
    MDL::Geometry* const geometry = new MDL::Geometry;
    geometry->SetSkeleton(skeleton);
    MDL::ModelDef* const definition = new MDL::ModelDef;
    definition->SetKey(SYS::Symbol::FromCString("walker"));
    definition->GetGeometries()[SYS::Symbol::FromCString("body")] = geometry;
    definition->SetDefaultGeometry(SYS::Symbol::FromCString("body"));
    definition->GetClips()[SYS::Symbol::FromCString("walk")] = WalkingClip("walk", 0.0f);
    definition->GetClips()[SYS::Symbol::FromCString("run")] = WalkingClip("run", 0.25f);
    return definition;
}

void PoseSkinnedModels(benchmark::State& state)
{
    std::unique_ptr<MDL::ModelDef> definition(Walker());
    std::vector<std::unique_ptr<MDL::Model>> models;
    const std::map<SYS::Symbol, SYS::Symbol> tracks = {
        {SYS::Symbol::FromCString("walk"), SYS::Symbol::FromCString("walk")},
        {SYS::Symbol::FromCString("run"), SYS::Symbol::FromCString("run")}};
    for (unsigned i = 0; i < kModels; ++i) {
        models.emplace_back(new MDL::Model(SYS::Symbol::FromCString("walker")));
        MDL::Model& model = *models.back();
        model.SetModelDef(definition.get());
        model.CreateMixer(false);
        model.AddClipsInMixer(tracks);
        MDL::AnimationMixer_ABC& mixer = *model.GetMixer();
        mixer.SetWeight(SYS::Symbol::FromCString("walk"), 0.6f);
        mixer.SetWeight(SYS::Symbol::FromCString("run"), 0.4f);
        mixer.PlayAll();
        mixer.Update(float(i) * 0.01f);
    }
    float checksum = 0.0f;
    for (auto _ : state) {
        for (const auto& model : models) {
            MDL::AnimationMixer_ABC& mixer = *model->GetMixer();
            mixer.Update(1.0f / 60.0f);
            mixer.Compute();
            model->ApplyAnimation();
            // The skinning palette needs every bone's world matrix.
            MDL::Skeleton& skeleton = *model->GetBody().GetSkeleton();
            for (uint32_t b = 0; b < skeleton.GetBoneCount(); ++b)
                checksum += skeleton.GetBone(b).GetWorldMatrix().pos.y;
        }
    }
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kModels);
    state.counters["us_per_model_frame"] =
        benchmark::Counter(double(kModels), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
    for (auto& model : models)
        model.reset();
}
BENCHMARK(PoseSkinnedModels)->Unit(benchmark::kMillisecond);

void BlendSkinnedVertices(benchmark::State& state)
{
    const uint32_t count = uint32_t(state.range(0));
    DPY::NullVertexBuffer first;
    DPY::NullVertexBuffer second;
    DPY::NullVertexBuffer output;
    for (DPY::NullVertexBuffer* buffer : {&first, &second, &output})
        buffer->Construct(count, DPY::VertexBufferBlender::kBlendFormat, 0);
    DPY::VertexBufferBlender blender(&output);
    float t = 0.0f;
    for (auto _ : state) {
        t = t > 0.9f ? 0.0f : t + 0.01f;
        benchmark::DoNotOptimize(blender.Blend(first, second, t));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BlendSkinnedVertices)->Arg(4096);

} // namespace

BENCHMARK_MAIN();
