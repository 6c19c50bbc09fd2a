/*
 * Sets the window icon on construction and makes the basketball engine on request, handing it this
 * initializer by reference.
 */
#include "hoopra/src/client/HoopraInitializer.h"

#include "hoopra/src/client/HoopraGameEngine.h"
#include "library/dev/src/gaf/GameModules.h"

namespace Hoopra {

Initializer::Initializer()
{
    GetWindowIconComponent().SetIconResource(GAF::kGameIconResource);
}

Initializer::~Initializer() = default;

GAF::GameEngine* Initializer::CreateGameEngine()
{
    return new GameEngine(*this);
}

} // namespace Hoopra
