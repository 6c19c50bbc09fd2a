#include "client/GolaraGameEngine.h"

#include "client/GolaraNetwork.h"
#include "client/GolaraStartLoadGameHandler.h"
#include "hsm/Dictionary.h"

namespace Golara {

GameEngine::GameEngine(Arbor::Client::Initializer& initializer)
    : Zandor::GameEngine(initializer, new Network)
{
    HSM::Dictionary::GetInstance()->SetVersion(1);
}

GameEngine::~GameEngine() = default;

Zandor::StartLoadGameHandler* GameEngine::CreateStartLoadGameHandler()
{
    return new StartLoadGameHandler;
}

} // namespace Golara
