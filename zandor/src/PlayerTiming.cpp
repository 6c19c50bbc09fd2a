/*
 * Predicts when and where a player can meet the ball by stepping through the future of two
 * trajectories, a source (the player) and a destination (the ball or whoever carries it).
 * Interceptions are added from Lua tables, then ComputeIntersection samples both trajectories,
 * records the closest approach of each interception and picks one. From the picked entry it
 * derives the take, jump and end-of-action times. The Lua getters read that entry through Chosen,
 * so they give blank values until a computation has succeeded. Reset empties the list and the
 * choice together, which makes the object ready for another pair of trajectories.
 */
#include "zandor/src/PlayerTiming.h"

#include <cmath>
#include <limits>
#include <sstream>

#include <lua.hpp>

#include "library/dev/src/gametools/Trajectory.h"
#include "library/dev/src/gametools/TrajectoryFunction.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaState.h"
#include "zandor/src/LuaArguments.h"
#include "zandor/src/TrajectoryFunction.h"
#include "zandor/src/ZandorLog.h"
#include "library/dev/src/sys/TimeModifier.h"

namespace Zandor {

namespace {

// Sampling horizon used when the caller gives no positive maximum, in the same unit as the
// interception durations.
constexpr double kDefaultSamplingLimit = 1000.0;

const char* Text(bool value)
{
    return value ? "true" : "false";
}

std::string Text(const SPM::V3d& v)
{
    return v.ToString();
}

// Takes its argument by value, so the caller's vector keeps its height.
SPM::V3d Horizontal(SPM::V3d v)
{
    v.y = 0.0f;
    return v;
}

// Works in double and leaves out the root, so callers compare the result with a squared limit: a
// limit of 3 is tested as 9.
double HorizontalSquaredDistance(const SPM::V3d& a, const SPM::V3d& b)
{
    const double dx = double(a.x) - double(b.x);
    const double dz = double(a.z) - double(b.z);
    return dx * dx + dz * dz;
}

} // namespace

// Takes the three game time values in one go, so that a computation can use one consistent set
// throughout. Without a game time service the clock keeps its default values.
TimingClock TimingClock::Read()
{
    TimingClock clock;
    if (const SYS::AbstractTimeModifier* const game = GetTrajectoryServices().gameTime) {
        clock.localDelay = game->GetExtraTime();
        clock.graphicDt = game->GetGraphicDelta();
        clock.now = game->GetGraphicCurrent();
    }
    return clock;
}

// Position at t, also for a t that no function covers: the last function is then evaluated at its
// end, so a finished trajectory holds its final position. An empty trajectory gives zero.
SPM::V3d TimingPosAt(const GT::Trajectory& trajectory, double t)
{
    // ComputePos counts from the function's own start, not from the trajectory's clock. A function
    // that begins at 500 is asked for 120 when t is 620.
    if (const GT::TrajectoryFunction* const f = trajectory.GetTrajectoryFunction(t))
        return f->ComputePos(t - f->GetBeginTime());
    const std::vector<GT::TrajectoryFunction*>& functions = trajectory.GetFunctions();
    if (functions.empty())
        return SPM::V3d::Zero();
    const GT::TrajectoryFunction* const last = functions.back();
    const double duration = last->GetEndTime() - last->GetBeginTime();
    // A function with no end time or no length has no end position to evaluate, so its origin
    // stands in.
    if (last->GetEndTime() == 0.0 || duration == 0.0)
        return last->GetOrigin();
    return last->ComputePos(duration);
}

SPM::V3d TimingSpeedAt(const GT::Trajectory& trajectory, double t)
{
    return trajectory.GetSpeedAt(t);
}

SPM::V3d TimingDirectionAt(const GT::Trajectory& trajectory, double t)
{
    return trajectory.GetDirectionAt(t);
}

// Places an attachment offset along a direction: offset.z runs along dir, offset.y is plain
// height, and offset.x counts only through dir.y. With offset (0.5, 1, 2) and dir (0, 0, 1) the
// result is (0, 1, 2). The result is relative, so the caller adds the agent's position.
SPM::V3d TurnHotPoint(const SPM::V3d& offset, const SPM::V3d& dir)
{
    return SPM::V3d(offset.z * dir.x, offset.x * dir.y + offset.y + offset.z * dir.y, offset.z * dir.z);
}

PlayerTiming::PlayerTiming(const std::string& ownerName, const std::string& timingName, Trajectory* src,
                           Trajectory* dest)
    : AbstractTiming(ownerName, timingName), _srcTrajectory(src), _destTrajectory(dest)
{
}

PlayerTiming::~PlayerTiming()
{
    _chosenInterception = nullptr;
    _interceptions.clear();
}

// Makes a timing of the same kind for other trajectories. Interceptions and log switches are not
// handed over, so the clone needs its own AddInterception calls before it can compute.
std::shared_ptr<AbstractTiming> PlayerTiming::Clone(const std::string& ownerName, const std::string& timingName,
                                                    Trajectory* src, Trajectory* dest) const
{
    return std::make_shared<PlayerTiming>(ownerName, timingName, src, dest);
}

// The chosen pointer refers to an element of the interception list, so it must be cleared whenever
// the list is. Log switches are turned off too and have to be set again after a reset.
void PlayerTiming::Reset(const std::string& ownerName, const std::string& timingName, Trajectory* src,
                         Trajectory* dest)
{
    AbstractTiming::Reset(ownerName, timingName, src, dest);
    _srcTrajectory = src;
    _destTrajectory = dest;
    _chosenInterception = nullptr;
    _logSamples = false;
    _logSummary = false;
    _interceptions.clear();
}

// Drops a pointer to a trajectory that is going away. Both sides are checked independently because
// the same trajectory may serve as source and destination. Afterwards ComputeIntersection logs an
// error and returns false until Reset supplies new ones.
void PlayerTiming::ForgetTrajectory(const Trajectory* trajectory)
{
    if (_srcTrajectory == trajectory)
        _srcTrajectory = nullptr;
    if (_destTrajectory == trajectory)
        _destTrajectory = nullptr;
}

// Entries pile up until Reset, and their order matters: the first one sets where sampling starts
// and is the fallback when nothing is in reach.
void PlayerTiming::AddInterception(const LuaPlus::LuaObject& table)
{
    _interceptions.emplace_back();
    _interceptions.back().ReadFromLua(table);
}

void PlayerTiming::ConfigureLog(bool logSamples, bool logSummary)
{
    _logSamples = logSamples;
    _logSummary = logSummary;
}

// Gives the getters something to read before any choice exists: a shared blank entry instead of a
// null pointer.
const Interception& PlayerTiming::Chosen() const
{
    static const Interception blank;
    return _chosenInterception ? *_chosenInterception : blank;
}

double PlayerTiming::GetEndActionDuration() const
{
    const Interception& chosen = Chosen();
    // ComputeIntersection seeds this field with -1, so a negative value means that no end was
    // worked out and the take-ball duration is returned instead.
    if (chosen._endActionDuration >= 0.0)
        return chosen._endActionDuration;
    SYS_LOG_INFO(GetLogger(), "PlayerTiming",
                 "GetEndActionDuration Missing EndAction date -> returning takeballDuration instead.");
    return chosen._takeBallDuration;
}

double PlayerTiming::GetEndActionDate() const
{
    const Interception& chosen = Chosen();
    // Zero marks a missing date. A present one is returned less the minimum duration, so 5000 with
    // a minimum of 200 gives 4800; the fallback take-ball date is returned unshifted.
    if (chosen._endActionDate != 0.0)
        return chosen._endActionDate - chosen._minDuration;
    SYS_LOG_INFO(GetLogger(), "PlayerTiming", "GetEndActionDate Missing EndAction date -> returning takeballDate instead.");
    return chosen._takeBallDate;
}

// Chooses how far to advance the sampling time: three quarters of the time the two need, at their
// horizontal relative speed, to cover the given distance, so a pass within that distance is not
// stepped over. With distance 50 and relative speed 0.5 the step is 50 / 0.5 * 0.75 = 75.
double PlayerTiming::ComputeStepIncrement(const Trajectory& src, const Trajectory& dest, double distance,
                                          double timeOffset, double defaultIncrement) const
{
    const TimingClock clock = TimingClock::Read();
    const SPM::V3d masterSpeed = Horizontal(TimingSpeedAt(src, src.GetCurrentTime() + timeOffset));
    const SPM::V3d ballSpeed = Horizontal(TimingSpeedAt(dest, dest.GetCurrentTime() + clock.localDelay + timeOffset));
    const double deltaSpeed = (ballSpeed - masterSpeed).GetLength();
    double inc = defaultIncrement;
    // At nearly equal speeds the division would blow up, so the default increment stays. The
    // sampling loop passes its whole horizon as default and so ends after that sample.
    if (deltaSpeed > 0.000001)
        inc = distance / deltaSpeed * 0.75;
    // The floor keeps the sampling loop moving: a distance of 1 at speed 100 would give 0.0075,
    // and a zero distance would never advance at all.
    if (inc < 1.0)
        inc = 1.0;
    // A negative component gives NaN, and the test is false then.
    const SPM::V3d v = TimingSpeedAt(dest, dest.GetCurrentTime() + timeOffset);
    // When the ball's motion is mostly vertical, horizontal speed says little about the timing, so
    // a fixed step replaces whatever was computed. Speeds of 4, 25 and 4 in x, y and z give 2 + 2
    // < 5 and select it.
    if (std::sqrt(double(v.x)) + std::sqrt(double(v.z)) < std::sqrt(double(v.y)))
        inc = 10.0;
    if (_logSamples) {
        SYS_LOG_INFO(GetLogger(), "PlayerTiming", "ballSpeed = %s", Text(ballSpeed).c_str());
        SYS_LOG_INFO(GetLogger(), "PlayerTiming", "masterSpeed = %s", Text(masterSpeed).c_str());
        SYS_LOG_INFO(GetLogger(), "PlayerTiming", "deltaSpeed = %f", deltaSpeed);
        SYS_LOG_INFO(GetLogger(), "PlayerTiming", "distanceMaxToTakeBall = %f", distance);
        SYS_LOG_INFO(GetLogger(), "PlayerTiming", "durationSamplingIncrement = %f", inc);
    }
    return inc;
}

// Tells whether the two points are within the radius and, unless distance alone is enough, are not
// moving apart.
bool PlayerTiming::CanInteractWithBall(const SPM::V3d& srcPos, const SPM::V3d& destPos, const SPM::V3d& srcSpeed,
                                       const SPM::V3d& destSpeed, double radius, bool useOnlyDistance) const
{
    const SPM::V3d d = destPos - srcPos;
    const double sqrDistance = d.GetSquaredLength();
    // Writes only with the summary switch on, although it runs for every improved sample.
    const auto line = [this](const char* label, const auto& value) {
        if (!_logSummary)
            return;
        std::ostringstream text;
        text << "==> CanInteractWithBall " << label << " = " << value;
        SYS_LOG_INFO(GetLogger(), "PlayerTiming", "%s", text.str().c_str());
    };
    line("distanceToBall", Text(d));
    line("sqrDistance", std::sqrt(sqrDistance));
    line("radius", radius);
    // Strict, so a distance equal to the radius fails. Written as a negation, it also rejects a
    // distance that is not a number.
    if (!(radius * radius > sqrDistance))
        return false;
    line("useOnlyDistanceToCheckValidity", Text(useOnlyDistance));
    if (useOnlyDistance)
        return true;
    const SPM::V3d relativeSpeed = srcSpeed - destSpeed;
    // With practically no relative motion there is no direction to judge, so distance decides.
    if (relativeSpeed.GetLength() < 0.01f)
        return true;
    const float dot = SPM::V3d::Dot(relativeSpeed, d);
    line("intersectionSrcSpeed", Text(srcSpeed));
    line("intersectionDestSpeed", Text(destSpeed));
    line("relativeSpeed", Text(relativeSpeed));
    line("dot", dot);
    // The sign tells whether the gap closes. With the ball 2 ahead on x, a source at speed 3 and a
    // ball at 1 give 2 * 2 = 4, accepted; with the speeds swapped the result is -4, refused.
    return dot >= 0.0f;
}

// Stops the two attachment offsets from reaching past each other when the agents are close.
// Offsets are compared by their projection on the horizontal line from p to destPos, and both are
// changed in place.
void PlayerTiming::ClipTurnHotPoints(SPM::V3d& destHot, const SPM::V3d& p, const SPM::V3d& destPos, SPM::V3d& srcHot)
{
    const SPM::V3d v = Horizontal(destPos - p);
    const float h = v.GetLength();
    const SPM::V3d n = v.GetNormalizedFast();
    // The agents stand on the same spot, so there is no line to project on. The source offset is
    // dropped and the destination's kept.
    if (h < 0.00001f) {
        srcHot = SPM::V3d::Zero();
        return;
    }
    const SPM::V3d sh = Horizontal(srcHot);
    const SPM::V3d dh = Horizontal(destHot);
    // Purely vertical offsets cannot cross horizontally.
    if (sh.GetLength() <= 0.00001f && dh.GetLength() <= 0.00001f)
        return;
    // Both values are distances from p along the line: u to the source's hot point, e to the
    // destination's. With h = 10, a source offset of 7 and a destination offset of 5 back towards
    // p, u is 7 and e is 5, so they cross. The middle m is 6, leaving the source 6 and the
    // destination 10 - 6 = 4.
    const float u = SPM::V3d::Dot(sh, n);
    const float e = SPM::V3d::Dot(v + dh, n);
    if (u > e) {
        // Crossing: both meet half-way and keep their heights.
        const float m = (u + e) / 2.0f;
        const float srcY = srcHot.y;
        const float destY = destHot.y;
        srcHot = sh.GetNormalizedFast() * m;
        srcHot.y = srcY;
        destHot = dh.GetNormalizedFast() * (h - m);
        // No crossing, because the destination's own offset points further away, but the source
        // would still reach beyond the destination itself and is held to h.
        destHot.y = destY;
    } else if (u > h) {
        srcHot = sh.GetNormalizedFast() * h;
    }
}

// Samples the future, keeps the best sample for each interception, then chooses one and fills in
// its dates. True means only that a choice was made, since the first interception is taken even
// when nothing is in reach; callers need the can-interact and must-do flags to know whether the
// ball can be taken. False means missing interceptions or trajectories.
bool PlayerTiming::ComputeIntersection(const PlayerTimingDef& def, double maxCollisionTime)
{
    if (_interceptions.empty()) {
        SYS_LOG_ERROR(GetLogger(), "PlayerTiming", "PlayerTiming::ComputeIntersection called with no interception");
        return false;
    }
    if (!_srcTrajectory || !_destTrajectory) {
        SYS_LOG_ERROR(GetLogger(), "PlayerTiming",
                      "PlayerTiming::ComputeIntersection called without trajectory for %s.%s (deleted)",
                      _ownerName.c_str(), _timingName.c_str());
        return false;
    }
    const Trajectory& src = *_srcTrajectory;
    const Trajectory& dest = *_destTrajectory;

    // Cleared only after the checks above, so a rejected call leaves the earlier choice in place.
    _chosenInterception = nullptr;
    const double maxT = maxCollisionTime > 0.0 ? maxCollisionTime : kDefaultSamplingLimit;
    const TimingClock clock = TimingClock::Read();
    // The tick time acts here only as a switch. When it is nonzero, positions are sampled one
    // graphic delta earlier.
    const double f = def._deltaTickTime != 0.0 ? clock.graphicDt : 0.0;
    if (_logSummary)
        LogInputs(def, maxT, f, clock);

    const SPM::V3d srcStart = TimingPosAt(src, src.GetCurrentTime() - f);
    const SPM::V3d destStart = TimingPosAt(dest, dest.GetCurrentTime() + clock.localDelay - f);
    // Resets the results of an earlier run. The infinite distance lets the first valid sample win,
    // and it keeps an entry that never gets one out of the distance-based choice below. Such an
    // entry still has the start positions, which the must-do test then uses.
    for (Interception& c : _interceptions) {
        c._sqrDistance = std::numeric_limits<double>::infinity();
        c._intersectionPos = SPM::V3d::Zero();
        c._intersectionTime = c._minDuration;
        c._canInteractWithBall = false;
        c._mustDoAction = false;
        c._hasFoundIntercept = false;
        c._intersectionSrcPos = srcStart;
        c._intersectionDestPos = destStart;
        c._endActionDuration = -1.0;
    }

    // The smallest radius sets the step, so sampling is fine enough for the most demanding
    // interception.
    double radius = _interceptions.front()._interceptRadius;
    for (const Interception& c : _interceptions)
        if (c._interceptRadius < radius)
            radius = c._interceptRadius;

    ComputeStepIncrement(src, dest, radius, 0.0, maxT);
    if (_logSummary) {
        SYS_LOG_INFO(GetLogger(), "PlayerTiming", "==> minDuration = %f", _interceptions.front()._minDuration);
        SYS_LOG_INFO(GetLogger(), "PlayerTiming", "==> trajectoryDuration = %f", maxT);
    }

    const double ghostRadius = def._ghostHavingBallCollisionRadius;
    // Starts at the first entry's minimum duration; an entry with a smaller one is not sampled
    // before that.
    for (double w = _interceptions.front()._minDuration; w < maxT;) {
        const double step = ComputeStepIncrement(src, dest, radius, w, maxT);
        // The source is read localDelay behind the destination, the same gap as between the two
        // start positions above.
        const SPM::V3d srcPos = TimingPosAt(src, src.GetCurrentTime() + w - clock.localDelay - f);
        const SPM::V3d destPos = TimingPosAt(dest, dest.GetCurrentTime() + w - f);
        SPM::V3d destDir;
        // Without a trajectory the destination has no direction of its own. A ghost carrier
        // supplies one; otherwise sampling ends and the entries keep what they have.
        if (dest.HasTrajectory())
            destDir = TimingDirectionAt(dest, dest.GetCurrentTime() + w - f);
        else if (ghostRadius > 0.0)
            destDir = def._dirAtGhostHavingBall;
        else
            break;
        if (_logSamples)
            SYS_LOG_INFO(GetLogger(), "PlayerTiming", "---------------------------------------------------------------");
        const SPM::V3d destHot = TurnHotPoint(def._posDestBallAttached, destDir);
        // The source is put on the ground, so its height comes only from its hot point and the
        // jump height added below.
        const SPM::V3d p(srcPos.x, 0.0f, srcPos.z);
        bool found = false;
        int index = -1;
        for (Interception& c : _interceptions) {
            ++index;
            // Each interception is open only in its own time window, both ends included: with 200
            // and 600, a sample at 600 counts and one at 601 does not.
            if (!(c._minDuration <= w && w <= c._endActionAnimDuration)) {
                if (_logSamples) {
                    if (w > c._endActionAnimDuration) {
                        SYS_LOG_INFO(GetLogger(), "PlayerTiming", "currentTrajectoryTime > interception._endActionAnimDuration");
                        SYS_LOG_INFO(GetLogger(), "PlayerTiming", "interception._endActionAnimDuration = %f",
                                     c._endActionAnimDuration);
                    } else {
                        SYS_LOG_INFO(GetLogger(), "PlayerTiming", "interception._minDuration = %f", c._minDuration);
                    }
                }
                continue;
            }
            SPM::V3d srcDir;
            if (def._lookAtDest)
                srcDir = Horizontal(destPos - srcPos).GetNormalizedFast();
            else
                srcDir = TimingDirectionAt(src, src.GetCurrentTime() + w);
            const SPM::V3d srcHot = TurnHotPoint(c._posSrcBallAttached, srcDir);
            SPM::V3d clippedSrcHot = srcHot;
            SPM::V3d clippedDestHot = destHot;
            ClipTurnHotPoints(clippedDestHot, p, destPos, clippedSrcHot);
            SPM::V3d srcPoint = p + clippedSrcHot;
            srcPoint.y = static_cast<float>(srcPoint.y + c._jumpHeight);
            const SPM::V3d destPoint = destPos + clippedDestHot;
            if (_logSamples) {
                SYS_LOG_INFO(GetLogger(), "PlayerTiming", "traj idx = %d", index);
                SYS_LOG_INFO(GetLogger(), "PlayerTiming", "currentTrajectoryTime = %f", w);
                SYS_LOG_INFO(GetLogger(), "PlayerTiming", "intersectionSrcDir = %s", Text(srcDir).c_str());
                SYS_LOG_INFO(GetLogger(), "PlayerTiming", "posSrcBallAttached = %s", Text(c._posSrcBallAttached).c_str());
                SYS_LOG_INFO(GetLogger(), "PlayerTiming", "turnHotPointSrc = %s", Text(srcHot).c_str());
                SYS_LOG_INFO(GetLogger(), "PlayerTiming", "intersectionDestDir = %s", Text(destDir).c_str());
                SYS_LOG_INFO(GetLogger(), "PlayerTiming", "posDestBallAttached = %s", Text(def._posDestBallAttached).c_str());
                SYS_LOG_INFO(GetLogger(), "PlayerTiming", "turnHotPointDest = %s", Text(destHot).c_str());
                SYS_LOG_INFO(GetLogger(), "PlayerTiming", "clippedTurnHotPointSrc = %s", Text(clippedSrcHot).c_str());
                SYS_LOG_INFO(GetLogger(), "PlayerTiming", "clippedTurnHotPointDest = %s", Text(clippedDestHot).c_str());
                SYS_LOG_INFO(GetLogger(), "PlayerTiming", "startIntersectionSrcPos = %s", Text(srcPos).c_str());
                SYS_LOG_INFO(GetLogger(), "PlayerTiming", "startIntersectionDestPos = %s", Text(destPos).c_str());
                SYS_LOG_INFO(GetLogger(), "PlayerTiming", "intersectionSrcPos = %s", Text(srcPoint).c_str());
                SYS_LOG_INFO(GetLogger(), "PlayerTiming", "intersectionDestPos = %s", Text(destPoint).c_str());
            }
            // The ball must be inside a vertical band that starts at the source point, with the
            // ball radius as slack at the bottom only. For a source point at 1.0, a cylinder
            // height of 0.5 and a ball radius of 0.1, a ball at 0.95 or 1.4 passes and one at 1.6
            // does not.
            const bool below = srcPoint.y <= destPoint.y + def._ballRadius;
            const bool within = destPoint.y <= srcPoint.y + c._cylinderHeight;
            if (!below || !within) {
                if (_logSamples) {
                    SYS_LOG_INFO(GetLogger(), "PlayerTiming", "cylinderHeight = %f", c._cylinderHeight);
                    SYS_LOG_INFO(GetLogger(), "PlayerTiming", "distanceMax = %f", def._ballRadius);
                    SYS_LOG_INFO(GetLogger(), "PlayerTiming", "intersectionSrcPos.y + cylinder = %f",
                                 srcPoint.y + c._cylinderHeight);
                }
                continue;
            }
            // Height has been settled by the band test, so the meeting point takes the ball's
            // height and the distance below is purely horizontal.
            SPM::V3d meet = srcPoint;
            meet.y = destPoint.y;
            const float d2 = SPM::V3d::SquaredDistance(meet, destPoint);
            // Only a strictly closer sample replaces the stored one, so the earliest of equal
            // samples stays and the interaction test is not run for samples further away.
            if (d2 < c._sqrDistance) {
                c._sqrDistance = d2;
                c._intersectionSrcPos = meet;
                c._intersectionTime = w;
                c._intersectionDestPos = destPoint;
                c._canInteractWithBall = CanInteractWithBall(
                    meet, destPoint, TimingSpeedAt(src, src.GetCurrentTime() + w - clock.localDelay - f),
                    TimingSpeedAt(dest, dest.GetCurrentTime() + w - f), c._interceptRadius,
                    def._useOnlyDistanceToCheckValidity);
                if (_logSamples)
                    SYS_LOG_INFO(GetLogger(), "PlayerTiming", "best current Dist = %f traj idx = %d",
                                 std::sqrt(double(d2)), index);
                if (c._canInteractWithBall) {
                    c._hasFoundIntercept = true;
                    found = true;
                    if (_logSamples)
                        SYS_LOG_INFO(GetLogger(), "PlayerTiming", "OK current Dist = %f  traj idx = %d",
                                     std::sqrt(double(d2)), index);
                }
            }
        }
        // The ball carrier has reached the player.
        if (ghostRadius > 0.0) {
            // Measured from the ground point, so the carrier's height counts. It comes after the
            // interceptions have been tried, so the sample at which the carrier arrives can still
            // succeed.
            const double reach = 2.0 * ghostRadius;
            if (double((destPos - p).GetSquaredLength()) < reach * reach)
                break;
        }
        // Checked after the inner loop, so the remaining interceptions also get this sample before
        // the search ends, and the choice below can compare them.
        if (found)
            break;
        w += step;
    }

    const double mustDoLimit = def._distanceMaxMustDoAction * def._distanceMaxMustDoAction;
    // Set for every entry, chosen or not, from horizontal distance alone. The comparison is
    // strict, so a limit of 0 never asks for the action.
    for (Interception& c : _interceptions)
        c._mustDoAction = HorizontalSquaredDistance(c._intersectionDestPos, c._intersectionSrcPos) < mustDoLimit;

    Interception* chosen = nullptr;
    // First preference is the closest entry that can really interact. The definition can skip this
    // and go by time instead.
    if (!def._useFirstInterception)
        for (Interception& c : _interceptions)
            if (c._canInteractWithBall && (!chosen || c._sqrDistance < chosen->_sqrDistance))
                chosen = &c;
    if (!chosen) {
        const double takeLimit = def._distanceMaxToTakeBall * def._distanceMaxToTakeBall;
        // Otherwise the earliest entry within taking distance wins, and on equal times the later
        // one in the list. With a limit of 1, squared distances 0.04 at time 400 and 0.09 at time
        // 300 select the second, where the pass above would prefer the first.
        for (Interception& c : _interceptions)
            if (c._sqrDistance < takeLimit && (!chosen || c._intersectionTime <= chosen->_intersectionTime))
                chosen = &c;
    }
    if (!chosen)
        chosen = &_interceptions.front();

    Interception& x = *chosen;
    // Samples were taken f earlier, so f comes off to count from clock.now. With now = 10000, an
    // intersection at 800 and f = 20, the duration is 780 and the date 10780.
    x._takeBallDuration = x._intersectionTime - f;
    x._takeBallDate = clock.now + x._takeBallDuration;
    if (x._mustJump) {
        // The jump is dated back so that its top falls on the take. A take at 10780 with 300 to
        // the top means jumping at 10480, and an end animation of 900 counted from there ends at
        // 11380.
        x._jumpDate = x._takeBallDate - x._jumpTopDuration;
        x._endActionDuration = x._endActionAnimDuration;
        x._endActionDate = x._jumpDate + x._endActionDuration;
    } else {
        // Standing, the duration counts from clock.now instead of from a jump. The take animation
        // must start before the contact, so its length is subtracted: 40 + 800 - 250 + 900 = 1490
        // for a local delay of 40, a take animation of 250 and an end animation of 900.
        x._endActionDuration =
            clock.localDelay + x._intersectionTime - def._takeBallStandAnimDuration + x._endActionAnimDuration;
        x._endActionDate = clock.now + x._endActionDuration;
    }
    x._endActionPos = TimingPosAt(src, src.GetCurrentTime() + x._endActionDuration - clock.localDelay);

    if (_logSummary) {
        int index = 0;
        for (const Interception& c : _interceptions) {
            if (&c == chosen)
                break;
            ++index;
        }
        LogResult(def, x, index, f, clock);
    }
    // Published last, once the entry's dates are complete. The entry stays in the list, and Chosen
    // refers to it there.
    _chosenInterception = chosen;
    return true;
}

// Reads both trajectories without a check, so it may be called only after ComputeIntersection has
// tested them. It samples at the same shifted times as the start positions there.
void PlayerTiming::LogInputs(const PlayerTimingDef& def, double maxT, double f, const TimingClock& clock) const
{
    const Trajectory& src = *_srcTrajectory;
    const Trajectory& dest = *_destTrajectory;
    const char* const owner = _ownerName.c_str();
    const double destTime = dest.GetCurrentTime() + clock.localDelay - f;
    SYS_LOG_INFO(GetLogger(), "PlayerTiming", "IN : Src = %s", owner);
    SYS_LOG_INFO(GetLogger(), "PlayerTiming", "IN : lookAtDest = %s", Text(def._lookAtDest));
    SYS_LOG_INFO(GetLogger(), "PlayerTiming", "IN : ballRadius = %f", def._ballRadius);
    SYS_LOG_INFO(GetLogger(), "PlayerTiming", "IN : takeBallStandAnimDuration = %f", def._takeBallStandAnimDuration);
    SYS_LOG_INFO(GetLogger(), "PlayerTiming", "IN : takeBallJumpAnimDuration = %f", def._takeBallJumpAnimDuration);
    SYS_LOG_INFO(GetLogger(), "PlayerTiming", "IN : impulsionAnimDuration = %f", def._impulsionAnimDuration);
    SYS_LOG_INFO(GetLogger(), "PlayerTiming", "IN : maxJumpHeight = %f", def._maxJumpHeight);
    SYS_LOG_INFO(GetLogger(), "PlayerTiming", "IN : distanceMaxToTakeBall = %f", def._distanceMaxToTakeBall);
    SYS_LOG_INFO(GetLogger(), "PlayerTiming", "IN : distanceMaxMustDoAction = %f", def._distanceMaxMustDoAction);
    SYS_LOG_INFO(GetLogger(), "PlayerTiming", "IN : %s pos = %s", owner,
                 Text(TimingPosAt(src, src.GetCurrentTime() - f)).c_str());
    SYS_LOG_INFO(GetLogger(), "PlayerTiming", "IN : %s dir = %s", owner,
                 Text(TimingDirectionAt(src, src.GetCurrentTime() - f)).c_str());
    SYS_LOG_INFO(GetLogger(), "PlayerTiming", "IN : dest agent pos = %s", Text(TimingPosAt(dest, destTime)).c_str());
    SYS_LOG_INFO(GetLogger(), "PlayerTiming", "IN : dest agent dir = %s", Text(TimingDirectionAt(dest, destTime)).c_str());
    SYS_LOG_INFO(GetLogger(), "PlayerTiming", "IN : posDestBallAttached = %s", Text(def._posDestBallAttached).c_str());
    SYS_LOG_INFO(GetLogger(), "PlayerTiming", "IN : posSrcStandBallAttached = %s", Text(def._posSrcStandBallAttached).c_str());
    SYS_LOG_INFO(GetLogger(), "PlayerTiming", "IN : posSrcJumpBallAttached = %s", Text(def._posSrcJumpBallAttached).c_str());
    SYS_LOG_INFO(GetLogger(), "PlayerTiming", "IN : maxCollisionTime = %f", maxT);
}

void PlayerTiming::LogResult(const PlayerTimingDef& def, const Interception& x, int index, double f,
                             const TimingClock& clock) const
{
    // Forwards plain values to the printf-style log. The strings built by Text live until the end
    // of each call statement, so their c_str pointers stay valid while the line is written.
    const auto info = [](const char* format, auto... values) {
        SYS_LOG_INFO(GetLogger(), "PlayerTiming", format, values...);
    };
    info("---> Choosen interception # %d", index);
    info("---> intersectionDestPos = %s", Text(x._intersectionDestPos).c_str());
    info("---> intersectionSrcPos = %s", Text(x._intersectionSrcPos).c_str());
    // Prints infinity when the chosen entry never had a valid sample.
    info("---> intersectionDist3d = %f", std::sqrt(x._sqrDistance));
    info("---> intersectionDist2d = %f", std::sqrt(HorizontalSquaredDistance(x._intersectionSrcPos, x._intersectionDestPos)));
    info("---> intersectionDistVertical = %f", std::fabs(double(x._intersectionSrcPos.y) - double(x._intersectionDestPos.y)));
    info("---> posSrcBallAttached = %s", Text(x._posSrcBallAttached).c_str());
    info("---> posDestBallAttached = %s", Text(def._posDestBallAttached).c_str());
    info("---> intersectionTime = %f", x._intersectionTime);
    info("---> endActionPos = %s", Text(x._endActionPos).c_str());
    info("---> mustJump = %s", Text(x._mustJump));
    info("---> cylinderHeight = %f", x._cylinderHeight);
    info("---> minDuration = %f", x._minDuration);
    info("---> sqrDistance = %f", x._sqrDistance);
    info("---> jumpHeight = %f", x._jumpHeight);
    info("---> jumpTopDuration = %f", x._jumpTopDuration);
    info("---> jumpDate = %f", x._jumpDate);
    info("---> takeBallDate = %f", x._takeBallDate);
    info("---> takeBallDuration = %f", x._takeBallDuration);
    info("---> endActionDate = %f", x._endActionDate);
    info("---> endActionDuration = %f", x._endActionDuration);
    info("---> canInteractWithBall = %s", Text(x._canInteractWithBall));
    info("---> mustDoAction = %s", Text(x._mustDoAction));
    info("---> jumpDate = %f", x._jumpDate);
    // A take that is not in the future has nothing to preview.
    if (x._takeBallDuration > 0.0) {
        const Trajectory& src = *_srcTrajectory;
        info("---> previewed master agent pos = %s",
             Text(TimingPosAt(src, src.GetCurrentTime() + x._takeBallDuration - clock.localDelay - f)).c_str());
    }
}

// Adds the player getters on top of the base ones. Each handler gets the base reference and casts
// it down, which holds because they are registered here with this very object. The unary plus
// turns each lambda into a plain function pointer, so handlers cannot capture anything, and the
// returned number is the count of Lua results.
void PlayerTiming::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    AbstractTiming::RegisterLuaMethods(table);
    // "__object" is the AbstractTiming part, as the base set it.
    AbstractTiming* const base = this;
    table.RegisterObjectFunctor("GetTakeBallDuration", base, +[](AbstractTiming& t, lua_State* L) {
        lua_pushnumber(L, static_cast<PlayerTiming&>(t).Chosen()._takeBallDuration);
        return 1;
    });
    table.RegisterObjectFunctor("GetCanInteractWithBall", base, +[](AbstractTiming& t, lua_State* L) {
        lua_pushboolean(L, static_cast<PlayerTiming&>(t).Chosen()._canInteractWithBall);
        return 1;
    });
    table.RegisterObjectFunctor("GetJumpSpeed", base, +[](AbstractTiming& t, lua_State* L) {
        LUA::PushVectorTable(L, static_cast<PlayerTiming&>(t).Chosen()._jumpSpeed);
        return 1;
    });
    table.RegisterObjectFunctor("MustDoAction", base, +[](AbstractTiming& t, lua_State* L) {
        lua_pushboolean(L, static_cast<PlayerTiming&>(t).Chosen()._mustDoAction);
        return 1;
    });
    table.RegisterObjectFunctor("GetJumpDate", base, +[](AbstractTiming& t, lua_State* L) {
        lua_pushnumber(L, static_cast<PlayerTiming&>(t).Chosen()._jumpDate);
        return 1;
    });
    table.RegisterObjectFunctor("GetTakeBallDate", base, +[](AbstractTiming& t, lua_State* L) {
        lua_pushnumber(L, static_cast<PlayerTiming&>(t).Chosen()._takeBallDate);
        return 1;
    });
    table.RegisterObjectFunctor("GetEndActionDuration", base, +[](AbstractTiming& t, lua_State* L) {
        // Goes through the method rather than the field, so scripts get the fallback to the
        // take-ball duration; the end date getter does the same.
        lua_pushnumber(L, static_cast<PlayerTiming&>(t).GetEndActionDuration());
        return 1;
    });
    table.RegisterObjectFunctor("GetEndActionPos", base, +[](AbstractTiming& t, lua_State* L) {
        LUA::PushVectorTable(L, static_cast<PlayerTiming&>(t).Chosen()._endActionPos);
        return 1;
    });
    table.RegisterObjectFunctor("MustJump", base, +[](AbstractTiming& t, lua_State* L) {
        lua_pushboolean(L, static_cast<PlayerTiming&>(t).Chosen()._mustJump);
        return 1;
    });
    table.RegisterObjectFunctor("GetEndActionDate", base, +[](AbstractTiming& t, lua_State* L) {
        lua_pushnumber(L, static_cast<PlayerTiming&>(t).GetEndActionDate());
        return 1;
    });
    table.RegisterObjectFunctor("GetInterceptType", base, +[](AbstractTiming& t, lua_State* L) {
        lua_pushnumber(L, static_cast<PlayerTiming&>(t).Chosen()._interceptType);
        return 1;
    });
    table.RegisterObjectFunctor("ConfigureLog", base, +[](AbstractTiming& t, lua_State* L) {
        // The two switches are read from positions 2 and 3 of the Lua stack, samples first and
        // summary second.
        const bool logSamples = CheckLuaBoolean(L, 2);
        const bool logSummary = CheckLuaBoolean(L, 3);
        static_cast<PlayerTiming&>(t).ConfigureLog(logSamples, logSummary);
        return 0;
    });
    table.RegisterObjectFunctor("GetIntersectionPos", base, +[](AbstractTiming& t, lua_State* L) {
        // Scripts receive the destination side of the meeting, the ball's hot point, not the
        // player's.
        LUA::PushVectorTable(L, static_cast<PlayerTiming&>(t).Chosen()._intersectionDestPos);
        return 1;
    });
}

} // namespace Zandor
