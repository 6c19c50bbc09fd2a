#include "client/StridaInitializer.h"

#include <new>

#include "client/StridaGameEngine.h"
#include "gaf/GameModules.h"

namespace Strida {

Initializer::Initializer()
{
    GetWindowIconComponent().SetIconResource(GAF::kGameIconResource);
}

Initializer::~Initializer() = default;

GAF::GameEngine* Initializer::CreateGameEngine()
{
    return new (std::nothrow) GameEngine(*this);
}

} // namespace Strida
