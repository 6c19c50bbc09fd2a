#include "client/GolaraGameEngine.h"

#include <memory>

#include "client/GolaraNetwork.h"
#include "client/GolaraStartLoadGameHandler.h"
#include "hsm/Dictionary.h"
#include "src/PlayerTiming.h"

namespace Golara {

GameEngine::GameEngine(Arbor::Client::Initializer& initializer)
    : Zandor::GameEngine(initializer, new Network)
{
    HSM::Dictionary::GetInstance()->SetVersion(1);

    // The timings the soccer scripts ask for, by name only.
    for (const char* name : {"InterceptTiming", "StealTiming", "TackleTiming", "CrouchTiming"})
        GetPlayerTimingManager().RegisterPlayerTiming(name, std::make_shared<Zandor::PlayerTiming>("", name));
}

GameEngine::~GameEngine() = default;

Zandor::StartLoadGameHandler* GameEngine::CreateStartLoadGameHandler()
{
    return new StartLoadGameHandler;
}

} // namespace Golara
