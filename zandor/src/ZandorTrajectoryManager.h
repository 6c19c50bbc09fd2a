#pragma once

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "library/dev/src/gametools/AbstractCollisionCallback.h"
#include "library/dev/src/gametools/TrajectoryManager.h"
#include "platform/luaplus/LuaObject.h"
#include "zandor/src/TrajectoryFunction.h"

namespace Zandor {

// Logs that a callback met a function of another class than its own.
void ReportWrongFunctionClass(const std::string& callback, const GT::TrajectoryFunction& function);
// Whether a function's origin and origin speed are finite numbers.
bool IsFiniteFlight(const GT::TrajectoryFunction& function);
// For a callback whose next function is not finite: the data it filed in
// this call (not in `before`) are deleted, a fresh next function goes back
// to its pool, the WARN is logged once (through `reported`), and the
// motion stops where the collision happened.
GT::TrajectoryFunction* RefuseNonFiniteFlight(const std::string& callback, const GT::TrajectoryFunction& function,
                                              double relTime, GT::TrajectoryFunction* next,
                                              const std::vector<GT::AbstractCollisionData*>& before,
                                              GT::CollisionDataMap& data, bool& reported);

// Whether a callback class adds Lua methods of its own.
template <class Callback, class = void>
struct HasCallbackLuaMethods : std::false_type
{
};
template <class Callback>
struct HasCallbackLuaMethods<Callback, std::void_t<decltype(std::declval<Callback&>().RegisterLuaMethods(
                                           std::declval<LuaPlus::LuaObject&>()))>> : std::true_type
{
};

// A ball-game callback over its function class: `Callback` gives
// ComputeCollisionTime(Function&), ComputeCollision(const Function&, double,
// data) and ReadParameters(table). A function of another class never
// collides, and says so once in the log; neither does a flight that is not
// finite, and no collision hands one on.
template <class Callback, class Function>
class CollisionCallback : public GT::TrajectoryCollisionCallback<Callback, Function>
{
public:
    using Base = GT::TrajectoryCollisionCallback<Callback, Function>;
    using Base::Base;

    double ComputeCollisionTime(GT::TrajectoryFunction& function) override
    {
        if (!dynamic_cast<Function*>(&function)) {
            if (!reported)
                ReportWrongFunctionClass(this->GetName(), function);
            reported = true;
            return -1.0;
        }
        if (!IsFiniteFlight(function))
            return -1.0;
        const double t = Base::ComputeCollisionTime(function);
        return std::isfinite(t) ? t : -1.0;
    }

    GT::TrajectoryFunction* ComputeCollision(const GT::TrajectoryFunction& function, double relTime,
                                             GT::CollisionDataMap& data) override
    {
        std::vector<GT::AbstractCollisionData*> before;
        before.reserve(data.size());
        for (const auto& entry : data)
            before.push_back(entry.second);
        GT::TrajectoryFunction* const next = Base::ComputeCollision(function, relTime, data);
        if (!next || next == &function || IsFiniteFlight(*next))
            return next;
        return RefuseNonFiniteFlight(this->GetName(), function, relTime, next, before, data, reportedFlight);
    }

    void SetParameters(const LuaPlus::LuaObject& table) override { this->GetCallback().ReadParameters(table); }

    void RegisterLuaMethods(LuaPlus::LuaObject& table) override
    {
        Base::RegisterLuaMethods(table);
        if constexpr (HasCallbackLuaMethods<Callback>::value)
            this->GetCallback().RegisterLuaMethods(table);
    }

private:
    bool reported = false;
    bool reportedFlight = false;
};

// The ball game's collision types by name (case-sensitive, exact).
class CollisionCallbackFactory : public GT::AbstractCollisionCallbackFactory
{
public:
    using Creator = std::function<GT::AbstractCollisionCallback*(const std::string& name)>;

    CollisionCallbackFactory();
    ~CollisionCallbackFactory() override;

    // Null for an unknown type; the caller owns the callback.
    GT::AbstractCollisionCallback* Create(const std::string& type, const std::string& name) override;
    const std::map<std::string, Creator>& GetCreators() const { return creators; }

private:
    std::map<std::string, Creator> creators;
};

// The ball game's trajectory function types by name over the game tools'
// manager; the factory stays the engine's.
class TrajectoryManager : public GT::TrajectoryManager
{
public:
    using Creator = std::function<GT::TrajectoryFunction*(const std::string& name)>;

    explicit TrajectoryManager(CollisionCallbackFactory* factory);
    ~TrajectoryManager() override;

    // Null for an unknown type: the base then falls back to its own.
    GT::TrajectoryFunction* CreateTrajectoryFunction(const std::string& type) override;
    const std::map<std::string, Creator>& GetCreators() const { return creators; }

private:
    std::map<std::string, Creator> creators;
};

} // namespace Zandor
