#pragma once

#include <string>

#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "library/dev/src/gametools/CollisionData.h"
#include "library/dev/src/gametools/EventTimer.h"
#include "library/dev/src/hsm/Event.h"

namespace Zandor {

// A state-machine event filed at a collision's time: processing puts it on
// the running engine's game-time timers for that time, cleanup withdraws it.
class EventCollisionData : public GameTools::Trajectories::AbstractCollisionData
{
public:
    explicit EventCollisionData(HSM::EventPtr event);
    ~EventCollisionData() override;

    void SetupCollisionData(GameTools::Trajectories::Trajectory& trajectory) override;
    // Due at time - the trajectory's current time; a timer still pending from
    // an earlier processing is withdrawn first, so the event fires once.
    void ProcessCollisionData(double time, GameTools::Trajectories::Trajectory& trajectory) override;
    void CleanupCollisionData(GameTools::Trajectories::Trajectory& trajectory) override;
    std::string GetName() const override;

    const HSM::EventPtr& GetEvent() const { return event; }
    const boost::intrusive_ptr<GameTools::EventTimer>& GetTimer() const { return timer; }

private:
    void CancelTimer();

    HSM::EventPtr event;
    boost::intrusive_ptr<GameTools::EventTimer> timer;
};

} // namespace Zandor
