/*
 * Maps type names to creators of collision callbacks and trajectory functions, and holds the
 * checks that stop a motion whose numbers are no longer finite. The constructors fill both maps,
 * and Create and CreateTrajectoryFunction look names up in them. A callback's row also fixes the
 * function class it accepts, which CollisionCallback checks at run time. When a callback computes
 * a next function with a non-finite origin or speed, CollisionCallback hands it to
 * RefuseNonFiniteFlight, which removes what that call filed and returns a stop function in its
 * place.
 */
#include "zandor/src/ZandorTrajectoryManager.h"

#include <algorithm>

#include "library/dev/src/gametools/CollisionData.h"

#include "zandor/src/BallCollisionCallbacks.h"
#include "zandor/src/BallFunction.h"
#include "zandor/src/BasketCollisionCallbacks.h"
#include "zandor/src/DunkCollisionCallbacks.h"
#include "zandor/src/GoalCollisionCallbacks.h"
#include "zandor/src/GroundMotionFunction.h"
#include "zandor/src/JumpSequenceFunction.h"
#include "zandor/src/PlayerMotionCallbacks.h"
#include "zandor/src/ReceiveDunkFunction.h"
#include "zandor/src/RollingBallFunction.h"
#include "zandor/src/RollingBallSegmentCollision.h"
#include "zandor/src/ZandorLog.h"

