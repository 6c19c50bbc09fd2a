#pragma once

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/dev/src/gametools/AbstractAnimationHolder.h"
#include "library/dev/src/hsm/HolderLua.h"
#include "library/dev/src/hsm/HsmAgent.h"
#include "library/dev/src/hsm/State.h"
#include "library/dev/src/hsm/Statechart.h"

// State machines whose states also decide what a character's animations do:
// entering a state fades its tool's animations in, leaving fades them out,
// and the tools of the active states weigh their animations every frame.
namespace GameTools {

class AbstractBlendingTool;
class AnimHsmAgent;

// The anims that start and stop on each channel during one frame of an agent,
// faded together at its end with one blend time.
class AnimTransitionTracker
{
public:
    // Ordered, so that the pairs asked for a blend time come in a fixed order.
    using AnimSet = std::set<std::string>;

    AnimTransitionTracker();

    void SetAgent(AnimHsmAgent* value) { agent = value; }

    // A new channel is appended; the anim is reset and its weight set to 0.
    void AddChannelAnim(const std::string& anim, const std::string& channel);
    void SetWeight(const std::string& anim, const std::string& channel, float weight);
    void AddLeaving(const std::string& anim, const std::string& channel);
    // An anim leaving and entering in one frame only enters: it keeps playing.
    void MoveToEntering(const std::string& anim, const std::string& channel);
    void Clear();
    // The first non-zero holder time of a (leaving, entering) pair, channels
    // in order, serves every fade of the frame; 0 when there is none.
    void ApplyTransitions();

    const std::vector<std::string>& GetChannels() const { return channels; }
    const AnimSet& GetLeaving(const std::string& channel) const;
    const AnimSet& GetEntering(const std::string& channel) const;

private:
    using ChannelAnims = std::unordered_map<std::string, AnimSet>;

    // Anims may reach a channel no registration named (a synchronising tool
    // copies another channel's): such a channel is met then.
    void MeetChannel(const std::string& channel);
    float FindBlendTime() const;

    AnimHsmAgent* agent = nullptr;
    std::vector<std::string> channels;
    ChannelAnims leaving;
    ChannelAnims entering;
};

// A state with an animation channel and the blending tool that plays on it.
class AnimState : public HSM::State
{
public:
    // An empty channel is taken from the nearest ancestor that has one.
    AnimState(const std::string& name, HSM::State* parent, bool isDefault, const std::string& channel);
    ~AnimState() override;

    // The tool's description when it has an enabled one.
    std::string DumpExtension(const std::string& text, const std::string& prefix) override;
    // Starts the tool (when it is enabled and, for a parent, when an active
    // descendant plays a tool too).
    void StartHook(const HSM::EventPtr& event) override;
    // Stops the tool.
    void EndHook() override;

    const std::string& GetChannel() const { return channel; }
    void SetChannel(const std::string& value) { channel = value; }

    AbstractBlendingTool* GetTool() const { return tool.get(); }
    // Replaces the tool: on an active state (or the root) that had one, the
    // old tool stops and the new one starts at once; otherwise the new tool
    // starts at the next entry.
    void SetTool(std::unique_ptr<AbstractBlendingTool> newTool);
    // This state when its tool is enabled, else the first active descendant
    // with an enabled tool; null when none.
    AnimState* FindActiveToolState();
    // The agent when it is an animated one.
    AnimHsmAgent* GetAnimAgent() const;
    // For an agent going away: the tool no longer reaches it.
    void DetachToolFromAgent();

    // On the active tool; without one they warn and answer 0 or do nothing.
    float GetAnimSpeed();
    float GetAnimProgression();
    void SetAnimProgression(float progression);
    float GetAnimDuration();
    void SetAnimTime(float time);

    bool HasEnabledTool() const;

private:
    // The state, or a state under it, is active (or the root) with an
    // enabled tool.
    static bool PlaysATool(const HSM::State& state);
    bool AChildPlaysATool() const;

    std::string channel;
    std::unique_ptr<AbstractBlendingTool> tool;
};

// The state when it is animated with an enabled tool, else the first active
// state under it (the walk of the active states, top level first) that is;
// null when none.
AnimState* FindActiveToolState(HSM::State* state);

// The channel of the nearest animated state from `state` up with one; plain
// states have none, and without any the answer is the root's "All".
std::string FindNearestChannel(const HSM::State* state);

// Every tick is a frame of the agent: the statechart's restart is bracketed
// like the transitions, so a first entry fades in too.
class AnimStatechart : public HSM::Statechart
{
public:
    explicit AnimStatechart(HSM::Dispatcher* dispatcher) : HSM::Statechart(dispatcher) {}
    ~AnimStatechart() override;

    void RestartInDefaultStates() override;
    // An animated state with an empty channel.
    HSM::State* CreateState(const std::string& name, HSM::State* parent, bool isDefault) override;
    // The root plays on "All".
    void Initialise(HSM::HsmAgent* agent) override;
    // The begin-tick and end-tick hooks: nothing here.
    void ExtensionHook1() override;
    void ExtensionHook2() override;
};

class AbstractAnimHsmAgentInitializer;

class AnimHsmAgent : public HSM::HsmAgent
{
public:
    explicit AnimHsmAgent(AbstractAnimHsmAgentInitializer& initializer);
    ~AnimHsmAgent() override;

    // Begins a frame: the transition sets are emptied.
    void BeforeTransition() override;
    // Ends it with FinishFrame.
    void AfterTransition(HSM::HsmTransition& transition) override;
    // The fades of the frame, then the weights of the tools entered in it.
    void FinishFrame();
    bool IsInFrame() const { return inFrame; }

