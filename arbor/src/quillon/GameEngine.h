#pragma once

#include <map>
#include <memory>
#include <string>

#include "arbor/src/client/ArborGameEngine.h"
#include "arbor/src/corvo/GameEngine.h"
#include "arbor/src/quillon/Factory.h"
#include "arbor/src/quillon/GameStates.h"
#include "library/dev/src/sys/Symbol.h"

namespace GUI { class ParsedXML; }

namespace Arbor {
namespace Client {
extern template class ArborGameEngine<Corvo::GameEngine>;
} // namespace Client
} // namespace Arbor

namespace Quillon {

class GameEngineGameState;
class HUDNotificationManager;
class Initializer;

// The city's engine: the client layer over the city engine module, the
// city's online behaviour, its HUDs and training state, and the return from
// a sport, which restores the login state from the saved session and goes
// straight to the saved level or screen.
class GameEngine : public Arbor::Client::ArborGameEngine<Corvo::GameEngine>
{
public:
    explicit GameEngine(Arbor::Client::Initializer& initializer);
    // Drops the city's behaviour from the hub.
    ~GameEngine() override;

    // The client layer's start, the states' global tables, then the return
    // from a sport.
    void Initialize() override;
    void CreateCommonCommands(IPT::CommandParser& parser) override;
    void DeleteCommonCommands() override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    LSD::Factory& GetFactory() override { return factory; }
    // Then "ExternalResources.ui" under the external root's interface folder.
    void LoadGlobalData() override;
    // Then the training state under "Training".
    void RegisterStates(LuaPlus::LuaObject& states) override;
    // A new city behaviour for the hub, then the city engine module's steps.
    void InitializeClient() override;
    bool ConnectClient() override;

    // Restores the saved session when the player comes back from a sport;
    // in every case resets the city-to-sport record.
    void BackFromSportInit();
    // The scripts' login state as after a login, from the saved session.
    void BackFromSportFakeLoginCallback();
    // A table: the session's back-from-sport values; always the partition.
    void SaveSessionInfo(const LuaPlus::LuaObject& value);
    // <ExternalRoot>/<Interface>/HTML/Images/Items/<image>.png; an image
    // name that climbs out of the folder is refused (ERROR).
    void LoadItemTexture(const std::string& textureName, const std::string& imageName);
    void SetCurrentHud(std::int32_t index);
    void EnterTraining();
    void LeaveTraining();

    TrainingState& GetTrainingState() { return trainingState; }
    HUDNotificationManager& GetNotifications() { return *notifications; }
    Quillon::GameEngineGameState* GetCityGameState() const { return cityGameState; }
    bool GetLastConnectResult() const { return lastConnectResult; }
    GUI::ParsedXML* GetExternalResources() const { return externalResources; }

private:
    void RegisterStateTable(const char* name, GAF::State* state);

    Factory factory;
    Quillon::GameEngineGameState* cityGameState = nullptr;
    std::map<SYS::Symbol, GAF::State*> luaStates;
    TrainingState trainingState;
    std::unique_ptr<HUDNotificationManager> notifications;
    GUI::ParsedXML* externalResources = nullptr;
    bool lastConnectResult = false;
};

} // namespace Quillon
