#include "quillon/Initializer.h"

#include "gaf/GameModules.h"
#include "lsd/GameStates.h"

namespace Quillon {

void Menus::StartFirstMenu()
{
    if (!FindMenu(GetFirstMenu()))
        CreateMenuFromXmlAndWidget(GetFirstMenu(), GetFirstMenu());
    GAF::Menus::StartFirstMenu();
}

LSD::GameEngineGameState* Factory::CreateGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                                                   LSD::Parameters& parameters)
{
    return new LSD::GameEngineGameState(levelEngine, render, parameters);
}

GAF::Menus* Factory::CreateMenus()
{
    return new Menus;
}

GAF::GameEngine* Initializer::CreateGameEngine()
{
    return new GameEngine(*this, GetParameters());
}

void Initializer::RegisterComponents()
{
    LSD::Initializer::RegisterComponents();
    // The web view and online components, as every module of the client core has them.
    if (GAF::InitializableComponent* const webView = Arbor::Client::Initializer::MakeWebViewComponent())
        RegisterComponent(webView);
    if (GAF::InitializableComponent* const online = Arbor::Client::Initializer::MakeOnlineComponent())
        RegisterComponent(online);
}

} // namespace Quillon
