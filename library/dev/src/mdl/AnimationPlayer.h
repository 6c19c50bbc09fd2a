#pragma once

#include <cstdint>

#include <boost/ptr_container/ptr_list.hpp>

#include "library/dev/src/mdl/TransitionCoupleBlender.h"
#include "library/dev/src/sys/Symbol.h"

namespace MDL {

class AbstractClip;
class PlainPosture;

// Plays one animation after another, cross-fading through a chain of at most
// five blenders, oldest first.
class AnimationPlayer
{
public:
    static const uint32_t kMaxBlenders = 5;
    using Blenders = boost::ptr_list<TransitionCoupleBlender>;

    AnimationPlayer() = default;
    virtual ~AnimationPlayer();
    AnimationPlayer(const AnimationPlayer&) = delete;
    AnimationPlayer& operator=(const AnimationPlayer&) = delete;

    // Owns the clip from then on (it is deleted when not used).
    void Play(const SYS::Symbol& name, AbstractClip* clip);
    void AddTime(float step);
    void SetTime(float value);
    float GetTime() const { return time; }
    void Update();
    void Compute();
    // The newest blender's posture; null without blenders.
    const PlainPosture* GetPosture() const;
    AbstractClip* GetCurrentClip() const;
    float GetCurrentDuration() const;
    bool HasPosture() const;
    bool HasCurrentClipEnded(float at) const;
    void Clear();
    void Reset();
    bool IsEmpty() const { return blenders.empty(); }

    const Blenders& GetBlenders() const { return blenders; }
    void ComputeEffectiveWeights();
    bool NormalizeBlendFactors();
    void Prune();

private:
    void AddBlender(const SYS::Symbol& name, AbstractClip* clip);

    float time = 0.0f;
    Blenders blenders;
};

} // namespace MDL
