/*
 * Finds when a moving ball meets a backboard, a ring or a basket target, and builds the trajectory
 * that follows. For a ball in flight this takes two steps: ComputeCollisionTime scans the listed
 * objects, keeps the one met first and returns its time from the start of the flight, or -1;
 * ComputeCollision then reads that kept object, so it must come after a time query on the same
 * flight. Boards and rims send the ball on with a new speed, while entering a ring or reaching a
 * target hands it to a SmoothFunction. That approach ends after a set time in a ball dropping
 * straight down, which can post the score. The object lists are filled from parameter tables or by
 * script calls.
 */
#include "zandor/src/BasketCollisionCallbacks.h"

#include <cmath>
#include <cstdint>

#include <lua.hpp>

#include "library/dev/src/hsm/EventDef.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaState.h"
#include "zandor/src/BallCollisionCallbacks.h"
#include "zandor/src/BallFunction.h"
#include "zandor/src/PlayerMotionCallbacks.h"
#include "zandor/src/ZandorTrajectoryManager.h"
#include "zandor/src/ZandorLog.h"
#include "library/dev/src/sys/TimeModifier.h"

namespace Zandor {

namespace {

// Vectors shorter than 0.01 (squared length under 0.0001) become zero instead of being normalised,
// so callers must cope with a zero direction.
SPM::V3d FastUnit(SPM::V3d v)
{
    return v.GetSquaredLength() < 0.0001f ? SPM::V3d::Zero() : v.NormalizeFast();
}

// Height is y, so dropping it leaves the part of the motion that gravity along y doesn't change;
// dividing a distance by this speed then gives a time directly.
SPM::V3d HorizontalOf(const SPM::V3d& v)
{
    return SPM::V3d(v.x, 0.0f, v.z);
}

// The vector table at `arg`; "bad argument" for anything else.
SPM::V3d CheckedVector(lua_State* L, int arg)
{
    if (lua_type(L, arg) != LUA_TTABLE)
        throw LuaPlus::LuaArgumentError(arg, "bad argument");
    return LUA::GetV3d(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, arg));
}

// Tests the Lua type itself, so a numeric string such as "3" is refused although lua_tonumber
// would convert it.
double CheckedBasketNumber(lua_State* L, int arg)
{
    if (lua_type(L, arg) != LUA_TNUMBER)
        throw LuaPlus::LuaArgumentError(arg, "bad argument");
    return lua_tonumber(L, arg);
}

// Each entry of the list under `key`, the count read again after each one.
template <class Read>
void ReadEntries(const LuaPlus::LuaObject& table, const char* key, Read read)
{
    // A table or list that is absent or of another type counts as empty: the reader isn't called
    // and the caller's vector stays as it was.
    if (!table.IsTable())
        return;
    const LuaPlus::LuaObject list = table.GetByName(key);
    if (!list.IsTable())
        return;
    for (std::size_t i = 1; i <= list.GetN(); ++i)
        read(list.GetByIndex(static_cast<int>(i)));
}

// The zero vector is what remains if ReadVector writes nothing, so an incomplete entry still
// yields defined coordinates.
SPM::V3d EntryVector(const LuaPlus::LuaObject& entry, const char* key)
{
    SPM::V3d v = SPM::V3d::Zero();
    ReadVector(entry, key, v);
    return v;
}

double EntryNumber(const LuaPlus::LuaObject& entry, const char* key)
{
    double value = 0.0;
    ReadNumber(entry, key, value);
    return value;
}

// Posts only with both names set; an undefined event is logged.
void PostBasketEvent(GT::CollisionDataMap& data, double t, const char* event, const std::string& source,
                     const std::string& destination, const HSM::ParameterMap& parameters = {})
{
    if (source.empty() || destination.empty())
        return;
    // An undefined event costs only the event: the exception ends here, so the caller can still
    // return the trajectory it has built. Exceptions of other types pass through.
    try {
        PostEventAt(data, t, event, source, destination, parameters);
    } catch (const HSM::EventCreationException& e) {
        SYS_LOG_ERROR(GetLogger(), "BasketCollisionCallbacks", "[Collision] %s: %s", event, e.what());
    }
}

// Time to the ring point each ring gives along the ball's horizontal
// direction; -1 without horizontal speed.
template <class Offset>
double FirstRingTime(const BallFunction& f, const std::vector<BasketRing>& rings, BasketRing& hit, Offset offset)
{
    const SPM::V3d o = f.GetOrigin();
    const SPM::V3d h = HorizontalOf(f.GetOriginSpeed());
    const float s = h.GetLength();
    // Written as a negated test so that a NaN speed is turned away along with zero.
    if (!(s > 0.0f))
        return -1.0;
    // Below a horizontal speed of 0.01 this is the zero vector; the dot product in the loop is
    // then 0 for each ring and the result is -1.
    const SPM::V3d direction = FastUnit(h);
    double best = -1.0;
    for (const BasketRing& ring : rings) {
        // Only a ring still ahead, beyond its point: a ball bounced off the
        // rim starts there and would meet it again at once, again and again.
        const SPM::V3d toCenter(ring.center.x - o.x, 0.0f, ring.center.z - o.z);
        const float reach = offset(f, ring);
        if (!(SPM::V3d::Dot(toCenter, direction) > 0.0f) || !(toCenter.GetLength() > reach + 0.01f))
            continue;
        // The meeting point lies beyond the centre, on the far side as the ball flies. With the
        // centre 400 ahead, a reach of 20 and a speed of 0.5, the point is 420 away and m is 840.
        // Only horizontal distance enters the time.
        const SPM::V3d q = ring.center + direction * reach;
        const double m = double(SPM::V3d(q.x - o.x, 0.0f, q.z - o.z).GetLength()) / double(s);
        // The strict comparison keeps the ring listed first when two give the same time.
        if (std::isfinite(m) && m >= 0.0 && (best < 0.0 || m < best)) {
            best = m;
            hit = ring;
        }
    }
    return best;
}

// Scripts call with the callback's table, whose object is the wrapper.
template <class Callback, class Function = BallFunction>
Callback& CallbackOf(GT::AbstractCollisionCallback& self)
{
    // The cast is unchecked: Callback and Function must be the very pair the wrapper was made
    // with, otherwise the behaviour is undefined.
    return static_cast<CollisionCallback<Callback, Function>&>(self).GetCallback();
}

// A typed null passed at registration; the functors work on the object they receive as self.
GT::AbstractCollisionCallback* const kTableCallee = nullptr;

// The pointer parameter serves only to deduce Callback, so callers pass this and it is never read.
// Script arguments start at 2 because the callback's table is argument 1.
template <class Callback>
void RegisterRingMethods(LuaPlus::LuaObject& table, Callback*)
{
    table.RegisterObjectFunctor("AddRing", kTableCallee, +[](GT::AbstractCollisionCallback& self, lua_State* L) {
        auto& c = CallbackOf<Callback>(self);
        const SPM::V3d center = CheckedVector(L, 2);
        // Both arguments are checked before push_back runs, so a bad one throws and leaves the
        // list unchanged.
        c.rings.push_back(BasketRing{center, CheckedBasketNumber(L, 3)});
        return 0;
    });
    table.RegisterObjectFunctor("ClearRings", kTableCallee, +[](GT::AbstractCollisionCallback& self, lua_State*) {
        auto& c = CallbackOf<Callback>(self);
        c.rings.clear();
        return 0;
    });
}

// Appends to the rings already present; it doesn't clear them first.
void ReadRings(const LuaPlus::LuaObject& table, std::vector<BasketRing>& rings)
{
    ReadEntries(table, "rings", [&](const LuaPlus::LuaObject& entry) {
        rings.push_back(BasketRing{EntryVector(entry, "center"), EntryNumber(entry, "radius")});
    });
}

// The ball's speed off a board of normal n.
SPM::V3d BoardReboundSpeed(const SPM::V3d& v, const SPM::V3d& n, double restitution, double scale)
{
    // c is negative for a ball moving into the board. With a unit normal, subtracting (1 +
    // restitution) * c turns the normal speed c into -restitution * c: 0 stops it, 1 mirrors it.
    const float c = SPM::V3d::Dot(n, v);
    const SPM::V3d u = v - n * static_cast<float>((1.0 + restitution) * c);
    SPM::V3d out;
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<float>(u[i] * (1.0 + n[i] * (scale - 1.0)) / scale);
    return out;
}

// The ball's speed off the ring's edge.
SPM::V3d RingReboundSpeed(const SPM::V3d& v, double scale, double restitution)
{
    // Only the vertical speed changes sign; a positive scale keeps the horizontal direction. With
    // scale 0.5 and restitution 0.6, (2, -5, 0) becomes (1, 3, 0).
    return SPM::V3d(static_cast<float>(v.x * scale), static_cast<float>(-v.y * restitution),
                    static_cast<float>(v.z * scale));
}

// The speed the ball enters the ring with, turned by the ring's radius.
SPM::V3d EnterRingSpeed(const SPM::V3d& v, double radius)
{
    const float s = HorizontalOf(v).GetLength();
    // d is taken from the full speed, so a steep fall leaves it a short horizontal part. For v =
    // (3, -4, 0) and radius 20, s is 3, d is (0.6, 0, 0) once y is cleared, and the result is
    // (-0.6, -4, 0). Clearing y lets the vertical speed through untouched.
    SPM::V3d d = FastUnit(FastUnit(v) * static_cast<float>(radius));
    d.y = 0.0f;
    return v - d * (2.0f * s);
}

} // namespace

