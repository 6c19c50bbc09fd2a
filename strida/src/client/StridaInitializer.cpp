/*
 * Gives the athletics client its window icon and creates its race engine, or hands back null when
 * memory runs out.
 */
#include "strida/src/client/StridaInitializer.h"

#include <new>

#include "strida/src/client/StridaGameEngine.h"
#include "library/dev/src/gaf/GameModules.h"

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
