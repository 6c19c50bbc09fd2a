#include "client/AlpenaPhysics.h"

#include <utility>

namespace Alpena {

Physics::Physics(std::uint32_t playerNumber, std::string elementName)
    : playerNumber(playerNumber), elementName(std::move(elementName))
{
}

Physics::~Physics() = default;

} // namespace Alpena
