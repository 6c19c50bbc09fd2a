/*
 * Lets a hierarchical state machine play a character's animations. States start and stop their
 * blending tools as they are entered and left, while a tracker holds the leaving and entering
 * anims of each channel. BeforeTransition opens a frame with empty sets, and FinishFrame fades
 * both sets, lets the entered states' tools compute their weights and closes the frame. Between
 * transitions, UpdateAnimation advances the holder and refreshes the weights of started tools.
 */
#include "library/dev/src/gametools/AnimHsmAgent.h"

#include "library/dev/src/gametools/BlendingTool.h"
#include "library/dev/src/gametools/GameToolsLog.h"
#include "library/dev/src/sys/Log.h"

namespace GameTools {

namespace {

const char* const kAllChannel = "All";

// The getters return references, so a channel that was never met needs an empty set that outlives
// the call.
const AnimTransitionTracker::AnimSet& NoAnims()
{
    static const AnimTransitionTracker::AnimSet none;
    return none;
}

void WarnNoActiveState(const char* operation)
{
    SYS_LOG_WARN(logger, "AnimState", "No active state found in %s()", operation);
}

// Every animated state of the tree under `state`, `state` included.
template <class Visit>
void ForEachAnimState(HSM::State* state, Visit visit)
{
    if (!state)
        return;
    if (auto* const animated = dynamic_cast<AnimState*>(state))
        visit(*animated);
    for (HSM::State* child : state->GetChildren())
        ForEachAnimState(child, visit);
}

} // namespace

AnimTransitionTracker::AnimTransitionTracker() : leaving(100), entering(100) {}

void AnimTransitionTracker::MeetChannel(const std::string& channel)
{
    // Both maps get their keys together, so testing one is enough. The channels list keeps the
    // order of first meeting, which FindBlendTime searches in.
    if (leaving.count(channel) != 0)
        return;
    channels.push_back(channel);
    leaving[channel];
    entering[channel];
}

// The anim is rewound and silenced, so it contributes nothing until it is faded in or given a
// weight. Without an agent only the channel is recorded.
void AnimTransitionTracker::AddChannelAnim(const std::string& anim, const std::string& channel)
{
    MeetChannel(channel);
    if (agent)
        agent->ResetAnim(anim);
    SetWeight(anim, channel, 0.0f);
}

void AnimTransitionTracker::SetWeight(const std::string& anim, const std::string& channel, float weight)
{
    if (!agent)
        return;
    if (channel == kAllChannel)
        agent->SetAnimWeight(anim, weight);
    else
        agent->SetAnimWeightOnChannel(anim, channel, weight);
}

void AnimTransitionTracker::AddLeaving(const std::string& anim, const std::string& channel)
{
    MeetChannel(channel);
    leaving[channel].insert(anim);
}

void AnimTransitionTracker::MoveToEntering(const std::string& anim, const std::string& channel)
{
    // An anim that leaves and is entered again in the same frame is taken out of the leaving set,
    // so it is only faded in and not also faded out.
    MeetChannel(channel);
    leaving[channel].erase(anim);
    entering[channel].insert(anim);
}

void AnimTransitionTracker::Clear()
{
    // Only the sets are emptied. The channel keys stay, in step with the channels list, so
    // MeetChannel does not list a channel twice.
    for (auto& channel : leaving)
        channel.second.clear();
    for (auto& channel : entering)
        channel.second.clear();
}

// Returns the first nonzero time among the leaving and entering pairs of a channel: times of 0,
// 0.3 and 0.2 give 0.3. The result is 0 when no channel has both a leaving and an entering anim.
// The agent must be set, which ApplyTransitions checks first.
float AnimTransitionTracker::FindBlendTime() const
{
    for (const std::string& channel : channels)
        for (const std::string& from : GetLeaving(channel))
            for (const std::string& to : GetEntering(channel)) {
                const float time = agent->GetAnimTransitionTime(from, to);
                if (time != 0.0f)
                    return time;
            }
    return 0.0f;
}

void AnimTransitionTracker::ApplyTransitions()
{
    if (!agent)
        return;
    // One time serves the fades of every channel, even those whose own pairs have another time or
    // none.
    const float time = FindBlendTime();
    for (const std::string& channel : channels) {
        const bool all = channel == kAllChannel;
        for (const std::string& anim : GetLeaving(channel)) {
            if (all)
                agent->FadeOutAnim(anim, time);
            else
                agent->FadeOutAnimOnChannel(anim, time, channel);
        }
        for (const std::string& anim : GetEntering(channel)) {
            if (all)
                agent->FadeInAnim(anim, time);
            else
                agent->FadeInAnimOnChannel(anim, time, channel);
        }
    }
}

const AnimTransitionTracker::AnimSet& AnimTransitionTracker::GetLeaving(const std::string& channel) const
{
    const auto found = leaving.find(channel);
    return found == leaving.end() ? NoAnims() : found->second;
}

const AnimTransitionTracker::AnimSet& AnimTransitionTracker::GetEntering(const std::string& channel) const
{
    const auto found = entering.find(channel);
    return found == entering.end() ? NoAnims() : found->second;
}

std::string FindNearestChannel(const HSM::State* state)
{
    // The search starts at the state itself and skips plain states and those with an empty
    // channel.
    for (; state; state = state->GetParent())
        if (const auto* const animated = dynamic_cast<const AnimState*>(state))
            if (!animated->GetChannel().empty())
                return animated->GetChannel();
    return kAllChannel;
}

AnimState::AnimState(const std::string& name, HSM::State* parent, bool isDefault, const std::string& channel)
    : HSM::State(name, parent, isDefault), channel(channel)
{
    // The channel is taken once, at construction; a later SetChannel on the parent does not reach
    // this state. The parameter hides the member, hence "this->".
    if (this->channel.empty() && parent)
        this->channel = FindNearestChannel(parent);
}

AnimState::~AnimState() = default;

std::string AnimState::DumpExtension(const std::string& text, const std::string& prefix)
{
    if (HasEnabledTool())
        return tool->DescribeWithLabel(text, prefix);
    return HSM::State::DumpExtension(text, prefix);
}

bool AnimState::HasEnabledTool() const
{
    return tool && tool->IsEnabled();
}

bool AnimState::PlaysATool(const HSM::State& state)
{
    // Descendants are asked first, so a state without a tool still counts when something below it
    // plays. A state without a parent needs only an enabled tool, others must be active too.
    for (const HSM::State* child : state.GetChildren())
        if (PlaysATool(*child))
            return true;
    // Plain states have no tool, but their descendants may.
    const auto* const animated = dynamic_cast<const AnimState*>(&state);
    return animated && animated->HasEnabledTool() && (!state.GetParent() || state.IsActive());
}

bool AnimState::AChildPlaysATool() const
{
    // Unlike PlaysATool, this leaves out the state's own tool, so StartHook can ask whether there
    // is anything for it to prefix.
    for (const HSM::State* child : GetChildren())
        if (PlaysATool(*child))
            return true;
    return false;
}

void AnimState::StartHook(const HSM::EventPtr& event)
{
    HSM::State::StartHook(event);
    if (!HasEnabledTool())
        return;
    // A parent's tool only prefixes its children's anims: it plays when one
    // of them plays.
    if (GetChildCount() == 0 || AChildPlaysATool())
        tool->Start();
}

void AnimState::EndHook()
{
    // Enabled or not, the tool is stopped: one that was disabled after its start must not go on
    // playing once the state ends.
    if (tool)
        tool->Stop();
    HSM::State::EndHook();
}

AnimHsmAgent* AnimState::GetAnimAgent() const
{
    // Null when there is no agent or it is of another kind, so callers have to check.
    return dynamic_cast<AnimHsmAgent*>(GetAgent());
}

void AnimState::SetTool(std::unique_ptr<AbstractBlendingTool> newTool)
{
    // A first tool is only stored, even in an active state; it waits for the next StartHook. Only
    // a replacement is started here.
    if (!tool) {
        tool = std::move(newTool);
        return;
    }
    // The old tool is stopped before the assignment below destroys it.
    if (tool->IsStarted())
        tool->Stop();
    tool = std::move(newTool);
    // A disabled tool is never started by its state.
    if (HasEnabledTool() && (!GetParent() || IsActive()))
        tool->Start();
    // Outside a frame nothing would fade the change: the next frame begins
    // by emptying the transition sets.
    AnimHsmAgent* const agent = GetAnimAgent();
    // Inside a frame FinishFrame does this work, and fading here as well would apply the same sets
    // twice.
    if (agent && !agent->IsInFrame()) {
        agent->GetTransitions().ApplyTransitions();
        agent->GetTransitions().Clear();
    }
}

// The state itself wins if its tool is enabled, whether or not it is active. Otherwise the active
// states are searched from the top level down for the first one with an enabled tool that has an
// ancestor of this state's name. Null when nothing matches.
AnimState* FindActiveToolState(HSM::State* state)
{
    if (!state)
        return nullptr;
    auto* const self = dynamic_cast<AnimState*>(state);
    if (self && self->HasEnabledTool())
        return self;
    if (!state->GetStatechart())
        return nullptr;
    HSM::StateWalk walk;
    state->GetStatechart()->GetActiveLists().CopyTopLevelFirst(walk);
    for (HSM::State* active : walk) {
        auto* const animated = dynamic_cast<AnimState*>(active);
        if (animated && animated->HasEnabledTool() && active->FindAncestor(state->GetName()))
            return animated;
    }
    return nullptr;
}

AnimState* AnimState::FindActiveToolState()
{
    // The qualifier is needed because the member's own name hides the free function.
    return GameTools::FindActiveToolState(this);
}

void AnimState::DetachToolFromAgent()
{
    if (tool)
        tool->DetachFromAgent();
}

// The answer may come from a descendant: asked on a toolless parent whose active child has an
// enabled tool, it is the child's speed. With no such state a warning is logged and 0 returned;
// the accessors below follow the same pattern.
float AnimState::GetAnimSpeed()
{
    if (AnimState* const active = FindActiveToolState())
        return active->tool->GetSpeed();
    WarnNoActiveState("GetAnimSpeed");
    return 0.0f;
}

float AnimState::GetAnimProgression()
{
    if (AnimState* const active = FindActiveToolState())
        return active->tool->GetProgression();
    WarnNoActiveState("GetAnimProgression");
    return 0.0f;
}

void AnimState::SetAnimProgression(float progression)
{
    if (AnimState* const active = FindActiveToolState())
        active->tool->SetProgression(progression);
    else
        WarnNoActiveState("SetAnimProgression");
}

float AnimState::GetAnimDuration()
{
    if (AnimState* const active = FindActiveToolState())
        return active->tool->GetDuration();
    WarnNoActiveState("GetAnimDuration");
    return 0.0f;
}

void AnimState::SetAnimTime(float time)
{
    if (AnimState* const active = FindActiveToolState())
        active->tool->SetTime(time);
    else
        WarnNoActiveState("SetAnimTime");
}

AnimStatechart::~AnimStatechart() = default;

void AnimStatechart::RestartInDefaultStates()
{
    auto* const agent = dynamic_cast<AnimHsmAgent*>(GetAgent());
    if (!agent) {
        HSM::Statechart::RestartInDefaultStates();
        return;
    }
    // The restart is wrapped in a frame of its own, so that tools started by it are faded and
    // weighted as in a transition.
    agent->BeforeTransition();
    HSM::Statechart::RestartInDefaultStates();
    agent->FinishFrame();
}

HSM::State* AnimStatechart::CreateState(const std::string& name, HSM::State* parent, bool isDefault)
{
    // The empty channel makes the constructor inherit one from the parent.
    return new AnimState(name, parent, isDefault, std::string());
}

void AnimStatechart::Initialise(HSM::HsmAgent* agent)
{
    HSM::Statechart::Initialise(agent);
    // The root has no parent to inherit from, so its channel is set here.
    if (auto* const root = dynamic_cast<AnimState*>(GetRoot()))
        root->SetChannel(kAllChannel);
}

void AnimStatechart::ExtensionHook1() {}

void AnimStatechart::ExtensionHook2() {}

AnimHsmAgent::AnimHsmAgent(AbstractAnimHsmAgentInitializer& initializer)
    : HSM::HsmAgent(initializer), holder(initializer.CreateAnimationHolder())
{
    transitions.SetAgent(this);
}

AnimHsmAgent::~AnimHsmAgent()
{
    // The base destructor still ends the active states: their tools must not
    // reach the holder and tracker that are gone by then.
    ForEachAnimState(GetRootState(), [](AnimState& state) { state.DetachToolFromAgent(); });
    delete holder;
    // With the agent cleared as well, the tracker's weight and fade calls return early instead of
    // reaching the deleted holder.
    holder = nullptr;
    transitions.SetAgent(nullptr);
}

void AnimHsmAgent::BeforeTransition()
{
    // While this is set, SetTool leaves its fades to FinishFrame.
    inFrame = true;
    transitions.Clear();
    GetStatechart()->ExtensionHook1();
}

void AnimHsmAgent::AfterTransition(HSM::HsmTransition&)
{
    FinishFrame();
}

void AnimHsmAgent::FinishFrame()
{
    // The fades are issued before the entered tools compute their weights, and the sets must still
    // be filled at this point.
    transitions.ApplyTransitions();
    HSM::StateWalk entered;
    GetStatechart()->GetEntryLists().CopyTopLevelFirst(entered);
    for (HSM::State* state : entered)
        if (auto* const animated = dynamic_cast<AnimState*>(state))
            if (AbstractBlendingTool* const tool = animated->GetTool())
                tool->ComputeWantedAnimWeight();
    // Consumed: a tool changed between frames must not fade these again.
    transitions.Clear();
    inFrame = false;
}

void AnimHsmAgent::UpdateAnimation(float frameMilliseconds)
{
    // The frame time arrives in milliseconds, the holder takes seconds: 20 becomes 0.02.
    holder->Update(frameMilliseconds / 1000.0f);
    HSM::StateWalk active;
    GetStatechart()->GetActiveLists().CopyTopLevelFirst(active);
    // Stopped tools are skipped, so they cannot put weight back on anims that are fading out. The
    // weights are set between Update and FinishUpdate.
    for (HSM::State* state : active)
        if (auto* const animated = dynamic_cast<AnimState*>(state))
            if (AbstractBlendingTool* const tool = animated->GetTool())
                if (tool->IsStarted())
                    tool->ComputeWantedAnimWeight();
    holder->FinishUpdate();
}

float AnimHsmAgent::GetAttribute(const std::string& name) const
{
    return static_cast<float>(GetAttributeHolder()->GetAttribute(name));
}

HSM::Statechart* AbstractAnimHsmAgentInitializer::CreateStatechart()
{
    // This chart builds its states as AnimState, the type that the casts in the agent look for;
    // plain states would be passed over.
    return new AnimStatechart(GetDispatcher());
}

} // namespace GameTools
