#pragma once

#include <string>
#include <vector>

#include "library/dev/src/gametools/AbstractCollisionCallback.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/V3d.h"
#include "zandor/src/TrajectoryFunction.h"

namespace Zandor {

class BallFunction;
class SmoothFunction;

struct BasketBoard
{
    SPM::V3d center;
    SPM::V3d normal;
};

struct BasketRing
{
    SPM::V3d center;
    double radius = 0.0;
};

struct ScoringBasket
{
    SPM::V3d center;
    double teamId = 0.0;
};

// The ball rebounds from a backboard (an unbounded plane above the ball's
// radius).
class BallBoardCollisionCallback
{
public:
    double ComputeCollisionTime(BallFunction& f);
    GT::TrajectoryFunction* ComputeCollision(const BallFunction& f, double t, GT::CollisionDataMap& data) const;
    void ReadParameters(const LuaPlus::LuaObject& table);
    void RegisterLuaMethods(LuaPlus::LuaObject& table);

    std::string eventSource;
    std::string eventDest;
    double boardRestitution = 0.0;
    double boardReboundScale = 0.0;
    std::vector<BasketBoard> boards;
    BasketBoard hitBoard;
    bool reportedScale = false;
};

// The ball drops into the ring and approaches its centre smoothly.
class BallEnterRingCollisionCallback
{
public:
    double ComputeCollisionTime(BallFunction& f);
    GT::TrajectoryFunction* ComputeCollision(const BallFunction& f, double t, GT::CollisionDataMap& data) const;
    void ReadParameters(const LuaPlus::LuaObject& table);
    void RegisterLuaMethods(LuaPlus::LuaObject& table);

    std::string eventSource;
    std::string eventDest;
    std::vector<BasketRing> rings;
    BasketRing hitRing;
};

// The ball hits the rim and bounces out: a miss.
class BallExitRingCollisionCallback
{
public:
    double ComputeCollisionTime(BallFunction& f);
    GT::TrajectoryFunction* ComputeCollision(const BallFunction& f, double t, GT::CollisionDataMap& data) const;
    void ReadParameters(const LuaPlus::LuaObject& table);
    void RegisterLuaMethods(LuaPlus::LuaObject& table);

    std::string eventSource;
    std::string eventDest;
    double ringReboundScale = 0.0;
    double ringRestitution = 0.0;
    std::vector<BasketRing> rings;
    BasketRing hitRing;
};

// The ball reaches a target point while falling and approaches it smoothly.
class BallBasketCollisionCallback
{
public:
    double ComputeCollisionTime(BallFunction& f);
    GT::TrajectoryFunction* ComputeCollision(const BallFunction& f, double t, GT::CollisionDataMap& data) const;
    void ReadParameters(const LuaPlus::LuaObject& table);
    void RegisterLuaMethods(LuaPlus::LuaObject& table);

    std::vector<SPM::V3d> targets;
    SPM::V3d hitTarget;
};

// The smooth approach ends: the ball falls through and the basket scores.
class SmoothEnterBasketCollisionCallback
{
public:
    double ComputeCollisionTime(SmoothFunction& f) const;
    GT::TrajectoryFunction* ComputeCollision(const SmoothFunction& f, double t, GT::CollisionDataMap& data) const;
    void ReadParameters(const LuaPlus::LuaObject& table);
    void RegisterLuaMethods(LuaPlus::LuaObject& table);

    double collisionTime = 0.0;
    std::vector<ScoringBasket> baskets;
    std::string eventSource;
    std::string eventDest;
};

} // namespace Zandor
