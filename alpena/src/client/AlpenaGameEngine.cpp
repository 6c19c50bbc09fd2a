/*
 * Runs the client side of the ski race: it ties the network client, the multiplayer physics, the
 * race's game state and the Lua scripts together. The constructor makes the client and the
 * physics, and Initialize then adds the action handler, the script table and the preloaded effects
 * and sounds. Each frame runs the base engine first and the network after it. Outgoing moves,
 * falls and results are built from the local skier or the caller's values and are held back for
 * spectators. The Lua methods at the end check their arguments and forward to the C++ methods or
 * the game state.
 */
#include "alpena/src/client/AlpenaGameEngine.h"

#include <cmath>
#include <limits>

#include <lua.hpp>

#include "alpena/src/client/AlpenaActionHandler.h"
#include "alpena/src/client/AlpenaGameState.h"
#include "alpena/src/client/AlpenaInitializer.h"
#include "alpena/src/client/AlpenaNetworkClient.h"
#include "alpena/src/client/LocatorsManager.h"
#include "alpena/src/client/MotionBlurManager.h"
#include "alpena/src/client/MultiplayerPhysics.h"
#include "alpena/src/client/RaceCameraController.h"
#include "alpena/src/common/Actions.h"
#include "alpena/src/common/IngameStatus.h"
#include "library/dev/src/ghostandreplay/GhostAndReplayManager.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/GameRender.h"
#include "library/dev/src/lsd/ElementLua.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "library/dev/src/renderer/RenderEngine.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/spm/TNode.h"
#include "library/dev/src/sys/Symbol.h"

