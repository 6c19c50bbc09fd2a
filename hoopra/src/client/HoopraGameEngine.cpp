#include "client/HoopraGameEngine.h"

#include <memory>

#include "client/HoopraNetwork.h"
#include "client/HoopraStartLoadGameHandler.h"
#include "hsm/Dictionary.h"
#include "src/JumpPlayerTiming.h"
#include "src/PlayerTiming.h"

namespace Hoopra {

GameEngine::GameEngine(Arbor::Client::Initializer& initializer)
    : Zandor::GameEngine(initializer, new Network)
{
    HSM::Dictionary::GetInstance()->SetVersion(1);

    // The timings the basketball scripts ask for, by name only.
    Zandor::PlayerTimingManager& timings = GetPlayerTimingManager();
    timings.RegisterPlayerTiming("JumpInterceptTiming", std::make_shared<Zandor::JumpPlayerTiming>("", "JumpInterceptTiming"));
    for (const char* name : {"InterceptTiming", "StealTiming", "BashTiming"})
        timings.RegisterPlayerTiming(name, std::make_shared<Zandor::PlayerTiming>("", name));
}

GameEngine::~GameEngine() = default;

Zandor::StartLoadGameHandler* GameEngine::CreateStartLoadGameHandler()
{
    return new StartLoadGameHandler;
}

} // namespace Hoopra
