#pragma once

// What the timing tests share: the ball-game trajectory fixture with the
// game clock made the running game time, straight-line trajectory functions
// the tests own, and a timing manager with the sports' prototypes published
// in the fixture's Lua state.

#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/gametools/Trajectory.h"
#include "library/dev/src/gametools/TrajectoryFunction.h"
#include "library/dev/src/gametools/TrajectoryManager.h"
#include "zandor/src/JumpPlayerTiming.h"
#include "zandor/src/PlayerTiming.h"
#include "zandor/src/PlayerTimingManager.h"
#include "zandor/src/tests/support/BallTrajectoryFixture.h"

namespace BallTesting {

// origin + speed·t + ½·acceleration·t², facing its speed ((1, 0, 0) at rest).
class LineFunction : public GameTools::Trajectories::TrajectoryFunction
{
public:
    LineFunction() : GameTools::Trajectories::TrajectoryFunction("LineFunction") {}

    SPM::V3d ComputePos(double t) const override
    {
        const float tf = static_cast<float>(t);
        return GetOrigin() + GetOriginSpeed() * tf + acceleration * (0.5f * tf * tf);
    }
    SPM::V3d ComputeSpeed(double t) const override
    {
        return GetOriginSpeed() + acceleration * static_cast<float>(t);
    }
    SPM::V3d ComputeDirection(double t) const override
    {
        SPM::V3d speed = ComputeSpeed(t);
        speed.y = 0.0f;
        return speed.IsZero() ? SPM::V3d(1, 0, 0) : speed.GetNormalizedFast();
    }

    SPM::V3d acceleration = SPM::V3d::Zero();
};

class TimingFixture : public BallTrajectoryFixture
{
protected:
    TimingFixture()
    {
        Zandor::TrajectoryServices services = Zandor::GetTrajectoryServices();
        services.gameTime = &game;
        Zandor::SetTrajectoryServices(services);
        timings->RegisterPlayerTiming("InterceptTiming", std::make_shared<Zandor::PlayerTiming>("", "InterceptTiming"));
        timings->RegisterPlayerTiming("JumpInterceptTiming",
                                      std::make_shared<Zandor::JumpPlayerTiming>("", "JumpInterceptTiming"));
        timings->InitLua(state);
        deletions = manager->trajectoryDeleted.connect(
            [this](GameTools::Trajectories::Trajectory* trajectory) { timings->ForgetTrajectory(trajectory); });
    }

    ~TimingFixture() override
    {
        timings.reset();
        deletions.disconnect();
        manager->Clear();
    }

    // now is the end of the last graphic loop, dt its length.
    void SetClock(double now, double dt, double localDelay)
    {
        game.SetLinear(1.0, now - dt, 0.0);
        game.UpdateGraphic();
        game.SetLinear(1.0, now, 0.0);
        game.UpdateGraphic();
        game.SetExtraTime(localDelay);
    }

    // A trajectory of one open-ended line, published as the global `name`.
    GameTools::Trajectories::Trajectory& Line(const std::string& name, const SPM::V3d& origin, const SPM::V3d& speed,
                                              const SPM::V3d& acceleration = SPM::V3d::Zero())
    {
        functions.push_back(std::make_unique<LineFunction>());
        LineFunction& f = *functions.back();
        f.SetOrigin(origin);
        f.SetOriginSpeed(speed);
        f.acceleration = acceleration;
        GameTools::Trajectories::Trajectory* const trajectory = manager->CreateTrajectory(name);
        trajectory->AddTrajectoryFunction(f, 0.0);
        trajectory->SetCurrentTrajectory(&f);
        state->GetGlobals().SetObject(name.c_str(), trajectory->GetLuaObject(state));
        return *trajectory;
    }

    // A trajectory without functions.
    GameTools::Trajectories::Trajectory& Empty(const std::string& name)
    {
        GameTools::Trajectories::Trajectory* const trajectory = manager->CreateTrajectory(name);
        state->GetGlobals().SetObject(name.c_str(), trajectory->GetLuaObject(state));
        return *trajectory;
    }

    std::vector<std::unique_ptr<LineFunction>> functions;
    std::unique_ptr<Zandor::PlayerTimingManager> timings = std::make_unique<Zandor::PlayerTimingManager>();
    boost::signals2::scoped_connection deletions;
};

} // namespace BallTesting
