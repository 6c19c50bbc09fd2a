#pragma once

#include <map>
#include <string>

#include "library/dev/src/gametools/TrajectoryFunction.h"

struct lua_State;

namespace GameTools::Trajectories {

// A motion law whose answers come from Lua functions that the script
// registers on it ("ComputePos", "ComputeSpeed", "ComputeDirection",
// "ComputeMatrix", "CanStop", "CanEndATrajectory"), each called with the
// function's table first. Without a callback, or when it fails, the base's
// answer holds (true for CanStop, false for CanEndATrajectory).
class LuaTrajectoryFunction : public TrajectoryFunction
{
public:
    explicit LuaTrajectoryFunction(const std::string& typeName);
    ~LuaTrajectoryFunction() override;

    SPM::V3d ComputePos(double relTime) const override;
    SPM::V3d ComputeSpeed(double relTime) const override;
    SPM::V3d ComputeDirection(double relTime) const override;
    SPM::Mtx3 ComputeRotationMatrix(double relTime) const override;
    bool CanStop() const override;
    bool CanEndATrajectory() const override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    void Clear() override;

    // Every function of the table under its key; a key already registered
    // keeps its first function until Clear.
    void RegisterCallbacks(const LuaPlus::LuaObject& table);
    bool HasCallback(const std::string& callbackName) const { return callbacks.count(callbackName) != 0; }

private:
    int RegisterCallbacksLua(lua_State* L);
    // The registered callback of that name, or null.
    const LuaPlus::LuaObject* FindCallback(const char* callbackName) const;
    // Calls a registered callback with the table (and t); false when it is
    // missing or failed, else `read` has seen the first result.
    template <class Read>
    bool CallCallback(const LuaPlus::LuaObject& function, bool withTime, double t, Read read) const;
    SPM::V3d ComputeVector(const char* callbackName, double relTime, const SPM::V3d& fallback) const;

    LuaPlus::LuaObject luaTable;
    std::map<std::string, LuaPlus::LuaObject> callbacks;
};

} // namespace GameTools::Trajectories
