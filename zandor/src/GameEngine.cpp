/*
 * Joins the ball game's services to the client engine and opens them to Lua scripts. The
 * constructor builds events, trajectories, timers and the dispatcher and publishes them through
 * SetTrajectoryServices, and the destructor takes them down in a fixed order. Each frame runs the
 * network, then player repulsion, then the base engine. Script calls enter through the functors
 * set in RegisterLuaMethods, many of which lead to a method ending in Lua that checks the
 * arguments and passes them on.
 */
#include "zandor/src/GameEngine.h"

#include "library/dev/src/lua/ObjectWithLuaSide.h"
#include "zandor/src/TrajectoryArrow.h"

#include <cmath>

#include "arbor/src/client/ClientTime.h"
#include "arbor/src/client/Initializer.h"
#include "library/dev/src/gaf/TimeModifier.h"
#include "library/dev/src/gametools/CpuTimeModifier.h"
#include "library/dev/src/gametools/TimerManager.h"
#include "library/dev/src/hsm/Dictionary.h"
#include "library/dev/src/hsm/Event.h"
#include "library/dev/src/hsm/EventDefManager.h"
#include "library/dev/src/hsm/HolderLua.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Synchronizer.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/spm/MathUtils.h"
#include "zandor/src/Agent.h"
#include "zandor/src/AgentDispatcher.h"
#include "zandor/src/Factory.h"
#include "zandor/src/GameEngineGameState.h"
#include "zandor/src/HsmAgentHolderLua.h"
#include "zandor/src/HsmAgents.h"
#include "zandor/src/LuaArguments.h"
#include "zandor/src/Match.h"
#include "zandor/src/Network.h"
#include "zandor/src/PlayerTimingManager.h"
#include "zandor/src/StartLoadGameHandler.h"
#include "zandor/src/TrajectoryFunction.h"
#include "zandor/src/ZandorTrajectoryManager.h"
#include "library/dev/src/sys/Random.h"

