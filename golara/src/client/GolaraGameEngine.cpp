#include "golara/src/client/GolaraGameEngine.h"

#include <memory>
#include <string>

#include "golara/src/client/GolaraNetwork.h"
#include "golara/src/client/GolaraStartLoadGameHandler.h"
#include "golara/src/client/GolaraStatisticsConverter.h"
#include "library/dev/src/hsm/Dictionary.h"
#include "zandor/src/PlayerTiming.h"

namespace Golara {

namespace {

// The indexes travel as agent ids in the match's events: every client adds
// the names in this order.
void FillSoccerDictionary()
{
    HSM::Dictionary& dictionary = *HSM::Dictionary::GetInstance();
    dictionary.Clear();
    dictionary.SetVersion(1);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        dictionary.AddName(std::string("Mmax_") + letter);
        dictionary.AddName(std::string("master_Mmax_") + letter);
    }
    for (const char* name : {"GoalKeeper_A", "GoalKeeper_B", "master_GoalKeeper_A", "master_GoalKeeper_B",
                             "Referee_LUA", "Server_Referee_LUA"})
        dictionary.AddName(name);
}

} // namespace

GameEngine::GameEngine(Arbor::Client::Initializer& initializer)
    : Zandor::GameEngine(initializer, new Network)
{
    FillSoccerDictionary();
    GetNetwork().SetGameStatisticsConverter(new StatisticsConverter);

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
