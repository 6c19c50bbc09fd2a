#pragma once

// What the trajectory tests share: a native ballistic law with a ground
// bounce made by the factory key "Bounce", the same law in Lua, a manager
// that knows the native law, and a Lua state with the manager's table.

#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "library/dev/src/gametools/AbstractCollisionCallback.h"
#include "library/dev/src/gametools/CollisionData.h"
#include "library/dev/src/gametools/StopFunction.h"
#include "library/dev/src/gametools/Trajectory.h"
#include "library/dev/src/gametools/TrajectoryFunction.h"
#include "library/dev/src/gametools/TrajectoryManager.h"
#include "library/dev/src/lua/ObjectWithLuaSide.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace TrajectoryTesting {

namespace GT = GameTools::Trajectories;

// Gravity 10 along -y: y(t) = y0 + vy t - 5 t^2.
class BallisticFunction : public GT::TrajectoryFunction
{
public:
    BallisticFunction() : GT::TrajectoryFunction("Ballistic") {}

    SPM::V3d ComputePos(double t) const override
    {
        const float f = static_cast<float>(t);
        const SPM::V3d& v = GetOriginSpeed();
        const SPM::V3d o = GetOrigin();
        return SPM::V3d(o.x + v.x * f, o.y + v.y * f - 5.0f * f * f, o.z + v.z * f);
    }
    SPM::V3d ComputeSpeed(double t) const override
    {
        const SPM::V3d& v = GetOriginSpeed();
        return SPM::V3d(v.x, v.y - 10.0f * static_cast<float>(t), v.z);
    }
    SPM::V3d ComputeDirection(double t) const override { return ComputeSpeed(t).GetNormalized(); }
};

// Constant speed, facing a direction the test sets.
class SteadyFunction : public GT::TrajectoryFunction
{
public:
    SteadyFunction() : GT::TrajectoryFunction("Steady") {}

    SPM::V3d ComputePos(double t) const override { return GetOrigin() + GetOriginSpeed() * static_cast<float>(t); }
    SPM::V3d ComputeSpeed(double) const override { return GetOriginSpeed(); }
    SPM::V3d ComputeDirection(double) const override { return direction; }

    SPM::V3d direction{1.0f, 0.0f, 0.0f};
};

// Counts what the trajectory does with it.
class CountingData : public GT::AbstractCollisionData
{
public:
    struct Counts
    {
        int setups = 0;
        int processes = 0;
        int cleanups = 0;
        int deletions = 0;
    };

    CountingData(const std::string& name, Counts* counts) : name(name), counts(counts) {}
    ~CountingData() override
    {
        if (counts)
            ++counts->deletions;
    }
    void SetupCollisionData(GT::Trajectory&) override { ++counts->setups; }
    void ProcessCollisionData(double, GT::Trajectory&) override { ++counts->processes; }
    void CleanupCollisionData(GT::Trajectory&) override { ++counts->cleanups; }
    std::string GetName() const override { return name; }

private:
    std::string name;
    Counts* counts;
};

// Bounces on y = 0 keeping half the vertical speed; below 2 upward the ball
// stops there. Each bounce leaves a "bounce" datum at its time.
class GroundBounce
{
public:
    GroundBounce(GT::TrajectoryManager* manager, CountingData::Counts* counts) : manager(manager), counts(counts) {}

    double ComputeCollisionTime(BallisticFunction& f) const
    {
        const float vy = f.GetOriginSpeed().y;
        return (vy + std::sqrt(vy * vy + 20.0f * f.GetOrigin().y)) / 10.0;
    }

    GT::TrajectoryFunction* ComputeCollision(const BallisticFunction& f, double t, GT::CollisionDataMap& data) const
    {
        const SPM::V3d p = f.ComputePos(t);
        const SPM::V3d v = f.ComputeSpeed(t);
        data.emplace(t, new CountingData("bounce", counts));
        const float up = -v.y * 0.5f;
        if (up < 2.0f)
            return manager->CreateStopFunction(SPM::V3d::Zero(), SPM::V3d(p.x, 0.0f, p.z));
        auto* const next = static_cast<BallisticFunction*>(manager->GetOrCreateTrajectoryFunction("Ballistic"));
        next->SetOrigin(SPM::V3d(p.x, 0.0f, p.z));
        next->SetOriginSpeed(SPM::V3d(v.x, up, v.z));
        return next;
    }

private:
    GT::TrajectoryManager* manager;
    CountingData::Counts* counts;
};

using BounceCallback = GT::TrajectoryCollisionCallback<GroundBounce, BallisticFunction>;

class BounceFactory : public GT::AbstractCollisionCallbackFactory
{
public:
    GT::AbstractCollisionCallback* Create(const std::string& key, const std::string& name) override
    {
        return key == "Bounce" ? new BounceCallback(name, manager, &counts) : nullptr;
    }

    GT::TrajectoryManager* manager = nullptr;
    CountingData::Counts counts;
};

class TestManager : public GT::TrajectoryManager
{
public:
    using GT::TrajectoryManager::TrajectoryManager;