namespace Zandor {

// The services are built in order of need: the trajectory manager takes the callback factory, and
// the timer manager takes the dispatcher and both time modifiers. The network passed in is
// released by the destructor.
GameEngine::GameEngine(Arbor::Client::Initializer& initializer, Network* network_)
    : Arbor::Client::GameEngine(initializer), network(network_)
{
    eventDefinitions = std::make_unique<HSM::EventDefManager>(GetLoopTimeModifier());
    collisionCallbacks = std::make_unique<CollisionCallbackFactory>();
    trajectoryManager = std::make_unique<TrajectoryManager>(collisionCallbacks.get());
    playerTimings = std::make_unique<PlayerTimingManager>();
    // The destructor resets playerTimings and the dispatcher before the trajectory manager, so a
    // deletion signalled during that teardown must find a null pointer here and do nothing. The
    // same holds for the dispatcher's connection below.
    timingTrajectoryDeletions = trajectoryManager->trajectoryDeleted.connect([this](GameTools::Trajectories::Trajectory* trajectory) {
        if (playerTimings)
            playerTimings->ForgetTrajectory(trajectory);
    });
    dispatcher = std::make_unique<AgentDispatcher>(this);
    trajectoryDeletions = trajectoryManager->trajectoryDeleted.connect([this](GameTools::Trajectories::Trajectory* trajectory) {
        if (dispatcher)
            dispatcher->ForgetTrajectory(trajectory);
    });
    network->SetEventDefinitions(eventDefinitions.get());
    network->SetEngine(this, dispatcher.get(), GetSynchronizer().get(), &initializer.GetOptions());

    auto* const clock = new Arbor::Client::ClientTime(*this);
    cpuTimeModifier = std::make_unique<GameTools::CpuTimeModifier>(clock);
    cpuTimeModifier->Reset();
    timerManager =
        std::make_unique<GameTools::TimerManager>(dispatcher.get(), GetLoopTimeModifier(), cpuTimeModifier.get());
    repulsionRadius = kDefaultRepulsionRadius;
    // Published last, once everything it points to exists. EventCollisionData reaches the timers
    // through these services rather than through the engine.
    SetTrajectoryServices(TrajectoryServices{trajectoryManager.get(), eventDefinitions.get(), timerManager.get(),
                                             GetLoopTimeModifier()});
}

// The order of this teardown matters. Agents go first, while the match and the dispatcher can
// still be told about them; the loop ends because DeleteHsmAgent unregisters the holder it is
// given, which makes another one the newest.
GameEngine::~GameEngine()
{
    // Every ball-game agent goes as a script's DeleteHsmAgent would take it.
    while (HSM::HsmAgentHolderLua* const holder = dispatcher->GetNewestHolder())
        DeleteHsmAgent(holder, false);
    match.reset();
    zandorGame.ReleaseLuaObject();
    for (TrajectoryArrow* const arrow : arrows)
        delete arrow;
    // The set now holds pointers to deleted arrows, so it is emptied at once.
    arrows.clear();
    ReleaseArrowPools();
    dispatcher.reset();
    playerTimings.reset();
    // Trajectories withdraw their pending events from the timers as they go.
    trajectoryManager.reset();
    collisionCallbacks.reset();
    // Cleared only after the trajectories are gone, because EventCollisionData::CancelTimer finds
    // the timers through these services and would skip unregistering without them. The comparison
    // leaves the services alone if they now belong to another engine.
    if (GetTrajectoryServices().events == eventDefinitions.get())
        SetTrajectoryServices(TrajectoryServices{});
    // The timer manager goes before the CPU time modifier it was given a pointer to.
    timerManager.reset();
    cpuTimeModifier.reset();
    eventDefinitions.reset();
    network.reset();
}

void GameEngine::Initialize()
{
    // The match is made before the base engine initializes; RegisterLuaMethods adds a Match entry
    // only if one exists by then.
    Match* const created = GetFactory().CreateMatch();
    // If the factory hands back the match already held, resetting to the same pointer would delete
    // it and keep a dangling pointer.
    if (created != match.get())
        match.reset(created);
    Arbor::Client::GameEngine::Initialize();
    const std::shared_ptr<NET::Synchronizer>& synchronizer = GetSynchronizer();
    if (synchronizer && !synchronizer->IsInitialized())
        StartClockSynchronization();
    OnInitialize();
    // CreateGameState in the ball game's factory makes this type; for a null or different state
    // the cast gives null and the step is skipped.
    if (auto* const state = dynamic_cast<GameEngineGameState*>(GetGameState()))
        state->SetEngine(this);
    network->SetActivityId(GetActivityId());
    network->SetStartLoadGameHandler(CreateStartLoadGameHandler());
    // Tested afresh, since the synchronizer may have become initialized after the first check.
    if (synchronizer && synchronizer->IsInitialized()) {
        synchronizer->StartSynchronization();
        synchronizer->CheckSynchronization();
    }
    network->CreateLuaNetworkTable(LUA::GetGlobalState());
}

void GameEngine::ProcessNetwork()
{
    network->ProcessNetwork();
}

// Network work and repulsion are both finished before the base engine computes the frame.
void GameEngine::ComputeFrame()
{
    ProcessNetwork();
    UpdateRepulsion();
    Arbor::Client::GameEngine::ComputeFrame();
}

// Rebuilds each player's repulsion vector and contact list from nothing on every call. Two players
// closer than repulsionRadius affect each other in the ground plane, with a weight that grows from
// 0 at the radius towards 1 as they meet.
void GameEngine::UpdateRepulsion()
{
    if (!match)
        return;
    const std::vector<HsmGhost*>& players = match->GetPlayers();
    // All players are cleared before any pair is examined, because the pair loop adds to both of
    // its players; clearing inside it would lose earlier sums.
    for (HsmGhost* player : players) {
        player->SetRepulsionVector(SPM::V3d(0.0f, 0.0f, 0.0f));
        player->ClearContacts();
    }
    // Without a loop time modifier the positions are asked for with a delta of 0.
    const double dt = GetLoopTimeModifier() ? GetLoopTimeModifier()->GetGraphicDelta() : 0.0;
    const float radius = static_cast<float>(repulsionRadius);
    for (std::size_t i = 0; i < players.size(); ++i) {
        HsmGhost& a = *players[i];
        const SPM::V3d pi = a.GetPosInTime(dt);
        // Starting at i + 1 visits each pair once, as (0,1), (0,2), (1,2) for three players; both
        // sides are updated in that one visit.
        for (std::size_t j = i + 1; j < players.size(); ++j) {
            HsmGhost& b = *players[j];
            const SPM::V3d pj = b.GetPosInTime(dt);
            const float ex = pj.x - pi.x;
            const float ez = pj.z - pi.z;
            const float d = SPM::FastSqrt(ex * ex + ez * ez);
            // A distance of 0 is skipped because it is divided by below, and the negated tests
            // also reject NaN. A radius of 0 lets no pair through, so the division by radius is
            // never reached with 0.
            if (!(d > 0.0f) || !(static_cast<double>(d) < static_cast<double>(repulsionRadius)))
                continue;
            // With radius 100, ex = 15 and ez = 20, d is 25 and k is 0.75. Then s is 0.03 and w is
            // (0.45, 0, 0.6), whose length is k again.
            float k = (radius - d) / radius;
            k = k < 0.0f ? 0.0f : (k > 1.0f ? 1.0f : k);
            const float s = k / d;
            const SPM::V3d w(ex * s, 0.0f, ez * s);
            const SPM::V3d& rb = b.GetRepulsionVector();
            // The vectors point towards the other player, not away: w runs from a to b, so b gets
            // its opposite and a gets w itself. Code that reads them has to allow for this sign.
            b.SetRepulsionVector(SPM::V3d(rb.x - w.x, rb.y - w.y, rb.z - w.z));
            const SPM::V3d& ra = a.GetRepulsionVector();
            a.SetRepulsionVector(SPM::V3d(ra.x + w.x, ra.y + w.y, ra.z + w.z));
            // Each player records the other's id with the same weight.
            b.AddContact(a.GetPlayerId(), k);
            a.AddContact(b.GetPlayerId(), k);
        }
    }
}

// Calls StartMatchOnline in the global Lua table named after the game. A missing Lua state, table
// or function means a silent return; an error inside the script function is thrown as a
// LuaException.
void GameEngine::StartMatchOnline(std::uint32_t avatarId, std::uint64_t startDate)
{
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    if (!state)
        return;
    lua_State* const L = state->GetCState();
    // Puts the stack back to its present height on every way out, including the throw, so nothing
    // pushed below needs popping.
    const LuaPlus::LuaStackTopRestore restore(L);
    LuaPlus::LuaObject sport = state->GetGlobal(GetGameName());
    if (!sport.IsTable())
        return;
    LuaPlus::LuaObject function = sport.GetByName("StartMatchOnline");
    if (!function.IsFunction())
        return;
    // The traceback handler has to lie beneath the function and its arguments, since lua_pcall
    // removes those and finds the handler by its index.
    lua_rawgeti(L, LUA_REGISTRYINDEX, state->GetTracebackRef());
    const int handler = lua_gettop(L);
    function.Push(L);
    sport.Push(L);
    // The script gets the date before the avatar id, the reverse of the C++ parameters. As a
    // double the date is exact up to 2^53.
    lua_pushnumber(L, static_cast<double>(startDate));
    lua_pushnumber(L, static_cast<double>(avatarId));
    // The three arguments are the game table as self, the date and the avatar id.
    if (lua_pcall(L, 3, 0, handler) != 0)
        throw LuaPlus::LuaException(state, L, -1);
}

// A null seed means the time of day in milliseconds. The seed used is returned, so a caller can
// pass it in again to repeat the sequence.
std::uint32_t GameEngine::InitRandomSeed(const std::uint32_t* seed)
{
    const std::uint32_t used = seed ? *seed : timeOfDay().ToMilliseconds();
    SYS::RndSeed(used);
    return used;
}

double GameEngine::Random()
{
    // Scales a 32-bit value into the range from 0 up to but not including 1: 2147483648 gives 0.5,
    // and the largest value, 4294967295, still stays below 1.
    return static_cast<double>(SYS::RndUInt32()) * (1.0 / 4294967296.0);
}

// Functors read their first argument at stack index 2, as index 1 holds the table the script calls
// them on.
void GameEngine::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    Arbor::Client::GameEngine::RegisterLuaMethods(table);
    table.RegisterObjectFunctor("StartGame", this, +[](GameEngine& engine, lua_State* L) { return engine.StartGameLua(L); });
    table.RegisterObjectDirect("IsPrimaryClient", this, &GameEngine::IsPrimaryClient);
    table.RegisterObjectDirect("GetHsmDictionaryVersion", this, +[](GameEngine&) {
        return static_cast<double>(HSM::Dictionary::GetInstance()->GetVersion());
    });
    table.RegisterObjectFunctor("GetDictionnaryIdxToString", this, +[](GameEngine& engine, lua_State* L) { return engine.GetDictionnaryIdxToStringLua(L); });
    table.RegisterObjectFunctor("CreateArrow", this, +[](GameEngine& engine, lua_State* L) { return engine.CreateArrowLua(L); });
    table.RegisterObjectFunctor("DeleteArrow", this, +[](GameEngine& engine, lua_State* L) { return engine.DeleteArrowLua(L); });
    table.RegisterObjectFunctor("CreateArrowHeadPool", this, +[](GameEngine& engine, lua_State* L) {
        // Replaces the engine's own reference only; arrows made earlier were given the previous
        // pool.
        engine.arrowHeadPool = std::make_shared<ArrowPool>(engine.GetLevelEngine(), CheckLuaString(L, 2));
        return 0;
    });
    table.RegisterObjectFunctor("CreateArrowBodyPool", this, +[](GameEngine& engine, lua_State* L) {
        engine.arrowBodyPool = std::make_shared<ArrowPool>(engine.GetLevelEngine(), CheckLuaString(L, 2));
        return 0;
    });
    table.RegisterObjectFunctor("GetDispatcher", this, +[](GameEngine& engine, lua_State* L) {
        engine.dispatcher->GetLuaObject().Push(L);
        return 1;
    });
    table.RegisterObjectFunctor("GetTimerManager", this, +[](GameEngine& engine, lua_State* L) {
        engine.timerManager->GetLuaObject().Push(L);
        return 1;
    });
    table.RegisterObjectFunctor("Random", this, +[](GameEngine&, lua_State* L) {
        lua_pushnumber(L, GameEngine::Random());
        return 1;
    });
    table.RegisterObjectFunctor("InitRandomSeed", this, +[](GameEngine& engine, lua_State* L) { return engine.InitRandomSeedLua(L); });
    table.RegisterObjectFunctor("SetRepulsionRadius", this, +[](GameEngine& engine, lua_State* L) { return engine.SetRepulsionRadiusLua(L); });

