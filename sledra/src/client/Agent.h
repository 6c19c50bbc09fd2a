#pragma once

#include "library/dev/src/lsd/PhysicElement.h"

namespace Sledra {

// The element class of the race's sleds and characters: a level agent whose
// Lua face is the physic element's.
class Agent : public LSD::Agent
{
public:
    using LSD::Agent::Agent;
    ~Agent() override;

    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
};

} // namespace Sledra
