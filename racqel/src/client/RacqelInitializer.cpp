/*
 * Supplies the client's start-up with the tennis window icon, engine and loop time modifier.
 */
#include "racqel/src/client/RacqelInitializer.h"

#include <new>

#include "racqel/src/client/RacqelGameEngine.h"
#include "library/dev/src/gaf/GameModules.h"
#include "library/dev/src/gaf/TimeModifier.h"

namespace Racqel {

Initializer::Initializer()
{
    GetWindowIconComponent().SetIconResource(GAF::kGameIconResource);
}

Initializer::~Initializer() = default;

GAF::GameEngine* Initializer::CreateGameEngine()
{
    // Gives null instead of an exception when there is no memory for the engine object itself.
    return new (std::nothrow) GameEngine(*this);
}

GAF::AbstractTimeModifier* Initializer::CreateLoopTimeModifier()
{
    return new GAF::PhysicLoopTimeModifier;
}

} // namespace Racqel
