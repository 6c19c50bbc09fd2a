#pragma once

#include <memory>
#include <string>

#include "library/dev/src/spm/V3d.h"
#include "zandor/src/PlayerTimingManager.h"

namespace Zandor {

// The take-off of a jump at a ball in flight: how long the player waits and
// with which velocity the player leaves the ground so that the ball reaches
// the hands in the air. Candidates and traces play no part.
class JumpPlayerTiming : public AbstractTiming
{
public:
    // Steps of the search, in milliseconds.
    static constexpr double kSearchStep = 25.0;
    // The ball is read this much later than the jumper's clock.
    static constexpr double kBallLead = 100.0;
    static constexpr float kCatchReach = 50.0f;
    // How far the ball may sit above the hands, in centimetres.
    static constexpr float kHandsTolerance = 0.01f;

    JumpPlayerTiming(const std::string& ownerName, const std::string& timingName, Trajectory* src = nullptr,
                     Trajectory* dest = nullptr);

    std::shared_ptr<AbstractTiming> Clone(const std::string& ownerName, const std::string& timingName,
                                          Trajectory* src, Trajectory* dest) const override;
    // Names, trajectories, the flag and the gravity; the other results stay.
    void Reset(const std::string& ownerName, const std::string& timingName, Trajectory* src,
               Trajectory* dest) override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    // The second argument is not used. Results change only on success.
    bool ComputeIntersection(const PlayerTimingDef& def, double maxCollisionTime) override;
    void ForgetTrajectory(const Trajectory* trajectory) override;

    // Read at the moment of the call.
    double GetTakeBallDate() const;
    double GetEndActionDuration() const;
    SPM::V3d GetIntersectionPos() const;

    bool HasFoundJump() const { return _hasFoundJump; }
    double GetTakeBallDuration() const { return _takeBallDuration; }
    const SPM::V3d& GetJumpSpeed() const { return _jumpSpeed; }
    double GetTakeOffDuration() const { return _takeOffDuration; }
    double GetJumpDate() const { return _jumpDate; }
    const SPM::V3d& GetGravity() const { return _gravity; }

private:
    Trajectory* _srcTrajectory = nullptr;
    Trajectory* _destTrajectory = nullptr;
    bool _hasFoundJump = false;
    double _takeBallDuration = 0.0;
    SPM::V3d _jumpSpeed = SPM::V3d::Zero();
    double _takeOffDuration = 0.0;
    double _jumpDate = 0.0;
    SPM::V3d _gravity = SPM::V3d::Zero();
};

} // namespace Zandor
