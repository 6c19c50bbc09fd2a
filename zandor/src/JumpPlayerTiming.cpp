/*
 * A search over waiting and flight times finds when and how fast a player must jump for the hands
 * to meet a moving ball. ComputeIntersection runs the search and stores the first jump that passes
 * its tests; the getters and the Lua functions then read the stored result. Reset prepares the
 * object for another pair of trajectories, and ForgetTrajectory must be called before one of them
 * is deleted, because only plain pointers are kept. Dates and durations include the clock's frame
 * and delay terms, read through TimingClock.
 */
#include "zandor/src/JumpPlayerTiming.h"

#include <cmath>
#include <cstdint>

#include <lua.hpp>

#include "library/dev/src/gametools/Trajectory.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "zandor/src/LuaArguments.h"
#include "zandor/src/PlayerTiming.h"
#include "zandor/src/PlayerTimingDef.h"
#include "zandor/src/ZandorLog.h"

namespace Zandor {

JumpPlayerTiming::JumpPlayerTiming(const std::string& ownerName, const std::string& timingName, Trajectory* src,
                                   Trajectory* dest)
    : AbstractTiming(ownerName, timingName), _srcTrajectory(src), _destTrajectory(dest)
{
}

std::shared_ptr<AbstractTiming> JumpPlayerTiming::Clone(const std::string& ownerName, const std::string& timingName,
                                                        Trajectory* src, Trajectory* dest) const
{
    // The clone takes the names and trajectories it is given and nothing of this object's result,
    // so it needs its own search.
    return std::make_shared<JumpPlayerTiming>(ownerName, timingName, src, dest);
}

void JumpPlayerTiming::Reset(const std::string& ownerName, const std::string& timingName, Trajectory* src,
                             Trajectory* dest)
{
    AbstractTiming::Reset(ownerName, timingName, src, dest);
    _srcTrajectory = src;
    _destTrajectory = dest;
    // The search only ever sets this flag to true, so Reset has to clear it before the object is
    // used again.
    _hasFoundJump = false;
    _gravity = SPM::V3d::Zero();
}

void JumpPlayerTiming::ForgetTrajectory(const Trajectory* trajectory)
{
    // Both pointers are tested, since the same trajectory may serve as source and destination.
    if (_srcTrajectory == trajectory)
        _srcTrajectory = nullptr;
    if (_destTrajectory == trajectory)
        _destTrajectory = nullptr;
}

bool JumpPlayerTiming::ComputeIntersection(const PlayerTimingDef& def, double)
{
    if (!_srcTrajectory || !_destTrajectory) {
        SYS_LOG_ERROR(GetLogger(), "PlayerTiming",
                      "JumpPlayerTiming::ComputeIntersection called without trajectory for %s.%s (deleted)",
                      _ownerName.c_str(), _timingName.c_str());
        return false;
    }
    const Trajectory& jumper = *_srcTrajectory;
    const Trajectory& ball = *_destTrajectory;
    // Gravity is kept as a positive y and subtracted in the flight formulas below; turning its
    // sign would mean changing them all.
    _gravity = SPM::V3d(0.0f, static_cast<float>(def._g), 0.0f);
    const SPM::V3d p0 = TimingPosAt(jumper, jumper.GetCurrentTime());
    // This is the time a jump at the highest vertical speed takes to return to its starting
    // height. It bounds impulsion and flight together: with 1000 here and an impulsion of 300, the
    // flight stays under 700.
    const double longest = 2.0 * def._maxVerticalJumpSpeed / def._g;
    const double impulsion = def._impulsionAnimDuration;
    const double maxWait = def._maxWaitingDuration;
    // Without gravity, or with an airtime that is no number, the search has
    // no bound.
    if (!(def._g > 0.0) || !std::isfinite(longest) || !std::isfinite(impulsion) || !std::isfinite(maxWait))
        return false;
    const double enter = ball.GetNextCollisionDataTime("OnBallEnterBasket");
    const double miss = ball.GetNextCollisionDataTime("OnBallMissBasket");
    const double ball0 = ball.GetCurrentTime();
    if (maxWait < 0.0)
        return false;

    const SPM::V3d& hands = def._posSrcJumpBallAttached;
    // Waiting times are tried from the shortest up, and flight times likewise for each, so the
    // first match has the least wait. Multiplying a counter by the step avoids the rounding error
    // that repeated addition would build up.
    for (std::int64_t i = 0;; ++i) {
        const double w = i * kSearchStep;
        // The negated tests here and below also stop or reject on a value that is not a number,
        // for which every comparison is false.
        if (!(w <= maxWait))
            break;
        for (std::int64_t k = 0;; ++k) {
            const double u = impulsion + static_cast<double>(k) * kSearchStep;
            if (!(u < longest))
                break;
            const double a = u - impulsion;
            // The ball keeps moving while the player waits, gathers for the jump and flies, so it
            // is looked up after all three.
            const double ballTime = ball0 + w + kBallLead + u;
            const SPM::V3d b = TimingPosAt(ball, ballTime);
            // The first pass of the inner loop has no flight time, and the speed below would
            // divide by it.
            if (a == 0.0)
                continue;
            SPM::V3d toBall = b - p0;
            // Height is dropped so that the player turns towards the ball on the ground plane
            // only.
            toBall.y = 0.0f;
            const SPM::V3d dir = toBall.GetNormalizedFast();
            const SPM::V3d h0 = TurnHotPoint(hands, dir);
            const SPM::V3d a0 = p0 + h0;
            const float af = static_cast<float>(a);
            // This solves b = a0 + v * a - g * a * a / 2 for v. To rise 1 in a flight of 0.5 with
            // gravity 10, the vertical speed is 2 + 2.5 = 4.5, and 2.25 - 1.25 gives back the 1.
            const SPM::V3d v = (b - a0) / af + _gravity * (0.5f * af);
            const float horizontal = SPM::V3d(v.x, 0.0f, v.z).GetLength();
            if (!(horizontal <= def._maxHorizontalJumpSpeed) || !(v.y <= def._maxVerticalJumpSpeed) ||
                !(v.GetLength() < def._maxJumpSpeed))
                continue;
            // The same flight is applied to the body, without the hands' offset; a catch that
            // would put it at or below height 0 is refused.
            const SPM::V3d body = p0 + v * af - _gravity * (0.5f * af * af);
            if (!(body.y > 0.0f))
                continue;
            const SPM::V3d reach = body + h0;
            SPM::V3d gap = reach - b;
            const float height = gap.y;
            gap.y = 0.0f;
            // The hands reach the ball exactly by construction: only the
            // rounding of v separates them, so the ball may sit a hair above.
            if (!(gap.GetLength() < kCatchReach) || !(height > -kHandsTolerance) || !(height < hands.y))
                continue;
            // A falling ball is caught only once it has passed the basket.
            const SPM::V3d speed = TimingSpeedAt(ball, ballTime);
            // A falling ball at time 1100 is refused if its basket entry is at 1200, while a
            // rising one is accepted at that time.
            if (speed.y < 0.0f && !(ballTime > enter && ballTime > miss))
                continue;
            const TimingClock clock = TimingClock::Read();
            _hasFoundJump = true;
            _jumpSpeed = v;
            // With a frame step of 16, a wait of 100, an impulsion of 300 and a flight of 400,
            // take-off comes after 416 and the catch after 816.
            _takeOffDuration = clock.graphicDt + w + impulsion;
            _jumpDate = clock.now + clock.localDelay + _takeOffDuration;
            _takeBallDuration = clock.graphicDt + impulsion + w + a;
            return true;
        }
    }
    return false;
}

double JumpPlayerTiming::GetTakeBallDate() const
{
    const TimingClock clock = TimingClock::Read();
    // The clock is read at the call, so the date is counted from the moment of asking, unlike
    // _jumpDate, which is fixed when the search succeeds.
    return clock.now + _takeBallDuration + clock.localDelay;
}

double JumpPlayerTiming::GetEndActionDuration() const
{
    const TimingClock clock = TimingClock::Read();
    // No gravity yet: the flight term would divide by zero.
    const double flight = _gravity.y != 0.0f ? 2.0 * _jumpSpeed.y / _gravity.y : 0.0;
    // The flight term is the time back to take-off height: a vertical speed of 4.5 with gravity 10
    // gives 0.9.
    return flight + _takeOffDuration + clock.localDelay;
}

SPM::V3d JumpPlayerTiming::GetIntersectionPos() const
{
    if (!_srcTrajectory)
        return SPM::V3d::Zero();
    // The place comes from the jumper's own trajectory at the catch time, not from the ball's.
    return TimingPosAt(*_srcTrajectory, _srcTrajectory->GetCurrentTime() + _takeBallDuration);
}

void JumpPlayerTiming::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    AbstractTiming::RegisterLuaMethods(table);
    // "__object" is the AbstractTiming part, as the base set it.
    AbstractTiming* const base = this;
    // The functor gets the base type, and the downcast holds because the object registered with it
    // is this one. Each lambda returns the number of values it pushed for Lua.
    table.RegisterObjectFunctor("GetTakeBallDuration", base, +[](AbstractTiming& t, lua_State* L) {
        lua_pushnumber(L, static_cast<JumpPlayerTiming&>(t)._takeBallDuration);
        return 1;
    });
    table.RegisterObjectFunctor("GetCanInteractWithBall", base, +[](AbstractTiming& t, lua_State* L) {
        lua_pushboolean(L, static_cast<JumpPlayerTiming&>(t)._hasFoundJump);
        return 1;
    });
    table.RegisterObjectFunctor("GetJumpSpeed", base, +[](AbstractTiming& t, lua_State* L) {
        LUA::PushVectorTable(L, static_cast<JumpPlayerTiming&>(t)._jumpSpeed);
        return 1;
    });
    // The answer is fixed and does not depend on a jump having been found; GetCanInteractWithBall
    // tells that.
    table.RegisterObjectFunctor("MustDoAction", base, +[](AbstractTiming&, lua_State* L) {
        lua_pushboolean(L, 1);
        return 1;
    });
    table.RegisterObjectFunctor("GetJumpDate", base, +[](AbstractTiming& t, lua_State* L) {
        lua_pushnumber(L, static_cast<JumpPlayerTiming&>(t)._jumpDate);
        return 1;
    });
    table.RegisterObjectFunctor("GetTakeBallDate", base, +[](AbstractTiming& t, lua_State* L) {
        lua_pushnumber(L, static_cast<JumpPlayerTiming&>(t).GetTakeBallDate());
        return 1;
    });
    table.RegisterObjectFunctor("GetEndActionDuration", base, +[](AbstractTiming& t, lua_State* L) {
        lua_pushnumber(L, static_cast<JumpPlayerTiming&>(t).GetEndActionDuration());
        return 1;
    });
    table.RegisterObjectFunctor("GetEndActionPos", base, +[](AbstractTiming&, lua_State* L) {
        LUA::PushVectorTable(L, SPM::V3d::Zero());
        return 1;
    });
    table.RegisterObjectFunctor("MustJump", base, +[](AbstractTiming&, lua_State* L) {
        lua_pushboolean(L, 1);
        return 1;
    });
    table.RegisterObjectFunctor("GetEndActionDate", base, +[](AbstractTiming&, lua_State* L) {
        lua_pushnumber(L, 0.0);
        return 1;
    });
    // Arguments 2 and 3 are checked but not stored, and Lua gets no result.
    table.RegisterObjectFunctor("ConfigureLog", base, +[](AbstractTiming&, lua_State* L) {
        CheckLuaBoolean(L, 2);
        CheckLuaBoolean(L, 3);
        return 0;
    });
    table.RegisterObjectFunctor("GetIntersectionPos", base, +[](AbstractTiming& t, lua_State* L) {
        LUA::PushVectorTable(L, static_cast<JumpPlayerTiming&>(t).GetIntersectionPos());
        return 1;
    });
}

} // namespace Zandor