// --- board ---

double BallBoardCollisionCallback::ComputeCollisionTime(BallFunction& f)
{
    if (boardReboundScale == 0.0) {
        // Parameters never read: the rebound would divide by zero.
        if (!reportedScale)
            SYS_LOG_ERROR(GetLogger(), "BasketCollisionCallbacks", "[Collision] board rebound scale 0: no rebound");
        reportedScale = true;
        return -1.0;
    }
    const SPM::V3d o = f.GetOrigin();
    const SPM::V3d v = f.GetOriginSpeed();
    const float r = static_cast<float>(f.GetBallRadius());
    double best = -1.0;
    for (const BasketBoard& board : boards) {
        const double n = SPM::V3d::Dot(board.normal, v);
        // Only a ball moving against the normal can hit, so one already leaving the board isn't
        // caught by it again. A speed exactly along the board passes here with n = 0, and the
        // finite test on u below rejects it.
        if (!(n <= 0.0))
            continue;
        // The plane is moved out by the ball's radius so that the surface touches, not the centre.
        // With the board at x = 0, normal (1, 0, 0), radius 12, the ball at x = 100 and speed
        // -0.5, u is (12 - 100) / -0.5 = 176. The starting speed is used throughout, which fits a
        // normal at right angles to gravity.
        const double u = SPM::V3d::Dot(board.normal, board.center + board.normal * r - o) / n;
        if (!(u >= 0.0) || !std::isfinite(u) || (best >= 0.0 && u >= best))
            continue;
        // Tested before best is taken, so a plane met too low doesn't hide another board that is
        // met later.
        if (f.ComputePos(u).y > f.GetBallRadius()) {
            best = u;
            hitBoard = board;
        }
    }
    // A rebound that is no number (a scale near 0, say) is no collision.
    if (best >= 0.0 &&
        !BoardReboundSpeed(f.ComputeSpeed(best), hitBoard.normal, boardRestitution, boardReboundScale).IsFinite())
        return -1.0;
    return best;
}

