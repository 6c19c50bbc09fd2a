#pragma once

#include "library/dev/src/mdl/PlainPosture.h"
#include "library/dev/src/sys/Symbol.h"

namespace MDL {

class AbstractClip;

// One link of an animation player's cross-fade chain: plays a clip and fades
// from its predecessor's posture to the clip's over the clip's switch time.
class TransitionCoupleBlender
{
public:
    // Owns the clip.
    TransitionCoupleBlender(TransitionCoupleBlender* predecessor, const SYS::Symbol& name, AbstractClip* clip,
                            float startTime);
    virtual ~TransitionCoupleBlender();
    TransitionCoupleBlender(const TransitionCoupleBlender&) = delete;
    TransitionCoupleBlender& operator=(const TransitionCoupleBlender&) = delete;

    virtual void Update(float time);
    void Compute();
    float ComputeDeltaTime(float time) const;
    void ComputeTimeOffsetForSyncing(float time);
    // Whether the clip has ended (or wrapped, when it loops) at that time.
    bool HasEnded(float time) const;
    void MakeChainStart();

    const SYS::Symbol& GetName() const { return name; }
    AbstractClip* GetClip() const { return clip; }
    float GetBlendFactor() const { return blendFactor; }
    void SetBlendFactor(float value) { blendFactor = value; }
    float GetWeight() const { return weight; }
    void SetWeight(float value) { weight = value; }
    TransitionCoupleBlender* GetPredecessor() const { return predecessor; }
    void SetPredecessor(TransitionCoupleBlender* value) { predecessor = value; }
    float GetDuration() const;
    bool IsPostureClip() const;
    bool IsChainStart() const { return chainStart; }
    bool IsBlendComplete() const { return blendComplete; }
    bool CanBePruned() const { return blendComplete && !chainStart; }
    void StopClip();
    const PlainPosture& GetPosture() const { return posture; }
    float GetTimeOffset() const { return timeOffset; }

private:
    SYS::Symbol name;
    TransitionCoupleBlender* predecessor;
    AbstractClip* clip;
    float blendFactor = 0.0f;
    float weight = 0.0f;
    float startTime;
    float previousTime = 0.0f;
    float currentTime = 0.0f;
    float syncPhase = 0.0f;
    float timeOffset = 0.0f;
    bool chainStart;
    bool blendComplete = false;
    PlainPosture posture;
};

} // namespace MDL
