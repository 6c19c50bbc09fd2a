#include "net/SelectReactorInThread.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <libintl.h>

#include <ace/Reactor.h>

#include "net/NetLog.h"
#include "sys/Coroutine.h"

namespace NET {

SelectReactorInThread* SelectReactorInThread::Create()
{
    SelectReactorInThread* built = nullptr;
    // The select reactor belongs to the thread that constructs it: only that
    // thread may run its passes.
    auto coroutine = std::make_unique<SYS::Coroutine>(
        [&built] {
            SelectReactorInThread* const reactor = new SelectReactorInThread;
            if (!reactor->initialized())
                reactor->initializationError = errno;
            built = reactor;
            reactor->RunPasses();
        },
        "NET Coroutine");
    coroutine->Resume();
    if (!built)
        throw std::runtime_error("The network reactor could not be built");
    built->coroutine = std::move(coroutine);
    return built;
}

void SelectReactorInThread::RunPasses()
{
    for (;;) {
        SYS::CoroutineManager::Yield();
        if (stop)
            break;
        lastResult = ACE_Select_Reactor::handle_events(pendingWait);
    }
    close();
}

SelectReactorInThread::~SelectReactorInThread()
{
    {
        std::lock_guard<std::mutex> lock(passMutex);
        stop = true;
        coroutine->Resume();
    }
    coroutine.reset();
}

int SelectReactorInThread::handle_events(ACE_Time_Value* maxWaitTime)
{
    // A handler that pumps its own reactor runs the pass where it is.
    if (coroutine->IsCurrentThread())
        return ACE_Select_Reactor::handle_events(maxWaitTime);
    std::lock_guard<std::mutex> lock(passMutex);
    pendingWait = maxWaitTime;
    coroutine->Resume();
    pendingWait = nullptr;
    return lastResult;
}

ACE_Reactor* CreateReactor(unsigned int, ACE_Reactor_Impl* implementation)
{
    if (implementation)
        return new ACE_Reactor(implementation, true);
    SelectReactorInThread* const reactor = SelectReactorInThread::Create();
    if (!reactor->initialized()) {
        const int error = reactor->GetInitializationError();
        SYS_LOG_ERROR(GetLogger(), "Network",
                      "Reactor initialization error ! Please check your firewall or Network interface configuration "
                      "(%s (code %d))",
                      std::strerror(error), error);
        delete reactor;
        throw std::runtime_error(
            gettext("Unable to initialize Network, please check your firewall or interface configuration"));
    }
    return new ACE_Reactor(reactor, true);
}

} // namespace NET