    // Once a frame, with the frame time in milliseconds: the holder advances,
    // the started tools of the active states weigh their anims.
    void UpdateAnimation(float frameMilliseconds);

    AnimTransitionTracker& GetTransitions() { return transitions; }
    AbstractAnimationHolder* GetHolder() const { return holder; }
    float GetAttribute(const std::string& name) const;

    // The holder's operations, for the sport modules.
    void Update(float elapsedSeconds) { holder->Update(elapsedSeconds); }
    void FinishUpdate() { holder->FinishUpdate(); }
    void SetAnimTransitionTime(const std::string& fromAnim, const std::string& toAnim, float time)
    {
        holder->SetAnimTransitionTime(fromAnim, toAnim, time);
    }
    bool IsValidBlendAnimName(const std::string& anim) { return holder->IsValidBlendAnimName(anim); }
    float GetAnimTransitionTime(const std::string& fromAnim, const std::string& toAnim)
    {
        return holder->GetAnimTransitionTime(fromAnim, toAnim);
    }
    void SetAnimWeight(const std::string& anim, float weight) { holder->SetAnimWeight(anim, weight); }
    void SetAnimWeightOnChannel(const std::string& anim, const std::string& channel, float weight)
    {
        holder->SetAnimWeightOnChannel(anim, channel, weight);
    }
    void SetAnimBlendParameter(const std::string& anim, float value) { holder->SetAnimBlendParameter(anim, value); }
    void SetAnimSpeed(const std::string& anim, float speed) { holder->SetAnimSpeed(anim, speed); }
    float GetAnimSpeed(const std::string& anim) { return holder->GetAnimSpeed(anim); }
    float GetAnimProgression(const std::string& anim) { return holder->GetAnimProgression(anim); }
    void SetAnimProgression(const std::string& anim, float progression)
    {
        holder->SetAnimProgression(anim, progression);
    }
    void SetAnimTime(const std::string& anim, float time) { holder->SetAnimTime(anim, time); }
    float GetAnimDuration(const std::string& anim) { return holder->GetAnimDuration(anim); }
    void ResetAnim(const std::string& anim) { holder->ResetAnim(anim); }
    void FadeOutAnimOnChannel(const std::string& anim, float duration, const std::string& channel)
    {
        holder->FadeOutAnimOnChannel(anim, duration, channel);
    }
    void FadeOutAnim(const std::string& anim, float duration) { holder->FadeOutAnim(anim, duration); }
    void FadeInAnimOnChannel(const std::string& anim, float duration, const std::string& channel)
    {
        holder->FadeInAnimOnChannel(anim, duration, channel);
    }
    void FadeInAnim(const std::string& anim, float duration) { holder->FadeInAnim(anim, duration); }
    float GetAnimWeight(const std::string& anim) { return holder->GetAnimWeight(anim); }
    SYS::Symbol GetAnimSymbol(const std::string& name) { return holder->GetAnimSymbol(name); }
    void ClearChannel(const std::string& channel) { holder->ClearChannel(channel); }
    void CopyChannelAnims(const std::string& fromChannel, const std::string& toChannel)
    {
        holder->CopyChannelAnims(fromChannel, toChannel);
    }

private:
    AnimTransitionTracker transitions;
    AbstractAnimationHolder* holder;
    bool inFrame = false;
};

// What a sport module plugs into its animated agents: the base services, an
// animated statechart and the character's animation holder.
class AbstractAnimHsmAgentInitializer : public HSM::AbstractHsmAgentInitializer
{
public:
    using HSM::AbstractHsmAgentInitializer::AbstractHsmAgentInitializer;

    HSM::Statechart* CreateStatechart() override;
    // Owned by the agent.
    virtual AbstractAnimationHolder* CreateAnimationHolder() = 0;
};

// The script table of an animated state: the base methods, plus those that
// give the state its tool and drive the tool's anims.
class AnimStateHolderLua : public HSM::StateHolderLua
{
public:
    using HSM::StateHolderLua::StateHolderLua;

    void RegisterMethods(LuaPlus::LuaObject& table) override;

private:
    AnimState& GetAnimState() const;
    AnimHsmAgent& GetAgentOfTools() const;
    void InstallTool(std::unique_ptr<AbstractBlendingTool> tool);

    void SetAnimLUA(const std::string& name);
    void SetAnimIk1AxisLUA(const std::string& name, const std::string& parameter, const std::string& negativeAnim,
                           const std::string& positiveAnim);
    void SetAnimIk2AxisLUA(const std::string& name, const std::string& xParameter, const std::string& yParameter);
    void SetAnimIk2AxisCompleteLUA(const std::string& name, const std::string& xParameter,
                                   const std::string& yParameter);
    void SetAnimIk2AxisAngleLUA(const std::string& name, const std::string& firstParameter,
                                const std::string& secondParameter, const std::string& suffix);
    void SetAnimIk3AxisLUA(const std::string& name, const std::string& xParameter, const std::string& yParameter,
                           const std::string& zParameter);
    void SetAnimSynchronizedWithLUA(const std::string& stateName);
    void SetBlendBetweenAnimLUA(const std::string& name, const std::string& parameter, const std::string& firstAnim,
                                const std::string& secondAnim);
    void SetAnimSpeedLUA(float speed);
    float GetAnimProgressionLUA();
    void SetAnimProgressionLUA(float progression);
};

} // namespace GameTools
