#include "gametools/AnimHsmAgent.h"

namespace GameTools {

AnimState::AnimState(const std::string& name, HSM::State* parent, bool isDefault, const std::string& animation)
    : HSM::State(name, parent, isDefault), animation(animation)
{
}

std::string AnimState::DumpExtension(const std::string& text, const std::string& prefix)
{
    return HSM::State::DumpExtension(text, prefix);
}

void AnimState::StartHook(const HSM::EventPtr& event)
{
    HSM::State::StartHook(event);
}

void AnimState::EndHook()
{
    HSM::State::EndHook();
}

AnimStatechart::~AnimStatechart() = default;

void AnimStatechart::RestartInDefaultStates()
{
    HSM::Statechart::RestartInDefaultStates();
}

HSM::State* AnimStatechart::CreateState(const std::string& name, HSM::State* parent, bool isDefault)
{
    return new AnimState(name, parent, isDefault, std::string());
}

void AnimStatechart::Initialise(HSM::HsmAgent* agent)
{
    HSM::Statechart::Initialise(agent);
}

void AnimStatechart::ExtensionHook1() {}

void AnimStatechart::ExtensionHook2() {}

void AnimHsmAgent::BeforeTransition() {}

void AnimHsmAgent::AfterTransition(HSM::HsmTransition&) {}

HSM::Statechart* AbstractAnimHsmAgentInitializer::CreateStatechart()
{
    return new AnimStatechart(GetDispatcher());
}

} // namespace GameTools
