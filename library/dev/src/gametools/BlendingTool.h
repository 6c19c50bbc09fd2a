#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "library/dev/src/spm/V3d.h"

// The tools that give an animated state its animations and weigh them every
// frame: one anim, directional variants blended from the agent's numeric
// attributes (a simple inverse kinematics), two anims blended by one
// attribute, or the anims of another state's channel.
namespace GameTools {

class AnimHsmAgent;
class AnimState;
class AnimTransitionTracker;

// clamp((a - b) / (c - b), 0, 1).
float Norm(float a, float b, float c);
// 1 - |v| within [-1, 1], 0 beyond.
float Tent(float v);

class AbstractBlendingTool
{
public:
    using AnimNames = std::unordered_map<std::string, std::string>;

    // Registers the base anim (the empty short name).
    AbstractBlendingTool(AnimHsmAgent* agent, AnimState* state, const std::string& name, const std::string& channel);
    virtual ~AbstractBlendingTool();
    AbstractBlendingTool(const AbstractBlendingTool&) = delete;
    AbstractBlendingTool& operator=(const AbstractBlendingTool&) = delete;

    // The full name of a short name; a name never registered gets an empty one.
    virtual const std::string& GetAnimName(const std::string& shortName);
    // The anims enter this frame's fades, and the holder is updated by 0.
    virtual void Start();
    // The anims leave in this frame's fades.
    virtual void Stop();
    virtual void ComputeWantedAnimWeight() = 0;
    // The text followed by the line start, the base anim's full name and "\n".
    virtual std::string Describe(const std::string& text, const std::string& lineStart);
    // Describe with the tool's label after the prefix.
    virtual std::string DescribeWithLabel(const std::string& text, const std::string& prefix);

    // full name = prefix + short name + "Weight"; an anim the model lacks
    // disables the tool.
    void RegisterAnim(AnimState* state, const std::string& shortName);
    void SetSpeed(float speed);
    void SetProgression(float progression);
    void SetTime(float time);
    // Of the base anim.
    float GetSpeed() const;
    float GetProgression() const;
    float GetDuration() const;
    // Every registered anim to 0 on the tool's channel.
    void ResetWeights();
    // The agent is going away: from now on the tool reaches nothing.
    void DetachFromAgent();

