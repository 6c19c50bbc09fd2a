#include "client/HoopraGameEngine.h"

#include "client/HoopraNetwork.h"
#include "client/HoopraStartLoadGameHandler.h"
#include "hsm/Dictionary.h"

namespace Hoopra {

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

} // namespace Hoopra
