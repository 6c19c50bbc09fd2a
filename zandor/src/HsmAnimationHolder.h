#pragma once

#include "library/dev/src/gametools/AbstractAnimationHolder.h"

namespace LSD { class Element; }

namespace Zandor {

// Drives a player element's animations for its animated agent, and repeats
// what starts, stops, fades or weighs an animation on the attached elements
// that have an animation of that name (props play along with the player).
class HsmAnimationHolder : public GameTools::AbstractAnimationHolder
{
public:
    // The element is not owned; none until the agent's holder is made.
    void SetElement(LSD::Element* value) { element = value; }
    LSD::Element* GetElement() const { return element; }

    // Advances the mixers of the element and of every attached one.
    void Update(float elapsedSeconds) override;
    // Computes the blended poses, attached elements too.
    void FinishUpdate() override;
    void SetAnimTransitionTime(const std::string& fromAnim, const std::string& toAnim, float time) override;
    bool IsValidBlendAnimName(const std::string& anim) override;
    float GetAnimTransitionTime(const std::string& fromAnim, const std::string& toAnim) override;
    void SetAnimWeight(const std::string& anim, float weight) override;
    // The attached elements get the weight on their default channel.
    void SetAnimWeightOnChannel(const std::string& anim, const std::string& channel, float weight) override;
    // The clip's own weight, on the element and every attached one.
    void SetAnimBlendParameter(const std::string& anim, float value) override;
    void SetAnimSpeed(const std::string& anim, float speed) override;
    float GetAnimSpeed(const std::string& anim) override;
    // -1 without a mixer.
    float GetAnimProgression(const std::string& anim) override;
    void SetAnimProgression(const std::string& anim, float progression) override;
    void SetAnimTime(const std::string& anim, float time) override;
    float GetAnimDuration(const std::string& anim) override;
    void ResetAnim(const std::string& anim) override;
    void FadeOutAnimOnChannel(const std::string& anim, float duration, const std::string& channel) override;
    void FadeOutAnim(const std::string& anim, float duration) override;
    // The attached elements fade in where the player's clip is: its weight
    // and time.
    void FadeInAnimOnChannel(const std::string& anim, float duration, const std::string& channel) override;
    void FadeInAnim(const std::string& anim, float duration) override;
    // The clip's weight: -1 without a mixer, 0 without the clip.
    float GetAnimWeight(const std::string& anim) override;
    float GetAnimTime(const std::string& anim);
    SYS::Symbol GetAnimSymbol(const std::string& name) override;
    // On a channel mixer only; nothing without one.
    void ClearChannel(const std::string& channel) override;
    void CopyChannelAnims(const std::string& fromChannel, const std::string& toChannel) override;

private:
    void FadeInAttached(SYS::Symbol clip, float duration);

    LSD::Element* element = nullptr;
};

} // namespace Zandor
