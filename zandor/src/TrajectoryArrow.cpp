/*
 * Draws the first function of a trajectory as a dashed arrow built from recycled level elements. A
 * pool keeps its elements in two groups, free and in use, and an arrow borrows its head and body
 * pieces from two such pools. Rebuild gives the old pieces back, finds the end time, then walks
 * back from it in steps of one body length and fills every second step. Sizes set from a script
 * take effect at the next rebuild. Because a level can delete elements under a pool, kept pointers
 * are tested for life before use.
 */
#include "zandor/src/TrajectoryArrow.h"

#include <cmath>
#include <limits>

#include <lua.hpp>

#include "library/dev/src/gametools/Trajectory.h"
#include "library/dev/src/gametools/TrajectoryFunction.h"
#include "library/dev/src/gametools/TrajectoryManager.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/ElementLua.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/sys/Color.h"
#include "zandor/src/LuaArguments.h"
#include "zandor/src/TrajectoryFunction.h"
#include "zandor/src/ZandorLog.h"

namespace Zandor {

namespace {

// Sizes of the piece models: a piece is drawn at exactly the wanted size.
constexpr float kBodyModelWidth = 80.0f;
constexpr float kBodyModelDepth = 30.0f;
// The divisor for the scale along the piece: a wanted body height of 100 gives 100 / 50 = 2.
constexpr float kBodyModelLength = 50.0f;
constexpr float kHeadModelWidth = 200.0f;
constexpr float kHeadModelDepth = 30.0f;
constexpr float kHeadModelLength = 200.0f;

// Both points are dropped to y 0, so a ball high above the target counts as being at it.
float GroundDistance(SPM::V3d a, SPM::V3d b)
{
    a.y = 0.0f;
    b.y = 0.0f;
    return (a - b).GetLength();
}

// The step of one length at the speed; infinite below 0.01 cm/ms.
double TimeStep(float length, const SPM::V3d& speed)
{
    // The inverse is 0 for a speed too small to divide by. The infinite step then puts the
    // caller's next time at minus infinity, which fails its comparisons and ends the walk. At
    // speed 2 a length of 50 takes 25.
    const float inverse = speed.GetInverseLength();
    return inverse > 0.0f ? length * inverse : std::numeric_limits<double>::infinity();
}

// Lays one piece along the chord from time a to time b, both counted from the function's start.
// The piece points from a to b, so the order matters: body pieces pass the later time first and
// face back along the flight, the head passes the earlier time first and faces forward.
void PlacePiece(LSD::Element* element, const GT::TrajectoryFunction& f, const SPM::V3d& scale, double a, double b,
                float depth)
{
    // A pool without elements yields null, and the head is passed on here untested.
    if (!element)
        return;
    const SPM::V3d pa = f.ComputePos(a);
    const SPM::V3d pm = f.ComputePos((a + b) * 0.5);
    const SPM::V3d pb = f.ComputePos(b);
    SPM::V3d dir = pb - pa;
    dir.NormalizeOrZero();
    // A direction close to straight up would be nearly parallel to the usual up vector and leave
    // the basis undefined, so z takes its place.
    const SPM::V3d up = SPM::V3d::Dot(dir, SPM::V3d(0.0f, 1.0f, 0.0f)) >= 0.99f ? SPM::V3d(0.0f, 0.0f, 1.0f)
                                                                                : SPM::V3d(0.0f, 1.0f, 0.0f);
    SPM::Mtx3 basis;
    basis.SetFromAtAndUp(dir, up);
    SPM::Mtx4x3 m(basis, pb + (pm - pa) - dir * (depth * scale.z));
    // The axes are scaled after the position is set, so the scale stretches the model without
    // moving the piece.
    m.right *= scale.x;
    m.up *= scale.y;
    m.at *= scale.z;
    element->SetMatrix(m);
}

// An optional target position at the index.
bool TargetArgument(lua_State* L, int index, SPM::V3d& target)
{
    // Absent and nil both mean no target; target is then left untouched and must not be read.
    if (lua_isnoneornil(L, index))
        return false;
    CheckLuaTable(L, index);
    target = LUA::ToV3d(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), index));
    return true;
}

} // namespace

ArrowPool::ArrowPool(LSD::LevelEngine* level, const std::string& definitionName)
    : level(level), definitionName(definitionName)
{
}

// Only free elements are destroyed here. A borrower has to release its pieces while the pool still
// exists, as the arrow's destructor does before its shared pointers go.
ArrowPool::~ArrowPool()
{
    for (LSD::Element* element : free)
        Destroy(element);
}

bool ArrowPool::IsAlive(const LSD::Element* element) const
{
    return element && LSD::IsLiveElement(element);
}

