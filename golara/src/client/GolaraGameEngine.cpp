#include "client/GolaraGameEngine.h"

#include <string>

#include "client/GolaraNetwork.h"
#include "client/GolaraStartLoadGameHandler.h"
#include "client/GolaraStatisticsConverter.h"
#include "hsm/Dictionary.h"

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
}

GameEngine::~GameEngine() = default;

Zandor::StartLoadGameHandler* GameEngine::CreateStartLoadGameHandler()
{
    return new StartLoadGameHandler;
}

} // namespace Golara
