#pragma once

#include "library/dev/src/lsd/PhysicElement.h"

namespace Alpena {

class MultiplayerPhysics;
class Physics;

// A skier of the level (the local player's or a remote racer's); its motion
// model belongs to the multiplayer physics. Its Lua face is the physic
// element's with the race's skier methods.
class Agent : public LSD::Agent
{
public:
    using LSD::Agent::Agent;
    ~Agent() override;

    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    // "InitPhysics": the running ski engine's multiplayer physics makes the
    // physics of this element's name and initializes it.
    void InitPhysics(std::uint32_t playerNumber);

    Physics* GetPhysics() const { return physics; }
    // The physics and the multiplayer physics that owns it (and deletes it
    // with this element); both null unlink.
    void SetPhysics(Physics* value, MultiplayerPhysics* owner = nullptr)
    {
        physics = value;
        physicsOwner = value ? owner : nullptr;
    }

private:
    Physics* physics = nullptr;
    MultiplayerPhysics* physicsOwner = nullptr;
};

} // namespace Alpena
