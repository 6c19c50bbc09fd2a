#pragma once

#include "gametools/TrajectoryManager.h"

namespace HSM { class EventDefManager; }

namespace Racqel {
namespace Common {

class BallConfig;
class Court;

// The tennis trajectories: the generic manager with the court and ball
// configuration of the current level and the engine's event definitions.
class TrajectoryManager : public GameTools::Trajectories::TrajectoryManager
{
public:
    TrajectoryManager();
    ~TrajectoryManager() override;

    void SetCourt(Court* value) { court = value; }
    Court* GetCourt() const { return court; }
    void SetBallConfig(BallConfig* value) { ballConfig = value; }
    BallConfig* GetBallConfig() const { return ballConfig; }
    void SetEventDefManager(HSM::EventDefManager* value) { eventDefinitions = value; }
    HSM::EventDefManager* GetEventDefManager() const { return eventDefinitions; }

private:
    Court* court = nullptr;
    BallConfig* ballConfig = nullptr;
    HSM::EventDefManager* eventDefinitions = nullptr;
};

} // namespace Common
} // namespace Racqel
