#include "src/ZandorTrajectoryManager.h"

#include "src/BallCollisionCallbacks.h"
#include "src/BallFunction.h"
#include "src/RollingBallFunction.h"
#include "src/RollingBallSegmentCollision.h"
#include "src/ZandorLog.h"

namespace Zandor {

namespace {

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

void ReportWrongFunctionClass(const std::string& callback, const GT::TrajectoryFunction& function)
{
    SYS_LOG_ERROR(GetLogger(), "CollisionCallback",
                  "[CollisionCallback] callback %s does not watch a function of the class of %s: no collision",
                  callback.c_str(), function.GetName().c_str());
}

CollisionCallbackFactory::CollisionCallbackFactory()
{
    creators.emplace("BallBenchCollision", CallbackRow<BallBenchCollisionCallback, BallFunction>());
    creators.emplace("BallCourtCollision", CallbackRow<BallCourtCollisionCallback, BallFunction>());
    creators.emplace("BallCourtNoBounceCollision", CallbackRow<BallCourtNoBounceCollisionCallback, BallFunction>());
    creators.emplace("RollingBallStopCollision",
                     CallbackRow<RollingBallStopCollisionCallback, RollingBallFunction>());
    creators.emplace("RollingBallNetCollision", CallbackRow<RollingBallNetCollisionCallback, RollingBallFunction>());
    creators.emplace("RollingBallBenchCollision",
                     CallbackRow<RollingBallBenchCollisionCallback, RollingBallFunction>());
}

CollisionCallbackFactory::~CollisionCallbackFactory()
{
    creators.clear();
}

GT::AbstractCollisionCallback* CollisionCallbackFactory::Create(const std::string& type, const std::string& name)
{
    const auto row = creators.find(type);
    return row == creators.end() ? nullptr : row->second(name);
}

TrajectoryManager::TrajectoryManager(CollisionCallbackFactory* factory) : GT::TrajectoryManager(factory)
{
    creators.emplace("BallFunction", FunctionRow<BallFunction>());
    creators.emplace("BallWithoutBounceFunction", FunctionRow<BallFunction>());
    creators.emplace("RollingBallFunction", FunctionRow<RollingBallFunction>());
    creators.emplace("BlendBallFunction", FunctionRow<BlendBallFunction>());
    creators.emplace("SmoothFunction", FunctionRow<SmoothFunction>());
}

TrajectoryManager::~TrajectoryManager()
{
    creators.clear();
}

GT::TrajectoryFunction* TrajectoryManager::CreateTrajectoryFunction(const std::string& type)
{
    const auto row = creators.find(type);
    return row == creators.end() ? nullptr : row->second(type);
}

} // namespace Zandor
