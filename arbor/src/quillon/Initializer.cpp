#include "quillon/Initializer.h"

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

} // namespace Quillon
