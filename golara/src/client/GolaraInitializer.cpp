/*
 * Sets the window icon on construction, then makes the soccer engine on request, passing itself on
 * as the engine's initializer.
 */
#include "golara/src/client/GolaraInitializer.h"

#include "golara/src/client/GolaraGameEngine.h"
#include "library/dev/src/gaf/GameModules.h"

namespace Golara {

Initializer::Initializer()
{
    GetWindowIconComponent().SetIconResource(GAF::kGameIconResource);
}

Initializer::~Initializer() = default;

GAF::GameEngine* Initializer::CreateGameEngine()
{
    return new GameEngine(*this);
}

} // namespace Golara
