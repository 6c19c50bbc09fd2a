#pragma once

#include "strida/src/client/Factory.h"
#include "arbor/src/client/GameEngine.h"
#include "strida/src/client/StridaNetwork.h"
#include "strida/src/common/RaceTrack.h"
#include "library/dev/src/gametools/TrajectoryManager.h"

namespace Strida {

class Initializer;
class TrainingState;

// The engine of a race: the client engine with the race's match client,
// track and trajectories. A frame runs the engine's work, the hub's pump,
// the script, then the match client's poll, in that order.
class GameEngine : public Arbor::Client::GameEngine
{
public:
    explicit GameEngine(Initializer& initializer);
    ~GameEngine() override;

    // The base start, the clock synchronisation, then the match client.
    void Initialize() override;
    void ComputeFrame() override;
    // "EnterTraining", "LeaveTraining", "GetTrainingState",
    // "RegisterRaceTrackHelper", then the table "TrajectoryManager".
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    LSD::Factory& GetFactory() override { return factory; }

    Network& GetNetwork() { return network; }
    RaceTrack& GetRaceTrack() { return raceTrack; }
    GameTools::Trajectories::TrajectoryManager& GetTrajectoryManager() { return trajectories; }
    // The training state of the current in-game state; null without one.
    TrainingState* GetTrainingState() const;

private:
    void EnterTraining() {}
    void LeaveTraining() { SetMenuState(std::string()); }
    int GetTrainingStateLua(lua_State* L);
    int RegisterRaceTrackHelperLua(lua_State* L);

    Factory factory;
    Network network;
    RaceTrack raceTrack;
    GameTools::Trajectories::TrajectoryManager trajectories;
};

} // namespace Strida
