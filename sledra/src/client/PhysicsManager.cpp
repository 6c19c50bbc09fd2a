#include "client/PhysicsManager.h"

#include "client/LocatorsManager.h"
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

double PhysicsManager::GetLocatorCount() const
{
    const LocatorsManager* const locators = LocatorsManager::PeekInstance();
    return locators ? static_cast<double>(locators->GetLocatorCount()) : 0.0;
}

void PhysicsManager::RegisterLuaMethods(LuaPlus::LuaObject& engineTable)
{
    LuaPlus::LuaObject table = engineTable.CreateTable("PhysicsManager");
    table.SetLightUserData("__object", this);
    table.RegisterObjectDirect("IsComputing", this, &PhysicsManager::IsComputing);
    table.RegisterObjectDirect("GetLocatorCount", this, &PhysicsManager::GetLocatorCount);
}

} // namespace Sledra
