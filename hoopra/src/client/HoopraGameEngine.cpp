#include "hoopra/src/client/HoopraGameEngine.h"

#include <memory>
#include <string>

#include "hoopra/src/client/HoopraNetwork.h"
#include "hoopra/src/client/HoopraStartLoadGameHandler.h"
#include "hoopra/src/client/HoopraStatisticsConverter.h"
#include "library/dev/src/hsm/Dictionary.h"
#include "zandor/src/JumpPlayerTiming.h"
#include "zandor/src/PlayerTiming.h"

namespace Hoopra {

namespace {

// The indexes of these names travel in the match's events: every client of
// a basketball match adds them in this order, referees first.
void FillDictionary()
{
    HSM::Dictionary* const dictionary = HSM::Dictionary::GetInstance();
    dictionary->Clear();
    dictionary->SetVersion(1);
    dictionary->AddName("Referee_LUA");
    dictionary->AddName("Server_Referee_LUA");
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        dictionary->AddName(std::string("Mmax_") + letter);
        dictionary->AddName(std::string("master_Mmax_") + letter);
    }
}

} // namespace

GameEngine::GameEngine(Arbor::Client::Initializer& initializer)
    : Zandor::GameEngine(initializer, new Network)
{
    FillDictionary();
    // The match client owns its converter.
    GetNetwork().SetGameStatisticsConverter(new StatisticsConverter);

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
