#pragma once

#include <string>

#include "hsm/HolderLua.h"
#include "hsm/HsmAgent.h"
#include "hsm/State.h"
#include "hsm/Statechart.h"

// The state-machine side of animated agents, in its least form: the classes
// and their hooks, which animation code fills in.
namespace GameTools {

// A state that names the animation it plays.
class AnimState : public HSM::State
{
public:
    AnimState(const std::string& name, HSM::State* parent, bool isDefault, const std::string& animation);

    std::string DumpExtension(const std::string& text, const std::string& prefix) override;
    void StartHook(const HSM::EventPtr& event) override;
    void EndHook() override;

    const std::string& GetAnimation() const { return animation; }

private:
    std::string animation;
};

// Its states, the root included, are animated states.
class AnimStatechart : public HSM::Statechart
{
public:
    explicit AnimStatechart(HSM::Dispatcher* dispatcher) : HSM::Statechart(dispatcher) {}
    ~AnimStatechart() override;

    void RestartInDefaultStates() override;
    HSM::State* CreateState(const std::string& name, HSM::State* parent, bool isDefault) override;
    void Initialise(HSM::HsmAgent* agent) override;
    void ExtensionHook1() override;
    void ExtensionHook2() override;
};

class AnimHsmAgent : public HSM::HsmAgent
{
public:
    explicit AnimHsmAgent(HSM::AbstractHsmAgentInitializer& initializer) : HSM::HsmAgent(initializer) {}

    void BeforeTransition() override;
    void AfterTransition(HSM::HsmTransition& transition) override;
};

class AbstractAnimHsmAgentInitializer : public HSM::AbstractHsmAgentInitializer
{
public:
    using HSM::AbstractHsmAgentInitializer::AbstractHsmAgentInitializer;

    HSM::Statechart* CreateStatechart() override;
};

class AnimStateHolderLua : public HSM::StateHolderLua
{
public:
    using HSM::StateHolderLua::StateHolderLua;
};

} // namespace GameTools
