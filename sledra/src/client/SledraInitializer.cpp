#include "sledra/src/client/SledraInitializer.h"

#include <new>

#include "sledra/src/client/SledraGameEngine.h"
#include "library/dev/src/cosplay/DollManager.h"
#include "library/dev/src/gaf/GameModules.h"

namespace Sledra {

Initializer::Initializer()
{
    GetWindowIconComponent().SetIconResource(GAF::kGameIconResource);
    SetMaxFrameDuration(GAF::kLongMaxFrameDuration);
}

Initializer::~Initializer() = default;

GAF::GameEngine* Initializer::CreateGameEngine()
{
    GameEngine* const engine = new (std::nothrow) GameEngine(*this);
    // A manager made here is kept for the process, so that the flag lasts.
    CosPlay::DollManager* dolls = CosPlay::DollManager::PeekInstance();
    if (!dolls)
        dolls = CosPlay::DollManager::GetInstance();
    dolls->SetLoadSlotModels();
    return engine;
}

} // namespace Sledra
