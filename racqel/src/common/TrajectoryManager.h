#pragma once

#include <string>

#include "library/dev/src/gametools/AbstractCollisionCallback.h"
#include "library/dev/src/gametools/TrajectoryLua.h"
#include "library/dev/src/gametools/TrajectoryManager.h"

namespace HSM { class EventDefManager; }
namespace LuaPlus { class LuaState; }

namespace Racqel {
namespace Common {

class BallConfig;
class BallInitialParameters;
class BallReboundParameters;
class Court;
class TrajectoryManager;

// The tennis collisions by key ("CollisionBallCourt", "CollisionBallNet",
// "CollisionBallReboundWall"), made for one manager.
class BallCollisionFactory : public GameTools::Trajectories::AbstractCollisionCallbackFactory
{
public:
    explicit BallCollisionFactory(TrajectoryManager* manager) : manager(manager) {}
    GameTools::Trajectories::AbstractCollisionCallback* Create(const std::string& key,
                                                               const std::string& name) override;

private:
    TrajectoryManager* manager;
};

// The tennis trajectories: the tennis motion laws by name, ball trajectories
// with the court, net and wall collisions, and the flight of a stroke; with
// the court and ball configuration of the current level and the engine's
// event definitions (none owned).
class TrajectoryManager : public GameTools::Trajectories::TrajectoryManager
{
public:
    TrajectoryManager();
    ~TrajectoryManager() override;

    GameTools::Trajectories::TrajectoryFunction* CreateTrajectoryFunction(const std::string& typeName) override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    // Replaces the trajectory of that name by one with the eight ball collisions.
    GameTools::Trajectories::Trajectory* CreateBallTrajectory(const std::string& name, bool sendEvents);
    // Replaces it by one without collisions.
    GameTools::Trajectories::Trajectory* CreatePlayerTrajectory(const std::string& name);
    // The manager's one flight function of the stroke's kind, set up for it.
    GameTools::Trajectories::TrajectoryFunction* NewBallFunction(const BallInitialParameters& stroke);
    // A rebound from the bounce, or a stop at its point once past the limit.
    GameTools::Trajectories::TrajectoryFunction* CreateReboundFunction(const BallReboundParameters& bounce);

    void SetCourt(Court* value) { court = value; }
    Court* GetCourt() const { return court; }
    void SetBallConfig(BallConfig* value) { ballConfig = value; }
    BallConfig* GetBallConfig() const { return ballConfig; }
    void SetEventDefManager(HSM::EventDefManager* value) { eventDefinitions = value; }
    HSM::EventDefManager* GetEventDefManager() const { return eventDefinitions; }
    // The state of the manager's table, else the global one: where event tables go.
    LuaPlus::LuaState* GetLuaState() const;

private:
    // One function a kind for the whole manager: the one made before, reset.
    GameTools::Trajectories::TrajectoryFunction* GetSharedFunction(const std::string& typeName);
    GameTools::Trajectories::TrajectoryFunction* NewBallFunctionLua(
        const GameTools::Trajectories::LuaTableArgument& table);

    BallCollisionFactory collisionFactory;
    Court* court = nullptr;
    BallConfig* ballConfig = nullptr;
    HSM::EventDefManager* eventDefinitions = nullptr;
};

} // namespace Common
} // namespace Racqel
