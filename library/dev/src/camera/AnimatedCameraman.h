/*
 * Declares the cameraman that plays key tracks, whose state is a pointer to the chosen track plus
 * the time, speed and pause flag that go with it. No track is chosen until the first successful
 * play, and the queries answer for that case as well.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "library/dev/src/camera/Cameraman.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/PathTrack.h"

namespace Camera {

// Plays named key tracks of camera matrices read from its camera element.
class AnimatedCameraman : public Cameraman
{
public:
    using Track = SPM::TrackLinearWithViewMtx<SPM::Mtx4x3>;

    void FillLuaSide(LuaPlus::LuaObject& table) override;
    bool ConstructFromXMLElement(const XML::Element& element) override;
    bool ReadParameter(const std::string& name, const std::string& value) override;
    void SetMatrix(const SPM::Mtx4x3& matrix) override;
    // Pitch and yaw never turn an animation.
    void UpdateOrientation() override {}
    void AdvanceTime(float frameTime) override;
    void Compute(float frameTime) override;

    void PlayAnimation(const std::string& animation);
    void PlayAnimationWithOffset(const std::string& animation, const SPM::V3d& value);
    void PlayAnimationFromTime(const std::string& animation, float startTime);
    void Pause();
    void Continue();
    void SetIsPaused(bool value);
    void SetAnimationSpeed(float value);
    void Restart();
    void SetLookTarget(const SPM::V3d& point);
    // A Lua function run once, at the end of the animation (or at the next
    // frame when nothing plays); nil clears it.
    void SetOnAnimEndFunction(const LuaPlus::LuaObject& function) { endFunction = function; }
    const LuaPlus::LuaObject& GetOnAnimEndFunction() const { return endFunction; }

    // False both before the first play and after a track without loop has run out, since the end
    // sets the pause flag.
    bool IsPlaying() const { return current && !paused; }
    bool HasAnimation() const { return current != nullptr; }
    // Stays true after the end of a single run; a loop is rewound within the same Compute.
    bool IsAtEnd() const { return current && time >= current->GetDuration(); }
    float GetAnimationLength() const { return current ? current->GetDuration() : 0.0f; }
    float GetAnimationSpeed() const { return speed; }
    float GetTime() const { return time; }
    const std::map<std::string, Track>& GetAnimations() const { return animations; }

private:
    void CallEndFunction();

    // The current pointer refers into this map. Insertions leave it valid, but erasing or
    // replacing a track that is playing would not.
    std::map<std::string, Track> animations;
    const Track* current = nullptr;
    std::string currentName;
    float time = 0.0f;
    // The key found by the last sampling, passed back in as the starting point of the next; -1
    // means none and is set whenever the time jumps.
    int32_t keyHint = -1;
    bool paused = true;
    SPM::V3d offset;
    float speed = 1.0f;
    // Has an effect only together with a look target that has been set and a ratio above zero.
    bool autoRecomputeTarget = false;
    SPM::V3d lookTarget;
    float interpolationRatio = 0.0f;
    // Needed as a flag of its own, because any point, the origin included, is a valid target.
    bool lookTargetSet = false;
    LuaPlus::LuaObject endFunction;
};

} // namespace Camera
