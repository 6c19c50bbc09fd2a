#pragma once

#include <cstdint>
#include <string>

namespace Alpena {

// One skier's motion model, stepped by the multiplayer physics.
class Physics
{
public:
    Physics(std::uint32_t playerNumber, std::string elementName);
    virtual ~Physics();

    std::uint32_t GetPlayerNumber() const { return playerNumber; }
    const std::string& GetElementName() const { return elementName; }

private:
    std::uint32_t playerNumber;
    std::string elementName;
};

} // namespace Alpena
