#pragma once

#include <string>
#include <vector>

#include "library/dev/src/hsm/Event.h"
#include "library/dev/src/hsm/HsmAgent.h"

namespace HSM { class HsmAgentHolderLua; }

namespace Zandor {

class GameEngine;

// The events an agent's ghosts must see, sent once a frame stamped with one
// date a local delay ahead, and the events received for the agent, scheduled
// on the game's delayed-event timers for their date.
class HsmMasterEventListManager : public HSM::AbstractMasterEventListManager
{
public:
    // The engine (not owned) gives the clock, the game mode, the network and
    // the timers; without one the lists only queue.
    explicit HsmMasterEventListManager(GameEngine* engine) : engine(engine) {}
    ~HsmMasterEventListManager() override { ClearMaster2GhostEventList(); }

    void SendMaster2GhostEventList() override;
    void ReceiveMaster2GhostEventList() override;
    void SendMaster2GhostNetworkEvent(const HSM::EventPtr& event) override { outgoing.push_back(event); }
    void ReceiveMaster2GhostNetworkEvent(const HSM::EventPtr& event) override { incoming.push_back(event); }
    void ClearMaster2GhostEventList() override;

    const std::vector<HSM::EventPtr>& GetOutgoing() const { return outgoing; }
    const std::vector<HSM::EventPtr>& GetIncoming() const { return incoming; }

private:
    GameEngine* engine;
    std::vector<HSM::EventPtr> outgoing;
    std::vector<HSM::EventPtr> incoming;
};

// An agent's attributes are the number fields of its holder's table.
class HsmAttributeHolder : public HSM::AbstractAttributeHolder
{
public:
    void SetHolder(HSM::HsmAgentHolderLua* value) { holder = value; }

    bool HasAttribute(const std::string& name) override;
    double GetAttribute(const std::string& name) override;
    void SetAttribute(const std::string& name, float value) override;

private:
    HSM::HsmAgentHolderLua* holder = nullptr;
};

// Copies the parameters of the event moving the agent's states into its
// holder's table (vectors as {x, y, z}, number maps as tables).
class HsmEventParametersStoring : public HSM::AbstractEventParametersStoring
{
public:
    void SetHolder(HSM::HsmAgentHolderLua* value) { holder = value; }

    void Store(const HSM::EventPtr& event) override;

private:
    HSM::HsmAgentHolderLua* holder = nullptr;
};

} // namespace Zandor