// Repeats the rebound that ComputeCollisionTime has already found finite, with the same hitBoard.
// The event needs the new flight, because its origin is sent as the hit position.
GT::TrajectoryFunction* BallBoardCollisionCallback::ComputeCollision(const BallFunction& f, double t,
                                                                     GT::CollisionDataMap& data) const
{
    const SPM::V3d out =
        BoardReboundSpeed(f.ComputeSpeed(t), hitBoard.normal, boardRestitution, boardReboundScale);
    GT::TrajectoryFunction* const next = ContinueBall(f, t, out, f.ComputePos(t));
    if (next)
        PostBasketEvent(data, t, "OnBallHitBasketBoard", eventSource, eventDest,
                        HSM::ParameterMap{{"_hitPos", next->GetOrigin()}});
    return next;
}

void BallBoardCollisionCallback::ReadParameters(const LuaPlus::LuaObject& table)
{
    ReadEntries(table, "boards", [&](const LuaPlus::LuaObject& entry) {
        boards.push_back(BasketBoard{EntryVector(entry, "center"), EntryVector(entry, "normal")});
    });
    ReadNumber(table, "boardReboundScale", boardReboundScale, 1.0);
    ReadNumber(table, "boardRestitution", boardRestitution, 1.0);
    ReadString(table, "eventSource", eventSource);
    ReadString(table, "eventDest", eventDest);
}

