#include "sys/Thread.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <thread>

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <boost/thread/thread.hpp>

#include "sys/GarbageCollector.h"
#include "sys/Log.h"

namespace SYS {

namespace {

// Logs when the body leaves by any exception, before a handler (if any) runs.
struct ExceptionCatcher
{
    bool active = true;
    ~ExceptionCatcher()
    {
        if (active)
            SYS_LOG_FATAL(SysLogger(), "SYS_Thread", "Exception");
    }
};

// Enough for the crash handler's own work (its stack walk, the dump).
const std::size_t kAlternateStackSize = 256 * 1024;

// The calling thread's alternate stack; disabled and unmapped at its end.
struct AlternateStack
{
    void* memory = nullptr;
    ~AlternateStack()
    {
        if (!memory)
            return;
        stack_t off = {};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        ::munmap(memory, kAlternateStackSize);
    }
};

} // namespace

void PrepareAlternateSignalStack()
{
    static thread_local AlternateStack own;
    static thread_local bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    stack_t current = {};
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return;
    void* const memory =
        ::mmap(nullptr, kAlternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t stack = {};
    stack.ss_sp = memory;
    stack.ss_size = kAlternateStackSize;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(memory, kAlternateStackSize);
        return;
    }
    own.memory = memory;
}

#if LUMEN_USE_GC
namespace {

struct StartRoutine
{
    void* (*routine)(void*);
    void* argument;
};

void* StartWithAlternateStack(void* data)
{
    const StartRoutine start = *static_cast<StartRoutine*>(data);
    std::free(data);
    PrepareAlternateSignalStack();
    return start.routine(start.argument);
}

} // namespace
#endif

Thread::Thread() = default;

Thread::Thread(const std::string& threadName)
    : name(threadName)
{
}

Thread::~Thread()
{
    if (thread)
        thread->detach();
}

boost::thread* Thread::Start()
{
    std::lock_guard<std::mutex> lock(startMutex);
    thread = std::make_unique<boost::thread>([this] {
        GarbageCollector::RegisterCurrentThread();
        PrepareAlternateSignalStack();
        startMutex.lock();
        startMutex.unlock();
        Run();
        GarbageCollector::UnregisterCurrentThread();
    });
    return thread.get();
}

void Thread::Run()
{
    if (!name.empty())
        SetCurrentThreadSystemName(name);
    try {
        ExceptionCatcher catcher;
        MainLoop();
        catcher.active = false;
    } catch (const std::exception& e) {
        SYS_LOG_FATAL(SysLogger(), "SYS_Thread", "Exiting thread with exception: %s", e.what());
    } catch (...) {
        // Without a handler the runtime may terminate before unwinding, and the
        // catcher above would never log.
        throw;
    }
}

void Thread::Join()
{
    if (!thread)
        return;
    if (thread->joinable())
        thread->join();
    thread.reset();
}

bool Thread::IsCurrentThread() const
{
    return thread && thread->get_id() == boost::this_thread::get_id();
}

void Thread::Sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool Thread::SetCurrentThreadPriority(int priority)
{
    // Linux keeps a nice value per thread: lower is more urgent.
    const int nice = std::clamp(-priority, -20, 19);
    const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0;
}

void SetCurrentThreadSystemName(const std::string& name)
{
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

} // namespace SYS

#if LUMEN_USE_GC
// The collector's header renames the function for its callers; this is the
// real one.
#undef pthread_create
// Every thread of the process, whoever starts it (std::thread, the libraries'
// own threads), has its alternate stack from its first instruction on: one
// that overflows before it ever allocates still reaches the crash handler.
// Not in sanitized builds, whose runtime wraps this function itself.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument)
{
    static const auto next = reinterpret_cast<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>(
        ::dlsym(RTLD_NEXT, "pthread_create"));
    if (!next)
        return EAGAIN;
    auto* const start = static_cast<SYS::StartRoutine*>(std::malloc(sizeof(SYS::StartRoutine)));
    if (!start)
        return EAGAIN;
    *start = SYS::StartRoutine{routine, argument};
    const int result = next(thread, attributes, &SYS::StartWithAlternateStack, start);
    if (result != 0)
        std::free(start);
    return result;
}
#endif