    table.RegisterObjectFunctor("CreateMission", this, +[](GameEngine& engine, lua_State* L) {
        return engine.CreateAgentLua(L, static_cast<int>(AgentDispatcher::Kind::kMission));
    });
    table.RegisterObjectFunctor("CreateReferee", this, +[](GameEngine& engine, lua_State* L) {
        return engine.CreateAgentLua(L, static_cast<int>(AgentDispatcher::Kind::kReferee));
    });
    table.RegisterObjectFunctor("CreateMaster", this, +[](GameEngine& engine, lua_State* L) {
        return engine.CreateAgentLua(L, static_cast<int>(AgentDispatcher::Kind::kMaster));
    });
    table.RegisterObjectFunctor("CreateMasterAi", this, +[](GameEngine& engine, lua_State* L) {
        return engine.CreateAgentLua(L, static_cast<int>(AgentDispatcher::Kind::kMasterAi));
    });
    table.RegisterObjectFunctor("CreateGhost", this, +[](GameEngine& engine, lua_State* L) { return engine.CreateGhostLua(L); });
    table.RegisterObjectFunctor("InitHsm", this, +[](GameEngine& engine, lua_State* L) { return engine.InitHsmLua(L); });
    table.RegisterObjectFunctor("GetAgentByName", this, +[](GameEngine& engine, lua_State* L) {
        const std::string name = CheckLuaString(L, 2);
        HSM::PushHolderLuaObject(L, engine.dispatcher->FindByName(name));
        return 1;
    });
    table.RegisterObjectFunctor("GetAnimAgentList", this, +[](GameEngine& engine, lua_State* L) {
        lua_newtable(L);
        // Lua lists count from 1. The rawseti call takes the pushed holder off the stack, so the
        // list is on top again for the next round and for the return.
        int index = 1;
        for (const auto& entry : engine.dispatcher->GetAgentsByName()) {
            HSM::PushHolderLuaObject(L, entry.second);
            lua_rawseti(L, -2, index++);
        }
        return 1;
    });
    table.RegisterObjectFunctor("TickAnimations", this, +[](GameEngine& engine, lua_State* L) {
        engine.dispatcher->TickAnimations(static_cast<float>(CheckLuaNumber(L, 2)));
        return 0;
    });
    table.RegisterObjectFunctor("DeleteHsmAgent", this, +[](GameEngine& engine, lua_State* L) { return engine.DeleteHsmAgentLua(L, false); });
    table.RegisterObjectFunctor("DeleteHsmAgentWithoutDeletingLsdAgent", this, +[](GameEngine& engine, lua_State* L) {
        return engine.DeleteHsmAgentLua(L, true);
    });
    table.RegisterObjectFunctor("SaveEventDuringLoading", this, +[](GameEngine& engine, lua_State* L) { return engine.SaveEventDuringLoadingLua(L); });
    table.RegisterObjectFunctor("SendEventDuringLoading", this, +[](GameEngine& engine, lua_State*) {
        engine.dispatcher->SendEventDuringLoading();
        return 0;
    });

