#include "client/AlpenaInitializer.h"

#include <new>

#include "client/AlpenaGameEngine.h"
#include "gaf/GameModules.h"

namespace Alpena {

Initializer::Initializer()
{
    GetWindowIconComponent().SetIconResource(GAF::kGameIconResource);
    SetMaxFrameDuration(GAF::kLongMaxFrameDuration);
}

Initializer::~Initializer() = default;

GAF::GameEngine* Initializer::CreateGameEngine()
{
    return new (std::nothrow) GameEngine(*this);
}

} // namespace Alpena
