#pragma once

#include <cstdint>

namespace LSD {
class PhysicElement;
}

namespace LuaPlus {
class LuaObject;
}

namespace Sledra {

// Steps the race's sleds; here only the computing switch, its clock and the
// local sled the moves are taken from.
class PhysicsManager
{
public:
    PhysicsManager();
    ~PhysicsManager();

    // Computing on, its clock from zero.
    void Resume();
    void Stop() { computing = false; }
    bool IsComputing() const { return computing; }
    // Seconds of the frame; counted while computing.
    void Update(float seconds);
    double GetComputedTime() const { return computedTime; }

    // The local sled's element and the last locator it passed; none yet.
    LSD::PhysicElement* GetCurrentSledElement() const { return currentSled; }
    std::uint32_t GetCurrentPrevLocatorIndex() const { return prevLocatorIndex; }
    void SetCurrentSled(LSD::PhysicElement* element, std::uint32_t locatorIndex)
    {
        currentSled = element;
        prevLocatorIndex = locatorIndex;
    }

    // The track's locators the sleds follow.
    double GetLocatorCount() const;

    // "PhysicsManager" in the engine's table: "IsComputing",
    // "GetLocatorCount".
    void RegisterLuaMethods(LuaPlus::LuaObject& engineTable);

private:
    bool computing = false;
    double computedTime = 0.0;
    LSD::PhysicElement* currentSled = nullptr;
    std::uint32_t prevLocatorIndex = 0;
};

} // namespace Sledra
