#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/lsd/ElementComponent.h"
#include "library/dev/src/spm/PathTrack.h"

namespace LSD {

// Places its element along a motion path, on the ground and facing along
// the tangent. Path followers move the element after its animation and
// before the bones and the head are adjusted on top of the pose.
class ElementWithMotionPathComponent : public ElementComponent
{
public:
    explicit ElementWithMotionPathComponent(const std::string& pathName);
    ~ElementWithMotionPathComponent() override;

    // Moves to v; forward moves collect the tags passed on the way.
    void SetPathPosition(float v);
    void PlaceOnPath();
    // The tag's place as a fraction of the length, or -1.
    float FindTag(const std::string& name) const;

    const SPM::Track* GetPath() const { return path; }
    const std::string& GetPathName() const { return pathName; }
    float GetPathPosition() const { return position; }
    float GetSpeed() const { return speed; }
    bool IsReversed() const { return reversed; }
    float GetLateralOffset() const { return lateralOffset; }
    const std::vector<SPM::TrackTag>& GetPassedTags() const { return passedTags; }

protected:
    float GetPathLength() const { return path ? path->GetDuration() : 0.0f; }
    // This frame's milliseconds of the element.
    uint32_t GetFrameTime() const;

    SPM::Track* path = nullptr;
    std::string pathName;
    bool reversed = false;
    float position = 0.0f;
    float speed = 0.0f;
    float lateralOffset = 0.0f;
    std::vector<SPM::TrackTag> passedTags;
};

// Loops its element along a path at constant speed, in step with the game
// clock when synchronised so every client places it alike.
class FollowPathComponent : public ElementWithMotionPathComponent
{
public:
    // Speed in units per millisecond.
    FollowPathComponent(const std::string& pathName, float speed, float startOffset, bool synchronised);

    const std::string& GetName() const override;
    void OnElementInitialized() override;
    void Compute() override;
    // Starts that fraction of the length along the path.
    void StartAt(float fraction);

    float GetStartOffset() const { return startOffset; }
    bool IsSynchronised() const { return synchronised; }

private:
    float startOffset;
    bool synchronised;
};

// Walks its element once along a path for a cut scene, acting on the tags
// it passes.
class ScriptedFollowPathComponent : public ElementWithMotionPathComponent
{
public:
    // Speed in units per second.
    ScriptedFollowPathComponent(const std::string& pathName, float speed, const std::string& defaultAnim);

    const std::string& GetName() const override;
    void OnAttach() override;
    void Compute() override;

    void StartDefaultAnimation();
    void HandleTag(const std::string& text);
    void HandleTagAmbientSound(const std::string& value);
    void HandleTagSpeed(const std::string& value);
    void HandleTagSleep(const std::string& value);
    void HandleTagScript(const std::string& name);

    // "Effect_HotPoint_Hand" gives the effect and the hot point; a value
    // without one leaves the hot point empty.
    static void SplitEffectTag(const std::string& value, std::string& effect, std::string& hotPoint);

    float GetSleepRemaining() const { return sleepRemaining; }
    const std::string& GetDefaultAnim() const { return defaultAnim; }
    uint32_t GetAnimCounterTarget() const { return animCounterTarget; }

private:
    float sleepRemaining = 0.0f;
    std::string defaultAnim;
    uint32_t animCounterTarget = 0;
};

} // namespace LSD
