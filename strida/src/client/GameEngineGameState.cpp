/*
 * Extends the level engine's in-game state with a training state that lives as long as it does.
 * Each override runs the base's step and then the training state's matching one, except for
 * releasing commands, which goes in the opposite order. The training state takes its race track
 * from the current game engine, and starting the state finally calls into the scripts.
 */
#include "strida/src/client/GameEngineGameState.h"

#include "strida/src/client/StridaGameEngine.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"

namespace Strida {

GameEngineGameState::GameEngineGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                                         LSD::Parameters& parameters)
    : LSD::GameEngineGameState(levelEngine, render, parameters),
      trainingState(std::make_unique<TrainingState>(levelEngine, render, parameters))
{
    if (auto* const engine = dynamic_cast<GameEngine*>(GAF::GameEngine::GetCurrent()))
        trainingState->SetRaceTrack(&engine->GetRaceTrack());
}

GameEngineGameState::~GameEngineGameState()
{
    trainingState.reset();
}

void GameEngineGameState::Start()
{
    LSD::GameEngineGameState::Start();
    // Set again although the constructor did so: the cast gives null when the current engine is
    // not the race's, and the track is then left unset there.
    if (auto* const engine = dynamic_cast<GameEngine*>(GAF::GameEngine::GetCurrent()))
        trainingState->SetRaceTrack(&engine->GetRaceTrack());
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    if (!state)
        return;
    const LuaPlus::LuaObject athletics = state->GetGlobal("Athletics");
    if (!athletics.IsTable())
        return;
    const LuaPlus::LuaObject loadingEnded = athletics.GetByName("OnLoadingEnded");
    if (!loadingEnded.IsFunction())
        return;
    // A script error is reported and goes no further, so a failing callback does not abort the
    // start.
    try {
        const LuaPlus::LuaFunction<void> call(loadingEnded);
        call();
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
}

void GameEngineGameState::ComputeLevel()
{
    LSD::GameEngineGameState::ComputeLevel();
    trainingState->UpdateCommands();
}

void GameEngineGameState::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    LSD::GameEngineGameState::RegisterLuaMethods(table);
    trainingState->RegisterTrainingMethods(table);
}

void GameEngineGameState::ReadCommands(IPT::CommandParser& parser)
{
    LSD::GameEngineGameState::ReadCommands(parser);
    trainingState->CreateCommands(parser);
}

// Undoes ReadCommands in reverse, the training state's commands before the base's.
void GameEngineGameState::ReleaseCommands()
{
    trainingState->ReleaseCommands();
    LSD::GameEngineGameState::ReleaseCommands();
}

} // namespace Strida
