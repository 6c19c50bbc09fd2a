#include "client/GolaraInitializer.h"

#include "client/GolaraGameEngine.h"
#include "gaf/GameModules.h"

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
