#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/hsm/Dispatcher.h"
#include "library/dev/src/hsm/Event.h"
#include "library/dev/src/hsm/EventDef.h"
#include "library/dev/src/hsm/EventDefManager.h"
#include "library/dev/src/hsm/HsmAgent.h"
#include "library/dev/src/hsm/State.h"
#include "library/dev/src/hsm/Statechart.h"
#include "library/dev/src/hsm/tests/support/HsmTestSupport.h"

namespace HSMTest {

// What the callbacks of a test machine did, one line a call:
// "start S E" (E is "-" without event), "end S", "tick S", "before S",
// "action S E", "store E", plus whatever the test adds.
class Trace
{
public:
    void Add(const std::string& line) { lines.push_back(line); }
    const std::vector<std::string>& Lines() const { return lines; }
    std::string Joined() const;
    void Clear() { lines.clear(); }

private:
    std::vector<std::string> lines;
};

std::string EventName(const HSM::EventPtr& event);

// Callbacks that write to a trace and then run an optional action.
class TraceEnter : public HSM::AbstractEnterStateCallback
{
public:
    explicit TraceEnter(Trace& trace) : trace(trace) {}
    void Execute(HSM::State& state, const HSM::EventPtr& event) override;
    std::function<void(HSM::State&, const HSM::EventPtr&)> action;

private:
    Trace& trace;
};

class TraceExit : public HSM::AbstractExitStateCallback
{
public:
    explicit TraceExit(Trace& trace) : trace(trace) {}
    void Execute(HSM::State& state) override;
    std::function<void(HSM::State&)> action;

private:
    Trace& trace;
};

class TraceTick : public HSM::AbstractTickStateCallback
{
public:
    TraceTick(Trace& trace, const char* kind) : trace(trace), kind(kind) {}
    void Execute(HSM::State& state) override;
    std::function<void(HSM::State&)> action;

private:
    Trace& trace;
    const char* kind;
};

class TraceEventCallback : public HSM::AbstractEventCallback
{
public:
    explicit TraceEventCallback(Trace& trace) : trace(trace) {}
    void Execute(HSM::State& state, const HSM::EventPtr& event) override;
    std::function<void(HSM::State&, const HSM::EventPtr&)> action;

private:
    Trace& trace;
};

class TraceStoring : public HSM::AbstractEventParametersStoring
{
public:
    explicit TraceStoring(Trace& trace) : trace(trace) {}
    void Store(const HSM::EventPtr& event) override { trace.Add("store " + EventName(event)); }

private:
    Trace& trace;
};

class TraceListManager : public HSM::AbstractMasterEventListManager
{
public:
    TraceListManager(Trace& trace, const std::string& owner) : trace(trace), owner(owner) {}
    void SendMaster2GhostEventList() override { trace.Add("send list " + owner); }
    void ReceiveMaster2GhostEventList() override { trace.Add("receive list " + owner); }
    void SendMaster2GhostNetworkEvent(const HSM::EventPtr& event) override
    {
        trace.Add("send " + EventName(event) + " " + owner);
    }
    void ReceiveMaster2GhostNetworkEvent(const HSM::EventPtr& event) override
    {
        trace.Add("receive " + EventName(event) + " " + owner);
    }
    void ClearMaster2GhostEventList() override { trace.Add("clear list " + owner); }

private:
    Trace& trace;
    std::string owner;
};

// An initializer whose services report into a trace when asked for.
class TraceInitializer : public HSM::AbstractHsmAgentInitializer
{
public:
    TraceInitializer(const std::string& name, HSM::Dispatcher* dispatcher, Trace& trace, bool withServices)
        : HSM::AbstractHsmAgentInitializer(name, dispatcher), trace(trace), withServices(withServices)
    {
    }
    HSM::AbstractAttributeHolder* CreateAttributeHolder() override;
    HSM::AbstractEventParametersStoring* CreateEventParametersStoring() override;
    HSM::AbstractMasterEventListManager* CreateMasterEventListManager() override;
    HSM::Statechart* CreateStatechart() override;

    std::vector<std::string> calls;

private:
    Trace& trace;
    bool withServices;
};

// Event types, a dispatcher and agents whose states trace every callback.
class Machines
{
public:
    Machines();
    ~Machines();

    // An agent whose services (when asked) trace into `trace`.
    HSM::HsmAgent* AddAgent(const std::string& name, bool withServices = false);
    void DeleteAgent(HSM::HsmAgent* agent);
    // A state with tracing enter, exit, tick and before-dispatch callbacks.
    HSM::State* AddState(HSM::State* parent, const std::string& name, bool isDefault);
    // A tracing callback for one event name, with an optional action.
    TraceEventCallback* OnEvent(HSM::State* state, const std::string& eventName,
                                std::function<void(HSM::State&, const HSM::EventPtr&)> action = nullptr);
    TraceEnter* Enter(HSM::State* state) const;

    HSM::EventDef* Define(const std::string& name, int32_t priority = 0, bool exclusive = false, bool alone = false);
    HSM::EventPtr Make(const std::string& name, const std::string& source, const std::string& destination);
    void Send(const std::string& name, const std::string& source, const std::string& destination);

    TestTimeModifier clock;
    HSM::EventDefManager events{&clock};
    HSM::Dispatcher dispatcher;
    Trace trace;

private:
    std::vector<std::unique_ptr<HSM::HsmAgent>> agents;
};

} // namespace HSMTest