void BallBoardCollisionCallback::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    table.RegisterObjectFunctor("AddBoard", kTableCallee, +[](GT::AbstractCollisionCallback& self, lua_State* L) {
        auto& c = CallbackOf<BallBoardCollisionCallback, BallFunction>(self);
        const SPM::V3d center = CheckedVector(L, 2);
        c.boards.push_back(BasketBoard{center, CheckedVector(L, 3)});
        return 0;
    });
    table.RegisterObjectFunctor("ClearBoards", kTableCallee, +[](GT::AbstractCollisionCallback& self, lua_State*) {
        auto& c = CallbackOf<BallBoardCollisionCallback, BallFunction>(self);
        c.boards.clear();
        return 0;
    });
}

// --- rings ---

double BallEnterRingCollisionCallback::ComputeCollisionTime(BallFunction& f)
{
    // The offset puts the ball's edge, not its centre, at the far inner rim: ring radius 23 and
    // ball radius 12 place the centre 11 beyond the middle. A ball wider than the ring gives a
    // negative offset, a point before the middle.
    const double t = FirstRingTime(f, rings, hitRing, [](const BallFunction& ball, const BasketRing& ring) {
        return static_cast<float>(ring.radius - ball.GetBallRadius());
    });
    // Checks the same speed and position that ComputeCollision will hand to the SmoothFunction, so
    // a NaN or infinity ends as no collision instead of entering the next trajectory.
    if (t >= 0.0 && !(EnterRingSpeed(f.GetOriginSpeed(), hitRing.radius).IsFinite() && f.ComputePos(t).IsFinite()))
        return -1.0;
    return t;
}

GT::TrajectoryFunction* BallEnterRingCollisionCallback::ComputeCollision(const BallFunction& f, double t,
                                                                         GT::CollisionDataMap& data) const
{
    auto* const smooth = dynamic_cast<SmoothFunction*>(ObtainFunction("SmoothFunction"));
    // Without a SmoothFunction nothing follows, and no event is posted either.
    if (!smooth)
        return nullptr;
    smooth->Setup(f.GetSenderGhostId(), f.GetBallRadius(), hitRing.center);
    smooth->SetOriginSpeed(EnterRingSpeed(f.GetOriginSpeed(), hitRing.radius));
    smooth->SetOrigin(f.ComputePos(t));
    PostBasketEvent(data, t, "OnBallHitRing", eventSource, eventDest);
    return smooth;
}

void BallEnterRingCollisionCallback::ReadParameters(const LuaPlus::LuaObject& table)
{
    ReadRings(table, rings);
    ReadString(table, "eventSource", eventSource);
    ReadString(table, "eventDest", eventDest);
}

void BallEnterRingCollisionCallback::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    RegisterRingMethods(table, this);
}

double BallExitRingCollisionCallback::ComputeCollisionTime(BallFunction& f)
{
    // Here the ball's centre itself travels to the far rim, the full ring radius beyond the
    // middle, so for the same ring this time is later than the one for entering.
    const double t = FirstRingTime(
        f, rings, hitRing, [](const BallFunction&, const BasketRing& ring) { return static_cast<float>(ring.radius); });
    if (t >= 0.0 && !(RingReboundSpeed(f.ComputeSpeed(t), ringReboundScale, ringRestitution).IsFinite() &&
                      f.ComputePos(t).IsFinite()))
        return -1.0;
    return t;
}

