/*
 * Runs the client side of a race and offers it to the scripts as the global Sledra table. The
 * constructor makes the network and the script interface, Initialize connects them to the game
 * state, Lua and the action handler, and ActivateGame loads the level's track data and resumes the
 * sleds. Each frame runs the base engine, then replayed messages, then the live network. Outgoing
 * data starts in a script call or a timer tick, is serialized and goes to the network if
 * connected; moves also need the avatar to be a registered pilot.
 */
#include "sledra/src/client/SledraGameEngine.h"

#include <cmath>

#include "sledra/src/client/GameEngineGameState.h"
#include "sledra/src/client/LocatorsManager.h"
#include "sledra/src/client/LuaInterface.h"
#include "sledra/src/client/MotionBlurManager.h"
#include "sledra/src/client/SledraActionHandler.h"
#include "sledra/src/client/SledraInitializer.h"
#include "sledra/src/common/Actions.h"
#include "sledra/src/common/IngameStatus.h"
#include "sledra/src/common/SledraLog.h"
#include "library/dev/src/ghostandreplay/GhostAndReplayManager.h"
#include "library/dev/src/lsd/GameRender.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "library/dev/src/renderer/RenderEngine.h"
#include "library/dev/src/snd/SoundManager.h"
#include "meridel/src/CameraManager.h"
#include "library/dev/src/sys/Symbol.h"

namespace Sledra {

namespace {

// A number argument as the integer it converts to through 64 bits; a
// non-number, NaN or out-of-range one raises "bad argument" (Lua errors
// leave by longjmp: nothing with a destructor is alive here).
std::int64_t CheckInteger(lua_State* L, int index)
{
    // The type is tested rather than convertibility, so a numeric string such as "12" is refused.
    // luaL_argerror does not return, hence no branch after it.
    if (lua_type(L, index) != LUA_TNUMBER)
        luaL_argerror(L, index, "bad argument");
    const double value = lua_tonumber(L, index);
    // The upper bound is exclusive because 2^63 is one past the largest 64-bit integer, and
    // casting it would be undefined. NaN fails both comparisons and is refused by the negation.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        luaL_argerror(L, index, "bad argument");
    return static_cast<std::int64_t>(value);
}

// Checks the type only: unlike CheckInteger it sets no range, so infinities and NaN pass through
// to the caller.
double CheckNumber(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TNUMBER)
        luaL_argerror(L, index, "bad argument");
    return lua_tonumber(L, index);
}

} // namespace

// The names Initialize hands over for preloading. The bound must equal the number of names: a
// larger one leaves null pointers at the end, a smaller one does not compile.
const char* const GameEngine::kPreloadedEffects[20] = {
    "SnowSparks_Left_A",         "SnowSparks_Right_A",         "Tricks_SuperPushing_A",
    "Tricks_SuperPushing_B",     "Tricks_SuperPushing_C",      "Tricks_SuperPushing_D",
    "Tricks_SuperStability_A",   "Tricks_SuperStability_B",    "Tricks_SuperStability_C",
    "Tricks_SuperStability_D",   "Tricks_SuperCollision_A",    "Tricks_SuperAerodynamism_A",
    "Tricks_SuperAerodynamism_B", "Tricks_SuperAerodynamism_C", "Tricks_SuperSteering_A",
    "Tricks_SuperSteering_B",    "Tricks_SuperSteering_C",     "Tricks_SuperSteering_D",
    "Tricks_SuperBoost_A",       "Tricks_SuperBoost_B",
};

// Preloaded together with the effects; the same rule holds for the bound.
const char* const GameEngine::kPreloadedSounds[17] = {
    "WindLow",           "WindMedium",         "WindHigh",          "Track_Friction_low", "Track_Friction_mid",
    "Track_Friction_high", "BorderAlert_Left", "BorderAlert_Right", "BorderFriction_Left", "BorderFriction_Right",
    "BorderImpact_Left", "BorderImpact_Right", "Applause_Win",      "Applause_Lose",      "Intermediate_Time",
    "Run",               "Jump",
};

GameEngine::GameEngine(Initializer& initializer) : Arbor::Client::GameEngine(initializer)
{
    // Called for its side effect; the destructor's ReleaseInstance is the counterpart, as it is
    // for the script interface below.
    GhostAndReplay::GhostAndReplayManager::GetInstance();
    network = new Network;
    network->SetOwner(&initializer, GetSynchronizer().get());
    LuaInterface::GetInstance();
}

