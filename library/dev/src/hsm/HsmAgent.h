#pragma once

#include <string>

#include "library/dev/src/hsm/Event.h"
#include "library/dev/src/sys/Log.h"

namespace HSM {

class Dispatcher;
class HsmTransition;
class State;
class Statechart;

// Numbers the scripts read from an agent by name.
class AbstractAttributeHolder
{
public:
    virtual ~AbstractAttributeHolder() = default;
    virtual bool HasAttribute(const std::string& name) = 0;
    virtual double GetAttribute(const std::string& name) = 0;
    virtual void SetAttribute(const std::string& name, float value) = 0;
};

class DoNothingAttributeHolder : public AbstractAttributeHolder
{
public:
    bool HasAttribute(const std::string&) override { return false; }
    double GetAttribute(const std::string&) override { return 0.0; }
    void SetAttribute(const std::string&, float) override {}
};

// Sees every event delivered to the agent and every executed transition's
// event (possibly null) before the states do.
class AbstractEventParametersStoring
{
public:
    virtual ~AbstractEventParametersStoring() = default;
    virtual void Store(const EventPtr& event) = 0;
};

// The network side of agents mirrored on other clients.
class AbstractMasterEventListManager
{
public:
    virtual ~AbstractMasterEventListManager() = default;
    virtual void SendMaster2GhostEventList() = 0;
    virtual void ReceiveMaster2GhostEventList() = 0;
    virtual void SendMaster2GhostNetworkEvent(const EventPtr& event) = 0;
    virtual void ReceiveMaster2GhostNetworkEvent(const EventPtr& event) = 0;
    virtual void ClearMaster2GhostEventList() = 0;
};

// What a game module plugs into the agents it builds.
class AbstractHsmAgentInitializer
{
public:
    AbstractHsmAgentInitializer(const std::string& name, Dispatcher* dispatcher) : name(name), dispatcher(dispatcher) {}
    virtual ~AbstractHsmAgentInitializer() = default;

    virtual AbstractAttributeHolder* CreateAttributeHolder();
    virtual AbstractEventParametersStoring* CreateEventParametersStoring();
    virtual AbstractMasterEventListManager* CreateMasterEventListManager();
    virtual Statechart* CreateStatechart();

    const std::string& GetName() const { return name; }
    Dispatcher* GetDispatcher() const { return dispatcher; }

private:
    std::string name;
    Dispatcher* dispatcher;
};

// One named state machine: its statechart and its services. Registers itself
// with the dispatcher when built; the module removes it.
class HsmAgent
{
public:
    explicit HsmAgent(AbstractHsmAgentInitializer& initializer);
    virtual ~HsmAgent();
    HsmAgent(const HsmAgent&) = delete;
    HsmAgent& operator=(const HsmAgent&) = delete;

    virtual void HandleEvent(const EventPtr& event);
    virtual void BeforeDispatchTick();
    virtual void Tick();
    virtual void BeforeTransition();
    virtual void AfterTransition(HsmTransition& transition);

    void Log(const std::string& text) const;

    const std::string& GetName() const { return name; }
    Statechart* GetStatechart() const { return statechart; }
    State* GetRootState() const;
    State* FindState(const std::string& stateName) const;
    std::string Dump() const;
    const SYS::LoggerPtr& GetLogger() const { return logger; }
    AbstractEventParametersStoring* GetEventParametersStoring() const { return eventParametersStoring; }
    AbstractMasterEventListManager* GetMasterEventListManager() const { return masterEventListManager; }
    AbstractAttributeHolder* GetAttributeHolder() const { return attributeHolder; }

private:
    Statechart* statechart;
    std::string name;
    SYS::LoggerPtr logger;
    AbstractEventParametersStoring* eventParametersStoring;
    AbstractMasterEventListManager* masterEventListManager;
    AbstractAttributeHolder* attributeHolder;
};

} // namespace HSM
