#pragma once

#include <map>
#include <string>
#include <utility>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

namespace GameTools::Trajectories {

class AbstractCollisionData;
class TrajectoryFunction;

// Collision data by time relative to the colliding function's begin; equal
// times keep their insertion order.
using CollisionDataMap = std::multimap<double, AbstractCollisionData*>;

// Watches the functions of one type name: when such a function first
// collides, and which function follows. Owned by the trajectory it was added to.
class AbstractCollisionCallback : public virtual LuaPlus::Bound
{
public:
    explicit AbstractCollisionCallback(const std::string& name);
    virtual ~AbstractCollisionCallback();
    AbstractCollisionCallback(const AbstractCollisionCallback&) = delete;
    AbstractCollisionCallback& operator=(const AbstractCollisionCallback&) = delete;

    // Relative to the function's begin; negative: no collision.
    virtual double ComputeCollisionTime(TrajectoryFunction& function) = 0;
    // The function that follows the collision at relTime, or null; may add
    // collision data, which the caller then owns.
    virtual TrajectoryFunction* ComputeCollision(const TrajectoryFunction& function, double relTime,
                                                 CollisionDataMap& data) = 0;
    virtual void SetParameters(const LuaPlus::LuaObject& table);
    // Sets "__object" first; overrides call the base first.
    virtual void RegisterLuaMethods(LuaPlus::LuaObject& table);

    const std::string& GetName() const { return name; }
    bool IsEnabled() const { return enabled; }
    void SetEnabled(bool value) { enabled = value; }

    LuaPlus::LuaObject GetLuaObject(LuaPlus::LuaState* state);

private:
    std::string name;
    bool enabled = true;
    LuaPlus::LuaObject luaObject;
};

// How a sport makes its native callbacks by key.
class AbstractCollisionCallbackFactory
{
public:
    virtual ~AbstractCollisionCallbackFactory();
    // A new callback of the kind registered under key, watching the functions
    // of type name; null for an unknown key. The caller owns it.
    virtual AbstractCollisionCallback* Create(const std::string& key, const std::string& name) = 0;
};

// A native callback over one function class: the typed computations of
// `Callback` (ComputeCollisionTime(Function&) and ComputeCollision(const
// Function&, double, CollisionDataMap&)) see only functions of that class;
// any other function never collides.
template <class Callback, class Function>
class TrajectoryCollisionCallback : public AbstractCollisionCallback
{
public:
    template <class... Args>
    explicit TrajectoryCollisionCallback(const std::string& name, Args&&... args)
        : AbstractCollisionCallback(name), callback(std::forward<Args>(args)...)
    {
    }

    double ComputeCollisionTime(TrajectoryFunction& function) override
    {
        Function* const typed = dynamic_cast<Function*>(&function);
        return typed ? callback.ComputeCollisionTime(*typed) : -1.0;
    }

    TrajectoryFunction* ComputeCollision(const TrajectoryFunction& function, double relTime,
                                         CollisionDataMap& data) override
    {
        const Function* const typed = dynamic_cast<const Function*>(&function);
        return typed ? callback.ComputeCollision(*typed, relTime, data) : nullptr;
    }

    Callback& GetCallback() { return callback; }
    const Callback& GetCallback() const { return callback; }

private:
    Callback callback;
};

} // namespace GameTools::Trajectories
