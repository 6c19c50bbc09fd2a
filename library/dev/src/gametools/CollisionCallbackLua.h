#pragma once

#include <string>

#include "library/dev/src/gametools/AbstractCollisionCallback.h"

namespace GameTools::Trajectories {

// A collision callback whose collision time and outcome come from two Lua
// functions: time(self) -> relative time (negative: none), and
// collision(self, t) -> next function's table, collision data.
class CollisionCallbackLua : public AbstractCollisionCallback
{
public:
    explicit CollisionCallbackLua(const std::string& name);

    void SetLuaFunctions(const LuaPlus::LuaObject& timeFunction, const LuaPlus::LuaObject& collisionFunction);

    double ComputeCollisionTime(TrajectoryFunction& function) override;
    TrajectoryFunction* ComputeCollision(const TrajectoryFunction& function, double relTime,
                                         CollisionDataMap& data) override;

    // Collision data by number key: a list of items (each one datum under the
    // key), or the former keyed form (the table itself, with a warning).
    // Throws LuaPlus::LuaException when an item's name query fails; what was
    // inserted before stays.
    static void InterpretLuaCollisionData(LuaPlus::LuaObject table, CollisionDataMap& data);

private:
    LuaPlus::LuaObject timeFunction;
    LuaPlus::LuaObject collisionFunction;
};

} // namespace GameTools::Trajectories