    // The services fill in their own Lua sides here. Dispatcher and TimerManager become globals,
    // whereas ZandorGame and Match go into the engine's table.
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    trajectoryManager->InitLua(state);
    playerTimings->InitLua(state);
    eventDefinitions->RegisterLua(state);
    LuaPlus::LuaObject globals = state->GetGlobals();
    globals.SetObject("Dispatcher", dispatcher->CreateLuaObject(state));
    timerManager->RegisterLua(state);
    globals.SetObject("TimerManager", timerManager->GetLuaObject());
    zandorGame.CreateLuaObject(state);
    table.SetObject("ZandorGame", zandorGame.GetLuaObject());
    if (match)
        table.SetObject("Match", match->CreateLuaObject(state));
}

namespace {

// The holder an agent table names; a Lua error for anything else.
HSM::HsmAgentHolderLua* CheckHolder(lua_State* L, int index)
{
    HSM::HsmAgentHolderLua* const holder =
        HSM::HsmAgentHolderLua::FromLua(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, index));
    if (!holder)
        LuaPlus::ThrowObjectExpected(L, index, "HSM::HsmAgentHolderLua");
    return holder;
}

} // namespace

// The kind is an AgentDispatcher::Kind passed as an int. Mission, referee, master and master AI
// agents are made here; ghosts need a team and an element and go through CreateGhostLua.
int GameEngine::CreateAgentLua(lua_State* L, int kind)
{
    const std::string name = CheckLuaString(L, 2);
    LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);
    HSM::HsmAgentHolderLua* const holder =
        dispatcher->CreateAgent(static_cast<AgentDispatcher::Kind>(kind), name, nullptr, GetFactory(), state);
    if (!holder)
        throw LuaPlus::LuaException("no agent made for " + name);
    // A new referee takes the place of the match's current one.
    if (kind == static_cast<int>(AgentDispatcher::Kind::kReferee) && match)
        match->SetReferee(dynamic_cast<HsmReferee*>(holder->GetAgent()));
    HSM::PushHolderLuaObject(L, dispatcher->GetLastCreatedHolder());
    return 1;
}

