/*
 * Sets the ski module's window icon and longest frame at construction, and makes the race engine
 * with a non-throwing new, so failed allocation gives null.
 */
#include "alpena/src/client/AlpenaInitializer.h"

#include <new>

#include "alpena/src/client/AlpenaGameEngine.h"
#include "library/dev/src/gaf/GameModules.h"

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
