#pragma once

#include <string>

#include "platform/luaplus/LuaObject.h"

namespace GameTools::Trajectories {

class Trajectory;

// An event attached to a point of a trajectory's timeline.
class AbstractCollisionData
{
public:
    virtual ~AbstractCollisionData();

    // When the datum is stored with a trajectory.
    virtual void SetupCollisionData(Trajectory& trajectory) = 0;
    // Each time the stored data are processed.
    virtual void ProcessCollisionData(double time, Trajectory& trajectory) = 0;
    // Just before the datum is deleted.
    virtual void CleanupCollisionData(Trajectory& trajectory) = 0;
    virtual std::string GetName() const = 0;
};

// A datum backed by a Lua value, handed to the trajectory table's hooks
// "SetupCollisionDataLua", "ProcessCollisionDataLua" and "CleanupCollisionDataLua".
class CollisionDataLua : public AbstractCollisionData
{
public:
    void SetupCollisionData(Trajectory& trajectory) override;
    void ProcessCollisionData(double time, Trajectory& trajectory) override;
    void CleanupCollisionData(Trajectory& trajectory) override;
    std::string GetName() const override { return name; }

    // Keeps the value; a table's "GetName" function, when there is one, is
    // called with the table and names the datum. Throws LuaPlus::LuaException
    // when that call fails (the name stays empty).
    void SetLuaTable(const LuaPlus::LuaObject& table);
    const LuaPlus::LuaObject& GetLuaTable() const { return luaTable; }

private:
    LuaPlus::LuaObject luaTable;
    std::string name;
};

} // namespace GameTools::Trajectories
