/*
 * Builds an agent from the parts its initializer supplies and routes events and ticks to its
 * statechart, which does the state work. The agent owns its statechart and services and deletes
 * them itself. Events may be diverted to an interceptor on the way; ticks go straight through.
 */
#include "library/dev/src/hsm/HsmAgent.h"

#include "library/dev/src/hsm/EventDef.h"
#include "library/dev/src/hsm/State.h"
#include "library/dev/src/hsm/Statechart.h"

namespace HSM {

AbstractAttributeHolder* AbstractHsmAgentInitializer::CreateAttributeHolder()
{
    return new DoNothingAttributeHolder;
}

AbstractEventParametersStoring* AbstractHsmAgentInitializer::CreateEventParametersStoring()
{
    return nullptr;
}

AbstractMasterEventListManager* AbstractHsmAgentInitializer::CreateMasterEventListManager()
{
    return nullptr;
}

Statechart* AbstractHsmAgentInitializer::CreateStatechart()
{
    return new Statechart(dispatcher);
}

// The logger is looked up with the member name, so name must stay declared before logger in the
// class.
HsmAgent::HsmAgent(AbstractHsmAgentInitializer& initializer)
    : statechart(initializer.CreateStatechart()),
      name(initializer.GetName()),
      logger(GetAgentLogger(name)),
      eventParametersStoring(initializer.CreateEventParametersStoring()),
      masterEventListManager(initializer.CreateMasterEventListManager()),
      attributeHolder(initializer.CreateAttributeHolder())
{
    // The script methods read attributes without testing for a holder.
    if (!attributeHolder)
        attributeHolder = new DoNothingAttributeHolder;
    if (!statechart)
        statechart = new Statechart(initializer.GetDispatcher());
    // Comes last because the statechart receives this agent, whose getters need every service in
    // place.
    statechart->Initialise(this);
}

HsmAgent::~HsmAgent()
{
    // The statechart goes first, while the services it can reach through the agent still exist.
    delete statechart;
    delete eventParametersStoring;
    delete masterEventListManager;
    delete attributeHolder;
}

void HsmAgent::HandleEvent(const EventPtr& event)
{
    const EventPtr hold(event);
    if (!hold)
        return;
    if (AbstractEventInterceptor* const interceptor = statechart->GetEventInterceptor()) {
        // Only a listed event from another source is intercepted. With an interceptor named
        // "Proxy", a listed event from "Door" goes to Intercept, while the same event sent by
        // "Proxy" is delivered, so it is not caught again.
        if (hold->GetSource() != interceptor->GetName() && interceptor->GetEventNames().count(hold->GetName()) != 0) {
            interceptor->Intercept(hold);
        } else if (HsmAgent* const owner = interceptor->GetAgent()) {
            owner->GetStatechart()->DeliverEvent(hold);
        }
        return;
    }
    statechart->DeliverEvent(hold);
}

void HsmAgent::BeforeDispatchTick()
{
    statechart->BeforeDispatchTick();
}

void HsmAgent::Tick()
{
    statechart->Tick();
}

void HsmAgent::BeforeTransition() {}

void HsmAgent::AfterTransition(HsmTransition&) {}

void HsmAgent::Log(const std::string& text) const
{
    if (logger)
        SYS_LOG_DEBUG(logger, "HsmAgent", "%s", text.c_str());
}

State* HsmAgent::GetRootState() const
{
    return statechart->GetRoot();
}

State* HsmAgent::FindState(const std::string& stateName) const
{
    State* const root = statechart->GetRoot();
    return root ? root->FindState(stateName) : nullptr;
}

std::string HsmAgent::Dump() const
{
    return statechart->Dump();
}

} // namespace HSM