GT::TrajectoryFunction* BallExitRingCollisionCallback::ComputeCollision(const BallFunction& f, double t,
                                                                        GT::CollisionDataMap& data) const
{
    const SPM::V3d out = RingReboundSpeed(f.ComputeSpeed(t), ringReboundScale, ringRestitution);
    GT::TrajectoryFunction* const next = ContinueBall(f, t, out, f.ComputePos(t));
    const SYS::AbstractTimeModifier* const gameTime = GetTrajectoryServices().gameTime;
    // Without a game time service the delay is 0, and both OnBallHitRing posts below carry the
    // time t.
    const double delay = gameTime ? gameTime->GetExtraTime() : 0.0;
    PostBasketEvent(data, t, "OnBallHitRing", eventSource, eventDest);
    // The added 1 places the miss after the hit. With t = 840 and an extra time of 40, the three
    // posts are at 840, 841 and 800.
    PostBasketEvent(data, t + 1.0, "OnBallMissBasket", eventSource, eventDest);
    PostBasketEvent(data, t - delay, "OnBallHitRing", eventSource, eventDest);
    return next;
}

void BallExitRingCollisionCallback::ReadParameters(const LuaPlus::LuaObject& table)
{
    ReadRings(table, rings);
    ReadString(table, "eventSource", eventSource);
    ReadString(table, "eventDest", eventDest);
    ReadNumber(table, "ringReboundScale", ringReboundScale, 1.0);
    ReadNumber(table, "ringRestitution", ringRestitution, 1.0);
}

void BallExitRingCollisionCallback::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    RegisterRingMethods(table, this);
}

// --- basket target ---

double BallBasketCollisionCallback::ComputeCollisionTime(BallFunction& f)
{
    const SPM::V3d o = f.GetOrigin();
    const SPM::V3d h = HorizontalOf(f.GetOriginSpeed());
    const float s = h.GetLength();
    if (!(s > 0.0f))
        return -1.0;
    double best = -1.0;
    for (const SPM::V3d& target : targets) {
        const SPM::V3d d(target.x - o.x, 0.0f, target.z - o.z);
        // Ahead means within 90 degrees of the horizontal flight direction. A target straight
        // above or below the start gives 0 and is skipped, so a flight starting at its target
        // doesn't meet it again.
        if (!(SPM::V3d::Dot(d, h) > 0.0f))
            continue;
        const double u = double(d.GetLength()) / double(s);
        if (!(u >= 0.0) || (best >= 0.0 && u >= best))
            continue;
        // A target counts only if the ball is falling by then. At u = 600 under a gravity of
        // -0.000981, a starting vertical speed of 0.4 has become about -0.19 and qualifies, while
        // 0.7 is still about 0.11 and doesn't. The finite tests keep unusable values out of the
        // SmoothFunction.
        if (f.ComputeSpeed(u).y < 0.0f && f.ComputeSpeed(u).IsFinite() && f.ComputePos(u).IsFinite()) {
            best = u;
            hitTarget = target;
        }
    }
    return best;
}

// The approach starts with the ball's actual speed and position at t, so the motion joins up
// without a jump in the values passed on. This change of trajectory posts no event.
GT::TrajectoryFunction* BallBasketCollisionCallback::ComputeCollision(const BallFunction& f, double t,
                                                                      GT::CollisionDataMap&) const
{
    auto* const smooth = dynamic_cast<SmoothFunction*>(ObtainFunction("SmoothFunction"));
    if (!smooth)
        return nullptr;
    smooth->Setup(f.GetSenderGhostId(), f.GetBallRadius(), hitTarget);
    smooth->SetOriginSpeed(f.ComputeSpeed(t));
    smooth->SetOrigin(f.ComputePos(t));
    return smooth;
}

void BallBasketCollisionCallback::ReadParameters(const LuaPlus::LuaObject& table)
{
    ReadEntries(table, "targets", [&](const LuaPlus::LuaObject& entry) {
        // Each entry is itself the vector. One that isn't a table is still added, as the zero
        // vector, so the list keeps its length.
        SPM::V3d v = SPM::V3d::Zero();
        if (entry.IsTable())
            v = LUA::GetV3d(entry);
        targets.push_back(v);
    });
}

void BallBasketCollisionCallback::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    table.RegisterObjectFunctor("AddTarget", kTableCallee, +[](GT::AbstractCollisionCallback& self, lua_State* L) {
        auto& c = CallbackOf<BallBasketCollisionCallback, BallFunction>(self);
        c.targets.push_back(CheckedVector(L, 2));
        return 0;
    });
    table.RegisterObjectFunctor("ClearTargets", kTableCallee, +[](GT::AbstractCollisionCallback& self, lua_State*) {
        auto& c = CallbackOf<BallBasketCollisionCallback, BallFunction>(self);
        c.targets.clear();
        return 0;
    });
}