namespace Zandor {

namespace {

// The creator allocates a new callback at each call and leaves it to the caller. Function is the
// class that CollisionCallback's dynamic_cast asks for, so objects of that class or of one derived
// from it are accepted.
template <class Callback, class Function>
CollisionCallbackFactory::Creator CallbackRow()
{
    return [](const std::string& name) -> GT::AbstractCollisionCallback* {
        return new CollisionCallback<Callback, Function>(name);
    };
}

template <class Function>
TrajectoryManager::Creator FunctionRow()
{
    return [](const std::string& name) -> GT::TrajectoryFunction* { return new Function(name); };
}

} // namespace

// Only logs: the flag that limits this to one message per callback belongs to CollisionCallback,
// which then returns -1 as the collision time.
void ReportWrongFunctionClass(const std::string& callback, const GT::TrajectoryFunction& function)
{
    SYS_LOG_ERROR(GetLogger(), "CollisionCallback",
                  "[CollisionCallback] callback %s does not watch a function of the class of %s: no collision",
                  callback.c_str(), function.GetName().c_str());
}

// Tests the starting values only. A finite start can still lead to a non-finite position later on,
// which is why RefuseNonFiniteFlight checks the result of ComputePos separately.
bool IsFiniteFlight(const GT::TrajectoryFunction& function)
{
    return function.GetOrigin().IsFinite() && function.GetOriginSpeed().IsFinite();
}

// Needs a next that is neither null nor the same object as function;
// CollisionCallback::ComputeCollision returns early in both cases. Clearing next would otherwise
// spoil the function from which the stop position is still to be computed.
GT::TrajectoryFunction* RefuseNonFiniteFlight(const std::string& callback, const GT::TrajectoryFunction& function,
                                              double relTime, GT::TrajectoryFunction* next,
                                              const std::vector<GT::AbstractCollisionData*>& before,
                                              GT::CollisionDataMap& data, bool& reported)
{
    // Only the message is limited to once per callback object; the clean-up and the stop below
    // happen at every call.
    if (!reported)
        SYS_LOG_WARN(GetLogger(), "CollisionCallback",
                     "[CollisionCallback] callback %s gave a flight that is not finite: the motion stops there",
                     callback.c_str());
    reported = true;
    // Entries are told apart by pointer, not by key. With A and B in before and A, B and C in
    // data, C is deleted and erased while A and B stay; a new object filed under an old key goes
    // as well. The loop continues from the iterator that erase returns, because the erased one is
    // no longer valid.
    for (auto it = data.begin(); it != data.end();) {
        if (std::find(before.begin(), before.end(), it->second) == before.end()) {
            delete it->second;
            it = data.erase(it);
        } else {
            ++it;
        }
    }
    // A function no trajectory holds yet came from its pool for this call.
    if (next->GetParentName().empty())
        next->Clear();
    // Computed on the old function at the collision time, so the motion ends at the contact and
    // not at its start. The origin can serve as the fallback because ComputeCollisionTime already
    // gives -1 for a function whose origin is not finite.
    SPM::V3d position = function.ComputePos(relTime);
    if (!position.IsFinite())
        position = function.GetOrigin();
    return CreateStopFunction(position);
}

CollisionCallbackFactory::CollisionCallbackFactory()
{
    // The second template argument has to be the class that the callback's own compute methods
    // take. emplace keeps the first row of a name, so adding the same name again further down
    // would have no effect and give no message.
    creators.emplace("BallBenchCollision", CallbackRow<BallBenchCollisionCallback, BallFunction>());
    creators.emplace("BallCourtCollision", CallbackRow<BallCourtCollisionCallback, BallFunction>());
    creators.emplace("BallCourtNoBounceCollision", CallbackRow<BallCourtNoBounceCollisionCallback, BallFunction>());
    creators.emplace("RollingBallStopCollision",
                     CallbackRow<RollingBallStopCollisionCallback, RollingBallFunction>());
    creators.emplace("RollingBallNetCollision", CallbackRow<RollingBallNetCollisionCallback, RollingBallFunction>());
    creators.emplace("RollingBallBenchCollision",
                     CallbackRow<RollingBallBenchCollisionCallback, RollingBallFunction>());
    creators.emplace("MoveZoneCollision", CallbackRow<MoveZoneCollisionCallback, MoveFunction>());
    creators.emplace("TackleEndCollision", CallbackRow<TackleEndCollisionCallback, TackleFunction>());
    creators.emplace("LandingTimeOutCollision", CallbackRow<LandingTimeOutCollisionCallback, LandingFunction>());
    creators.emplace("JumpCourtCollision", CallbackRow<JumpCourtCollisionCallback, JumpFunction>());
    creators.emplace("JumpImpulsionTimeOutCollision",
                     CallbackRow<JumpImpulsionTimeOutCollisionCallback, JumpImpulsionFunction>());
    creators.emplace("WaitBeforeJumpTimeOutCollision",
                     CallbackRow<WaitBeforeJumpTimeOutCollisionCallback, WaitBeforeJumpFunction>());
    creators.emplace("WaitBeforeReceiveStandTimeOutCollision",
                     CallbackRow<WaitBeforeReceiveStandTimeOutCollisionCallback, WaitBeforeReceiveStandFunction>());
    creators.emplace("DunkFallCourtCollision", CallbackRow<DunkFallCourtCollisionCallback, DunkFallFunction>());
    creators.emplace("DunkBasketCollision", CallbackRow<DunkBasketCollisionCallback, DunkFunction>());
    creators.emplace("BlendBallEndCollision", CallbackRow<BlendBallEndCollisionCallback, BlendBallFunction>());
    creators.emplace("BallGoalNetCollision", CallbackRow<BallGoalNetCollisionCallback, BallFunction>());
    creators.emplace("BallGoalPostCollision", CallbackRow<BallGoalPostCollisionCallback, BallFunction>());
    creators.emplace("BallBoardCollision", CallbackRow<BallBoardCollisionCallback, BallFunction>());
    creators.emplace("BallEnterRingCollision", CallbackRow<BallEnterRingCollisionCallback, BallFunction>());
    creators.emplace("BallExitRingCollision", CallbackRow<BallExitRingCollisionCallback, BallFunction>());
    creators.emplace("BallBasketCollision", CallbackRow<BallBasketCollisionCallback, BallFunction>());
    creators.emplace("SmoothEnterBasketCollision",
                     CallbackRow<SmoothEnterBasketCollisionCallback, SmoothFunction>());
}

CollisionCallbackFactory::~CollisionCallbackFactory()
{
    creators.clear();
}

// The type picks the row and the name goes to the new callback, so callbacks of one type can carry
// different names.
GT::AbstractCollisionCallback* CollisionCallbackFactory::Create(const std::string& type, const std::string& name)
{
    const auto row = creators.find(type);
    return row == creators.end() ? nullptr : row->second(name);
}

// The factory pointer is only passed on to the base. The base constructor runs before creators is
// filled, so the types below cannot be created until this constructor has added them.
TrajectoryManager::TrajectoryManager(CollisionCallbackFactory* factory) : GT::TrajectoryManager(factory)
{
    creators.emplace("BallFunction", FunctionRow<BallFunction>());
    // Same class as the row above, so a callback over BallFunction accepts both and the class
    // alone does not tell them apart.
    creators.emplace("BallWithoutBounceFunction", FunctionRow<BallFunction>());
    creators.emplace("RollingBallFunction", FunctionRow<RollingBallFunction>());
    creators.emplace("BlendBallFunction", FunctionRow<BlendBallFunction>());
    creators.emplace("SmoothFunction", FunctionRow<SmoothFunction>());
    creators.emplace("MoveFunction", FunctionRow<MoveFunction>());
    creators.emplace("TackleFunction", FunctionRow<TackleFunction>());
    creators.emplace("StandFunction", FunctionRow<StandFunction>());
    creators.emplace("StandLookAtPosFunction", FunctionRow<StandLookAtPosFunction>());
    creators.emplace("StandLookAtElementFunction", FunctionRow<StandLookAtElementFunction>());
    creators.emplace("StandLookAtBallFunction", FunctionRow<StandLookAtBallFunction>());
    creators.emplace("WaitBeforeJumpFunction", FunctionRow<WaitBeforeJumpFunction>());
    creators.emplace("WaitBeforeJumpLookAtPosFunction", FunctionRow<WaitBeforeJumpLookAtPosFunction>());
    creators.emplace("WaitBeforeJumpLookAtElementFunction", FunctionRow<WaitBeforeJumpLookAtElementFunction>());
    creators.emplace("JumpImpulsionFunction", FunctionRow<JumpImpulsionFunction>());
    creators.emplace("JumpImpulsionLookAtPosFunction", FunctionRow<JumpImpulsionLookAtPosFunction>());
    creators.emplace("JumpImpulsionLookAtElementFunction", FunctionRow<JumpImpulsionLookAtElementFunction>());
    creators.emplace("JumpFunction", FunctionRow<JumpFunction>());
    creators.emplace("JumpLookAtPosFunction", FunctionRow<JumpLookAtPosFunction>());
    creators.emplace("JumpLookAtElementFunction", FunctionRow<JumpLookAtElementFunction>());
    creators.emplace("LandingFunction", FunctionRow<LandingFunction>());
    creators.emplace("WaitBeforeReceiveStandFunction", FunctionRow<WaitBeforeReceiveStandFunction>());
    creators.emplace("DunkFunction", FunctionRow<DunkFunction>());
    creators.emplace("DunkFallFunction", FunctionRow<DunkFallFunction>());
}

TrajectoryManager::~TrajectoryManager()
{
    creators.clear();
}

// The type doubles as the name given to the new function: BallWithoutBounceFunction yields a
// BallFunction constructed with the name "BallWithoutBounceFunction", not "BallFunction".
GT::TrajectoryFunction* TrajectoryManager::CreateTrajectoryFunction(const std::string& type)
{
    const auto row = creators.find(type);
    return row == creators.end() ? nullptr : row->second(type);
}

} // namespace Zandor