    const std::string& GetName() const { return name; }
    const std::string& GetChannel() const { return channel; }
    const std::string& GetPrefix() const { return prefix; }
    bool IsStarted() const { return started; }
    bool IsEnabled() const { return enabled; }
    const AnimNames& GetAnims() const { return anims; }

protected:
    void SetWeight(const std::string& shortName, float weight);
    // The agent's attribute of that name, read now.
    float Attribute(const std::string& attributeName) const;
    std::string DescribeLabelled(const std::string& text, const std::string& prefix, const char* label);
    void SetPrefix(const std::string& value) { prefix = value; }
    void SetEnabled(bool value) { enabled = value; }
    void SetStarted(bool value) { started = value; }
    void SetAnims(const AnimNames& value) { anims = value; }
    AnimHsmAgent* GetAgent() const { return agent; }

private:
    std::string name;
    std::string channel;
    bool started = false;
    bool enabled = true;
    AnimHsmAgent* agent;
    AnimTransitionTracker* transitions;
    std::string prefix;
    AnimNames anims;
};

// One anim, played by its fades.
class AnimTool : public AbstractBlendingTool
{
public:
    AnimTool(AnimHsmAgent* agent, AnimState* state, const std::string& name, const std::string& channel);
    void ComputeWantedAnimWeight() override;
    std::string DescribeWithLabel(const std::string& text, const std::string& prefix) override;
};

// A negative and a positive variant around the base along one attribute.
class Ik1AxisTool : public AbstractBlendingTool
{
public:
    // Empty variant names stand for "left" and "right".
    Ik1AxisTool(AnimHsmAgent* agent, AnimState* state, const std::string& name, const std::string& channel,
                const std::string& parameter, const std::string& negativeName, const std::string& positiveName);
    void ComputeWantedAnimWeight() override;
    std::string DescribeWithLabel(const std::string& text, const std::string& prefix) override;

private:
    std::string parameter;
    std::string negativeName;
    std::string positiveName;
};

// "Left", "Right", "Down" and "Up" around the base along two attributes.
class Ik2AxisTool : public AbstractBlendingTool
{
public:
    Ik2AxisTool(AnimHsmAgent* agent, AnimState* state, const std::string& name, const std::string& channel,
                const std::string& xParameter, const std::string& yParameter);
    void ComputeWantedAnimWeight() override;
    std::string DescribeWithLabel(const std::string& text, const std::string& prefix) override;

private:
    std::string xParameter;
    std::string yParameter;
};

// Nine anims on a 3 x 3 grid, the base in the middle.
class Ik2AxisCompleteTool : public AbstractBlendingTool
{
public:
    Ik2AxisCompleteTool(AnimHsmAgent* agent, AnimState* state, const std::string& name, const std::string& channel,
                        const std::string& xParameter, const std::string& yParameter);
    void ComputeWantedAnimWeight() override;
    std::string DescribeWithLabel(const std::string& text, const std::string& prefix) override;

private:
    std::string xParameter;
    std::string yParameter;
};

// "Left", "Right", "Back" and "Front" followed by a suffix; the base stays 0.
class Ik2AxisAngleTool : public AbstractBlendingTool
{
public:
    Ik2AxisAngleTool(AnimHsmAgent* agent, AnimState* state, const std::string& name, const std::string& channel,
                     const std::string& firstParameter, const std::string& secondParameter,
                     const std::string& suffix);
    void ComputeWantedAnimWeight() override;
    std::string DescribeWithLabel(const std::string& text, const std::string& prefix) override;

private:
    std::string firstParameter;
    std::string secondParameter;
    std::string suffix;
};

// Corners of a box in front of the character (z >= 0) or behind it, on the
// left or right hand side; y = -1 selects the "Up" corners, +1 the "Down" ones.
class Ik3AxisTool : public AbstractBlendingTool
{
public:
    struct Entry
    {
        float weight;
        SPM::V3d position;
        std::string name;
    };

    Ik3AxisTool(AnimHsmAgent* agent, AnimState* state, const std::string& name, const std::string& channel,
                const std::string& xParameter, const std::string& yParameter, const std::string& zParameter);
    void ComputeWantedAnimWeight() override;
    std::string DescribeWithLabel(const std::string& text, const std::string& prefix) override;

private:
    void WeighFront(const SPM::V3d& p, float t);
    void WeighBack(std::vector<Entry>& list, const SPM::V3d& p, float t);

    std::string xParameter;
    std::string yParameter;
    std::string zParameter;
    std::vector<Entry> front;
    std::vector<Entry> backLeft;
    std::vector<Entry> backRight;
};

// Two anims blended by one attribute; the anims are named after the bare
// tool name, whatever the ancestors' tools.
class Blend2AnimTool : public AbstractBlendingTool
{
public:
    Blend2AnimTool(AnimHsmAgent* agent, AnimState* state, const std::string& name, const std::string& channel,
                   const std::string& parameter, const std::string& firstAnim, const std::string& secondAnim);
    void ComputeWantedAnimWeight() override;
    std::string DescribeWithLabel(const std::string& text, const std::string& prefix) override;

private:
    std::string parameter;
    std::string firstAnim;
    std::string secondAnim;
};

// Plays on its channel what another state's active tool plays on its own.
class SynchronizeAnimTool : public AbstractBlendingTool
{
public:
    SynchronizeAnimTool(AnimHsmAgent* agent, AnimState* state, const std::string& targetName,
                        const std::string& channel);

    const std::string& GetAnimName(const std::string& shortName) override;
    void Start() override;
    void Stop() override;
    void ComputeWantedAnimWeight() override;
    std::string Describe(const std::string& text, const std::string& lineStart) override;

    const std::string& GetTargetName() const { return targetName; }

private:
    std::string targetName;
    bool firstFrame = false;
};

} // namespace GameTools
