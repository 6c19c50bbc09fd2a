#pragma once

#include "lsd/PhysicElement.h"

namespace Alpena {

class Physics;

// A skier of the level; its motion model belongs to the multiplayer physics.
class Agent : public LSD::Agent
{
public:
    using LSD::Agent::Agent;
    ~Agent() override;

    Physics* GetPhysics() const { return physics; }
    void SetPhysics(Physics* value) { physics = value; }

private:
    Physics* physics = nullptr;
};

} // namespace Alpena