int GameEngine::CreateGhostLua(lua_State* L)
{
    const std::string name = CheckLuaString(L, 2);
    // The range is tested before the conversion to int, so NaN and huge values never reach the
    // cast. 2.7 becomes team 2, while 0.5, 3 and NaN become 0 and are refused below.
    const double number = CheckLuaNumber(L, 3);
    // The match has two teams: nothing is made for another.
    const int team = number >= 1.0 && number < 3.0 ? static_cast<int>(number) : 0;
    if (team != 1 && team != 2)
        throw LuaPlus::LuaArgumentError(3, "bad argument");
    // The team has been checked by now, so a bad argument leaves no element behind in the level.
    LSD::LevelEngine* const level = GetLevelEngine();
    LSD::Element* const created = level ? level->CreateElement("Avatar", name, true) : nullptr;
    if (!created)
        throw LuaPlus::LuaException("CreateGhost: no \"Avatar\" player element for " + name);
    auto* const element = dynamic_cast<Agent*>(created);
    if (!element) {
        // The element was created just above and nothing else refers to it yet from here, so it is
        // deleted before the error is raised.
        level->DeleteElement(created);
        throw LuaPlus::LuaException("CreateGhost: the \"Avatar\" element " + name + " is no player agent");
    }
    HsmGhost* const ghost = element->CreateHsmGhost(*dispatcher, GetFactory(), LuaPlus::LuaState::CastState(L));
    if (match && ghost)
        match->AddPlayer(ghost, team);
    HSM::PushHolderLuaObject(L, dispatcher->GetLastCreatedHolder());
    return 1;
}