// The life test comes first because the name is read from the element itself.
void ArrowPool::Destroy(LSD::Element* element)
{
    if (!IsAlive(element))
        return;
    // Outside the current level (none loaded) the element is the pool's alone.
    if (level && level->FindElement(element->GetName()) == element)
        level->DeleteElement(element);
    else
        delete element;
}

LSD::Element* ArrowPool::Acquire()
{
    // Dead elements are dropped only as they reach the back of the list; those further in wait for
    // their turn.
    while (!free.empty() && !IsAlive(free.back()))
        free.pop_back();
    if (free.empty()) {
        // A definition the level does not have is asked for once (the level
        // warns then), not again for every piece of every rebuild.
        if (!level || definitionMissing)
            return nullptr;
        // The count goes up only on success and does not fall on deletion, so a pool does not
        // repeat a name: definition "Dash" gives Dash0, then Dash1, even if Dash0 is gone.
        LSD::Element* const created =
            level->CreateElement(definitionName, definitionName + std::to_string(createdCount), true);
        if (!created) {
            definitionMissing = true;
            return nullptr;
        }
        // A new element starts hidden and goes through the free list, so new and recycled ones
        // leave by the same path below, which shows them.
        created->SetAttribute(LSD::Key::IsInvisible, 1.0);
        created->SetRenderColor(::GetColorByString(renderColor));
        free.push_back(created);
        ++createdCount;
    }
    LSD::Element* const element = free.back();
    free.pop_back();
    inUse.insert(element);
    element->SetAttribute(LSD::Key::IsInvisible, 0.0);
    return element;
}

void ArrowPool::Release(LSD::Element* element)
{
    // The erase tells whether the element was borrowed from this pool, so a second release or a
    // foreign element changes nothing. A dead one leaves the in-use set but does not become free.
    if (inUse.erase(element) != 0 && IsAlive(element))
        free.push_back(element);
}

// Looks only in the free list: an element in use has to be released first, otherwise the call does
// nothing.
void ArrowPool::Delete(LSD::Element* element)
{
    for (auto it = free.begin(); it != free.end(); ++it)
        if (*it == element) {
            free.erase(it);
            Destroy(element);
            return;
        }
}

void ArrowPool::SetRenderColor(const std::string& text)
{
    // Kept for elements created later; the loops recolour the existing ones, including those lent
    // to other arrows that share the pool.
    renderColor = text;
    const std::uint32_t colour = ::GetColorByString(text);
    for (LSD::Element* element : inUse)
        if (IsAlive(element))
            element->SetRenderColor(colour);
    for (LSD::Element* element : free)
        if (IsAlive(element))
            element->SetRenderColor(colour);
}

// Without a Lua state the arrow works from C++ alone and its Lua object stays empty.
TrajectoryArrow::TrajectoryArrow(std::shared_ptr<ArrowPool> headPool, std::shared_ptr<ArrowPool> bodyPool,
                                 LuaPlus::LuaState* state)
    : headPool(std::move(headPool)), bodyPool(std::move(bodyPool))
{
    if (state) {
        luaObject.AssignNewTable(state);
        LuaPlus::BindObject(luaObject, this);
        RegisterLuaMethods();
    }
}

TrajectoryArrow::~TrajectoryArrow()
{
    ReleaseTrajectoryArrow();
    // A script may keep the table longer than the arrow lives, so its link to the arrow is cut.
    if (luaObject.IsTable())
        luaObject.SetNil("__object");
}

// The target is used for this rebuild only and is not stored. A null value removes the old arrow
// and draws none.
void TrajectoryArrow::SetTrajectory(GT::Trajectory* value, const SPM::V3d* target)
{
    trajectory = value;
    // The old connection goes first, so a null value or a missing manager leaves no connection
    // behind.
    trajectoryGone.disconnect();
    GT::TrajectoryManager* const manager = GetTrajectoryServices().trajectories;
    if (value && manager)
        trajectoryGone = manager->trajectoryDeleted.connect([this](GT::Trajectory* gone) {
            // The notice comes for other trajectories too, hence the comparison. Only the pointer
            // is cleared; the pieces stay where they are until the next rebuild or release.
            if (gone == trajectory)
                trajectory = nullptr;
        });
    Rebuild(target);
}

void TrajectoryArrow::ReturnPieces()
{
    auto giveBack = [](ArrowPool* pool, LSD::Element* element) {
        if (!pool || !element)
            return;
        // Release leaves visibility alone, so the piece is hidden here. A dead piece skips this
        // but still goes to Release, which takes it out of the in-use set.
        if (pool->IsAlive(element))
            element->SetAttribute(LSD::Key::IsInvisible, 1.0);
        pool->Release(element);
    };
    giveBack(headPool.get(), head);
    head = nullptr;
    for (LSD::Element* piece : body)
        giveBack(bodyPool.get(), piece);
    body.clear();
}

