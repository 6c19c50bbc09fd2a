/*
 * Builds the motion laws and trajectories that move the ball and the players. A ball trajectory
 * watches three of these laws through callbacks that the factory makes from a key, and each
 * callback is handed the manager, through which it can reach the court, ball configuration and
 * event definitions. Strokes and lobs reuse one law per kind, while a bounce gets a rebound law,
 * or a stop once its count passes the limit. The court, configuration and definitions are plain
 * pointers, so set them before computing collisions and keep them alive meanwhile.
 */
#include "racqel/src/common/TrajectoryManager.h"

#include "racqel/src/common/BallCollisions.h"
#include "racqel/src/common/BallFunction.h"
#include "racqel/src/common/BallParameters.h"
#include "racqel/src/common/BallTrajectoryFunction.h"
#include "library/dev/src/gametools/StopFunction.h"
#include "library/dev/src/gametools/Trajectory.h"
#include "library/dev/src/lua/GlobalState.h"

namespace Racqel {
namespace Common {

using GameTools::Trajectories::AbstractCollisionCallback;
using GameTools::Trajectories::Trajectory;
using GameTools::Trajectories::TrajectoryFunction;

namespace {

const char* const kCourtCallbackKey = "CollisionBallCourt";
const char* const kNetCallbackKey = "CollisionBallNet";
const char* const kWallCallbackKey = "CollisionBallReboundWall";

} // namespace

// An unknown key gives null. The wall callback takes no name, so the name passed for it has no
// effect.
AbstractCollisionCallback* BallCollisionFactory::Create(const std::string& key, const std::string& name)
{
    BallCollisionCallback* callback = nullptr;
    if (key == kCourtCallbackKey)
        callback = new CollisionBallCourt(name);
    else if (key == kNetCallbackKey)
        callback = new CollisionBallNet(name);
    else if (key == kWallCallbackKey)
        callback = new CollisionBallReboundWall();
    if (callback)
        callback->SetManager(manager);
    return callback;
}

// The base receives the factory's address before that member is constructed, so nothing may call
// the factory until this constructor has run.
TrajectoryManager::TrajectoryManager()
    : GameTools::Trajectories::TrajectoryManager(&collisionFactory), collisionFactory(this)
{
}

// The members of this class are destroyed before the base destructor runs, so leaving the clearing
// to the base would be too late.
TrajectoryManager::~TrajectoryManager()
{
    // The trajectories' callbacks read this manager while they go.
    GameTools::Trajectories::TrajectoryManager::Clear();
}

TrajectoryFunction* TrajectoryManager::CreateTrajectoryFunction(const std::string& typeName)
{
    if (typeName == PlayerMoveFunction::GetTypeName())
        return new PlayerMoveFunction();
    if (typeName == BallReboundFunction::GetTypeName())
        return new BallReboundFunction();
    if (typeName == BallFunction::GetTypeName())
        return new BallFunction();
    if (typeName == BallLobFunction::GetTypeName())
        return new BallLobFunction();
    return nullptr;
}

void TrajectoryManager::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    GameTools::Trajectories::TrajectoryManager::RegisterLuaMethods(table);
    table.RegisterObjectDirect("CreateBallTrajectory", this, &TrajectoryManager::CreateBallTrajectory);
    table.RegisterObjectDirect("CreatePlayerTrajectory", this, &TrajectoryManager::CreatePlayerTrajectory);
    table.RegisterObjectDirect("NewBallFunction", this, &TrajectoryManager::NewBallFunctionLua);
}

LuaPlus::LuaState* TrajectoryManager::GetLuaState() const
{
    LuaPlus::LuaState* const own = GetLuaObject().GetState();
    return own ? own : LUA::GetGlobalState();
}

Trajectory* TrajectoryManager::CreateBallTrajectory(const std::string& name, bool sendEvents)
{
    DeleteTrajectory(name);
    Trajectory* const trajectory = CreateTrajectory(name);
    const auto add = [&](const std::string& watched, const char* key, int axis) {
        // The static cast relies on collisionFactory making nothing but BallCollisionCallback
        // objects; a new kind of callback must derive from it too.
        auto* const callback =
            static_cast<BallCollisionCallback*>(trajectory->AddCollisionCallbackByName(watched, key));
        if (!callback)
            return;
        callback->SetSendEvents(sendEvents);
        if (auto* const wall = dynamic_cast<CollisionBallReboundWall*>(callback))
            wall->SetAxis(axis);
    };
    // Two walls, three courts and three nets make eight. Under one law the callbacks keep the
    // order they are added in, so a rebound lists its walls first.
    add(BallReboundFunction::GetTypeName(), kWallCallbackKey, 0);
    add(BallReboundFunction::GetTypeName(), kWallCallbackKey, 2);
    for (const std::string* watched :
         {&BallFunction::GetTypeName(), &BallLobFunction::GetTypeName(), &BallReboundFunction::GetTypeName()})
        add(*watched, kCourtCallbackKey, 0);
    for (const std::string* watched :
         {&BallFunction::GetTypeName(), &BallLobFunction::GetTypeName(), &BallReboundFunction::GetTypeName()})
        add(*watched, kNetCallbackKey, 0);
    return trajectory;
}

Trajectory* TrajectoryManager::CreatePlayerTrajectory(const std::string& name)
{
    DeleteTrajectory(name);
    return CreateTrajectory(name);
}

TrajectoryFunction* TrajectoryManager::GetSharedFunction(const std::string& typeName)
{
    const auto found = GetContainers().find(typeName);
    // When every function of the kind is in use, the first is released so that the call below
    // hands it out again. An earlier pointer from here therefore describes the newest stroke.
    if (found != GetContainers().end() && !found->second.GetFunctions().empty() && !found->second.GetFirstAvailable())
        (*found->second.GetFunctions().begin())->SetAvailable(true);
    return GetOrCreateTrajectoryFunction(typeName);
}

TrajectoryFunction* TrajectoryManager::NewBallFunction(const BallInitialParameters& stroke)
{
    if (stroke.IsLob()) {
        auto* const lob = dynamic_cast<BallLobFunction*>(GetSharedFunction(BallLobFunction::GetTypeName()));
        if (lob)
            lob->SetStroke(stroke);
        return lob;
    }
    auto* const flight = dynamic_cast<BallFunction*>(GetSharedFunction(BallFunction::GetTypeName()));
    if (flight)
        flight->SetStroke(stroke);
    return flight;
}

TrajectoryFunction* TrajectoryManager::NewBallFunctionLua(const GameTools::Trajectories::LuaTableArgument& table)
{
    BallInitialParameters stroke;
    stroke.FromLua(table.value);
    return NewBallFunction(stroke);
}

TrajectoryFunction* TrajectoryManager::CreateReboundFunction(const BallReboundParameters& bounce)
{
    // A count equal to the limit still bounces: 2 of 2 gives a rebound, 3 of 2 a stop. The
    // comparison is unsigned, so a limit of -1 counts as 4294967295.
    if (uint32_t(bounce.reboundCount) > uint32_t(bounce.maxRebounds)) {
        TrajectoryFunction* const stop = GetOrCreateTrajectoryFunction(GameTools::Trajectories::StopFunction::GetTypeName());
        stop->SetOrigin(bounce.pos);
        return stop;
    }
    // This does not go through GetSharedFunction, so a rebound still in use is not released while
    // its successor is built.
    TrajectoryFunction* const function = GetOrCreateTrajectoryFunction(BallReboundFunction::GetTypeName());
    if (auto* const rebound = dynamic_cast<BallReboundFunction*>(function)) {
        rebound->SetParameters(bounce);
        rebound->SetReboundSpeed(bounce.ComputeReboundSpeed());
    }
    return function;
}

} // namespace Common
} // namespace Racqel
