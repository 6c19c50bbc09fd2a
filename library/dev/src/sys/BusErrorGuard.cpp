#include "library/dev/src/sys/BusErrorGuard.h"

#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>

namespace SYS {

namespace {

struct BusErrorGuard
{
    const char* begin;
    const char* end;
    sigjmp_buf resume;
};

thread_local BusErrorGuard* activeGuard = nullptr;

std::mutex installMutex;
// The handler found when this one was installed: every SIGBUS that is not a
// guarded read goes there (a crash reporter, or the default).
struct sigaction previousAction;

void OnBusError(int signalNumber, siginfo_t* info, void* context)
{
    BusErrorGuard* const guard = activeGuard;
    const char* const address = static_cast<const char*>(info->si_addr);
    if (guard && address >= guard->begin && address < guard->end)
        siglongjmp(guard->resume, 1);
    const struct sigaction previous = previousAction;
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
        previous.sa_sigaction(signalNumber, info, context);
        return;
    }
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signalNumber);
        return;
    }
    // The system's handling: the signal comes again, without this handler,
    // once the handler returns.
    struct sigaction fallback;
    std::memset(&fallback, 0, sizeof fallback);
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signalNumber, &fallback, nullptr);
    ::raise(signalNumber);
}

// Installed again whenever someone (a crash reporter) replaced it since; the
// replaced one is chained.
void InstallHandler()
{
    const std::lock_guard<std::mutex> lock(installMutex);
    struct sigaction current;
    if (::sigaction(SIGBUS, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) &&
        current.sa_sigaction == &OnBusError)
        return;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = &OnBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    previousAction = current;
    ::sigaction(SIGBUS, &action, nullptr);
}

} // namespace

bool RunGuardingBusErrors(const void* begin, std::size_t length, void (*access)(void*), void* context)
{
    InstallHandler();
    BusErrorGuard guard;
    guard.begin = static_cast<const char*>(begin);
    guard.end = guard.begin + length;
    BusErrorGuard* const outer = activeGuard;
    if (sigsetjmp(guard.resume, 1) != 0) {
        activeGuard = outer;
        return false;
    }
    activeGuard = &guard;
    access(context);
    activeGuard = outer;
    return true;
}

} // namespace SYS
