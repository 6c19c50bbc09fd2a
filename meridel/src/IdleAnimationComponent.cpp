/*
 * Runs a two-state machine per agent: waiting, then playing an idle. While waiting, it compares
 * the AnimCounterDone attribute with a random threshold and, once that is reached by an agent that
 * is not asked to move and has nothing queued, sets IsIdle and IdleType. The first completed cycle
 * or a move request clears both again. The counter is zeroed when an idle starts, so the same
 * attribute then measures the idle's own cycle.
 */
#include "meridel/src/IdleAnimationComponent.h"

#include "library/dev/src/lsd/AbstractModel.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "meridel/src/CityKeys.h"
#include "library/dev/src/sys/Random.h"
#include "library/dev/src/sys/Symbol.h"

namespace Meridel {

namespace {

// Drawn for each component and again whenever an idle starts, so agents need not idle in step.
int32_t NewIdleThreshold()
{
    return static_cast<int32_t>(SYS::GetRndGenerator().Rand(10)) + 5;
}

struct IdleKeys
{
    SYS::Symbol animCounterDone = SYS::Symbol::FromCString("AnimCounterDone");
    SYS::Symbol isIdle = GetCityKeys().isIdle;
    SYS::Symbol idleType = GetCityKeys().idleType;
};

const IdleKeys& GetIdleKeys()
{
    static const IdleKeys keys;
    return keys;
}

} // namespace

IdleAnimationComponent::IdleAnimationComponent() : threshold(NewIdleThreshold()) {}

void IdleAnimationComponent::Compute()
{
    LSD::Agent* const agent = dynamic_cast<LSD::Agent*>(element);
    // While the agent is hidden or its model is not ready nothing changes, so an idle in progress
    // stays marked until a later call gets past this test.
    if (!agent || !agent->IsShown() || !agent->GetModel() || !agent->GetModel()->IsReady())
        return;
    const IdleKeys& keys = GetIdleKeys();
    const int32_t cycles = static_cast<int32_t>(agent->GetAttribute(keys.animCounterDone));
    if (idlePlaying) {
        const bool cycleDone = cycles >= 1;
        if (!agent->IsMoveRequested() && !cycleDone)
            return;
        // When a move ends the idle early, the counter is still below 1 and is left as it is.
        if (cycleDone)
            agent->SetAttribute(keys.animCounterDone, 0.0);
        idlePlaying = false;
        agent->SetAttribute(keys.isIdle, 0.0);
        agent->SetAttribute(keys.idleType, 0.0);
        return;
    }
    const LSD::Agent::QueuedEntry* const queued = agent->GetCurrentQueuedEntry();
    // With a threshold of 7, counts 0 to 6 return here and 7 starts the idle.
    if (agent->IsMoveRequested() || (queued && !queued->empty()) || cycles < threshold)
        return;
    idlePlaying = true;
    agent->SetAttribute(keys.animCounterDone, 0.0);
    agent->SetAttribute(keys.isIdle, 1.0);
    agent->SetAttribute(keys.idleType, static_cast<double>(SYS::GetRndGenerator().Rand(3) + 1));
    threshold = NewIdleThreshold();
}

} // namespace Meridel
