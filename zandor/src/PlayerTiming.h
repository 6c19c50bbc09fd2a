#pragma once

#include <list>
#include <memory>
#include <string>

#include "library/dev/src/spm/V3d.h"
#include "zandor/src/PlayerTimingDef.h"
#include "zandor/src/PlayerTimingManager.h"

namespace Zandor {

// The running engine's game clock as the timings read it, at the moment of
// use: local delay, graphic frame duration and end-of-loop date; all 0
// without an engine.
struct TimingClock
{
    double localDelay = 0.0;
    double graphicDt = 0.0;
    double now = 0.0;

    static TimingClock Read();
};

// Trajectory queries of the timings: the function covering t, else the last
// function's end position (its origin when it lasts 0); zero vectors for a
// trajectory without functions.
SPM::V3d TimingPosAt(const GameTools::Trajectories::Trajectory& trajectory, double t);
SPM::V3d TimingSpeedAt(const GameTools::Trajectories::Trajectory& trajectory, double t);
SPM::V3d TimingDirectionAt(const GameTools::Trajectories::Trajectory& trajectory, double t);
// offset·(rows: dir ⊙ up, up, dir): the sideways part counts only through
// dir.y, component-wise as the scripts' offsets were tuned for.
SPM::V3d TurnHotPoint(const SPM::V3d& offset, const SPM::V3d& dir);

// Where, when and how a player (the source trajectory) meets the ball or
// its carrier (the destination trajectory), among the candidates a script
// added; the chosen one answers the getters.
class PlayerTiming : public AbstractTiming
{
public:
    PlayerTiming(const std::string& ownerName, const std::string& timingName, Trajectory* src = nullptr,
                 Trajectory* dest = nullptr);
    ~PlayerTiming() override;

    std::shared_ptr<AbstractTiming> Clone(const std::string& ownerName, const std::string& timingName,
                                          Trajectory* src, Trajectory* dest) const override;
    // Names and trajectories; no candidate, nothing chosen, no trace.
    void Reset(const std::string& ownerName, const std::string& timingName, Trajectory* src,
               Trajectory* dest) override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    bool ComputeIntersection(const PlayerTimingDef& def, double maxCollisionTime) override;
    void AddInterception(const LuaPlus::LuaObject& table) override;
    void ForgetTrajectory(const Trajectory* trajectory) override;

    double ComputeStepIncrement(const Trajectory& src, const Trajectory& dest, double distance, double timeOffset,
                                double defaultIncrement) const;
    bool CanInteractWithBall(const SPM::V3d& srcPos, const SPM::V3d& destPos, const SPM::V3d& srcSpeed,
                             const SPM::V3d& destSpeed, double radius, bool useOnlyDistance) const;
    // Keeps the two hot points from crossing on the line from the player's
    // horizontal position p to destPos.
    static void ClipTurnHotPoints(SPM::V3d& destHot, const SPM::V3d& p, const SPM::V3d& destPos, SPM::V3d& srcHot);
    double GetEndActionDuration() const;
    double GetEndActionDate() const;
    void ConfigureLog(bool logSamples, bool logSummary);

    const std::list<Interception>& GetInterceptions() const { return _interceptions; }
    const Interception* GetChosenInterception() const { return _chosenInterception; }
    Trajectory* GetSrcTrajectory() const { return _srcTrajectory; }
    Trajectory* GetDestTrajectory() const { return _destTrajectory; }

private:
    // The chosen candidate, or a blank one before any computation.
    const Interception& Chosen() const;
    void LogInputs(const PlayerTimingDef& def, double maxT, double tickOffset, const TimingClock& clock) const;
    void LogResult(const PlayerTimingDef& def, const Interception& chosen, int index, double tickOffset,
                   const TimingClock& clock) const;

    // A list: adding never moves the candidates the chosen one points into.
    std::list<Interception> _interceptions;
    Trajectory* _srcTrajectory = nullptr;
    Trajectory* _destTrajectory = nullptr;
    Interception* _chosenInterception = nullptr;
    bool _logSamples = false;
    bool _logSummary = false;
};

} // namespace Zandor
