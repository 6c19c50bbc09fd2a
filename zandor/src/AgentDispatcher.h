#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "library/dev/src/hsm/DispatcherLua.h"
#include "library/dev/src/hsm/Event.h"

namespace GameTools { class AnimHsmAgent; }
namespace GameTools::Trajectories { class Trajectory; }
namespace HSM { class HsmAgentHolderLua; }
namespace LSD { class Element; }
namespace LuaPlus { class LuaState; }

namespace Zandor {

class Factory;
class GameEngine;
class HsmGhost;
class HsmStateInitializerLua;

// The state-machine dispatcher of a ball match, with the match's agent
// registry: agents by name, the animated ones, those waiting for their
// states, and the events saved while a level loads.
class AgentDispatcher : public HSM::DispatcherLua
{
public:
    enum class Kind { kMission, kReferee, kMaster, kMasterAi, kGhost };

    // The engine (not owned) gives the agents their clock and lists.
    explicit AgentDispatcher(GameEngine* engine = nullptr);
    ~AgentDispatcher() override;

    // Builds, registers and names an agent of that kind with its holder and
    // table, pending its states; the holder (the last created one), null
    // when the factory made no agent. A ghost needs its player element.
    HSM::HsmAgentHolderLua* CreateAgent(Kind kind, const std::string& name, LSD::Element* element, Factory& factory,
                                        LuaPlus::LuaState* state);
    // Runs the init function on the agent's root state table, then its
    // states start. The agent stays pending when the function raises
    // (LuaPlus::LuaException). False for a holder that is not pending.
    bool InitHsm(HSM::HsmAgentHolderLua* holder, const LuaPlus::LuaObject& function, LuaPlus::LuaState* state);
    // Removes the agent everywhere and deletes its holder and the agent; the
    // element the holder had. Entries of another agent of the same name stay.
    // While the agents' states run (IsBusy), the holder and the agent are
    // deleted once the dispatcher is done with them.
    LSD::Element* Unregister(HSM::HsmAgentHolderLua* holder);
    // True while a tick, an event delivery, a transition, a state-tree start
    // or the animations run agents' callbacks.
    bool IsBusy() const { return IsTicking() || busyDepth != 0; }
    // Runs the work now, or in order once IsBusy ends.
    void DeferUntilIdle(std::function<void()> work);
    std::size_t GetDeferredCount() const { return deferred.size(); }
    // Every agent still registered, newest first.
    void UnregisterAll();

    GameEngine* GetEngine() const { return engine; }
    // The registry an agent's statechart runs in; null for another kind.
    static AgentDispatcher* Of(const HSM::HsmAgent* agent);
    HSM::HsmAgentHolderLua* GetLastCreatedHolder() const { return lastCreatedHolder; }
    // Null when no agent is left.
    HSM::HsmAgentHolderLua* GetNewestHolder() const { return holders.empty() ? nullptr : holders.back(); }
    HSM::HsmAgentHolderLua* FindByName(const std::string& name) const;
    const std::unordered_map<std::string, HSM::HsmAgentHolderLua*>& GetAgentsByName() const { return agentsByName; }
    const std::vector<GameTools::AnimHsmAgent*>& GetAnimatedAgents() const { return animatedAgents; }
    bool IsPending(HSM::HsmAgentHolderLua* holder) const { return pending.count(holder) != 0; }
    // Each animated agent, in creation order.
    void TickAnimations(float milliseconds);

    // For a trajectory being deleted: no ghost keeps it.
    void ForgetTrajectory(GameTools::Trajectories::Trajectory* trajectory);

    void SaveEventDuringLoading(const HSM::EventPtr& event) { savedEvents.push_back(event); }
    // In the order saved, once.
    void SendEventDuringLoading();
    std::size_t GetSavedEventCount() const { return savedEvents.size(); }

    // Fired for every ghost unregistered, before it is deleted.
    boost::signals2::signal<void(HsmGhost*)> ghostUnregistered;

protected:
    void OnTickEnd() override;

private:
    struct BusyScope;
    void RunDeferred();

    GameEngine* engine;
    std::uint32_t busyDepth = 0;
    std::vector<std::function<void()>> deferred;
    HSM::HsmAgentHolderLua* lastCreatedHolder = nullptr;
    std::map<HSM::HsmAgentHolderLua*, std::unique_ptr<HsmStateInitializerLua>> pending;
    std::vector<GameTools::AnimHsmAgent*> animatedAgents;
    std::unordered_map<std::string, HSM::HsmAgentHolderLua*> agentsByName;
    std::vector<HSM::EventPtr> savedEvents;
    // Every live holder, in creation order.
    std::vector<HSM::HsmAgentHolderLua*> holders;
};

} // namespace Zandor