// --- smooth enter basket ---

double SmoothEnterBasketCollisionCallback::ComputeCollisionTime(SmoothFunction&) const
{
    // The approach ends after a configured time, whatever the ball's position. A NaN or infinite
    // setting means no end, and the initial 0 means an end at once.
    return std::isfinite(collisionTime) ? collisionTime : -1.0;
}

GT::TrajectoryFunction* SmoothEnterBasketCollisionCallback::ComputeCollision(const SmoothFunction& f, double t,
                                                                             GT::CollisionDataMap& data) const
{
    const SPM::V3d p = f.ComputePos(t);
    auto* const ball = dynamic_cast<BallFunction*>(ObtainFunction("BallFunction"));
    if (!ball)
        return nullptr;
    // The rotation reached at t is carried over so the ball doesn't visibly turn at the change;
    // the zero axis and speeds then leave it without spin.
    ball->Setup(f.GetSenderGhostId(), f.ComputeRotationMatrix(t), SPM::V3d::Zero(), 0.0, f.GetBallRadius(), 0.0);
    // Sideways speed is dropped, so the ball falls straight down from p.
    ball->SetOriginSpeed(SPM::V3d(0.0f, f.ComputeSpeed(t).y, 0.0f));
    ball->SetOrigin(p);
    // With no event to post, the basket search is skipped, and so is the error for an empty basket
    // list.
    if (eventSource.empty() || eventDest.empty())
        return ball;
    const ScoringBasket* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (const ScoringBasket& basket : baskets) {
        const float distance = (basket.center - p).GetLength();
        // The full distance, height included, decides, and the basket listed first wins a tie.
        // There is no upper limit: with a single basket listed, that one scores however far away
        // it is.
        if (!nearest || distance < nearestDistance) {
            nearest = &basket;
            nearestDistance = distance;
        }
    }
    if (!nearest) {
        SYS_LOG_ERROR(GetLogger(), "BasketCollisionCallbacks",
                      "[Collision] OnBallEnterBasket: no basket to score in, nothing posted");
        return ball;
    }
    const double sender = f.GetSenderGhostId();
    // Converting a double outside the 32-bit range is undefined, so the range is tested first: 7.0
    // gives 7, while -1, NaN and 4294967296 give 0.
    const std::uint32_t shooter =
        std::isfinite(sender) && sender >= 0.0 && sender < 4294967296.0 ? static_cast<std::uint32_t>(sender) : 0u;
    PostBasketEvent(data, t, "OnBallEnterBasket", eventSource, eventDest,
                    HSM::ParameterMap{{"_teamBasketBallEnteredId", nearest->teamId}, {"_lastGhostShooterId", shooter}});
    return ball;
}

void SmoothEnterBasketCollisionCallback::ReadParameters(const LuaPlus::LuaObject& table)
{
    ReadEntries(table, "baskets", [&](const LuaPlus::LuaObject& entry) {
        baskets.push_back(ScoringBasket{EntryVector(entry, "center"), EntryNumber(entry, "teamId")});
    });
    ReadNumber(table, "collisionTime", collisionTime);
    ReadString(table, "eventSource", eventSource);
    ReadString(table, "eventDest", eventDest);
}

void SmoothEnterBasketCollisionCallback::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    table.RegisterObjectFunctor("AddBasket", kTableCallee, +[](GT::AbstractCollisionCallback& self, lua_State* L) {
        // SmoothFunction has to be named, since the BallFunction default of CallbackOf would cast
        // to a different wrapper type.
        auto& c = CallbackOf<SmoothEnterBasketCollisionCallback, SmoothFunction>(self);
        const SPM::V3d center = CheckedVector(L, 2);
        c.baskets.push_back(ScoringBasket{center, CheckedBasketNumber(L, 3)});
        return 0;
    });
    table.RegisterObjectFunctor("ClearBaskets", kTableCallee, +[](GT::AbstractCollisionCallback& self, lua_State*) {
        auto& c = CallbackOf<SmoothEnterBasketCollisionCallback, SmoothFunction>(self);
        c.baskets.clear();
        return 0;
    });
}

} // namespace Zandor