int GameEngine::InitHsmLua(lua_State* L)
{
    HSM::HsmAgentHolderLua* const holder = CheckHolder(L, 2);
    LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);
    const LuaPlus::LuaObject function(state, L, 3);
    if (!function.IsFunction())
        throw LuaPlus::LuaArgumentError(3, "bad argument");
    // The init function's error reaches the script as its Lua error.
    if (!dispatcher->InitHsm(holder, function, state))
        throw LuaPlus::LuaException("InitHsm: " + holder->GetName() + " has no states to build");
    return 0;
}

// Takes an agent out of the match and the dispatcher, then deletes its level element unless
// keepElement is set. A null holder is ignored.
void GameEngine::DeleteHsmAgent(HSM::HsmAgentHolderLua* holder, bool keepElement)
{
    if (!holder)
        return;
    // The match drops its player and referee pointers first, while the holder can still be asked
    // for its agent.
    if (match) {
        match->RemovePlayer(holder);
        if (match->GetReferee() == holder->GetAgent())
            match->SetReferee(nullptr);
    }
    LSD::Element* const element = dispatcher->Unregister(holder);
    if (!element || keepElement)
        return;
    // After the agent, which may still be running one of its states.
    dispatcher->DeferUntilIdle([this, element]() {
        // The level is looked up when the deferred call runs, as there may be none by then.
        if (LSD::LevelEngine* const level = GetLevelEngine())
            level->DeleteElement(element);
    });
}

