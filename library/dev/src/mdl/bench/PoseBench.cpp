// Posing a crowd: 200 skinned models of 40 bones, each mixing two clips and
// writing the result into its bones once a frame; beside it, the processor
// blend of two skinned vertex buffers. Items are models for the first and
// vertices for the second, so their rates give microseconds a model a frame
// and the blend throughput. PoseVersusPlainLoop sets the crowd side by side
// with a plain loop over the same keys doing the same work (sampling from
// the last key found, lerp and slerp, the blend, the bones' world matrices
// into a buffer kept from frame to frame): ours may take 1.3 x its time.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/VertexBufferBlender.h"
#include "library/dev/src/mdl/AnimationMixer.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/mdl/ModelDef.h"
#include "library/dev/src/mdl/PostureClip.h"
#include "library/dev/src/mdl/Skeleton.h"

namespace {

const unsigned kModels = 200;
const unsigned kBones = 40;
const unsigned kKeys = 30;

// Makes a one-second looping clip with a track for every bone, named "bone0", "bone1" and so on to
// match the skeleton built in Walker. The phase shifts the swing, so two clips made with different
// phases hold different poses at the same time.
MDL::PostureClip* WalkingClip(const std::string& name, float phase)
{
    MDL::PostureClipDef* const definition = new MDL::PostureClipDef;
    for (unsigned bone = 0; bone < kBones; ++bone) {
        MDL::PostureClipDef::Track track;
        for (unsigned k = 0; k < kKeys; ++k) {
            // Dividing by kKeys - 1 puts the first key at 0 and the last at exactly 1, the clip's
            // duration.
            const float t = float(k) / float(kKeys - 1);
            const float angle = std::sin((t + phase) * 6.2831853f) * 0.5f;
            // The sine and cosine of one angle keep the quaternion at unit length. At t = 0 with
            // phase 0.25 the angle is 0.5, and with phase 0 it is 0.
            track.AddKey(SPM::Key<MDL::AnimKey>(
                MDL::AnimKey{SPM::V3d(0.0f, 0.1f, 0.0f), SPM::Quat(std::sin(angle), 0.0f, 0.0f, std::cos(angle))},
                t));
        }
        // Has to follow the last AddKey, since it works on the gaps between keys; Sample
        // multiplies by these values instead of dividing.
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
        // Bone 0 gets -1 and so has no parent; each later bone hangs from the one before it. The
        // skeleton is a single chain of 40, the deepest hierarchy that many bones can form.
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
    // A quarter period away from "walk", so that mixing the two has real interpolation to do.
    definition->GetClips()[SYS::Symbol::FromCString("run")] = WalkingClip("run", 0.25f);
    return definition;
}

// The models are given a bare pointer to the definition, so they must go first. The destructor
// body sees to that, and the order of the members does too, as they are destroyed in reverse.
struct Crowd
{
    std::unique_ptr<MDL::ModelDef> definition;
    std::vector<std::unique_ptr<MDL::Model>> models;
    ~Crowd()
    {
        for (auto& model : models)
            model.reset();
    }
};

void MakeCrowd(Crowd& crowd)
{
    crowd.definition.reset(Walker());
    std::unique_ptr<MDL::ModelDef>& definition = crowd.definition;
    std::vector<std::unique_ptr<MDL::Model>>& models = crowd.models;
    const std::map<SYS::Symbol, SYS::Symbol> tracks = {
        {SYS::Symbol::FromCString("walk"), SYS::Symbol::FromCString("walk")},
        {SYS::Symbol::FromCString("run"), SYS::Symbol::FromCString("run")}};
    for (unsigned i = 0; i < kModels; ++i) {
        models.emplace_back(new MDL::Model(SYS::Symbol::FromCString("walker")));
        MDL::Model& model = *models.back();
        // The order counts: the definition supplies the clips, the mixer must exist before clips
        // are added to it, and the weights are then set by clip name.
        model.SetModelDef(definition.get());
        model.CreateMixer(false);
        model.AddClipsInMixer(tracks);
        MDL::AnimationMixer_ABC& mixer = *model.GetMixer();
        // The weights add up to 1, and the plain loop uses the same pair so that both blend in the
        // same proportion.
        mixer.SetWeight(SYS::Symbol::FromCString("walk"), 0.6f);
        mixer.SetWeight(SYS::Symbol::FromCString("run"), 0.4f);
        mixer.PlayAll();
        // Staggers the models by 0.01 s so that they do not all sample the same keys: model 150
        // starts at 1.5 s, halfway through the loop.
        mixer.Update(float(i) * 0.01f);
    }
}

// Kept out of line so that the comparison with PlainCrowd::Frame sets one real call against
// another.
[[gnu::noinline]] float PoseFrame(const Crowd& crowd)
{
    float checksum = 0.0f;
    for (const auto& model : crowd.models) {
        MDL::AnimationMixer_ABC& mixer = *model->GetMixer();
        // Time advances first, then the mixer computes the blended pose, then the model writes it
        // into its bones; world matrices are read only after that.
        mixer.Update(1.0f / 60.0f);
        mixer.Compute();
        model->ApplyAnimation();
        // The skinning palette needs every bone's world matrix.
        MDL::Skeleton& skeleton = *model->GetBody().GetSkeleton();
        for (uint32_t b = 0; b < skeleton.GetBoneCount(); ++b)
            checksum += skeleton.GetBone(b).GetWorldMatrix().pos.y;
    }
    // Returning a sum that depends on the bones gives the caller something to keep alive, so the
    // work cannot be dropped as unused.
    return checksum;
}

void PoseSkinnedModels(benchmark::State& state)
{
    // The crowd is built before the timed loop, so its setup does not count.
    Crowd crowd;
    MakeCrowd(crowd);
    float checksum = 0.0f;
    for (auto _ : state)
        checksum += PoseFrame(crowd);
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kModels);
    // The inverted rate is seconds per model, shown with a metric prefix: 2 ms for an iteration is
    // 0.002 / 200 = 0.00001 s, printed as 10u.
    state.counters["us_per_model_frame"] =
        benchmark::Counter(double(kModels), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
}
BENCHMARK(PoseSkinnedModels)->Unit(benchmark::kMillisecond);

// The same crowd written plainly: as the mixer does, every track of each
// clip keeps its own time and the key it was last found at; then the bones'
// world matrices. Called out of line like PoseFrame, its loop body inline.
struct PlainCrowd
{
    using Keys = std::vector<SPM::Key<MDL::AnimKey>>;
    struct Clip
    {
        // Points into the definition's own key arrays, so the ModelDef must outlive this object
        // and its tracks must not change.
        std::vector<const Keys*> tracks; // by bone
        float duration = 1.0f;
        float weight = 0.0f;
    };
    struct Walker
    {
        std::vector<float> times[2]; // by bone
        // The key index each bone was last found at, one list a clip, so that a search normally
        // moves by a step at most.
        std::vector<int> hints[2];
        std::vector<SPM::Mtx4x3> world;
    };
    Clip clips[2];
    std::vector<Walker> walkers;

    explicit PlainCrowd(const MDL::ModelDef& definition)
    {
        const char* const names[2] = {"walk", "run"};
        const float weights[2] = {0.6f, 0.4f};
        for (int c = 0; c < 2; ++c) {
            // The cast relies on Walker having stored PostureClip objects under these two names.
            const auto* const clip =
                static_cast<const MDL::PostureClip*>(definition.GetClip(SYS::Symbol::FromCString(names[c])));
            for (const auto& track : clip->GetDefinition()->GetTracks())
                clips[c].tracks.push_back(&track.second.GetKeys());
            clips[c].duration = clip->GetDefinition()->GetDuration();
            clips[c].weight = weights[c];
        }
        walkers.resize(kModels);
        for (unsigned i = 0; i < kModels; ++i) {
            for (int c = 0; c < 2; ++c) {
                // Gives the same stagger as MakeCrowd, already wrapped into the clip: model 150
                // starts at about 0.5.
                walkers[i].times[c].assign(kBones, std::fmod(float(i) * 0.01f, clips[c].duration));
                walkers[i].hints[c].assign(kBones, 0);
            }
            // Sized once here, so Frame allocates nothing for the matrices.
            walkers[i].world.resize(kBones);
        }
    }

    // Finds the pair of keys around t, starting from the hint, and interpolates between them. It
    // needs at least two keys, because k1 is read at hint + 1. With keys at k / 29, t = 0.5 ends
    // at hint 14 with s = 0.5.
    static inline MDL::AnimKey Sample(const Keys& keys, float t, int& hint)
    {
        const int last = int(keys.size()) - 1;
        // Time behind the remembered key means the clip has wrapped, so the search restarts at the
        // first key.
        if (hint >= last || t < keys[std::size_t(hint)].time)
            hint = 0;
        // Stops at the last but one key, so hint + 1 stays a valid index even when t is past the
        // end.
        while (hint + 1 < last && t > keys[std::size_t(hint) + 1].time)
            ++hint;
        const SPM::Key<MDL::AnimKey>& k0 = keys[std::size_t(hint)];
        const SPM::Key<MDL::AnimKey>& k1 = keys[std::size_t(hint) + 1];
        const float s = std::min(std::max((t - k0.time) * k0.invDeltaTime, 0.0f), 1.0f);
        return MDL::AnimKey::Lerp(k0.value, k1.value, s);
    }

    [[gnu::noinline]] float Frame()
    {
        float checksum = 0.0f;
        // The second clip's part of the total, 0.4 / (0.6 + 0.4) = 0.4; Lerp from the first pose
        // to the second by this amount gives the weighted mix.
        const float share = clips[1].weight / (clips[0].weight + clips[1].weight);
        for (Walker& walker : walkers) {
            for (unsigned b = 0; b < kBones; ++b) {
                float t[2];
                for (int c = 0; c < 2; ++c) {
                    float& time = walker.times[c][b];
                    time += 1.0f / 60.0f;
                    // One subtraction is enough: the time was below the duration, and a step of
                    // 1/60 is shorter than the one-second clip.
                    if (time >= clips[c].duration)
                        time -= clips[c].duration;
                    t[c] = time;
                }
                const MDL::AnimKey first = Sample(*clips[0].tracks[b], t[0], walker.hints[0][b]);
                const MDL::AnimKey second = Sample(*clips[1].tracks[b], t[1], walker.hints[1][b]);
                const MDL::AnimKey blended = MDL::AnimKey::Lerp(first, second, share);
                const SPM::Mtx4x3 local(blended.rotation.GetMatrix(), blended.position);
                // Works in place because the parent is the previous bone, whose world matrix was
                // computed earlier in this same pass. A skeleton with another layout would need
                // its parent indices here.
                walker.world[b] = b == 0 ? local : local * walker.world[b - 1];
                checksum += walker.world[b].pos.y;
            }
        }
        return checksum;
    }
};

// Both in turn, a frame of the crowd each, best of the iterations of each.
void PoseVersusPlainLoop(benchmark::State& state)
{
    Crowd crowd;
    MakeCrowd(crowd);
    PlainCrowd plain(*crowd.definition);
    // Times one call on a clock that never goes backwards; keeping the result alive stops the call
    // from being optimised away.
    const auto secondsOf = [](auto&& work) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(work());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // Larger than any real timing, so the first iteration replaces both. Taking the minimum leaves
    // out frames slowed by other work on the machine.
    double ours = 1e30, raw = 1e30;
    for (auto _ : state) {
        // Alternating the two exposes them to much the same machine conditions, such as clock
        // speed and temperature.
        ours = std::min(ours, secondsOf([&] { return PoseFrame(crowd); }));
        raw = std::min(raw, secondsOf([&] { return plain.Frame(); }));
    }
    state.SetLabel("plain loop, same keys");
    // Seconds for a whole frame become microseconds for one model: 0.002 / 200 * 1e6 = 10.
    state.counters["ours_us_per_model"] = ours / kModels * 1e6;
    state.counters["plain_us_per_model"] = raw / kModels * 1e6;
    state.counters["ratio"] = ours / raw;
    // Reported beside the ratio for reading only; nothing here fails when the ratio is higher.
    state.counters["max_ratio"] = 1.3;
}
// A fixed count, so each side's best is taken from 200 frames.
BENCHMARK(PoseVersusPlainLoop)->Unit(benchmark::kMillisecond)->Iterations(200);

void BlendSkinnedVertices(benchmark::State& state)
{
    const uint32_t count = uint32_t(state.range(0));
    DPY::NullVertexBuffer first;
    DPY::NullVertexBuffer second;
    DPY::NullVertexBuffer output;
    // The three buffers share one vertex count and format, so vertices correspond one to one.
    for (DPY::NullVertexBuffer* buffer : {&first, &second, &output})
        buffer->Construct(count, DPY::VertexBufferBlender::kBlendFormat, 0);
    DPY::VertexBufferBlender blender(&output);
    float t = 0.0f;
    for (auto _ : state) {
        // Sweeps the blend factor from 0.01 to a little over 0.9 and back to 0, so no single
        // factor decides the timing.
        t = t > 0.9f ? 0.0f : t + 0.01f;
        benchmark::DoNotOptimize(blender.Blend(first, second, t));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BlendSkinnedVertices)->Arg(4096);

} // namespace

BENCHMARK_MAIN();
