#pragma once

#include "gaf/Menus.h"
#include "lsd/Factory.h"
#include "lsd/GameEngine.h"
#include "client/Initializer.h"

// The city module until its own engine arrives: a level game engine with the
// level options ("--nomenu", "--firstlevel"), its first menu read from
// "Menus.ui", and the level engine's debug overlays in the frame.
namespace Quillon {

// Makes the first menu from the widget of the same name in "Menus.ui" when
// no script registered it.
class Menus : public GAF::Menus
{
public:
    void StartFirstMenu() override;
};

class Factory : public LSD::Factory
{
public:
    LSD::GameEngineGameState* CreateGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                                              LSD::Parameters& parameters) override;
    GAF::Menus* CreateMenus() override;
};

class GameEngine : public LSD::GameEngine
{
public:
    using LSD::GameEngine::GameEngine;
    LSD::Factory& GetFactory() override { return factory; }

private:
    Factory factory;
};

// The client's initializer; the engine stays the module's own for now.
class Initializer : public Arbor::Client::Initializer
{
public:
    GAF::GameEngine* CreateGameEngine() override;
};

} // namespace Quillon
