#pragma once

#include <string>

#include "library/dev/src/sys/Symbol.h"

namespace GameTools {

// How the animated state machines drive the animations of one character; the
// sport module implements it over its element's animation mixer. Anim and
// channel names are texts; weights, times, speeds and progressions floats.
class AbstractAnimationHolder
{
public:
    // Released by its agent: the sport's holder must get its destructor run.
    virtual ~AbstractAnimationHolder() = default;

    virtual void Update(float elapsedSeconds) = 0;
    virtual void FinishUpdate() = 0;
    virtual void SetAnimTransitionTime(const std::string& fromAnim, const std::string& toAnim, float time) = 0;
    virtual bool IsValidBlendAnimName(const std::string& anim) = 0;
    virtual float GetAnimTransitionTime(const std::string& fromAnim, const std::string& toAnim) = 0;
    // On the channel "All".
    virtual void SetAnimWeight(const std::string& anim, float weight) = 0;
    virtual void SetAnimWeightOnChannel(const std::string& anim, const std::string& channel, float weight) = 0;
    // Called by the sport's own code only.
    virtual void SetAnimBlendParameter(const std::string& anim, float value) = 0;
    virtual void SetAnimSpeed(const std::string& anim, float speed) = 0;
    virtual float GetAnimSpeed(const std::string& anim) = 0;
    virtual float GetAnimProgression(const std::string& anim) = 0;
    virtual void SetAnimProgression(const std::string& anim, float progression) = 0;
    virtual void SetAnimTime(const std::string& anim, float time) = 0;
    virtual float GetAnimDuration(const std::string& anim) = 0;
    virtual void ResetAnim(const std::string& anim) = 0;
    virtual void FadeOutAnimOnChannel(const std::string& anim, float duration, const std::string& channel) = 0;
    virtual void FadeOutAnim(const std::string& anim, float duration) = 0;
    virtual void FadeInAnimOnChannel(const std::string& anim, float duration, const std::string& channel) = 0;
    virtual void FadeInAnim(const std::string& anim, float duration) = 0;
    // Called by the sport's own code only.
    virtual float GetAnimWeight(const std::string& anim) = 0;
    // Called by the sport's own code only.
    virtual SYS::Symbol GetAnimSymbol(const std::string& name) = 0;
    virtual void ClearChannel(const std::string& channel) = 0;
    virtual void CopyChannelAnims(const std::string& fromChannel, const std::string& toChannel) = 0;
};

} // namespace GameTools
