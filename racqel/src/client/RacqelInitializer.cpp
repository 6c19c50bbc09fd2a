#include "client/RacqelInitializer.h"

#include <new>

#include "client/RacqelGameEngine.h"
#include "gaf/GameModules.h"
#include "gaf/TimeModifier.h"

namespace Racqel {

Initializer::Initializer()
{
    GetWindowIconComponent().SetIconResource(GAF::kGameIconResource);
}

Initializer::~Initializer() = default;

GAF::GameEngine* Initializer::CreateGameEngine()
{
    return new (std::nothrow) GameEngine(*this);
}

GAF::AbstractTimeModifier* Initializer::CreateLoopTimeModifier()
{
    return new GAF::PhysicLoopTimeModifier;
}

} // namespace Racqel