GameEngine::~GameEngine()
{
    // The base engine's state outlives this part of the engine.
    if (ingameState)
        ingameState->SetGameEngine(nullptr);
    // The sleds call the script interface and the blur as they go.
    physicsManager.ClearAllSleds();
    // Initialize pointed the manager at the render engine's blur; clearing it keeps that pointer
    // from outliving this engine.
    MotionBlurManager::SetTarget(nullptr);
    LuaInterface::ReleaseInstance();
    // The manager was given a raw pointer to staticCameraLevel, so it is destroyed here, while the
    // level still exists, whatever the order of the members.
    staticCameraManager.reset();
    delete network;
    network = nullptr;
    GhostAndReplay::GhostAndReplayManager::ReleaseInstance();
    pilots.clear();
}

void GameEngine::Initialize()
{
    // The client engine's start runs the level engine's and starts the clock
    // synchronisation unless it is already synchronised.
    Arbor::Client::GameEngine::Initialize();
    // A game state of another type leaves this null, which each user has to test for.
    ingameState = dynamic_cast<GameEngineGameState*>(GetGameState());
    if (ingameState)
        ingameState->SetGameEngine(this);
    // The action handler reports to the scripts through the network, so the network's Lua table is
    // made before the handler is installed.
    network->CreateLuaNetworkTable(LUA::GetGlobalState());
    // The handler keeps a reference to the network and a raw pointer to this engine, so both have
    // to outlive it.
    network->SetActionHandler(new ActionHandler(*network, this));
    MotionBlurManager::SetTarget(&GetRenderEngine().GetMotionBlur());
    PreloadEffectsAndSounds(kPreloadedEffects, kPreloadedSounds);
}

void GameEngine::ComputeFrame()
{
    // The level engine's frame, the hub's pump and the scripts' hook.
    Arbor::Client::GameEngine::ComputeFrame();
    // Replayed messages come before live ones, and both after the base frame, so the base engine's
    // work sees their effect in the next frame.
    network->ReplayMessages();
    network->ProcessNetwork();
}

void GameEngine::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    Arbor::Client::GameEngine::RegisterLuaMethods(table);
    LuaPlus::LuaState* const state = table.GetState();
    if (!state)
        return;
    // Lua tables are references, so the methods registered after this line also appear in the
    // global.
    state->GetGlobals().SetObject("Sledra", table);
    // RegisterObjectDirect binds plain member functions. The functions given to Register take the
    // lua_State and read their own arguments from index 2 on, as index 1 holds the table of a
    // colon call.
    table.RegisterObjectDirect("InitNetworkClient", network, &Network::Connect);
    table.Register("SendStartPowerUpdate", *this, &GameEngine::SendStartPowerUpdateLua);
    table.Register("SendControlAbilityUpdate", *this, &GameEngine::SendControlAbilityUpdateLua);
    table.Register("SendMove", *this, &GameEngine::SendMoveLua);
    table.Register("SendFinish", *this, &GameEngine::SendFinishLua);
    table.RegisterObjectDirect("StopSendingPositionUpdates", this, &GameEngine::StopSendingPositionUpdates);
    table.RegisterObjectDirect("ActivateGame", this, &GameEngine::ActivateGame);
    table.Register("RegisterPilot", *this, &GameEngine::RegisterPilotLua);
    table.Register("UnregisterPilot", *this, &GameEngine::UnregisterPilotLua);
    table.RegisterObjectDirect("ClearPilots", this, &GameEngine::ClearPilots);
    table.RegisterObjectDirect("EnterTraining", this, &GameEngine::DoNothing);
    table.RegisterObjectDirect("LeaveTraining", this, &GameEngine::DoNothing);
    table.Register("GetTrainingState", *this, &GameEngine::GetTrainingStateLua);
    table.Register("CreateStaticCameraManager", *this, &GameEngine::CreateStaticCameraManagerLua);

    physicsManager.RegisterLuaMethods(table);
    // The scripts may have made this table already; it is then kept with its contents, and a new
    // one is made only when the global is not a table.
    LuaPlus::LuaObject gameEngine = state->GetGlobal("GameEngine");
    if (!gameEngine.IsTable()) {
        gameEngine.AssignNewTable(state);
        state->GetGlobals().SetObject("GameEngine", gameEngine);
    }
    LuaPlus::LuaObject ghosts = gameEngine.GetByName("GhostAndReplayManager");
    if (!ghosts.IsTable())
        ghosts = gameEngine.CreateTable("GhostAndReplayManager");
    // Peek is used so that registration does not depend on a manager; without one the table simply
    // gets no methods from it.
    if (GhostAndReplay::GhostAndReplayManager* const manager = GhostAndReplay::GhostAndReplayManager::PeekInstance())
        manager->CreateLuaMethods(ghosts);
}

