#include "library/dev/src/net/SelectReactorInThread.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <libintl.h>

#include <sys/select.h>

#include <ace/Guard_T.h>
#include <ace/Reactor.h>
#include <ace/Timer_Queue.h>

#include "library/dev/src/net/CloseOnExec.h"
#include "library/dev/src/net/NetLog.h"
#include "library/dev/src/sys/Coroutine.h"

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
    // The process-wide reactor is never deleted before static destruction:
    // its thread ends at exit, the reactor closed there.
    coroutine->SetExitStop([built] { built->StopPasses(); });
    built->coroutine = std::move(coroutine);
    return built;
}

void SelectReactorInThread::StopPasses()
{
    std::lock_guard<std::mutex> lock(passMutex);
    if (stop)
        return;
    stop = true;
    coroutine->Resume();
    coroutine->Join();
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
    StopPasses();
    coroutine.reset();
}

bool SelectReactorInThread::WouldFindNothing()
{
    // The token keeps registrations from other threads out while the sets
    // are read; the reactor's thread is parked between passes.
    ACE_GUARD_RETURN(ACE_Reactor_Token_T<ACE_Token>, guard, token_, false);
    if (deactivated_ || ready_set_.rd_mask_.num_set() > 0 || ready_set_.wr_mask_.num_set() > 0
        || ready_set_.ex_mask_.num_set() > 0)
        return false;
    if (timer_queue_ && !timer_queue_->is_empty() && timer_queue_->earliest_time() <= timer_queue_->gettimeofday())
        return false;
    ACE_Handle_Set read = wait_set_.rd_mask_;
    ACE_Handle_Set write = wait_set_.wr_mask_;
    ACE_Handle_Set except = wait_set_.ex_mask_;
    timeval none{0, 0};
    // Anything ready, and any error, goes to a real pass.
    return ::select(static_cast<int>(handler_rep_.max_handlep1()), read.fdset(), write.fdset(), except.fdset(),
                    &none)
           == 0;
}

int SelectReactorInThread::handle_events(ACE_Time_Value* maxWaitTime)
{
    // A handler that pumps its own reactor runs the pass where it is.
    if (coroutine->IsCurrentThread())
        return ACE_Select_Reactor::handle_events(maxWaitTime);
    std::lock_guard<std::mutex> lock(passMutex);
    // Stopped at exit: its thread and its handlers are gone.
    if (stop)
        return -1;
    // A frame's pass that may not wait costs a hand-over to the reactor's
    // thread and back; with nothing to do it is not handed over.
    if (maxWaitTime && *maxWaitTime == ACE_Time_Value::zero && WouldFindNothing())
        return 0;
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
