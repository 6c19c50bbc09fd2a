#pragma once

#include <cstdint>
#include <memory>

#include "racqel/src/client/AgentHost.h"
#include "racqel/src/client/Factory.h"
#include "arbor/src/client/GameEngine.h"
#include "racqel/src/client/Network.h"

namespace HSM { class EventDefManager; }
namespace LSD { class Level; }

namespace Racqel {

namespace Common {
class TrajectoryManager;
} // namespace Common

class Initializer;

// The tennis engine: the client engine with the tennis factory, the event
// definitions of the match's state machines, the tennis network object and
// the trajectory manager; tennis levels get the fixed-step physics loop.
class GameEngine : public Arbor::Client::GameEngine
{
public:
    // The version of the event dictionary the match server must use.
    static constexpr std::uint32_t kDictionaryVersion = 1;
    static const char* const kDictionaryNames[10];

    explicit GameEngine(Initializer& initializer);
    ~GameEngine() override;

    void Initialize() override;
    // The engine's frame, the hub's pump, the scripts' hook (which ticks the
    // match's state machines), then the match messages.
    void ComputeFrame() override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    LSD::Factory& GetFactory() override { return factory; }

    // Calls "Racqel".StartGame(Racqel, avatarId, date) when the scripts have
    // it; a script error leaves as LuaPlus::LuaException.
    void StartGame(std::uint32_t avatarId, std::uint64_t date);
    static void StartGame(LuaPlus::LuaState* state, std::uint32_t avatarId, std::uint64_t date);
    // A level whose "LevelType" holds the symbol "Tennis".
    static bool IsTennisLevel(const LSD::Level& level);

    // The dictionary of the match's event names, version and names as the
    // tennis match server has them; takes a reference on the dictionary.
    static void ResetDictionary();

    Network& GetNetwork() { return network; }
    AgentHost& GetAgentHost() { return agents; }
    HSM::EventDefManager& GetEventDefManager() const { return *eventDefinitions; }
    Common::TrajectoryManager* GetTrajectoryManager() const { return trajectories.get(); }

private:
    Factory factory;
    std::unique_ptr<HSM::EventDefManager> eventDefinitions;
    Network network;
    // Its agents' events use the definitions and the network: it goes first.
    AgentHost agents;
    // Shared with the tennis levels' components, which only watch it.
    std::shared_ptr<Common::TrajectoryManager> trajectories;
    bool holdsDictionary = false;
};

} // namespace Racqel