double TrajectoryArrow::NearestTime(const GT::TrajectoryFunction& f, const SPM::V3d* target)
{
    const double duration = f.GetEndTime() - f.GetBeginTime();
    if (!target)
        return duration;
    double lo = 0.0;
    double hi = duration;
    double mid = duration * 0.5;
    float dLo = GroundDistance(*target, f.ComputePos(lo));
    float dMid = GroundDistance(*target, f.ComputePos(mid));
    float dHi = GroundDistance(*target, f.ComputePos(hi));
    while (std::fabs(hi - lo) > 0.1) {
        // A tie keeps the later half.
        if (dHi <= dLo) {
            lo = mid;
            dLo = dMid;
        } else {
            hi = mid;
            dHi = dMid;
        }
        mid = (lo + hi) * 0.5;
        dMid = GroundDistance(*target, f.ComputePos(mid));
    }
    return mid;
}

void TrajectoryArrow::Rebuild(const SPM::V3d* target)
{
    // Giving the pieces back first lets this rebuild reuse them, and makes every early return
    // below leave no arrow.
    ReturnPieces();
    const SPM::V3d bodyScale(wanted.bodyWidth / kBodyModelWidth, wanted.bodyDepth / kBodyModelDepth,
                             wanted.bodyHeight / kBodyModelLength);
    const SPM::V3d headScale(wanted.headWidth / kHeadModelWidth, wanted.headDepth / kHeadModelDepth,
                             wanted.headHeight / kHeadModelLength);
    if (!trajectory || trajectory->GetFunctions().empty())
        return;
    const GT::TrajectoryFunction& f = *trajectory->GetFunctions().front();
    const double tEnd = NearestTime(f, target);
    const double tCur0 = tEnd - TimeStep(wanted.bodyHeight, f.ComputeSpeed(tEnd));
    // The path is shorter than one body length before the end, or the speed there is too low for a
    // step. The negated test also stops on a time that is not a number.
    if (!(tCur0 > 0.0))
        return;
    // The trajectory's current time on the function's own clock.
    const double now = trajectory->GetCurrentTime() - f.GetBeginTime();
    // A body length not above 0 would never step back, and without a pool
    // there is nothing to place: no body then.
    if (wanted.bodyHeight > 0.0f && bodyPool) {
        // With speed 1, body height 50, end 1000 and current time 700, pieces cover 950 to 900 and
        // 850 to 800. The next would end at 700, which is not later than the current time, so the
        // walk stops.
        double tCur = tCur0;
        double tNext = tCur - TimeStep(wanted.bodyHeight, f.ComputeSpeed(tCur));
        bool place = true;
        // A length too small for the time's precision stops stepping back;
        // a long path cut in tiny pieces stops at the cap, counted in steps
        // (a piece and a gap each) whether or not pieces came.
        for (std::size_t steps = 0; tNext > now && tNext < tCur; ++steps) {
            // Pieces fall on even steps, so 512 steps hold exactly 256 of them. The flag keeps the
            // warning to one per arrow, and the head is still placed after the break.
            if (steps >= 2 * kMaxBodyPieces) {
                if (!warnedPieceCap) {
                    warnedPieceCap = true;
                    SYS_LOG_WARN(GetLogger(), "TrajectoryArrow",
                                 "Arrow body length %g cm cuts the path in more than %zu pieces: the rest is left out",
                                 static_cast<double>(wanted.bodyHeight), kMaxBodyPieces);
                }
                break;
            }
            if (place) {
                LSD::Element* const piece = bodyPool->Acquire();
                // A pool that makes no piece now makes none for this rebuild.
                if (!piece)
                    break;
                body.push_back(piece);
                PlacePiece(piece, f, bodyScale, tCur, tNext, wanted.bodyDepth);
            }
            place = !place;
            tCur = tNext;
            tNext = tCur - TimeStep(wanted.bodyHeight, f.ComputeSpeed(tCur));
        }
    }
    // The head fills the last stretch up to the end time, with its own length as the step. The
    // speed at the end is known to be usable, because the first body step from there was finite.
    const double tHead = tEnd - TimeStep(wanted.headHeight, f.ComputeSpeed(tEnd));
    head = headPool ? headPool->Acquire() : nullptr;
    PlacePiece(head, f, headScale, tHead, tEnd, wanted.headDepth);
}

void TrajectoryArrow::SetVisible(bool value)
{
    // The value is stored even when there are no pieces, so IsVisible reports the last request and
    // not the state of the elements.
    visible = value;
    const double invisible = value ? 0.0 : 1.0;
    if (head && headPool && headPool->IsAlive(head))
        head->SetAttribute(LSD::Key::IsInvisible, invisible);
    for (LSD::Element* piece : body)
        if (bodyPool && bodyPool->IsAlive(piece))
            piece->SetAttribute(LSD::Key::IsInvisible, invisible);
}

