#include "client/HoopraGameEngine.h"

#include <string>

#include "client/HoopraNetwork.h"
#include "client/HoopraStartLoadGameHandler.h"
#include "client/HoopraStatisticsConverter.h"
#include "hsm/Dictionary.h"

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
}

GameEngine::~GameEngine() = default;

Zandor::StartLoadGameHandler* GameEngine::CreateStartLoadGameHandler()
{
    return new StartLoadGameHandler;
}

} // namespace Hoopra
