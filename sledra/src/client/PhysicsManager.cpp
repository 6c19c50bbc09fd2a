#include "client/PhysicsManager.h"

#include "luaplus/LuaObject.h"

namespace Sledra {

PhysicsManager::PhysicsManager() = default;

// The sleds belong to their level.
PhysicsManager::~PhysicsManager() = default;

void PhysicsManager::Resume()
{
    computing = true;
    computedTime = 0.0;
}

void PhysicsManager::Update(float seconds)
{
    if (computing)
        computedTime += seconds;
}

void PhysicsManager::RegisterLuaMethods(LuaPlus::LuaObject& engineTable)
{
    LuaPlus::LuaObject table = engineTable.CreateTable("PhysicsManager");
    table.RegisterObjectDirect("IsComputing", this, &PhysicsManager::IsComputing);
}

} // namespace Sledra
