/*
 * Puts a real agent and dispatcher under test while the model behind the animations is replaced by
 * in-memory maps and a log of text lines. SetUp builds the agent from RecordingInitializer, which
 * supplies a RecordingHolder and a MapAttributes, and the fixture keeps a raw pointer to that
 * holder for its checks. A test usually defines states with Run, calls Start to build them, moves
 * between them with Transit, then reads Calls, Weight or the maps. The attribute map belongs to
 * the fixture and is shared by reference, so the test and the attribute holder see each other's
 * writes.
 */
#pragma once

// What the animation tests share: a holder that records what the state
// machines ask of it, with a transition table and a list of the anims the
// model lacks; an attribute holder the test fills; and an animated agent
// whose states scripts build through a state initializer.

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "library/dev/src/gametools/AnimHsmAgent.h"
#include "library/dev/src/gametools/BlendingTool.h"
#include "library/dev/src/gametools/StateInitializerLua.h"
#include "library/dev/src/hsm/Dispatcher.h"
#include "library/dev/src/hsm/EventDefManager.h"
#include "library/dev/src/hsm/HolderLua.h"
#include "library/dev/src/hsm/HsmAgent.h"
#include "library/dev/src/hsm/Statechart.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace AnimTesting {

// One line a call that changes something: "fade in <anim> <time> [<channel>]",
// "fade out ...", "reset <anim>", "update <seconds>", "finish", "clear <channel>",
// "copy <from> <to>". Weights go to a table, the last one of each anim and
// channel ("<anim>@<channel>").
class RecordingHolder : public GameTools::AbstractAnimationHolder
{
public:
    // Tells a test that the holder is gone, which it can't ask the holder itself. The flag is
    // optional, and the bool it points to must outlive the holder.
    ~RecordingHolder() override
    {
        if (destroyed)
            *destroyed = true;
    }

    void Update(float seconds) override { Add("update " + Number(seconds)); }
    void FinishUpdate() override { Add("finish"); }
    void SetAnimTransitionTime(const std::string& from, const std::string& to, float time) override
    {
        // The pair is ordered: a time set for walk to run says nothing about run to walk.
        transitionTimes[{from, to}] = time;
    }
    bool IsValidBlendAnimName(const std::string& anim) override { return missing.count(anim) == 0; }
    float GetAnimTransitionTime(const std::string& from, const std::string& to) override
    {
        // Logged before the lookup, so pairs without a time show up too, as "walk>run".
        asked.push_back(from + ">" + to);
        const auto found = transitionTimes.find({from, to});
        return found == transitionTimes.end() ? 0.0f : found->second;
    }
    // A weight without a channel shares the slot of the channel named "All", which is also the
    // default that Weight reads.
    void SetAnimWeight(const std::string& anim, float weight) override { weights[anim + "@All"] = weight; }
    void SetAnimWeightOnChannel(const std::string& anim, const std::string& channel, float weight) override
    {
        weights[anim + "@" + channel] = weight;
    }
    void SetAnimBlendParameter(const std::string&, float) override {}
    void SetAnimSpeed(const std::string& anim, float speed) override { speeds[anim] = speed; }
    float GetAnimSpeed(const std::string& anim) override
    {
        const auto found = speeds.find(anim);
        return found == speeds.end() ? 1.0f : found->second;
    }
    // Reading an unknown anim gives 0 and also adds it to the map.
    float GetAnimProgression(const std::string& anim) override { return progressions[anim]; }
    void SetAnimProgression(const std::string& anim, float progression) override
    {
        progressions[anim] = progression;
    }
    void SetAnimTime(const std::string& anim, float time) override { Add("time " + anim + " " + Number(time)); }
    // The length of the name stands in for a duration, so a test can predict it without a model:
    // "walk" lasts 4.
    float GetAnimDuration(const std::string& anim) override { return static_cast<float>(anim.size()); }
    void ResetAnim(const std::string& anim) override { Add("reset " + anim); }
    void FadeOutAnimOnChannel(const std::string& anim, float duration, const std::string& channel) override
    {
        Add("fade out " + anim + " " + Number(duration) + " " + channel);
    }
    void FadeOutAnim(const std::string& anim, float duration) override
    {
        Add("fade out " + anim + " " + Number(duration));
    }
    void FadeInAnimOnChannel(const std::string& anim, float duration, const std::string& channel) override
    {
        Add("fade in " + anim + " " + Number(duration) + " " + channel);
    }
    void FadeInAnim(const std::string& anim, float duration) override
    {
        Add("fade in " + anim + " " + Number(duration));
    }
    float GetAnimWeight(const std::string&) override { return 0.0f; }
    SYS::Symbol GetAnimSymbol(const std::string& name) override { return SYS::Symbol::FromString(name); }
    void ClearChannel(const std::string& channel) override { Add("clear " + channel); }
    void CopyChannelAnims(const std::string& from, const std::string& to) override
    {
        Add("copy " + from + " " + to);
    }

    // The calls that start with `prefix`, in order.
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> found;
        // A plain prefix match: "fade in run" also finds "fade in runfast 0.2", and an empty
        // prefix returns the whole log.
        for (const std::string& call : calls)
            if (call.compare(0, prefix.size(), prefix) == 0)
                found.push_back(call);
        return found;
    }
    // The last weight given to the anim on the channel; -1 when none.
    float Weight(const std::string& anim, const std::string& channel = "All") const
    {
        const auto found = weights.find(anim + "@" + channel);
        // A weight of 0 is a real value, so -1 marks an anim that was given none.
        return found == weights.end() ? -1.0f : found->second;
    }
    // Drops what was observed but keeps speeds, progressions, transition times and the missing
    // anims, so a test can set these up before Start.
    void Forget()
    {
        calls.clear();
        asked.clear();
        weights.clear();
    }

    std::vector<std::string> calls;
    std::vector<std::string> asked;
    std::map<std::string, float> weights;
    std::map<std::string, float> speeds;
    std::map<std::string, float> progressions;
    std::map<std::pair<std::string, std::string>, float> transitionTimes;
    std::set<std::string> missing;
    bool* destroyed = nullptr;

