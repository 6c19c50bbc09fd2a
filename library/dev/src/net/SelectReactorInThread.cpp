#include "net/SelectReactorInThread.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <libintl.h>

#include <ace/Reactor.h>

#include "net/CloseOnExec.h"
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

namespace {

[[noreturn]] void RefuseReactor(int error)
{
    SYS_LOG_ERROR(GetLogger(), "Network",
                  "Reactor initialization error ! Please check your firewall or Network interface configuration "
                  "(%s (code %d))",
                  std::strerror(error), error);
    throw std::runtime_error(
        gettext("Unable to initialize Network, please check your firewall or interface configuration"));
}

} // namespace

ACE_Reactor* CreateReactor(unsigned int, ACE_Reactor_Impl* implementation)
{
    if (implementation) {
        // A given implementation is judged like the default one.
        if (!implementation->initialized()) {
            const int error = errno;
            delete implementation;
            RefuseReactor(error);
        }
        return new ACE_Reactor(implementation, true);
    }
    SelectReactorInThread* reactor = nullptr;
    {
        const NewDescriptorsCloseOnExec notificationPipe;
        reactor = SelectReactorInThread::Create();
    }
    if (!reactor->initialized()) {
        const int error = reactor->GetInitializationError();
        delete reactor;
        RefuseReactor(error);
    }
    return new ACE_Reactor(reactor, true);
}

} // namespace NET