    GT::TrajectoryFunction* CreateTrajectoryFunction(const std::string& typeName) override
    {
        if (typeName == "Ballistic")
            return new BallisticFunction();
        if (typeName == "Steady")
            return new SteadyFunction();
        return nullptr;
    }
};

// MakeBall(origin, speed): a Lua "Ball" function with the ballistic law;
// MakeLine(origin, speed): a "Line" function moving at constant speed;
// BounceTime and Bounce: the ground bounce as a Lua callback pair, whose data
// are a list of one table named "bounce" at the bounce time.
inline const char* const kBallisticLua = R"lua(
BallLaw = {
  ComputePos = function(self, t)
    local o, v = self:GetOrigin(), self:GetOriginSpeed()
    return {o[1] + v[1] * t, o[2] + v[2] * t - 5 * t * t, o[3] + v[3] * t}
  end,
  ComputeSpeed = function(self, t)
    local v = self:GetOriginSpeed()
    return {v[1], v[2] - 10 * t, v[3]}
  end,
}
function MakeBall(origin, speed)
  local f = TrajectoryManager:CreateTrajectoryFunction("Ball")
  f:SetOrigin(origin)
  f:SetOriginSpeed(speed)
  f:RegisterCallbacks(BallLaw)
  return f
end
LineLaw = {
  ComputePos = function(self, t)
    local o, v = self:GetOrigin(), self:GetOriginSpeed()
    return {o[1] + v[1] * t, o[2] + v[2] * t, o[3] + v[3] * t}
  end,
  ComputeSpeed = function(self, t) return self:GetOriginSpeed() end,
}
function MakeLine(origin, speed)
  local f = TrajectoryManager:CreateTrajectoryFunction("Line")
  f:SetOrigin(origin)
  f:SetOriginSpeed(speed)
  f:RegisterCallbacks(LineLaw)
  return f
end
function BounceTime(self)
  local o, v = self:GetOrigin(), self:GetOriginSpeed()
  return (v[2] + math.sqrt(v[2] * v[2] + 20 * o[2])) / 10
end
function Bounce(self, t)
  local p, v = self:ComputePos(t), self:ComputeSpeed(t)
  local up = -v[2] * 0.5
  local data = {[t] = {{kind = "bounce", GetName = function() return "bounce" end}}}
  if up < 2 then
    local stop = TrajectoryManager:CreateTrajectoryFunction("StopFunction")
    stop:SetOrigin({p[1], 0, p[3]})
    return stop, data
  end
  return MakeBall({p[1], 0, p[3]}, {v[1], up, v[3]}), data
end
)lua";

class TrajectoryFixture : public testing::Test
{
protected:
    TrajectoryFixture()
    {
        factory.manager = manager;
        manager->InitLua(state);
        EXPECT_EQ(Run(kBallisticLua), "");
        GT::Trajectory::SetLastRange(0.0);
    }

    ~TrajectoryFixture() override
    {
        delete manager;
        LuaPlus::LuaState::Destroy(state);
    }

    // Empty on success, else the error message.
    std::string Run(const std::string& code)
    {
        lua_State* const L = state->GetCState();
        const LuaPlus::LuaStackTopRestore restore(L);
        if (luaL_loadbuffer(L, code.data(), code.size(), "test") == 0 && lua_pcall(L, 0, 0, 0) == 0)
            return "";
        return lua_tostring(L, -1);
    }

    // The value of a Lua expression.
    LuaPlus::LuaObject Eval(const std::string& expression)
    {
        const std::string error = Run("result_ = " + expression);
        EXPECT_EQ(error, "") << expression;
        return state->GetGlobal("result_");
    }

    double Number(const std::string& expression) { return Eval(expression).ToNumber(); }
    bool Boolean(const std::string& expression) { return Eval(expression).GetBoolean(); }
    bool IsNil(const std::string& expression) { return Eval(expression).IsNil(); }
    std::string Text(const std::string& expression) { return Eval(expression).ToString(); }
    // "x y z" of a vector expression.
    std::string Vector(const std::string& expression)
    {
        return Text("string.format('%g %g %g', (" + expression + ")[1], (" + expression + ")[2], (" + expression +
                    ")[3])");
    }

    GT::TrajectoryFunction* FunctionOf(const std::string& expression)
    {
        return GT::GetFunctionFromTable(Eval(expression));
    }
    // The object of a table expression as a T; null once released.
    template <class T = GT::Trajectory>
    T* ObjectOf(const std::string& expression)
    {
        return LUA::GetObjectFromTable<T>(Eval(expression));
    }

    // Some log line holds this text.
    bool LogMentions(const std::string& part) const
    {
        for (const TST::LogEntry& entry : log.Entries())
            if (entry.message.find(part) != std::string::npos)
                return true;
        return false;
    }

    TST::LogCapture log;
    LuaPlus::LuaState* state = LuaPlus::LuaState::Create(true, false);
    BounceFactory factory;
    TestManager* manager = new TestManager(&factory);
};

inline std::string ToText(const SPM::V3d& v)
{
    char text[96];
    std::snprintf(text, sizeof text, "%g %g %g", double(v.x), double(v.y), double(v.z));
    return text;
}

} // namespace TrajectoryTesting
