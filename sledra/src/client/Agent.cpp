/*
 * Passes Lua method registration for Agent straight to LSD::PhysicElement, adding none here.
 */
#include "sledra/src/client/Agent.h"

namespace Sledra {

Agent::~Agent() = default;

void Agent::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    LSD::PhysicElement::RegisterLuaMethods(table);
}

} // namespace Sledra