namespace Alpena {

// The size is part of the declaration: an added name needs a larger number, and a removed one
// without a smaller number would leave a null pointer at the end for the preloading to meet. The
// same holds for the sounds below.
const char* const GameEngine::kPreloadedEffects[46] = {
    "Checkpoint", "CrashProjection", "FootLeftProjectionSmall", "FootRightProjectionSmall",
    "FootLeftProjectionBig", "FootRightProjectionBig", "FootLeftProjectionSmall_Night",
    "FootRightProjectionSmall_Night", "FootLeftProjectionBig_Night", "FootRightProjectionBig_Night",
    "Tricks_GateBoost_A", "Tricks_StartBoost_A", "Tricks_StartBoost_B", "Tricks_StartBoost_C",
    "Tricks_SuperBoost_A", "Tricks_SuperBoost_B", "Tricks_SuperBoost_C", "Tricks_SuperBoost_D",
    "Tricks_SuperControl_AA", "Tricks_SuperControl_AB", "Tricks_SuperControl_AC", "Tricks_SuperControl_BA",
    "Tricks_SuperControl_BB", "Tricks_SuperControl_BC", "Tricks_SuperControl_CA", "Tricks_SuperControl_CB",
    "Tricks_SuperControl_CC", "Tricks_SuperControl_DA", "Tricks_SuperControl_DB", "Tricks_SuperControl_DC",
    "Tricks_SuperDynamism_AA", "Tricks_SuperDynamism_AB", "Tricks_SuperDynamism_AC", "Tricks_SuperDynamism_BA",
    "Tricks_SuperDynamism_BB", "Tricks_SuperDynamism_BC", "Tricks_SuperDynamism_CA", "Tricks_SuperDynamism_CB",
    "Tricks_SuperDynamism_CC", "Tricks_SuperDynamism_DA", "Tricks_SuperDynamism_DB", "Tricks_SuperDynamism_DC",
    "Tricks_SuperStamina_AA", "Tricks_SuperStamina_AC", "Tricks_SuperStamina_BA", "Tricks_SuperStamina_BC",
};

const char* const GameEngine::kPreloadedSounds[24] = {
    "Checkpoint_Missed", "Checkpoint_Passed", "Slide", "CoupDeBatoning", "EndOfRace", "Trick_SuperStart",
    "Trick_SuperSpeed", "Player_Hurt_Female", "Player_Hurt_Male", "FrontFall", "LowSpeedFall", "BackFall",
    "AudienceBeforeStart", "AudienceAfterStart", "TurnLow", "TurnMedium", "TurnHigh", "WindLow",
    "WindMedium", "WindHigh", "Applause_Win", "Applause_Lose", "Reception", "Bounce",
};

namespace {

// The attribute through the element's definition chain; 0 when absent.
float ReadRatio(const LSD::PhysicElement& skier, const char* name)
{
    const double* const value = skier.FindAttribute(SYS::Symbol::FromCString(name));
    return value ? static_cast<float>(*value) : 0.0f;
}

// A whole number of the unsigned 32-bit range, cut toward zero; false for
// NaN or a number outside it.
bool ReadUnsigned32(lua_State* L, int index, std::uint32_t& value)
{
    // The type is tested first because lua_tonumber would also accept a string such as "3".
    if (lua_type(L, index) != LUA_TNUMBER)
        return false;
    // Cutting comes before the range test: 3.9 becomes 3, and -0.5 becomes zero and passes, while
    // -1 and 4294967296 are refused. The test is written as a negated "inside" because every
    // comparison with NaN is false, so NaN is refused too.
    const double number = std::trunc(lua_tonumber(L, index));
    if (!(number >= 0.0 && number <= static_cast<double>(std::numeric_limits<std::uint32_t>::max())))
        return false;
    value = static_cast<std::uint32_t>(number);
    return true;
}

} // namespace

// The accessor is handed to the physics before it has loaded anything; GetLuaAccessor fills it on
// first use. The time trial companions come last, when both the client and the physics exist.
GameEngine::GameEngine(Initializer& initializer) : Arbor::Client::GameEngine(initializer)
{
    ghostManager = GhostAndReplay::GhostAndReplayManager::GetInstance();
    networkClient = std::make_unique<NetworkClient>();
    multiplayerPhysics = std::make_unique<MultiplayerPhysics>(luaAccessor);
    networkClient->CreateTimeTrialCompanions();
}

// The script's UnloadLevel runs first, while the client and the physics it may call still exist.
// The handler was passed to the network client and is not deleted here; its pointer is just
// cleared once the client is gone. The blur target is part of the render engine and is unset so
// that no pointer to it stays behind. ReleaseInstance answers the GetInstance of the constructor.
GameEngine::~GameEngine()
{
    CallUnloadLevel();
    networkClient.reset();
    multiplayerPhysics.reset();
    actionHandler = nullptr;
    raceCameraController.reset();
    MotionBlurManager::SetTarget(nullptr);
    GhostAndReplay::GhostAndReplayManager::ReleaseInstance();
    ghostManager = nullptr;
}

void GameEngine::CallUnloadLevel()
{
    // A missing Lua state or a script without this function is no error; there is then nothing to
    // unload.
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    if (!state)
        return;
    const LuaPlus::LuaObject unload = state->GetGlobal("UnloadLevel");
    if (!unload.IsFunction())
        return;
    // Nothing may leave a destructor: the error is reported and the
    // engine goes on.
    try {
        const LuaPlus::LuaFunction<void> call(unload);
        call();
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
}

void GameEngine::Initialize()
{
    // The level engine's start, and the clock synchronisation unless it is
    // already running.
    Arbor::Client::GameEngine::Initialize();
    // Null when the game state is of another kind. The later uses test for that, so the engine
    // also runs without race waypoints.
    alpenaGameState = dynamic_cast<GameEngineGameState*>(GetGameState());
    if (alpenaGameState)
        alpenaGameState->SetGameEngine(this);
    networkClient->CreateLuaNetworkTable(LUA::GetGlobalState());
    // The handler gets this engine directly and so need not look up the current one. The engine
    // keeps the pointer for the script methods that start and stop the sending of positions.
    actionHandler = new Client::ActionHandler(*networkClient, this);
    // The match client's handler is also its lag handler.
    networkClient->SetActionHandler(actionHandler);
    MotionBlurManager::SetTarget(&GetRenderEngine().GetMotionBlur());
    PreloadEffectsAndSounds(kPreloadedEffects, kPreloadedSounds);
}

void GameEngine::ComputeFrame()
{
    // The level engine's frame, the hub's pump and the scripts' hook.
    Arbor::Client::GameEngine::ComputeFrame();
    // Replayed messages are handed out before the live ones of the same frame, and both after the
    // base engine's frame.
    networkClient->ReplayMessages();
    networkClient->ProcessNetwork();
}

const AlpenaLuaAccessor& GameEngine::GetLuaAccessor()
{
    // Loading is put off until someone needs the accessor and is tried again on later calls until
    // it has succeeded.
    if (!luaAccessor.IsLoaded())
        luaAccessor.Load(LUA::GetGlobalState());
    return luaAccessor;
}

bool GameEngine::CanSend() const
{
    // Needs a network interface and a client that takes part in the race. The three send methods
    // below ask this first and do nothing when it is false.
    return networkClient->GetNetworkInterface() && !networkClient->IsSpectator();
}

LSD::PhysicElement* GameEngine::GetLocalSkier() const
{
    LSD::LevelEngine* const levels = GetLevelEngine();
    // Null without a level, without a player agent, or when that agent has no physic element.
    return levels ? dynamic_cast<LSD::PhysicElement*>(levels->GetPlayerAgent()) : nullptr;
}

// Reached both from the relocation timer and from the scripts. Without a local skier nothing is
// sent, so a timer that fires between levels does no harm.
void GameEngine::SendMove(std::uint8_t flags)
{
    LSD::PhysicElement* const skier = CanSend() ? GetLocalSkier() : nullptr;
    if (!skier)
        return;
    // A skier without a body (a script moves him) is where his element stands.
    const SPM::V3d position =
        skier->GetBody() ? skier->GetPhysicPos() : skier->GetTransform().GetNode().GetWorldMatrix().pos;
    // The date is the engine's time, which the receiver subtracts from its own clock to get the
    // lag. A ratio the skier does not define is sent as 0.
    const Common::MoveAction move(networkClient->GetAvatarId(), GetTimeInMs(), position,
                                  skier->GetPhysicSpeed(), skier->GetPhysicAxisY(), skier->GetPhysicAxisZ(),
                                  ReadRatio(*skier, "armsPowerRatio"), ReadRatio(*skier, "legsPowerRatio"), flags);
    NET::Data body;
    NET::Serializer::ToData(move, body);
    networkClient->SendAction(Common::kMoveAction, body.GetBytes(), body.GetSize());
}

void GameEngine::SendFall(std::uint8_t fallKind)
{
    LSD::PhysicElement* const skier = CanSend() ? GetLocalSkier() : nullptr;
    if (!skier)
        return;
    // The kind travels as a float: 1 arrives as 1.0 and is read by FallReasonOf as "Gate", 2 as
    // "Barrier".
    const Common::FallAction fall(networkClient->GetAvatarId(), GetTimeInMs(), skier->GetPhysicPos(),
                                  skier->GetPhysicSpeed(), skier->GetPhysicAxisY(), skier->GetPhysicAxisZ(),
                                  static_cast<float>(fallKind));
    NET::Data body;
    NET::Serializer::ToData(fall, body);
    networkClient->SendAction(Common::kFallAction, body.GetBytes(), body.GetSize());
}

// Needs no local skier, as the values come from the caller. The result goes out as a message of
// its own and not as a player action, so it is received by HandleGameResult and not by
// HandlePlayerAction.
void GameEngine::SendFinish(double timeInSecs, std::uint32_t nbGatesPassed, std::uint32_t finishExtra)
{
    if (!CanSend())
        return;
    const Common::GameResult result(networkClient->GetAvatarId(), timeInSecs, nbGatesPassed, finishExtra);
    NET::Data body;
    NET::Serializer::ToData(result, body);
    networkClient->SendMessage(NFW::Client::kResultMessage, body);
}

void GameEngine::ActivateGame()
{
    if (alpenaGameState)
        alpenaGameState->BuildWaypoints();
    // The instance is taken for the load and given back at once, so the pointer must not be used
    // after the release.
    LocatorsManager* const locators = LocatorsManager::GetInstance();
    locators->Load(LUA::GetGlobalState(), GetLuaAccessor());
    LocatorsManager::ReleaseInstance();
    multiplayerPhysics->StopComputing();
}

void GameEngine::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    Arbor::Client::GameEngine::RegisterLuaMethods(table);
    LuaPlus::LuaState* const state = table.GetState();
    if (!state)
        return;
    LuaPlus::LuaObject globals = state->GetGlobals();
    // The global refers to the same table, so methods registered below are reached through
    // "Alpena" as well.
    globals.SetObject("Alpena", table);
    multiplayerPhysics->RegisterLuaMethods(table);
    // Scripts call these with a colon, so the table itself is argument 1 and the functions read
    // their own arguments from index 2.
    table.Register("CreateCameraManager", *this, &GameEngine::CreateCameraManagerLua);
    table.Register("GetNextWaypoint", *this, &GameEngine::GetNextWaypointLua);
    table.Register("GetLastWaypointPassed", *this, &GameEngine::GetLastWaypointPassedLua);
    table.Register("GetWaypointCount", *this, &GameEngine::GetWaypointCountLua);
    table.Register("ManageWaypoint", *this, &GameEngine::ManageWaypointLua);
    table.Register("ResumeSendingPositionUpdates", *this, &GameEngine::ResumeSendingPositionUpdatesLua);
    table.Register("StopSendingPositionUpdates", *this, &GameEngine::StopSendingPositionUpdatesLua);
    table.Register("GetStartTriggerId", *this, &GameEngine::GetStartTriggerIdLua);
    table.Register("GetFinishTriggerId", *this, &GameEngine::GetFinishTriggerIdLua);
    table.Register("InitNetworkClient", *this, &GameEngine::InitNetworkClientLua);
    table.Register("SendMove", *this, &GameEngine::SendMoveLua);
    table.Register("SendFinish", *this, &GameEngine::SendFinishLua);
    table.Register("ActivateGame", *this, &GameEngine::ActivateGameLua);
    table.Register("Exit", *this, &GameEngine::ExitLua);
    table.Register("ExitWithConfirmation", *this, &GameEngine::ExitWithConfirmationLua);

    // An existing table is reused so that entries others have put there survive; a new one is made
    // just when the name holds no table. The same goes for the nested table.
    LuaPlus::LuaObject gameEngine = globals.GetByName("GameEngine");
    if (!gameEngine.IsTable())
        gameEngine = globals.CreateTable("GameEngine");
    LuaPlus::LuaObject ghosts = gameEngine.GetByName("GhostAndReplayManager");
    if (!ghosts.IsTable())
        ghosts = gameEngine.CreateTable("GhostAndReplayManager");
    if (ghostManager)
        ghostManager->CreateLuaMethods(ghosts);
}

int GameEngine::CreateCameraManagerLua(lua_State* L)
{
    // luaL_argerror does not return to its caller. The return before it just shows where the
    // function ends.
    if (lua_type(L, 2) != LUA_TTABLE)
        return luaL_argerror(L, 2, "bad argument");
    const LuaPlus::LuaObject configuration(LuaPlus::LuaState::CastState(L), L, 2);
    // The old controller goes before the new one is made.
    raceCameraController.reset();
    LSD::LevelEngine* const levels = GetLevelEngine();
    LSD::GameRenderInterface* const render = levels ? levels->GetRender() : nullptr;
    // The accessor is passed as a function, so it is loaded when the camera first needs it. The
    // function holds this engine's address, so the controller must not outlive the engine; the
    // destructor resets it. Without a level or a render the camera director is null.
    raceCameraController = std::make_unique<RaceCameraController>(
        levels, configuration, [this]() -> const AlpenaLuaAccessor& { return GetLuaAccessor(); },
        render ? render->GetCameraDirector() : nullptr);
    return 0;
}

int GameEngine::GetNextWaypointLua(lua_State* L)
{
    LSD::LuaPushElement(L, alpenaGameState ? alpenaGameState->GetNextWaypoint() : nullptr);
    return 1;
}

int GameEngine::GetLastWaypointPassedLua(lua_State* L)
{
    LSD::LuaPushElement(L, alpenaGameState ? alpenaGameState->GetLastWaypointPassed() : nullptr);
    return 1;
}

int GameEngine::GetWaypointCountLua(lua_State* L)
{
    // Without a race game state the count is 0, so a script's loop over the waypoints simply does
    // not run.
    lua_pushnumber(L, alpenaGameState ? alpenaGameState->GetWaypointCount() : 0);
    return 1;
}

int GameEngine::ManageWaypointLua(lua_State* L)
{
    // Null for anything but a live element's table.
    LSD::Element* const element = LSD::LuaGetElement(L, 2);
    if (!element)
        return LuaPlus::RaiseObjectExpected<LSD::Element>(L, 2);
    // The flag must be a real boolean: nil or 0 raises an error and is not read as false or true.
    // Both arguments are checked even when there is no game state, so a wrong call shows up in any
    // case.
    if (lua_type(L, 3) != LUA_TBOOLEAN)
        return luaL_argerror(L, 3, "bad argument");
    if (alpenaGameState)
        alpenaGameState->ManageWaypoint(*element, lua_toboolean(L, 3) != 0);
    return 0;
}

int GameEngine::ResumeSendingPositionUpdatesLua(lua_State* L)
{
    if (lua_type(L, 2) != LUA_TNUMBER)
        return luaL_argerror(L, 2, "bad argument");
    // A date past what a Lua number holds exactly (or NaN, or infinite) would
    // overflow the delay to it.
    const lua_Number date = lua_tonumber(L, 2);
    if (!(std::fabs(date) <= 9007199254740992.0))
        return luaL_argerror(L, 2, "number out of range");
    // The date is on the engine's clock. A date of 20000 at time 15000 gives a delay of 5000, and
    // the first move goes out 7000 ms from now because the handler adds its period of 2000. A date
    // already past gives a negative delay.
    const std::int64_t startDate = LuaPlus::NumberTo<std::int64_t>(date);
    if (actionHandler)
        actionHandler->ScheduleRelocation(startDate - static_cast<std::int64_t>(GetTimeInMs()));
    return 0;
}

int GameEngine::StopSendingPositionUpdatesLua(lua_State*)
{
    // Harmless when nothing is scheduled, since the handler tests its timer id.
    if (actionHandler)
        actionHandler->CancelRelocation();
    return 0;
}

int GameEngine::GetStartTriggerIdLua(lua_State* L)
{
    // The scripts compare with the single-precision value.
    lua_pushnumber(L, static_cast<double>(0.2f));
    return 1;
}

int GameEngine::GetFinishTriggerIdLua(lua_State* L)
{
    lua_pushnumber(L, 0);
    return 1;
}

int GameEngine::InitNetworkClientLua(lua_State*)
{
    // The connection is made when a script asks for it and not in Initialize, which must have run
    // before so that the synchronizer is there.
    networkClient->Connect(GetSynchronizer().get(), GetInitializer().GetOptions());
    return 0;
}

int GameEngine::SendMoveLua(lua_State* L)
{
    if (lua_type(L, 2) != LUA_TNUMBER)
        return luaL_argerror(L, 2, "bad argument");
    const double flags = lua_tonumber(L, 2);
    // Infinity and NaN have no integer value, so they are refused before the conversion.
    if (!std::isfinite(flags))
        return luaL_argerror(L, 2, "bad argument");
    // The low 8 bits.
    SendMove(static_cast<std::uint8_t>(LuaPlus::NumberTo<std::int64_t>(flags) & 0xFF));
    return 0;
}

int GameEngine::SendFinishLua(lua_State* L)
{
    if (lua_type(L, 2) != LUA_TNUMBER || std::isnan(lua_tonumber(L, 2)))
        return luaL_argerror(L, 2, "bad argument");
    // Both counts are required: a missing argument has no number type and raises an error. All
    // three values are checked before the result is sent, so a bad call sends nothing.
    std::uint32_t gates = 0;
    if (!ReadUnsigned32(L, 3, gates))
        return luaL_argerror(L, 3, "bad argument");
    std::uint32_t extra = 0;
    if (!ReadUnsigned32(L, 4, extra))
        return luaL_argerror(L, 4, "bad argument");
    SendFinish(lua_tonumber(L, 2), gates, extra);
    return 0;
}

int GameEngine::ActivateGameLua(lua_State*)
{
    ActivateGame();
    return 0;
}

int GameEngine::ExitLua(lua_State*)
{
    // Stops the game at once, while ExitWithConfirmation opens the exit menu and leaves the
    // decision to the player.
    if (alpenaGameState)
        alpenaGameState->Stop();
    return 0;
}

int GameEngine::ExitWithConfirmationLua(lua_State*)
{
    OpenExitMenu();
    return 0;
}

} // namespace Alpena
