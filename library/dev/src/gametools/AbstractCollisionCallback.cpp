/*
 * Gives collision callbacks their shared base: an object is registered as live from construction
 * to destruction, and its Lua table is obtained on request and released with it.
 */
#include "library/dev/src/gametools/AbstractCollisionCallback.h"

#include "library/dev/src/gametools/TrajectoryLua.h"

namespace GameTools::Trajectories {

AbstractCollisionCallback::AbstractCollisionCallback(const std::string& name) : name(name)
{
    RegisterLiveObject(this, ScriptObjectKind::Callback);
}

AbstractCollisionCallback::~AbstractCollisionCallback()
{
    UnregisterLiveObject(this);
    ReleaseObjectTable(luaObject);
}

// Parameters are ignored unless a derived class overrides this.
void AbstractCollisionCallback::SetParameters(const LuaPlus::LuaObject&) {}

void AbstractCollisionCallback::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    LuaPlus::BindObject(table, this);
    table.RegisterObjectDirect("GetName", this, &AbstractCollisionCallback::GetName);
    table.RegisterObjectDirect("IsEnabled", this, &AbstractCollisionCallback::IsEnabled);
    table.RegisterObjectDirect("SetEnabled", this, &AbstractCollisionCallback::SetEnabled);
}

LuaPlus::LuaObject AbstractCollisionCallback::GetLuaObject(LuaPlus::LuaState* state)
{
    // RegisterLuaMethods is virtual, so the table also receives the methods that a derived class
    // adds.
    return GetOrMakeTable(luaObject, state, [this](LuaPlus::LuaObject& table) { RegisterLuaMethods(table); });
}

AbstractCollisionCallbackFactory::~AbstractCollisionCallbackFactory() = default;

} // namespace GameTools::Trajectories
