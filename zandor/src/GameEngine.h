#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>

#include <boost/signals2/connection.hpp>

#include "arbor/src/client/GameEngine.h"
#include "zandor/src/Factory.h"
#include "zandor/src/ZandorGame.h"
#include "library/dev/src/sys/SysUtils.h"

struct lua_State;
namespace GameTools { class CpuTimeModifier; class TimerManager; }
namespace HSM { class EventDefManager; class HsmAgentHolderLua; }

namespace Zandor {

class AgentDispatcher;
class CollisionCallbackFactory;
class Match;
class Network;
class StartLoadGameHandler;
class TrajectoryManager;
class PlayerTimingManager;
class ArrowPool;
class TrajectoryArrow;

// The game engine of the team ball sports: the match's services, the
// network first in every frame, then the repulsion between players, then the
// client engine's frame; and the Lua functions of a match.
class GameEngine : public Arbor::Client::GameEngine
{
public:
    static constexpr std::uint32_t kDefaultRepulsionRadius = 150;

    // Owns the network.
    GameEngine(Arbor::Client::Initializer& initializer, Network* network);
    ~GameEngine() override;

    // The match, the level engine's start, the clock, then the network's
    // activity, start-load handler and Lua table.
    void Initialize() override;
    void ComputeFrame() override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    Factory& GetFactory() override = 0;

    virtual void ProcessNetwork();
    virtual const char* GetGameName() const = 0;
    virtual int GetActivityId() const = 0;
    // A new handler, owned by the network.
    virtual StartLoadGameHandler* CreateStartLoadGameHandler() = 0;
    virtual void OnInitialize() {}

    // The sport table's "StartMatchOnline"(table, startDate, avatarId); its
    // error is thrown as LuaPlus::LuaException.
    void StartMatchOnline(std::uint32_t avatarId, std::uint64_t startDate);
    // Pushes every pair of players closer than the radius apart.
    void UpdateRepulsion();

    bool IsPrimaryClient() const { return primaryClient; }
    Network& GetNetwork() const { return *network; }
    HSM::EventDefManager& GetEventDefinitions() const { return *eventDefinitions; }
    GameTools::CpuTimeModifier& GetCpuTimeModifier() const { return *cpuTimeModifier; }
    GameTools::TimerManager& GetTimerManager() const { return *timerManager; }
    AgentDispatcher& GetDispatcher() const { return *dispatcher; }
    CollisionCallbackFactory& GetCollisionCallbackFactory() const { return *collisionCallbacks; }
    TrajectoryManager& GetTrajectoryManager() const { return *trajectoryManager; }
    PlayerTimingManager& GetPlayerTimingManager() const { return *playerTimings; }
    ZandorGame& GetZandorGame() { return zandorGame; }
    // Takes the agent out of the match and the registry and deletes it; the
    // player element too unless keepElement (its ghost is forgotten then).
    void DeleteHsmAgent(HSM::HsmAgentHolderLua* holder, bool keepElement);
    Match* GetMatch() const { return match.get(); }
    // The head pool, then the body pool; arrows keep theirs.
    void ReleaseArrowPools();
    const std::shared_ptr<ArrowPool>& GetArrowHeadPool() const { return arrowHeadPool; }
    const std::shared_ptr<ArrowPool>& GetArrowBodyPool() const { return arrowBodyPool; }
    const std::set<TrajectoryArrow*>& GetArrows() const { return arrows; }
    std::uint32_t GetRepulsionRadius() const { return repulsionRadius; }
    void SetRepulsionRadius(std::uint32_t radius) { repulsionRadius = radius; }

    // The seed InitRandomSeed takes without argument; the local time of day
    // unless a test sets another source.
    using TimeOfDaySource = std::function<SYS::TimeOfDay()>;
    void SetTimeOfDaySource(TimeOfDaySource source) { timeOfDay = std::move(source); }
    std::uint32_t InitRandomSeed(const std::uint32_t* seed);
    static double Random();

private:
    int StartGameLua(lua_State* L);
    int GetDictionnaryIdxToStringLua(lua_State* L);
    int InitRandomSeedLua(lua_State* L);
    int SetRepulsionRadiusLua(lua_State* L);
    int CreateAgentLua(lua_State* L, int kind);
    int CreateGhostLua(lua_State* L);
    int InitHsmLua(lua_State* L);
    int DeleteHsmAgentLua(lua_State* L, bool keepElement);
    int SaveEventDuringLoadingLua(lua_State* L);
    int CreateArrowLua(lua_State* L);
    int DeleteArrowLua(lua_State* L);

    bool primaryClient = false;
    std::unique_ptr<Network> network;
    std::unique_ptr<HSM::EventDefManager> eventDefinitions;
    std::unique_ptr<GameTools::CpuTimeModifier> cpuTimeModifier;
    std::unique_ptr<GameTools::TimerManager> timerManager;
    std::unique_ptr<CollisionCallbackFactory> collisionCallbacks;
    std::unique_ptr<TrajectoryManager> trajectoryManager;
    // The players' timings; a deleted trajectory leaves the timings too.
    std::unique_ptr<PlayerTimingManager> playerTimings;
    boost::signals2::scoped_connection timingTrajectoryDeletions;
    std::unique_ptr<AgentDispatcher> dispatcher;
    // A deleted trajectory leaves the ghosts that followed it.
    boost::signals2::scoped_connection trajectoryDeletions;
    std::shared_ptr<ArrowPool> arrowHeadPool;
    std::shared_ptr<ArrowPool> arrowBodyPool;
    // Made by CreateArrow, owned until DeleteArrow.
    std::set<TrajectoryArrow*> arrows;
    std::uint32_t repulsionRadius = kDefaultRepulsionRadius;
    std::unique_ptr<Match> match;
    ZandorGame zandorGame;
    TimeOfDaySource timeOfDay = &SYS::TimeOfDay::Now;
};

} // namespace Zandor
