#include "client/HoopraInitializer.h"

#include "client/HoopraGameEngine.h"
#include "gaf/GameModules.h"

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
