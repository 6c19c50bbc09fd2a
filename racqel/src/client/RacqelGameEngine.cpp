/*
 * Assembles the tennis game on top of the client engine and drives it frame by frame. Construction
 * links the network object to the event definitions, the connection settings and the current
 * match; Initialize then fills the event dictionary, creates the network's Lua table and tells the
 * level engine how to equip tennis levels. Each frame runs the base engine first and the match
 * messages after it. The trajectory manager is optional, so its uses here are guarded by a null
 * test.
 */
#include "racqel/src/client/RacqelGameEngine.h"

#include <new>

#include "racqel/src/client/GameEngineGameState.h"
#include "racqel/src/client/RacqelInitializer.h"
#include "racqel/src/client/RacqelLevelComponent.h"
#include "library/dev/src/gaf/TimeModifier.h"
#include "racqel/src/common/TrajectoryManager.h"
#include "library/dev/src/hsm/Dictionary.h"
#include "library/dev/src/hsm/EventDefManager.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/sys/Symbol.h"

namespace Racqel {

// ResetDictionary adds the names in this order. Both the order and the spelling are shared with
// the match server, so a change on one side alone would make the dictionaries differ.
const char* const GameEngine::kDictionaryNames[10] = {
    "Referee",  "Server_Referee",  "Avatar_1", "master_Avatar_1", "Avatar_2",
    "master_Avatar_2", "Avatar_3", "master_Avatar_3", "Avatar_4", "master_Avatar_4",
};

// The event definitions are declared before the network object, so they exist when their pointer
// is passed to it. If the trajectory manager's memory cannot be had, the pointer stays null and
// the engine runs without it.
GameEngine::GameEngine(Initializer& initializer)
    : Arbor::Client::GameEngine(initializer), eventDefinitions(new HSM::EventDefManager(GetLoopTimeModifier())),
      network(eventDefinitions.get()), trajectories(new (std::nothrow) Common::TrajectoryManager)
{
    network.SetConnectionSettings(GetSynchronizer().get(), &GetClientInitializer().GetOptions());
    // The state is looked up on each request instead of being stored, so the answer follows state
    // changes. With no current state, or one of another type, the cast gives null and so does the
    // source.
    network.SetMatchSource([this]() -> Match* {
        auto* const state = dynamic_cast<GameEngineGameState*>(GetGameState());
        return state ? &state->GetMatch() : nullptr;
    });
}

// Level components hold the trajectory manager weakly. Once it is reset here, a component
// destroyed later finds it expired and leaves it alone.
GameEngine::~GameEngine()
{
    // The manager first; the network object then goes before the event
    // definitions it uses (member order).
    trajectories.reset();
    if (holdsDictionary)
        HSM::Dictionary::ReleaseInstance();
}

void GameEngine::ResetDictionary()
{
    HSM::Dictionary* const dictionary = HSM::Dictionary::GetInstance();
    dictionary->Clear();
    dictionary->SetVersion(kDictionaryVersion);
    for (const char* name : kDictionaryNames)
        dictionary->AddName(name);
}

void GameEngine::Initialize()
{
    // The level engine's start, and the clock synchronisation unless it is
    // already running.
    Arbor::Client::GameEngine::Initialize();
    // Each reset takes a reference: the engine keeps one for its life.
    ResetDictionary();
    // On a second Initialize the reset has just taken another reference, so one is returned and
    // the engine again holds exactly one. Releasing after the reset keeps the dictionary
    // referenced throughout.
    if (holdsDictionary)
        HSM::Dictionary::ReleaseInstance();
    holdsDictionary = true;
    network.CreateLuaNetworkTable(LUA::GetGlobalState());
    if (trajectories)
        trajectories->SetEventDefManager(eventDefinitions.get());
    if (LSD::LevelEngine* const levelEngine = GetLevelEngine()) {
        // The second function runs only when a level passes the test, and reads the trajectory
        // manager at that moment, not at registration. Both it and the frame delta function
        // capture this engine.
        levelEngine->AddLevelInitializer(
            &GameEngine::IsTennisLevel,
            [this](LSD::Level& level) -> LSD::LevelComponent* {
                // A court opened from the lobby starts without the in-game
                // state's start: its strokes need the design's tables too.
                GameEngineGameState::LoadGameDesign();
                return new RacqelLevelComponent(
                    level, *GetLoopTimeModifier(), [this] { return GetDeltaTime(); }, trajectories);
            });
    }
}

void GameEngine::ComputeFrame()
{
    // The client engine's frame is the level engine's, the hub's pump and
    // the scripts' hook, in that order.
    Arbor::Client::GameEngine::ComputeFrame();
    network.ProcessNetwork();
}

void GameEngine::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    Arbor::Client::GameEngine::RegisterLuaMethods(table);
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    if (trajectories)
        trajectories->InitLua(state);
    eventDefinitions->RegisterLua(state);
    agents.RegisterLua(state, table);
}

bool GameEngine::IsTennisLevel(const LSD::Level& level)
{
    static const SYS::Symbol levelType = SYS::Symbol::FromCString("LevelType");
    static const SYS::Symbol tennis = SYS::Symbol::FromCString("Tennis");
    // The attribute stores a symbol as its index in a double: if "Tennis" had index 12, the level
    // would need the value 12.0. A level without the attribute is not a tennis level.
    const double* const type = level.FindAttribute(levelType);
    return type && *type == static_cast<double>(tennis.GetIndex());
}

void GameEngine::StartGame(std::uint32_t avatarId, std::uint64_t date)
{
    StartGame(LUA::GetGlobalState(), avatarId, date);
}

// A missing state, table or function ends the call silently. The table is passed as the first
// argument, so the script can define StartGame with a colon. As a double the date is exact up to
// 2^53.
void GameEngine::StartGame(LuaPlus::LuaState* state, std::uint32_t avatarId, std::uint64_t date)
{
    if (!state)
        return;
    const LuaPlus::LuaObject racqel = state->GetGlobal("Racqel");
    if (!racqel.IsTable())
        return;
    const LuaPlus::LuaObject startGame = racqel.GetByName("StartGame");
    if (!startGame.IsFunction())
        return;
    LuaPlus::LuaFunction<void> call(startGame);
    call(racqel, static_cast<double>(avatarId), static_cast<double>(date));
}

} // namespace Racqel