// Moves are refused for avatars that are not pilots, both when sending and when receiving, so an
// avatar has to be registered before its first move.
void GameEngine::RegisterPilotLUA(std::uint32_t avatarId)
{
    pilots.insert(avatarId);
    SYS_LOG_INFO(GetLogger(), "GameEngine", "Registered new pilot with id %u", avatarId);
}

void GameEngine::UnregisterPilotLUA(std::uint32_t avatarId)
{
    // An id that was not registered erases nothing and is not logged.
    if (pilots.erase(avatarId) != 0)
        SYS_LOG_INFO(GetLogger(), "GameEngine", "Unregistered old pilot with id %u", avatarId);
}

// The type must fit the action's class, because the receiver picks the class to decode by it:
// kMoveAction is read as a MoveAction, the two sequence types as a SequenceAction. The connection
// is not checked here; the callers do that.
template <class Action>
void GameEngine::Send(std::uint8_t type, const Action& action)
{
    NET::Data body;
    NET::Serializer::ToData(action, body);
    network->SendAction(type, body.GetBytes(), body.GetSize());
}

void GameEngine::SendMove(std::uint8_t inputs)
{
    LSD::PhysicElement* const sled = physicsManager.GetCurrentSledElement();
    // Timer ticks can come without a connection or a current sled, so this is an ordinary case and
    // is not logged.
    if (!network->IsConnected() || !sled)
        return;
    const std::uint32_t avatarId = network->GetAvatarId();
    if (!IsPilot(avatarId)) {
        SYS_LOG_DEBUG(GetLogger(), "GameEngine", "Avatar %u tried to send a Move message even though he is not a pilot.",
                      avatarId);
        return;
    }
    Common::MoveAction move;
    move.SetAvatarId(avatarId);
    // The receiver subtracts this date from its own engine time to get the lag, so it has to come
    // from the engine's clock.
    move.SetDate(GetTimeInMs());
    move.pos = sled->GetPhysicPos();
    // The speed the sled physics writes; an agent's own velocity is its walk.
    move.speed = sled->GetPhysicSpeed();
    // The body's Y axis is sent as up and its Z axis as forward, matching the default axes of
    // SledPhysics.
    move.dirUp = sled->GetPhysicAxisY();
    move.dirAt = sled->GetPhysicAxisZ();
    move.inputs = inputs;
    move.prevLocatorIndex = physicsManager.GetCurrentPrevLocatorIndex();
    Send(Common::kMoveAction, move);
}

void GameEngine::SendStartPowerUpdate(float value)
{
    // The sled's move goes out ahead of the power action, which switches interpolation on at the
    // receiver. For an avatar that is not a pilot the move is withheld, but the power action is
    // still sent.
    SendMove(1);
    if (network->IsConnected())
        Send(Common::kStartPowerAction, Common::SequenceAction(network->GetAvatarId(), GetTimeInMs(), value));
}

void GameEngine::SendControlAbilityUpdate(float value)
{
    if (network->IsConnected())
        Send(Common::kControlAbilityAction, Common::SequenceAction(network->GetAvatarId(), GetTimeInMs(), value));
}

void GameEngine::SendFinish(double endTime, std::uint32_t pilotId)
{
    if (!network->IsConnected())
        return;
    // Two ids are carried: the avatar that sends the result and the pilot the script names, which
    // may differ.
    const Common::GameResult result(network->GetAvatarId(), endTime, pilotId);
    NET::Data body;
    NET::Serializer::ToData(result, body);
    // Sent as a message of its own rather than through Send, so it does not pass through the
    // action types of HandlePlayerAction.
    network->SendMessage(NFW::Client::kResultMessage, body);
}

void GameEngine::StopSendingPositionUpdates()
{
    // Asked of the network each time: another handler may have replaced ours.
    if (auto* const handler = dynamic_cast<ActionHandler*>(network->GetActionHandler()))
        handler->CancelRelocateTimer();
}

