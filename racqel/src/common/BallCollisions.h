#pragma once

#include <string>

#include "library/dev/src/gametools/AbstractCollisionCallback.h"
#include "library/dev/src/hsm/EventDef.h"

namespace Racqel {
namespace Common {

class BallReboundParameters;
class BallTrajectoryFunction;
class TrajectoryManager;

// What the three ball collisions share: the manager they read the court, the
// ball and the event definitions from, whether they report to the referee,
// and the bounce they hand on.
class BallCollisionCallback : public GameTools::Trajectories::AbstractCollisionCallback
{
public:
    void SetManager(TrajectoryManager* value) { manager = value; }
    TrajectoryManager* GetManager() const { return manager; }
    void SetSendEvents(bool value) { sendEvents = value; }
    bool IsSendingEvents() const { return sendEvents; }

protected:
    explicit BallCollisionCallback(const std::string& name);

    // The ball's radius; 0 without a configuration.
    float GetBallRadius() const;
    // The function after the bounce (a stop past the rebound limit, reported
    // alone as "EndBallTrajectory"), with the events of `reportEvents` when
    // the ball goes on and events are sent.
    template <class ReportEvents>
    GameTools::Trajectories::TrajectoryFunction* Bounce(const GameTools::Trajectories::TrajectoryFunction& from,
                                                        const BallReboundParameters& bounce, double relTime,
                                                        GameTools::Trajectories::CollisionDataMap& data,
                                                        ReportEvents reportEvents);
    // The event of that definition, from the function's parent to "Referee",
    // as collision data at relTime. Throws HSM::EventCreationException.
    void AddEvent(const std::string& eventName, const HSM::ParameterMap& parameters,
                  const GameTools::Trajectories::TrajectoryFunction& from, double relTime,
                  GameTools::Trajectories::CollisionDataMap& data) const;

private:
    TrajectoryManager* manager = nullptr;
    bool sendEvents = true;
};

// The ball meets the court when its centre is one radius above the ground.
class CollisionBallCourt : public BallCollisionCallback
{
public:
    // The name is the kind of function it watches.
    explicit CollisionBallCourt(const std::string& name);

    double ComputeCollisionTime(GameTools::Trajectories::TrajectoryFunction& function) override;
    GameTools::Trajectories::TrajectoryFunction* ComputeCollision(
        const GameTools::Trajectories::TrajectoryFunction& function, double relTime,
        GameTools::Trajectories::CollisionDataMap& data) override;
};

// The ball meets the net plane (z 0), or its top band for a let.
class CollisionBallNet : public BallCollisionCallback
{
public:
    // Rounds of the stroke's search for the net plane.
    static constexpr int kMaxSearchRounds = 64;

    explicit CollisionBallNet(const std::string& name);

    double ComputeCollisionTime(GameTools::Trajectories::TrajectoryFunction& function) override;
    GameTools::Trajectories::TrajectoryFunction* ComputeCollision(
        const GameTools::Trajectories::TrajectoryFunction& function, double relTime,
        GameTools::Trajectories::CollisionDataMap& data) override;

private:
    double ComputeStrokeTime(const BallTrajectoryFunction& function) const;
    double ComputeStraightTime(const BallTrajectoryFunction& function, float vz, bool checkSide) const;
};

// A rebound meets a side wall (axis 0) or a back wall (axis 2).
class CollisionBallReboundWall : public BallCollisionCallback
{
public:
    CollisionBallReboundWall();

    void SetAxis(int value) { axis = value; }
    int GetAxis() const { return axis; }

    double ComputeCollisionTime(GameTools::Trajectories::TrajectoryFunction& function) override;
    GameTools::Trajectories::TrajectoryFunction* ComputeCollision(
        const GameTools::Trajectories::TrajectoryFunction& function, double relTime,
        GameTools::Trajectories::CollisionDataMap& data) override;

private:
    int axis = 0;
};

} // namespace Common
} // namespace Racqel