// A table that names no holder leads to the null case of DeleteHsmAgent and does nothing, whereas
// InitHsmLua raises an error for it.
int GameEngine::DeleteHsmAgentLua(lua_State* L, bool keepElement)
{
    LuaPlus::LuaObject table(LuaPlus::LuaState::CastState(L), L, 2);
    DeleteHsmAgent(HSM::HsmAgentHolderLua::FromLua(table), keepElement);
    return 0;
}

int GameEngine::SaveEventDuringLoadingLua(lua_State* L)
{
    // Anything but a table counts as no event and ends in the Lua error below.
    HSM::Event* const event = lua_istable(L, 2) ? HSM::Event::GetFromLua(L, 2) : nullptr;
    if (!event)
        LuaPlus::ThrowObjectExpected(L, 2, "HSM::Event");
    dispatcher->SaveEventDuringLoading(HSM::EventPtr(event));
    return 0;
}

int GameEngine::StartGameLua(lua_State* L)
{
    const auto avatarId = static_cast<std::uint32_t>(CheckLuaInteger(L, 2));
    const auto startDate = static_cast<std::uint64_t>(CheckLuaInteger(L, 3));
    try {
        StartMatchOnline(avatarId, startDate);
    } catch (const LuaPlus::LuaException& exception) {
        // Lua copies the text, so the message does not depend on the exception's lifetime.
        lua_pushstring(L, exception.what());
        return lua_error(L);
    }
    return 0;
}

int GameEngine::GetDictionnaryIdxToStringLua(lua_State* L)
{
    const auto index = static_cast<std::uint32_t>(CheckLuaInteger(L, 2));
    const std::string& name = HSM::Dictionary::GetInstance()->GetName(index);
    // Pushed with its length, so a name containing a zero byte is not cut short.
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

int GameEngine::InitRandomSeedLua(lua_State* L)
{
    std::uint32_t seed = 0;
    // Kept apart from the seed's value because 0 is a valid seed; only a missing or nil argument
    // selects the time of day.
    const bool given = !lua_isnoneornil(L, 2);
    if (given)
        seed = static_cast<std::uint32_t>(CheckLuaInteger(L, 2));
    lua_pushnumber(L, static_cast<double>(InitRandomSeed(given ? &seed : nullptr)));
    return 1;
}

int GameEngine::SetRepulsionRadiusLua(lua_State* L)
{
    // Read by the next UpdateRepulsion. A radius of 0 turns repulsion off, since no distance is
    // below it.
    repulsionRadius = static_cast<std::uint32_t>(CheckLuaInteger(L, 2));
    return 0;
}

} // namespace Zandor

namespace Zandor {

// Gives up the engine's shares of the pools; a pool lives on while something else still shares it.
// The destructor calls this after deleting the arrows.
void GameEngine::ReleaseArrowPools()
{
    arrowHeadPool.reset();
    arrowBodyPool.reset();
}

int GameEngine::CreateArrowLua(lua_State* L)
{
    // The arrow gets the pools as they are now, null for one the script has not created.
    auto* const arrow = new TrajectoryArrow(arrowHeadPool, arrowBodyPool, LuaPlus::LuaState::CastState(L));
    // This set marks the arrow as the engine's: DeleteArrowLua deletes only what it finds here,
    // and the destructor deletes the rest.
    arrows.insert(arrow);
    arrow->GetLuaObject().Push(L);
    return 1;
}

int GameEngine::DeleteArrowLua(lua_State* L)
{
    CheckLuaTable(L, 2);
    LuaPlus::LuaObject table(LuaPlus::LuaState::CastState(L), 2);
    auto* const arrow = LUA::GetObjectFromTable<TrajectoryArrow>(table);
    // Only arrows made here, once; anything else is left alone.
    if (!arrow || arrows.erase(arrow) == 0)
        return 0;
    delete arrow;
    // The script may keep the table, so its link to the deleted arrow is cut and a second
    // DeleteArrow on it finds no object.
    table.SetNil("__object");
    return 0;
}

} // namespace Zandor