private:
    static std::string Number(float value)
    {
        char text[32];
        // %g drops trailing zeros and rounds to six digits, so expected lines stay short: 2.0f
        // gives "2" and 0.2f gives "0.2".
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        return text;
    }
    void Add(const std::string& call) { calls.push_back(call); }
};

// A view on a map owned elsewhere, which must outlive it. An absent attribute reads as 0, and the
// lookup uses find so that reading one doesn't make HasAttribute true.
class MapAttributes : public HSM::AbstractAttributeHolder
{
public:
    explicit MapAttributes(std::map<std::string, float>& values) : values(values) {}
    bool HasAttribute(const std::string& name) override { return values.count(name) != 0; }
    double GetAttribute(const std::string& name) override
    {
        const auto found = values.find(name);
        return found == values.end() ? 0.0 : found->second;
    }
    void SetAttribute(const std::string& name, float value) override { values[name] = value; }

private:
    std::map<std::string, float>& values;
};

class RecordingInitializer : public GameTools::AbstractAnimHsmAgentInitializer
{
public:
    RecordingInitializer(const std::string& name, HSM::Dispatcher* dispatcher, std::map<std::string, float>& values)
        : GameTools::AbstractAnimHsmAgentInitializer(name, dispatcher), values(values)
    {
    }
    HSM::AbstractAttributeHolder* CreateAttributeHolder() override { return new MapAttributes(values); }
    GameTools::AbstractAnimationHolder* CreateAnimationHolder() override
    {
        created = new RecordingHolder;
        return created;
    }

    RecordingHolder* created = nullptr;

private:
    std::map<std::string, float>& values;
};

// An animated agent "Anim" whose root table is the global "root"; scripts
// build its states with State:New and AnimState:New.
class AnimFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        events->UseEventPool(false);
        events->RegisterLua(state);
        agent = new GameTools::AnimHsmAgent(initializer);
        // Set by CreateAnimationHolder, so it can be read only once the agent has been
        // constructed.
        holder = initializer.created;
        agentHolder = new HSM::HsmAgentHolderLua(agent);
        states = std::make_unique<GameTools::StateInitializerLua>(agent, agentHolder, state);
        states->RegisterLua();
        state->GetGlobals().SetObject("root", states->WrapRoot()->GetTable());
    }

    void TearDown() override
    {
        // The state initializer was given the agent, its holder and the Lua state, so it goes
        // before them. The dispatcher is a member and outlives this method, so its events are
        // cleared before the manager of their types is deleted.
        states.reset();
        DeleteAgent();
        dispatcher.ClearAllEvents();
        delete events;
        LuaPlus::LuaState::Destroy(state);
    }

    void DeleteAgent()
    {
        // Lets a test delete the agent midway; the call from TearDown then does nothing.
        if (!agent)
            return;
        dispatcher.RemoveAgent(agent);
        delete agent;
        agent = nullptr;
        delete agentHolder;
        agentHolder = nullptr;
    }

    // Empty on success, else the error message.
    std::string Run(const std::string& code)
    {
        lua_State* const L = state->GetCState();
        const LuaPlus::LuaStackTopRestore restore(L);
        if (luaL_loadbuffer(L, code.data(), code.size(), "test") == 0 && lua_pcall(L, 0, 0, 0) == 0)
            return "";
        // The message is copied into the returned string before `restore` resets the stack. Load
        // and run errors both leave it on top.
        return lua_tostring(L, -1);
    }

    // The script's states are built: callbacks installed, default states entered.
    void Start()
    {
        states->StartAgent();
        // Entering the default states may already log fades; dropping them leaves the test only
        // what it causes itself.
        holder->Forget();
    }

    // A transition of `from` to the state named `to`, carried out now.
    void Transit(const std::string& from, const std::string& to)
    {
        HSM::State* const source = agent->FindState(from);
        // On an unknown name this leaves Transit only; the calling test goes on.
        ASSERT_NE(source, nullptr) << from;
        source->TransitionDirect(to, HSM::EventPtr());
        // The transition requested above waits in the dispatcher until this call.
        dispatcher.ProcessTransitions();
    }

    GameTools::AnimState* Anim(const std::string& name) const
    {
        // Null when the state exists but isn't an animated one.
        return dynamic_cast<GameTools::AnimState*>(agent->FindState(name));
    }

    bool IsActive(const std::string& name) const
    {
        return agent->GetStatechart()->GetActiveLists().ContainsName(name);
    }

    LuaPlus::LuaState* state = LuaPlus::LuaState::Create(true, false);
    HSM::EventDefManager* events = new HSM::EventDefManager(nullptr);
    HSM::Dispatcher dispatcher;
    std::map<std::string, float> attributes;
    // Declared after `dispatcher` and `attributes`, since it is constructed with references to
    // both.
    RecordingInitializer initializer{"Anim", &dispatcher, attributes};
    GameTools::AnimHsmAgent* agent = nullptr;
    RecordingHolder* holder = nullptr;
    HSM::HsmAgentHolderLua* agentHolder = nullptr;
    std::unique_ptr<GameTools::StateInitializerLua> states;
};

} // namespace AnimTesting
