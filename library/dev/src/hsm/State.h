#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/dev/src/hsm/Event.h"
#include "library/dev/src/sys/Log.h"

namespace HSM {

class Dispatcher;
class HsmAgent;
class State;
class Statechart;

class AbstractEnterStateCallback
{
public:
    virtual ~AbstractEnterStateCallback() = default;
    // The event is null when the state is entered without one.
    virtual void Execute(State& state, const EventPtr& event) = 0;
};

class AbstractExitStateCallback
{
public:
    virtual ~AbstractExitStateCallback() = default;
    virtual void Execute(State& state) = 0;
};

// Serves both the tick and the before-dispatch tick.
class AbstractTickStateCallback
{
public:
    virtual ~AbstractTickStateCallback() = default;
    virtual void Execute(State& state) = 0;
};

class AbstractEventCallback
{
public:
    virtual ~AbstractEventCallback() = default;
    virtual void Execute(State& state, const EventPtr& event) = 0;
};

// Which children of a state are entered with it.
class AbstractDefaultStates
{
public:
    virtual ~AbstractDefaultStates() = default;
    virtual void AddDefault(State* state) = 0;
    virtual std::vector<State*> GetDefaults() = 0;
};

// The defaults given by the is-default flag at creation, in creation order.
class FlagDefaultStates : public AbstractDefaultStates
{
public:
    void AddDefault(State* state) override { defaults.push_back(state); }
    std::vector<State*> GetDefaults() override { return defaults; }

private:
    std::vector<State*> defaults;
};

// Redirects an event to a transition towards a fixed target.
class SetEventTargetDirectEventCallback : public AbstractEventCallback
{
public:
    explicit SetEventTargetDirectEventCallback(const std::string& targetName) : targetName(targetName) {}
    void Execute(State& state, const EventPtr& event) override;
    const std::string& GetTargetName() const { return targetName; }

private:
    std::string targetName;
};

// A node of an agent's state tree. Owns its children, its default-state
// provider and its callbacks; everything else is borrowed.
class State
{
public:
    State(const std::string& name, State* parent, bool isDefault);
    virtual ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Lets derived states add their own lines to the dump.
    virtual std::string DumpExtension(const std::string& text, const std::string& prefix);
    virtual void StartHook(const EventPtr& event);
    virtual void EndHook();

    void Start(const EventPtr& event);
    void End();
    void TickState();
    void BeforeDispatchTickState();
    void ExecuteAction(const EventPtr& event);

    // The first callback registered for a name stays.
    void RegisterEventCallback(const std::string& eventName, std::unique_ptr<AbstractEventCallback> callback);
    void SetEventTargetDirect(const std::string& eventName, const std::string& targetName);
    void TransitionDirect(const std::string& targetName, const EventPtr& event);

    std::vector<State*> GetDefaultActiveStateList();
    State* FindState(const std::string& stateName);
    State* FindAncestor(const std::string& stateName);
    bool IsActive() const;
    void Log(const std::string& text) const;

    // Each replaces (and deletes) the object in place; null clears it, except
    // for the provider, which falls back to an empty flag provider.
    void SetEnterCallback(std::unique_ptr<AbstractEnterStateCallback> callback);
    void SetExitCallback(std::unique_ptr<AbstractExitStateCallback> callback);
    void SetTickCallback(std::unique_ptr<AbstractTickStateCallback> callback);
    void SetBeforeDispatchTickCallback(std::unique_ptr<AbstractTickStateCallback> callback);
    void SetDefaultStates(std::unique_ptr<AbstractDefaultStates> provider);

    const std::string& GetName() const { return name; }
    State* GetParent() const { return parent; }
    State* GetRoot() const { return root; }
    uint16_t GetDepth() const { return depth; }
    int16_t GetChildCount() const { return childCount; }
    const std::vector<State*>& GetChildren() const { return children; }
    AbstractDefaultStates* GetDefaultStates() const { return defaultStates.get(); }
    AbstractEnterStateCallback* GetEnterCallback() const { return enterCallback.get(); }
    AbstractExitStateCallback* GetExitCallback() const { return exitCallback.get(); }
    AbstractTickStateCallback* GetTickCallback() const { return tickCallback.get(); }
    AbstractTickStateCallback* GetBeforeDispatchTickCallback() const { return beforeDispatchTickCallback.get(); }
    AbstractEventCallback* FindEventCallback(const std::string& eventName) const;
    bool HasEventCallbacks() const { return !eventCallbacks.empty(); }

    Dispatcher* GetDispatcher() const { return dispatcher; }
    HsmAgent* GetAgent() const { return agent; }
    Statechart* GetStatechart() const { return statechart; }
    const SYS::LoggerPtr& GetLogger() const { return logger; }
    // Set on the root by its statechart.
    void SetStatechart(Statechart* value) { statechart = value; }
    void SetAgent(HsmAgent* value) { agent = value; }
    void SetDispatcher(Dispatcher* value) { dispatcher = value; }
    void SetLogger(const SYS::LoggerPtr& value) { logger = value; }

private:
    // "<prefix><name> ( <agent name> )"
    void LogEvent(const char* prefix) const;

    std::string name;
    State* parent;
    std::unique_ptr<AbstractDefaultStates> defaultStates;
    std::vector<State*> children;
    std::unordered_map<std::string, std::unique_ptr<AbstractEventCallback>> eventCallbacks;
    std::unique_ptr<AbstractTickStateCallback> beforeDispatchTickCallback;
    std::unique_ptr<AbstractTickStateCallback> tickCallback;
    std::unique_ptr<AbstractEnterStateCallback> enterCallback;
    std::unique_ptr<AbstractExitStateCallback> exitCallback;
    Dispatcher* dispatcher = nullptr;
    HsmAgent* agent = nullptr;
    State* root;
    uint16_t depth = 1;
    Statechart* statechart = nullptr;
    int16_t childCount = 0;
    SYS::LoggerPtr logger;
};

// The logger of an agent's traces: "Quarrow.Hsm." followed by its name.
SYS::LoggerPtr GetAgentLogger(const std::string& agentName);

} // namespace HSM
