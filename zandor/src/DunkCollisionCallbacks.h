#pragma once

#include "library/dev/src/gametools/AbstractCollisionCallback.h"
#include "platform/luaplus/LuaObject.h"
#include "zandor/src/TrajectoryFunction.h"

namespace Zandor {

class BlendBallFunction;
class DunkFallFunction;
class DunkFunction;

// The player falling from the basket reaches the court and lands.
class DunkFallCourtCollisionCallback
{
public:
    double ComputeCollisionTime(DunkFallFunction& f) const;
    GT::TrajectoryFunction* ComputeCollision(const DunkFallFunction& f, double t, GT::CollisionDataMap& data) const;
    void ReadParameters(const LuaPlus::LuaObject&) {}
};

// The dunker reaches the top of his jump at the basket.
class DunkBasketCollisionCallback
{
public:
    double ComputeCollisionTime(DunkFunction& f) const;
    GT::TrajectoryFunction* ComputeCollision(const DunkFunction& f, double t, GT::CollisionDataMap& data) const;
    void ReadParameters(const LuaPlus::LuaObject& table);

    double dunkingTime = 290.0;
};

// A blended flight reaches its end and the ball stops there.
class BlendBallEndCollisionCallback
{
public:
    double ComputeCollisionTime(BlendBallFunction& f) const;
    GT::TrajectoryFunction* ComputeCollision(const BlendBallFunction& f, double t, GT::CollisionDataMap& data) const;
    void ReadParameters(const LuaPlus::LuaObject&) {}
};

} // namespace Zandor
