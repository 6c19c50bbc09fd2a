/*
 * Works out, when a transition is requested, which active states must be left and which ancestor
 * stays, without changing any state.
 */
#include "library/dev/src/hsm/HsmTransition.h"

#include "library/dev/src/hsm/EventDef.h"
#include "library/dev/src/hsm/HsmAgent.h"
#include "library/dev/src/hsm/State.h"

namespace HSM {

HsmTransition::HsmTransition(State* source, const std::string& targetName, const EventPtr& event)
    : source(source), targetName(targetName), event(event)
{
    // Searched from the root, so the target can be anywhere in the agent's tree. An unknown name
    // is only logged: both ancestor fields stay null and the list of states to leave stays empty.
    State* const target = source->GetRoot()->FindState(targetName);
    if (!target) {
        const HsmAgent* const agent = source->GetAgent();
        source->Log(targetName + " introuvable dans l'agent " + (agent ? agent->GetName() : std::string()));
        return;
    }
    FindCommonAncestor(source, target, commonAncestor, firstStateLeft);
    if (firstStateLeft)
        AddStatesToLeave(firstStateLeft);
}

void HsmTransition::FindCommonAncestor(State* source, State* target, State*& commonAncestor, State*& firstStateLeft)
{
    commonAncestor = nullptr;
    firstStateLeft = nullptr;
    State* left = source;
    State* candidate = source->GetParent() ? source->GetParent() : source;
    // The first round starts above the target, the later ones at the target.
    State* start = target->GetParent() ? target->GetParent() : target;
    // Climbs from the source until the candidate lies on the target's parent chain. Take root R
    // with children A and B, and A1 under A. From A1 to B, A fails and R matches, so A is the
    // first state left. From A1 to A gives the same pair, since the first round starts above A.
    while (candidate) {
        for (State* s = start; s; s = s->GetParent()) {
            if (s == candidate) {
                commonAncestor = candidate;
                firstStateLeft = left;
                return;
            }
        }
        left = candidate;
        candidate = candidate->GetParent();
        start = target;
    }
}

void HsmTransition::AddStatesToLeave(State* state)
{
    // Parents are listed before their active children, and an inactive child's whole subtree is
    // skipped.
    statesToLeave.push_back(state);
    for (State* child : state->GetChildren())
        if (child->IsActive())
            AddStatesToLeave(child);
}

std::string HsmTransition::ToString() const
{
    const HsmAgent* const agent = source->GetAgent();
    return "(" + (agent ? agent->GetName() : std::string()) + ") Transit from " + source->GetName() + " to " +
           targetName + " by event " + (event ? event->GetName() : std::string("NULL"));
}

} // namespace HSM
