/*
 * Carries one state-machine event from a trajectory's collision to the game timers. Processing
 * turns the collision's time into a delay and starts a timer, and cleanup unregisters it. The
 * timers are looked up through GetTrajectoryServices at each use, so those services must still be
 * set when cleanup runs.
 */
#include "zandor/src/EventCollisionData.h"

#include <utility>

#include "library/dev/src/gametools/TimerManager.h"
#include "library/dev/src/gametools/Trajectory.h"
#include "library/dev/src/hsm/EventDef.h"
#include "zandor/src/TrajectoryFunction.h"
#include "zandor/src/ZandorLog.h"

namespace Zandor {

EventCollisionData::EventCollisionData(HSM::EventPtr event_) : event(std::move(event_)) {}

// Only drops the references; withdrawing a pending timer is the work of CleanupCollisionData.
EventCollisionData::~EventCollisionData()
{
    timer.reset();
    event = HSM::EventPtr();
}

void EventCollisionData::SetupCollisionData(GameTools::Trajectories::Trajectory&) {}

void EventCollisionData::ProcessCollisionData(double time, GameTools::Trajectories::Trajectory& trajectory)
{
    GameTools::TimerManager* const timers = GetTrajectoryServices().timers;
    if (!timers || !event) {
        SYS_LOG_ERROR(GetLogger(), "EventCollisionData", "[EventCollisionData] no timers for event %s",
                      GetName().c_str());
        return;
    }
    CancelTimer();
    // The timer wants a delay, not a date: a collision at 900 with the trajectory at 650 gives
    // 250.
    timer = timers->SendGameDelayedEvent(event, time - trajectory.GetCurrentTime());
}

void EventCollisionData::CleanupCollisionData(GameTools::Trajectories::Trajectory&)
{
    CancelTimer();
}

void EventCollisionData::CancelTimer()
{
    GameTools::TimerManager* const timers = GetTrajectoryServices().timers;
    if (timer && timers)
        timers->Unregister(timer.get());
}

std::string EventCollisionData::GetName() const
{
    // ProcessCollisionData also asks for the name when there is no event, so null must be handled.
    if (!event || !event->GetDefinition())
        return std::string();
    return event->GetDefinition()->GetName();
}

} // namespace Zandor
