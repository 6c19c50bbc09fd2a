/*
 * Ties the race's match client, track and trajectories to the client engine's life cycle and to
 * Lua. Initialize wires up and connects the match client, and ComputeFrame polls it after the base
 * frame. RegisterLuaMethods fills the script table, through which scripts fetch the training state
 * or have race track functions added to a table of their own.
 */
#include "strida/src/client/StridaGameEngine.h"

#include "strida/src/client/GameEngineGameState.h"
#include "strida/src/client/StridaInitializer.h"
#include "strida/src/client/TrainingState.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"

namespace Strida {

GameEngine::GameEngine(Initializer& initializer) : Arbor::Client::GameEngine(initializer)
{
    network.SetGameTimeSource([this] { return GetCurrentTime(); });
}

GameEngine::~GameEngine() = default;

void GameEngine::Initialize()
{
    // The client engine's start runs the level engine's and starts the clock
    // synchronisation when it has not started yet.
    Arbor::Client::GameEngine::Initialize();
    // SetOwner has to precede Connect, which reads both pointers: otherwise Connect would fall
    // back to default options and pass on a null synchroniser.
    network.SetOwner(&GetInitializer(), GetSynchronizer().get());
    network.Connect();
    network.CreateLuaNetworkTable(LUA::GetGlobalState());
}

void GameEngine::ComputeFrame()
{
    Arbor::Client::GameEngine::ComputeFrame();
    network.ProcessNetwork();
}

void GameEngine::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    Arbor::Client::GameEngine::RegisterLuaMethods(table);
    table.RegisterObjectDirect("EnterTraining", this, &GameEngine::EnterTraining);
    table.RegisterObjectDirect("LeaveTraining", this, &GameEngine::LeaveTraining);
    table.Register("GetTrainingState", *this, &GameEngine::GetTrainingStateLua);
    table.Register("RegisterRaceTrackHelper", *this, &GameEngine::RegisterRaceTrackHelperLua);
    trajectories.InitLua(table.GetState());
}

TrainingState* GameEngine::GetTrainingState() const
{
    // No state and a state of another type both leave the cast as null, so one test covers the
    // two.
    auto* const state = dynamic_cast<GameEngineGameState*>(GetGameState());
    return state ? &state->GetTrainingState() : nullptr;
}

int GameEngine::GetTrainingStateLua(lua_State* L)
{
    TrainingState* const training = GetTrainingState();
    if (!training) {
        lua_pushnil(L);
        return 1;
    }
    LuaPlus::LuaObject table;
    table.AssignNewTable(LuaPlus::LuaState::CastState(L));
    training->RegisterLuaMethods(table);
    table.Push(L);
    return 1;
}

int GameEngine::RegisterRaceTrackHelperLua(lua_State* L)
{
    // Checked before the LuaObject exists, because luaL_argerror leaves by longjmp and would skip
    // its destructor.
    if (lua_type(L, 2) != LUA_TTABLE)
        return luaL_argerror(L, 2, "bad argument");
    LuaPlus::LuaObject table(LuaPlus::LuaState::CastState(L), L, 2);
    raceTrack.RegisterLuaMethods(table);
    return 0;
}

} // namespace Strida
