/*
 * Turns attributes of an agent into the weights of a family of anims that belong to one state. A
 * tool's constructor builds the full anim names from the tool names of the state's ancestors and
 * registers them with the agent's transition tracker, which must happen before anything is
 * weighed. Start and Stop then put those names among the entering and leaving anims of the frame,
 * while ComputeWantedAnimWeight reads the attributes and sets the weights. The tools share a map
 * from short to full names, in which the empty short name is the base anim. The synchronising tool
 * differs: it copies the channel of another state instead of weighing anims of its own.
 */
#include "library/dev/src/gametools/BlendingTool.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "library/dev/src/gametools/AnimHsmAgent.h"
#include "library/dev/src/gametools/GameToolsLog.h"
#include "library/dev/src/sys/Log.h"

namespace GameTools {

namespace {

const std::string& EmptyName()
{
    // Static because callers receive a reference, which must stay valid after the return.
    static const std::string empty;
    return empty;
}

// A value that is not a number passes through unchanged, as both comparisons are false for it.
float Clamp01(float v)
{
    return std::min(std::max(v, 0.0f), 1.0f);
}

// The tool names of the state's ancestors, outermost first.
std::string AncestorToolNames(const AnimState* state)
{
    std::string names;
    // Walking outwards and inserting at the front puts the outermost name first: a parent tool
    // "Run" under a grandparent tool "Ball" gives "BallRun". Disabled tools count too. The names
    // are read once, when a tool is built, so ancestors need their tools before their descendants
    // do.
    for (const HSM::State* ancestor = state ? state->GetParent() : nullptr; ancestor;
         ancestor = ancestor->GetParent()) {
        const auto* const animated = dynamic_cast<const AnimState*>(ancestor);
        if (animated && animated->GetTool())
            names.insert(0, animated->GetTool()->GetName());
    }
    return names;
}

} // namespace

// How far a has gone from b towards c, held in 0..1. Norm(-0.3, 0, -1) is 0.3, while Norm(0.3, 0,
// -1) is -0.3 before the clamp and so 0. b and c must differ, or the division has a zero divisor.
float Norm(float a, float b, float c)
{
    return Clamp01((a - b) / (c - b));
}

// Peaks at 1 for v = 0 and falls to 0 at -1 and 1: Tent(0.25) is min(1.25, 0.75) = 0.75.
float Tent(float v)
{
    return Clamp01(std::min(v + 1.0f, 1.0f - v));
}

AbstractBlendingTool::AbstractBlendingTool(AnimHsmAgent* agent, AnimState* state, const std::string& name,
                                           const std::string& channel)
    : name(name),
      channel(channel),
      agent(agent),
      transitions(agent ? &agent->GetTransitions() : nullptr),
      prefix(AncestorToolNames(state) + name)
{
    // The base anim, under the empty short name. Derived constructors add their own anims after
    // it, with the prefix already set.
    RegisterAnim(state, std::string());
}

AbstractBlendingTool::~AbstractBlendingTool() = default;

const std::string& AbstractBlendingTool::GetAnimName(const std::string& shortName)
{
    // Looking up an unknown short name adds an empty entry for it; the loops over anims skip empty
    // names.
    return anims[shortName];
}

void AbstractBlendingTool::RegisterAnim(AnimState* state, const std::string& shortName)
{
    // With a prefix of "BallRun" and the short name "Left" this gives "BallRunLeftWeight".
    const std::string full = prefix + shortName + "Weight";
    anims[shortName] = full;
    // transitions needs no test of its own: it is set from the agent in the constructor and
    // cleared together with it.
    if (agent && agent->IsValidBlendAnimName(full)) {
        transitions->AddChannelAnim(full, channel);
        return;
    }
    SYS_LOG_DEBUG(logger, "BlendingTool", "Anim: %s does not exist on %s", full.c_str(),
                  state ? state->GetName().c_str() : "");
    // One missing anim disables the whole tool, and a later successful registration does not
    // enable it again. The name stays in the map all the same.
    enabled = false;
}

void AbstractBlendingTool::Start()
{
    if (started)
        return;
    // Set before the agent is tested, so that Start and Stop stay paired on a tool without an
    // agent.
    started = true;
    if (!agent)
        return;
    // Only records the names; the fades are made when the agent finishes its frame. An anim that
    // another tool stopped in this frame moves from leaving to entering and so is not faded out.
    for (const auto& anim : anims)
        if (!anim.second.empty())
            transitions->MoveToEntering(anim.second, channel);
    agent->Update(0.0f);
}

void AbstractBlendingTool::Stop()
{
    // A tool that never started must not mark its anims as leaving: another state's tool may be
    // playing the same names on the channel.
    if (!started)
        return;
    started = false;
    if (!agent)
        return;
    for (const auto& anim : anims)
        if (!anim.second.empty())
            transitions->AddLeaving(anim.second, channel);
}

std::string AbstractBlendingTool::Describe(const std::string& text, const std::string& lineStart)
{
    // Read directly: a synchronising tool answers every short name with "".
    const auto base = anims.find(std::string());
    return text + lineStart + (base == anims.end() ? std::string() : base->second) + "\n";
}

std::string AbstractBlendingTool::DescribeWithLabel(const std::string& text, const std::string& prefix)
{
    return Describe(text, prefix);
}

// The label lands between the line prefix and the anim's name, as in "Ik1Axis:RunWeight".
std::string AbstractBlendingTool::DescribeLabelled(const std::string& text, const std::string& linePrefix,
                                                   const char* label)
{
    return Describe(text, linePrefix + label);
}

void AbstractBlendingTool::SetSpeed(float speed)
{
    if (!agent)
        return;
    // The whole family gets the same speed, so anims blended together keep in step. SetProgression
    // and SetTime do likewise.
    for (const auto& anim : anims)
        if (!anim.second.empty())
            agent->SetAnimSpeed(anim.second, speed);
}

void AbstractBlendingTool::SetProgression(float progression)
{
    if (!agent)
        return;
    for (const auto& anim : anims)
        if (!anim.second.empty())
            agent->SetAnimProgression(anim.second, progression);
}

void AbstractBlendingTool::SetTime(float time)
{
    if (!agent)
        return;
    for (const auto& anim : anims)
        if (!anim.second.empty())
            agent->SetAnimTime(anim.second, time);
}

// The getters answer for the base anim alone, while the setters write to the whole family. They
// use find rather than GetAnimName, which may add an entry. Without an agent or a base anim the
// answer is 0.
float AbstractBlendingTool::GetSpeed() const
{
    const auto base = anims.find(std::string());
    return agent && base != anims.end() ? agent->GetAnimSpeed(base->second) : 0.0f;
}

float AbstractBlendingTool::GetProgression() const
{
    const auto base = anims.find(std::string());
    return agent && base != anims.end() ? agent->GetAnimProgression(base->second) : 0.0f;
}

float AbstractBlendingTool::GetDuration() const
{
    const auto base = anims.find(std::string());
    return agent && base != anims.end() ? agent->GetAnimDuration(base->second) : 0.0f;
}

void AbstractBlendingTool::ResetWeights()
{
    if (!transitions)
        return;
    for (const auto& anim : anims)
        if (!anim.second.empty())
            transitions->SetWeight(anim.second, channel, 0.0f);
}

// Both pointers go together because several methods test one and use the other. Afterwards a late
// Stop or SetWeight does nothing and Attribute answers 0.
void AbstractBlendingTool::DetachFromAgent()
{
    agent = nullptr;
    transitions = nullptr;
}

void AbstractBlendingTool::SetWeight(const std::string& shortName, float weight)
{
    if (transitions)
        transitions->SetWeight(GetAnimName(shortName), channel, weight);
}

float AbstractBlendingTool::Attribute(const std::string& attributeName) const
{
    return agent ? agent->GetAttribute(attributeName) : 0.0f;
}

AnimTool::AnimTool(AnimHsmAgent* agent, AnimState* state, const std::string& name, const std::string& channel)
    : AbstractBlendingTool(agent, state, name, channel)
{
}

// A single anim has nothing to be blended with, so its weight is left to the fades.
void AnimTool::ComputeWantedAnimWeight() {}

std::string AnimTool::DescribeWithLabel(const std::string& text, const std::string& prefix)
{
    return DescribeLabelled(text, prefix, "keyword:");
}

Ik1AxisTool::Ik1AxisTool(AnimHsmAgent* agent, AnimState* state, const std::string& name, const std::string& channel,
                         const std::string& parameter, const std::string& negativeName,
                         const std::string& positiveName)
    : AbstractBlendingTool(agent, state, name, channel),
      parameter(parameter),
      negativeName(negativeName.empty() ? "left" : negativeName),
      positiveName(positiveName.empty() ? "right" : positiveName)
{
    // this-> matters: the plain names are the constructor's parameters, which may be empty, and an
    // empty short name would register the base anim again instead of "left" or "right".
    RegisterAnim(state, this->negativeName);
    RegisterAnim(state, this->positiveName);
}

void Ik1AxisTool::ComputeWantedAnimWeight()
{
    // The three weights add up to 1: p = 0.25 gives positive 0.25, negative 0 and base 0.75.
    // Beyond -1 or 1 the side anim stays at 1 and the base at 0.
    const float p = Attribute(parameter);
    SetWeight(negativeName, Norm(p, 0.0f, -1.0f));
    SetWeight(positiveName, Norm(p, 0.0f, 1.0f));
    SetWeight(std::string(), Tent(p));
}

std::string Ik1AxisTool::DescribeWithLabel(const std::string& text, const std::string& prefix)
{
    return DescribeLabelled(text, prefix, "Ik1Axis:");
}

Ik2AxisTool::Ik2AxisTool(AnimHsmAgent* agent, AnimState* state, const std::string& name, const std::string& channel,
                         const std::string& xParameter, const std::string& yParameter)
    : AbstractBlendingTool(agent, state, name, channel), xParameter(xParameter), yParameter(yParameter)
{
    for (const char* shortName : {"Left", "Right", "Down", "Up"})
        RegisterAnim(state, shortName);
}

void Ik2AxisTool::ComputeWantedAnimWeight()
{
    const float x = Attribute(xParameter);
    const float y = Attribute(yParameter);
    const float left = Norm(x, 0.0f, -1.0f);
    const float right = Norm(x, 0.0f, 1.0f);
    const float up = Norm(y, 0.0f, 1.0f);
    const float down = Norm(y, 0.0f, -1.0f);
    SetWeight("Left", left);
    SetWeight("Right", right);
    SetWeight("Up", up);
    SetWeight("Down", down);
    // The base takes what the sides leave: x = 0.5 and y = 0.25 give right 0.5, up 0.25 and base
    // 0.25. The sides are not scaled down, so at (1, 1) right and up both weigh 1, and the min
    // keeps the base at 0 instead of -1.
    SetWeight(std::string(), 1.0f - std::min(right + left + up + down, 1.0f));
}

std::string Ik2AxisTool::DescribeWithLabel(const std::string& text, const std::string& prefix)
{
    return DescribeLabelled(text, prefix, "Ik2Axis:");
}

Ik2AxisCompleteTool::Ik2AxisCompleteTool(AnimHsmAgent* agent, AnimState* state, const std::string& name,
                                         const std::string& channel, const std::string& xParameter,
                                         const std::string& yParameter)
    : AbstractBlendingTool(agent, state, name, channel), xParameter(xParameter), yParameter(yParameter)
{
    for (const char* shortName : {"Left", "Right", "Down", "DownLeft", "DownRight", "Up", "UpLeft", "UpRight"})
        RegisterAnim(state, shortName);
}

void Ik2AxisCompleteTool::ComputeWantedAnimWeight()
{
    const float x = Attribute(xParameter);
    const float y = Attribute(yParameter);
    // Node (i, j) is weights[i + 1][j + 1]; i outer, j inner.
    float weights[3][3] = {};
    float sum = 0.0f;
    bool snapped = false;
    // Nine nodes stand at -1, 0 and 1 on each axis. A point within 0.5 of a node plays that anim
    // alone; otherwise the nodes nearer than 1 share by closeness. At (0.5, 0.5) four nodes are
    // 0.707 away, weigh 0.293 each and end at 0.25 each after the division by the sum.
    for (int i = 0; i < 3 && !snapped; ++i) {
        for (int j = 0; j < 3; ++j) {
            const float d = std::hypot(x - static_cast<float>(i - 1), y - static_cast<float>(j - 1));
            // The first node met wins a tie: (0.5, 0) is 0.5 from both the centre and the right
            // node, and the centre comes first.
            if (d <= 0.5f) {
                // Nodes visited earlier may already hold a share: at (0.6, 0) the centre has 0.4
                // by the time the right node, 0.4 away, takes everything.
                for (auto& row : weights)
                    std::fill(std::begin(row), std::end(row), 0.0f);
                weights[i][j] = 1.0f;
                snapped = true;
                // Leaves the inner loop only; the flag in the outer condition ends the search.
                break;
            }
            weights[i][j] = 1.0f - std::min(d, 1.0f);
            sum += weights[i][j];
        }
    }
    // A point a whole node away from every node weighs nothing: no 0 / 0.
    if (!snapped && sum > 0.0f)
        for (auto& row : weights)
            for (float& weight : row)
                weight /= sum;
    // The first index follows x and the second y, so [0][1] is x = -1, y = 0.
    SetWeight("Left", weights[0][1]);
    SetWeight("Right", weights[2][1]);
    SetWeight("Up", weights[1][2]);
    SetWeight("UpLeft", weights[0][2]);
    SetWeight("UpRight", weights[2][2]);
    SetWeight("Down", weights[1][0]);
    SetWeight("DownLeft", weights[0][0]);
    SetWeight("DownRight", weights[2][0]);
    SetWeight(std::string(), weights[1][1]);
}

std::string Ik2AxisCompleteTool::DescribeWithLabel(const std::string& text, const std::string& prefix)
{
    return DescribeLabelled(text, prefix, "Ik2AxisComplete:");
}

Ik2AxisAngleTool::Ik2AxisAngleTool(AnimHsmAgent* agent, AnimState* state, const std::string& name,
                                   const std::string& channel, const std::string& firstParameter,
                                   const std::string& secondParameter, const std::string& suffix)
    : AbstractBlendingTool(agent, state, name, channel),
      firstParameter(firstParameter),
      secondParameter(secondParameter),
      suffix(suffix)
{
    // The suffix is part of the short name, so ComputeWantedAnimWeight must append it in the same
    // way to find these entries.
    for (const char* shortName : {"Left", "Right", "Back", "Front"})
        RegisterAnim(state, shortName + suffix);
}

void Ik2AxisAngleTool::ComputeWantedAnimWeight()
{
    // The first parameter drives front and back, the second left and right. 0.5 and -0.25 give
    // front 0.5 and left 0.25.
    const float p1 = Attribute(firstParameter);
    const float p2 = Attribute(secondParameter);
    SetWeight("Left" + suffix, Norm(p2, 0.0f, -1.0f));
    SetWeight("Right" + suffix, Norm(p2, 0.0f, 1.0f));
    SetWeight("Front" + suffix, Norm(p1, 0.0f, 1.0f));
    SetWeight("Back" + suffix, Norm(p1, 0.0f, -1.0f));
    // The base anim is held at 0, yet it must exist on the character or the tool is disabled.
    SetWeight(std::string(), 0.0f);
}

std::string Ik2AxisAngleTool::DescribeWithLabel(const std::string& text, const std::string& prefix)
{
    return DescribeLabelled(text, prefix, "Ik2AxisAngle:");
}

// The order of the entries matters, because the weighing methods address them by index. In front,
// 0 to 3 are the corners at y = 1 and 4 to 7 those at y = -1. In the back lists, entry i and entry
// i + 2 share their height and differ in x and z.
Ik3AxisTool::Ik3AxisTool(AnimHsmAgent* agent, AnimState* state, const std::string& name, const std::string& channel,
                         const std::string& xParameter, const std::string& yParameter, const std::string& zParameter)
    : AbstractBlendingTool(agent, state, name, channel),
      xParameter(xParameter),
      yParameter(yParameter),
      zParameter(zParameter),
      front{{0.0f, SPM::V3d(-1, 1, 1), "FrontUpLeft"},     {0.0f, SPM::V3d(1, 1, 1), "FrontUpRight"},
            {0.0f, SPM::V3d(1, 1, 0), "BackUpRight"},      {0.0f, SPM::V3d(-1, 1, 0), "BackUpLeft"},
            {0.0f, SPM::V3d(-1, -1, 0), "BackDownLeft"},   {0.0f, SPM::V3d(1, -1, 0), "BackDownRight"},
            {0.0f, SPM::V3d(1, -1, 1), "FrontDownRight"},  {0.0f, SPM::V3d(-1, -1, 1), "FrontDownLeft"}},
      backLeft{{0.0f, SPM::V3d(-1, 1, 0), "BackUpLeft"},
               {0.0f, SPM::V3d(-1, -1, 0), "BackDownLeft"},
               {0.0f, SPM::V3d(0, 1, -1), "BackUpLHanded"},
               {0.0f, SPM::V3d(0, -1, -1), "BackDownLHanded"}},
      backRight{{0.0f, SPM::V3d(1, 1, 0), "BackUpRight"},
                {0.0f, SPM::V3d(1, -1, 0), "BackDownRight"},
                {0.0f, SPM::V3d(0, 1, -1), "BackUpRHanded"},
                {0.0f, SPM::V3d(0, -1, -1), "BackDownRHanded"}}
{
    // Anims at z = 0 stand both in front and in a back list. Registering them twice leaves one map
    // entry, so the lists name twelve anims besides the base.
    for (const std::vector<Entry>* list : {&front, &backLeft, &backRight})
        for (const Entry& entry : *list)
            RegisterAnim(state, entry.name);
}

void Ik3AxisTool::WeighFront(const SPM::V3d& p, float t)
{
    // Edges of the box: the entries and the coordinate along which they differ.
    static const int kEdges[8][3] = {{0, 1, 0}, {1, 2, 2}, {2, 3, 0}, {3, 0, 2},
                                     {4, 5, 0}, {5, 6, 2}, {6, 7, 0}, {7, 4, 2}};
    for (const auto& edge : kEdges) {
        Entry& a = front[edge[0]];
        Entry& b = front[edge[1]];
        const int c = edge[2];
        // The divisor is not 0, since the two ends of an edge differ along c. For edge {0, 1, 0}
        // and p.x = 0.5, s is (-1 - 0.5) / (-1 - 1) = 0.75, so the right end gains 0.75 and the
        // left 0.25.
        const float s = Clamp01((a.position[c] - p[c]) / (a.position[c] - b.position[c]));
        // Each corner belongs to two edges and adds up a share from both, hence += and the need
        // for weights that start at 0.
        a.weight += 1.0f - s;
        b.weight += s;
    }
    for (int i = 0; i < 4; ++i)
        front[i].weight *= 1.0f - t;
    for (int i = 4; i < 8; ++i)
        front[i].weight *= t;
}

void Ik3AxisTool::WeighBack(std::vector<Entry>& list, const SPM::V3d& p, float t)
{
    for (int first = 0; first < 2; ++first) {
        Entry& a = list[first];
        Entry& b = list[first + 2];
        const SPM::V3d d = a.position - b.position;
        // Level and at right angles to the edge: in backLeft d is (-1, 0, 1) and n is (-1, 0, -1)
        // before it is normalised. The squared length of d is 2 for the pairs of both back lists,
        // so neither Normalize nor the division below meets a zero.
        SPM::V3d n(-d.z, 0.0f, d.x);
        n.Normalize();
        // Takes away the part of p along n, leaving p projected onto the upright plane through the
        // origin that runs parallel to the edge.
        const SPM::V3d u = p - n * SPM::V3d::Dot(n, p);
        const SPM::V3d q(a.position.x - u.x, a.position.y, a.position.z - u.z);
        const float s = Clamp01(std::sqrt(q.GetSquaredLength() / d.GetSquaredLength()));
        a.weight += 1.0f - s;
        b.weight += s;
    }
    list[0].weight *= 1.0f - t;
    list[2].weight *= 1.0f - t;
    list[1].weight *= t;
    list[3].weight *= t;
}

void Ik3AxisTool::ComputeWantedAnimWeight()
{
    const SPM::V3d p(Attribute(xParameter), Attribute(yParameter), Attribute(zParameter));
    // Only one list is written below, so anims of a list used in the last frame would keep their
    // old weights without this when p crosses between front and back.
    ResetWeights();
    for (std::vector<Entry>* list : {&front, &backLeft, &backRight})
        for (Entry& entry : *list)
            entry.weight = 0.0f;
    const float t = Clamp01((p.y + 1.0f) * 0.5f);
    std::vector<Entry>* chosen = &front;
    // z = 0 counts as front, and behind it x = 0 counts as right.
    if (p.z >= 0.0f) {
        WeighFront(p, t);
    } else {
        // Also for a z that is not a number.
        chosen = p.x >= 0.0f ? &backRight : &backLeft;
        WeighBack(*chosen, p, t);
    }
    // Writing the chosen list alone also protects shared names: "BackUpLeft" is in front and
    // backLeft, and the unused entry's 0 would overwrite the computed weight.
    for (const Entry& entry : *chosen)
        SetWeight(entry.name, entry.weight);
    SetWeight(std::string(), 0.0f);
}

std::string Ik3AxisTool::DescribeWithLabel(const std::string& text, const std::string& prefix)
{
    return DescribeLabelled(text, prefix, "Ik3Axis:");
}

// The base constructor gets name + firstAnim, so the first anim is also the base anim that the
// getters read.
Blend2AnimTool::Blend2AnimTool(AnimHsmAgent* agent, AnimState* state, const std::string& name,
                               const std::string& channel, const std::string& parameter, const std::string& firstAnim,
                               const std::string& secondAnim)
    : AbstractBlendingTool(agent, state, name + firstAnim, channel),
      parameter(parameter),
      firstAnim(firstAnim),
      secondAnim(secondAnim)
{
    // Must come before the registrations, which build their names from the prefix: with name "Run"
    // and firstAnim "Slow" it would otherwise still be "RunSlow" and give "RunSlowSlowWeight".
    SetPrefix(name);
    RegisterAnim(state, firstAnim);
    RegisterAnim(state, secondAnim);
}

void Blend2AnimTool::ComputeWantedAnimWeight()
{
    // The two weights add up to 1: a parameter of 0.25 gives the first anim 0.75 and the second
    // 0.25. Values outside 0..1 play one anim alone.
    const float b = Norm(Attribute(parameter), 0.0f, 1.0f);
    SetWeight(firstAnim, 1.0f - b);
    SetWeight(secondAnim, b);
}

std::string Blend2AnimTool::DescribeWithLabel(const std::string& text, const std::string& prefix)
{
    return DescribeLabelled(text, prefix, "Blend2Anim:");
}

SynchronizeAnimTool::SynchronizeAnimTool(AnimHsmAgent* agent, AnimState* state, const std::string& targetName,
                                         const std::string& channel)
    : AbstractBlendingTool(agent, state, "Sync_" + targetName, channel), targetName(targetName)
{
    // What it plays is the target's, whatever its own base anim is.
    SetEnabled(true);
}

const std::string& SynchronizeAnimTool::GetAnimName(const std::string&)
{
    return EmptyName();
}

void SynchronizeAnimTool::Start()
{
    SetStarted(true);
    // Makes the next weighing copy onto the channel without clearing it first. No anim is marked
    // as entering here, since the channel is filled by that copy.
    firstFrame = true;
    if (AnimHsmAgent* const agent = GetAgent())
        agent->Update(0.0f);
}

void SynchronizeAnimTool::Stop()
{
    // Like every tool, one that is not started does nothing: the channel may
    // be another state's now.
    if (!IsStarted())
        return;
    if (AnimHsmAgent* const agent = GetAgent())
        agent->ClearChannel(GetChannel());
    // Marks as leaving the names in the map, which are the target's once a weighing has copied
    // them.
    AbstractBlendingTool::Stop();
}

void SynchronizeAnimTool::ComputeWantedAnimWeight()
{
    AnimHsmAgent* const agent = GetAgent();
    if (!agent)
        return;
    // Looked up again at each weighing, because the active state under the target may have
    // changed.
    AnimState* const found = FindActiveToolState(agent->FindState(targetName));
    if (!found) {
        SYS_LOG_WARN(logger, "BlendingTool", "No active state found in ComputeWantedAnimWeight() for state %s",
                     targetName.c_str());
        // The channel and the map keep what the last successful copy gave them.
        return;
    }
    // From here on SetSpeed, the getters and Stop work on the target's anims.
    SetAnims(found->GetTool()->GetAnims());
    if (firstFrame)
        firstFrame = false;
    else
        agent->ClearChannel(GetChannel());
    // The source is the channel of the state that was found, which may be a descendant of the
    // named target playing on another channel.
    agent->CopyChannelAnims(FindNearestChannel(found), GetChannel());
}

std::string SynchronizeAnimTool::Describe(const std::string& text, const std::string& lineStart)
{
    return AbstractBlendingTool::Describe(text, lineStart + "SyncedWith :" + targetName + " ");
}

} // namespace GameTools
