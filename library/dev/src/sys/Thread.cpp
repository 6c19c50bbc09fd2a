#include "library/dev/src/sys/Thread.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <map>
#include <thread>
#include <utility>

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <boost/thread/thread.hpp>

#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Log.h"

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

// Never destroyed: threads end, and owners unregister, during static
// destruction too.
struct ThreadRegistry
{
    std::mutex mutex;
    // Keyed by the thread's record.
    std::map<const void*, std::string> running;
};

ThreadRegistry& Registry()
{
    static ThreadRegistry* const registry = new ThreadRegistry;
    return *registry;
}

struct OwnerEntry
{
    ThreadOwnerRank rank;
    uint64_t id;
    bool operator<(const OwnerEntry& other) const
    {
        return rank != other.rank ? rank < other.rank : id < other.id;
    }
};

struct OwnerRegistry
{
    std::mutex mutex;
    uint64_t lastId = 0;
    std::map<OwnerEntry, std::function<void()>> stops;
    std::map<uint64_t, ThreadOwnerRank> ranks;
};

OwnerRegistry& Owners()
{
    static OwnerRegistry* const owners = new OwnerRegistry;
    return *owners;
}

} // namespace

// What the registry keeps of a started thread: it outlives a Thread object
// destroyed while its body still runs.
struct Thread::Record
{
    std::string name;
    std::atomic<bool> running{true};
};

ThreadOwnerRegistration::ThreadOwnerRegistration(ThreadOwnerRank rank, std::function<void()> stop)
{
    OwnerRegistry& owners = Owners();
    std::lock_guard<std::mutex> lock(owners.mutex);
    id = ++owners.lastId;
    owners.ranks[id] = rank;
    owners.stops[OwnerEntry{rank, id}] = std::move(stop);
}

ThreadOwnerRegistration::~ThreadOwnerRegistration()
{
    OwnerRegistry& owners = Owners();
    std::lock_guard<std::mutex> lock(owners.mutex);
    const auto found = owners.ranks.find(id);
    if (found == owners.ranks.end())
        return;
    owners.stops.erase(OwnerEntry{found->second, id});
    owners.ranks.erase(found);
}

void StopThreadOwners()
{
    OwnerRegistry& owners = Owners();
    for (;;) {
        std::function<void()> stop;
        {
            std::lock_guard<std::mutex> lock(owners.mutex);
            if (owners.stops.empty())
                return;
            const auto first = owners.stops.begin();
            stop = std::move(first->second);
            // Taken out first: the stop may destroy its owner, which then
            // finds nothing to unregister.
            owners.ranks.erase(first->first.id);
            owners.stops.erase(first);
        }
        try {
            if (stop)
                stop();
        } catch (const std::exception& e) {
            SYS_LOG_ERROR(SysLogger(), "SYS_Thread", "Stopping threads at exit failed: %s", e.what());
        }
    }
}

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
    if (!thread)
        return;
    // A thread that lets go of its own object at its end (the last owner
    // was its body) is ending, not left running.
    if (IsRunning() && !IsCurrentThread())
        SYS_LOG_ERROR(SysLogger(), "SYS_Thread", "Thread \"%s\" destroyed while it runs: detached", name.c_str());
    thread->detach();
}

boost::thread* Thread::Start()
{
    std::lock_guard<std::mutex> lock(startMutex);
    auto started = std::make_shared<Record>();
    started->name = name.empty() ? "(unnamed)" : name;
    {
        ThreadRegistry& registry = Registry();
        std::lock_guard<std::mutex> registryLock(registry.mutex);
        registry.running[started.get()] = started->name;
    }
    record = started;
    thread = std::make_unique<boost::thread>([this, started] {
        GarbageCollector::RegisterCurrentThread();
        PrepareAlternateSignalStack();
        startMutex.lock();
        startMutex.unlock();
        {
            // Left however the body ends; an exception the guard rethrows
            // ends the process anyway.
            struct Finished
            {
                Record& record;
                ~Finished()
                {
                    ThreadRegistry& registry = Registry();
                    std::lock_guard<std::mutex> registryLock(registry.mutex);
                    registry.running.erase(&record);
                    record.running = false;
                }
            } finished{*started};
            Run();
        }
        GarbageCollector::UnregisterCurrentThread();
    });
    return thread.get();
}

bool Thread::IsRunning() const
{
    return record && record->running.load();
}

std::vector<std::string> Thread::GetRunningThreadNames()
{
    ThreadRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    std::vector<std::string> names;
    for (const auto& entry : registry.running)
        names.push_back(entry.second);
    std::sort(names.begin(), names.end());
    return names;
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