void GameEngine::FindFinishPoint()
{
    // Cleared first, so a level without a finish point, or no level at all, does not leave a
    // pointer into the former level.
    finishPoint = nullptr;
    LSD::LevelEngine* const levels = GetLevelEngine();
    const LSD::Level* const level = levels ? levels->GetCurrentLevel() : nullptr;
    if (!level)
        return;
    static const SYS::Symbol key = SYS::Symbol::FromCString("IsFinishPoint");
    // A missing attribute and a value of 0 both mean that the element is no finish point.
    const auto isFinish = [](const LSD::Element* element) {
        const double* const value = element->FindAttribute(key);
        return value && *value != 0.0;
    };
    // The first match wins and agents are searched before objects, so a marked agent is chosen
    // over a marked object.
    for (LSD::Agent* const agent : level->GetAgents())
        if (isFinish(agent)) {
            finishPoint = agent;
            return;
        }
    for (LSD::Object* const object : level->GetObjects())
        if (isFinish(object)) {
            finishPoint = object;
            return;
        }
}

void GameEngine::ActivateGame()
{
    LSD::LevelEngine* const levels = GetLevelEngine();
    // A call made before the player agent exists changes nothing, not even the finish point, and
    // has to be repeated later.
    if (!levels || !levels->GetPlayerAgent())
        return;
    // An unconnected client is no error here.
    FindFinishPoint();
    const LSD::Level* const level = levels->GetCurrentLevel();
    if (LocatorsManager* const locators = LocatorsManager::PeekInstance())
        locators->RetrieveTrackInfo(LUA::GetGlobalState(), level ? level->GetName() : std::string());
    if (LuaInterface* const lua = LuaInterface::PeekInstance())
        lua->LoadFromLua(this, LUA::GetGlobalState());
    // Comes last, so that the sleds resume with the finish point, track and script data loaded
    // above.
    physicsManager.Resume();
}

int GameEngine::RegisterPilotLua(lua_State* L)
{
    // The 64-bit value is narrowed modulo 2^32, so a script's -1 becomes 4294967295.
    RegisterPilotLUA(static_cast<std::uint32_t>(CheckInteger(L, 2)));
    return 0;
}

int GameEngine::UnregisterPilotLua(lua_State* L)
{
    UnregisterPilotLUA(static_cast<std::uint32_t>(CheckInteger(L, 2)));
    return 0;
}

int GameEngine::SendMoveLua(lua_State* L)
{
    // Narrowed to one byte: 257 arrives as 1.
    SendMove(static_cast<std::uint8_t>(CheckInteger(L, 2)));
    return 0;
}

int GameEngine::SendStartPowerUpdateLua(lua_State* L)
{
    SendStartPowerUpdate(static_cast<float>(CheckNumber(L, 2)));
    return 0;
}

int GameEngine::SendControlAbilityUpdateLua(lua_State* L)
{
    SendControlAbilityUpdate(static_cast<float>(CheckNumber(L, 2)));
    return 0;
}

int GameEngine::SendFinishLua(lua_State* L)
{
    // Both arguments are read before anything is sent, so an error in the second leaves no message
    // behind.
    const double endTime = CheckNumber(L, 2);
    const std::int64_t pilotId = CheckInteger(L, 3);
    SendFinish(endTime, static_cast<std::uint32_t>(pilotId));
    return 0;
}

int GameEngine::GetTrainingStateLua(lua_State* L)
{
    LuaPlus::LuaObject table;
    table.AssignNewTable(LuaPlus::LuaState::CastState(L));
    // Without a linked game state the script still gets a table, only an empty one.
    if (ingameState)
        ingameState->GetSequenceState().RegisterLuaMethods(table);
    table.Push(L);
    return 1;
}

int GameEngine::CreateStaticCameraManagerLua(lua_State* L)
{
    // Stands ahead of the objects below because the error leaves by longjmp, which would skip
    // their destructors.
    if (lua_type(L, 2) != LUA_TTABLE)
        return luaL_argerror(L, 2, "bad argument");
    LuaPlus::LuaObject description(LuaPlus::LuaState::CastState(L), L, 2);
    // The old manager goes before the new one binds the table.
    staticCameraManager.reset();
    LSD::LevelEngine* const levels = GetLevelEngine();
    LSD::GameRenderInterface* const render = levels ? levels->GetRender() : nullptr;
    // Replacing the level object frees the one the old manager pointed to, which is why that
    // manager had to be gone by now.
    staticCameraLevel = std::make_unique<Meridel::LevelEngineCameraLevel>(levels);
    // The camera director is null when there is no level engine or it has no render.
    staticCameraManager =
        std::make_unique<Meridel::CameraManager>(1.0f, render ? render->GetCameraDirector() : nullptr);
    staticCameraManager->SetLevel(staticCameraLevel.get());
    staticCameraManager->BindToLua(description);
    return 0;
}

} // namespace Sledra