void TrajectoryArrow::SetRenderColor(const std::string& text)
{
    renderColor = text;
    // The colour goes through the pools so that free and future elements get it too, not just the
    // current pieces.
    if (headPool)
        headPool->SetRenderColor(text);
    if (bodyPool)
        bodyPool->SetRenderColor(text);
}

void TrajectoryArrow::ReleaseTrajectoryArrow()
{
    trajectory = nullptr;
    trajectoryGone.disconnect();
    if (head && headPool) {
        // Release has to come before Delete, which finds only free elements. A piece that died
        // with its level is dropped by Release, and Delete then finds nothing.
        headPool->Release(head);
        headPool->Delete(head);
    }
    head = nullptr;
    for (LSD::Element* piece : body)
        if (bodyPool) {
            bodyPool->Release(piece);
            bodyPool->Delete(piece);
        }
    body.clear();
}

SPM::V3d TrajectoryArrow::GetFirstTrajectoryEndPos() const
{
    // The origin stands for no trajectory, which a caller cannot tell from a path that really ends
    // there. The target of the last rebuild plays no part.
    if (!trajectory || trajectory->GetFunctions().empty())
        return SPM::V3d(0.0f, 0.0f, 0.0f);
    return trajectory->GetFunctions().front()->GetEndPosition();
}

void TrajectoryArrow::RegisterLuaMethods()
{
    // Argument 1 is the arrow's own table, so script arguments start at 2.
    luaObject.RegisterObjectFunctor("SetWantedArrowSize", this, +[](TrajectoryArrow& arrow, lua_State* L) {
        CheckLuaTable(L, 2);
        const LuaPlus::LuaObject table(LuaPlus::LuaState::CastState(L), 2);
        double values[6] = {};
        const char* const keys[6] = {"wantedArrowBodyHeight", "wantedArrowBodyWidth", "wantedArrowBodyDepth",
                                     "wantedArrowHeadHeight", "wantedArrowHeadWidth", "wantedArrowHeadDepth"};
        // A key that is missing or not a number reads as 0, so a partial table resets the other
        // sizes. The key order has to match the fields of Sizes.
        for (int i = 0; i < 6; ++i)
            ReadNumber(table, keys[i], values[i]);
        arrow.SetWantedSize(Sizes{float(values[0]), float(values[1]), float(values[2]), float(values[3]),
                                  float(values[4]), float(values[5])});
        return 0;
    });
    luaObject.RegisterObjectFunctor("SetTrajectory", this, +[](TrajectoryArrow& arrow, lua_State* L) {
        GT::Trajectory* const value = TrajectoryFromLua(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), 2));
        // Nil and a trajectory the manager no longer holds are refused alike; a script drops its
        // trajectory with ReleaseTrajectoryArrow.
        if (!value)
            LuaPlus::ThrowObjectExpected(L, 2, "GameTools::Trajectories::Trajectory");
        SPM::V3d target;
        const bool hasTarget = TargetArgument(L, 3, target);
        arrow.SetTrajectory(value, hasTarget ? &target : nullptr);
        return 0;
    });
    // Rebuilds with the current sizes and time. A script that aims at a target has to pass it
    // again, otherwise the arrow runs to the function's end.
    luaObject.RegisterObjectFunctor("UpdateTrajectoryParameters", this, +[](TrajectoryArrow& arrow, lua_State* L) {
        SPM::V3d target;
        const bool hasTarget = TargetArgument(L, 2, target);
        arrow.Rebuild(hasTarget ? &target : nullptr);
        return 0;
    });
    luaObject.RegisterObjectFunctor("GetFirstTrajectoryEndPos", this, +[](TrajectoryArrow& arrow, lua_State* L) {
        LUA::PushVectorTable(L, arrow.GetFirstTrajectoryEndPos());
        return 1;
    });
    luaObject.RegisterObjectFunctor("SetVisible", this, +[](TrajectoryArrow& arrow, lua_State* L) {
        arrow.SetVisible(CheckLuaBoolean(L, 2));
        return 0;
    });
    luaObject.RegisterObjectFunctor("IsVisible", this, +[](TrajectoryArrow& arrow, lua_State* L) {
        lua_pushboolean(L, arrow.IsVisible());
        return 1;
    });
    luaObject.RegisterObjectFunctor("SetRenderColor", this, +[](TrajectoryArrow& arrow, lua_State* L) {
        arrow.SetRenderColor(CheckLuaString(L, 2));
        return 0;
    });
    luaObject.RegisterObjectFunctor("ReleaseTrajectoryArrow", this, +[](TrajectoryArrow& arrow, lua_State*) {
        arrow.ReleaseTrajectoryArrow();
        return 0;
    });
}

} // namespace Zandor
