/*
 * Extends the level engine's in-game state with the tennis match: starting it loads the ball's
 * design scripts, and registering its Lua table registers the match too. The in-game interface is
 * loaded hidden and is hidden again on stop.
 */
#include "racqel/src/client/GameEngineGameState.h"

#include "racqel/src/common/BallFunction.h"
#include "racqel/src/common/BallTrajectoryParameters.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "platform/luaplus/LuaState.h"

namespace Racqel {

GameEngineGameState::GameEngineGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                                         LSD::Parameters& parameters)
    : LSD::GameEngineGameState(levelEngine, render, parameters)
{
}

GameEngineGameState::~GameEngineGameState() = default;

void GameEngineGameState::Start()
{
    LSD::GameEngineGameState::Start();
    // Runs on each Start, after the base's, so the design scripts are read anew every time.
    LoadGameDesign();
}

void GameEngineGameState::LoadGameDesign()
{
    Common::BallTrajectoryParameters::LoadFromFile("Scripts/GameDesign/BallTrajectory.lua");
    Common::LoadLobHeights("Scripts/GameDesign/BallLobFunction.lua");
}

void GameEngineGameState::Stop()
{
    LSD::GameEngineGameState::Stop();
    // The pointer stays null until LoadInterface has found the element.
    if (ingameInterface)
        ingameInterface->Hide();
}

void GameEngineGameState::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    // The base sets "__object" and "CanShowPopup".
    LSD::GameEngineGameState::RegisterLuaMethods(table);
    // The match registers with the table's Lua state, not in the table itself.
    match.RegisterLua(table.GetState());
}

void GameEngineGameState::LoadInterface()
{
    ingameInterface = GetLevelEngine().LoadInterfaceElement("IngameInterface");
    if (ingameInterface)
        ingameInterface->Hide();
}

} // namespace Racqel
