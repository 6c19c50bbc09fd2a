#pragma once

#include <memory>
#include <mutex>

#include "library/dev/src/net/SelectReactor.h"

namespace SYS { class Coroutine; }

class ACE_Reactor;
class ACE_Reactor_Impl;

namespace NET {

// A select reactor that lives on a thread of its own, "NET Coroutine": any
// thread may pump it, and each pass runs there while the pumping thread waits,
// so handlers and timers always run on that one thread.
class SelectReactorInThread : public SelectReactor
{
public:
    // Builds the reactor on a new coroutine's thread, which then owns it.
    static SelectReactorInThread* Create();
    // Ends the coroutine; the handlers are closed on its thread.
    ~SelectReactorInThread() override;

    using ACE_Select_Reactor::handle_events;
    // One pass on the reactor's thread, waiting at most `maxWaitTime`.
    int handle_events(ACE_Time_Value* maxWaitTime = nullptr) override;

    // Ends the passes: the handlers are closed on the reactor's thread, which
    // is joined; later passes do nothing.
    void StopPasses();

    // The system error of a failed initialisation, on the reactor's thread.
    int GetInitializationError() const { return initializationError; }

private:
    SelectReactorInThread() = default;

    // The coroutine's body after construction: a pass each time it is resumed.
    void RunPasses();
    // For a pass that may not wait: true when it would find no handle ready,
    // no timer due and nothing left to dispatch, so that it need not be
    // handed to the reactor's thread at all.
    bool WouldFindNothing();

    std::unique_ptr<SYS::Coroutine> coroutine;
    bool stop = false;
    ACE_Time_Value* pendingWait = nullptr;
    int lastResult = 0;
    int initializationError = 0;
    // One pumping thread at a time meets the coroutine.
    std::mutex passMutex;
};

// With an implementation: a reactor over it (owned). Without one: a reactor
// over a new SelectReactorInThread. Throws std::runtime_error when the
// implementation cannot be initialised. The first argument is not used.
ACE_Reactor* CreateReactor(unsigned int unused = 0, ACE_Reactor_Impl* implementation = nullptr);

} // namespace NET
