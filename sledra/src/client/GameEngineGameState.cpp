/*
 * Runs one race screen on top of the level state: each override does the race's own work around a
 * call to the base version, and where it stands relative to that call matters. LoadInterface
 * builds the hidden screen, Start shows it, and Stop shuts things down in turn. The physics is
 * driven from the camera step, and the engine pointer may be null throughout.
 */
#include "sledra/src/client/GameEngineGameState.h"

#include "sledra/src/client/LocatorsManager.h"
#include "sledra/src/client/SledraActionHandler.h"
#include "sledra/src/client/SledraGameEngine.h"
#include "sledra/src/common/SledraLog.h"
#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/lsd/LevelEngine.h"

namespace Sledra {

GameEngineGameState::GameEngineGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                                         LSD::Parameters& parameters)
    : LSD::GameEngineGameState(levelEngine, render, parameters)
{
    // Paired with the release in the destructor, so the locators live as long as this state.
    LocatorsManager::GetInstance();
}

GameEngineGameState::~GameEngineGameState()
{
    LocatorsManager::ReleaseInstance();
}

void GameEngineGameState::Start()
{
    if (GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance()) {
        GUI::RootHandler& roots = gui->GetRootHandler();
        while (!roots.IsEmpty())
            roots.Pop();
    }
    if (ingameInterface)
        ingameInterface->SetVisibilityAndNotify(true);
    LSD::GameEngineGameState::Start();
}

void GameEngineGameState::Stop()
{
    // Without an engine, or with an action handler of another type, there is no timer to cancel
    // and the stop goes on.
    if (gameEngine) {
        if (auto* const handler = dynamic_cast<ActionHandler*>(gameEngine->GetNetwork().GetActionHandler()))
            handler->CancelRelocateTimer();
    }
    if (ingameInterface)
        ingameInterface->Call("visibility_changed()");
    if (gameEngine)
        gameEngine->GetPhysicsManager().Stop();
    LSD::GameEngineGameState::Stop();
}

void GameEngineGameState::ComputeLevel()
{
    sequenceState.Compute();
    LSD::GameEngineGameState::ComputeLevel();
}

void GameEngineGameState::ComputeCameras()
{
    // Milliseconds become seconds: a 20 ms frame passes 0.02. Doing this ahead of the base call
    // lets the cameras follow sleds already moved for this frame.
    if (gameEngine)
        gameEngine->GetPhysicsManager().Update(static_cast<float>(gameEngine->GetDeltaTime()) / 1000.0f);
    LSD::GameEngineGameState::ComputeCameras();
}

void GameEngineGameState::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    LSD::GameEngineGameState::RegisterLuaMethods(table);
    sequenceState.RegisterLuaMethods(table);
    // The sequence's entries bind the table to the sequence state; the table
    // stands for this state ("GameEngine.States.Game"), so that a switch to
    // it from the scripts reaches the race and not the bare sequence.
    LuaPlus::BindObject(table, static_cast<GAF::State*>(this));
}

void GameEngineGameState::LoadInterface()
{
    // A reload must take the old widget out of its parent before deleting it, or the container
    // would keep a dangling pointer.
    if (ingameInterface) {
        if (GUI::Container* const parent = ingameInterface->GetParentContainer())
            parent->Remove(ingameInterface);
        delete ingameInterface;
        ingameInterface = nullptr;
    }
    // A missing level engine ends in the same logged error as a missing element; the null pointer
    // then makes Start and Stop skip the interface.
    ingameInterface = levelEngine ? levelEngine->LoadInterfaceElement("IngameInterface") : nullptr;
    if (ingameInterface)
        ingameInterface->Hide();
    else
        SYS_LOG_ERROR(GetLogger(), "GameEngineGameState", "IngameInterface not loaded !");
}

void GameEngineGameState::ReadCommands(IPT::CommandParser& parser)
{
    LSD::GameEngineGameState::ReadCommands(parser);
    sequenceState.CreateCommands(parser);
}

void GameEngineGameState::ReleaseCommands()
{
    LSD::GameEngineGameState::ReleaseCommands();
    sequenceState.ReleaseCommands();
}

} // namespace Sledra
