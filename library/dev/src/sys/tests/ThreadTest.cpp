/*
 * Exercises SYS::Thread by starting small subclasses whose MainLoop records facts, throws, waits
 * at a gate or drops the last reference to its own object. A typical test builds the thread,
 * starts it, joins it and only then reads what the body left behind, so plain fields need no lock.
 * Bodies that must stay alive for a while share a mutex, a condition variable and a flag with the
 * test. Log output, the list of running names, the stopping of owners by rank, nice values, stack
 * scanning by the collector and alternate signal stacks are checked from outside.
 */
#include "library/dev/src/sys/Thread.h"

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// The body writes these plain fields and the test reads them after Join, which orders the two;
// reading them while the thread runs would be a data race.
class RecordingThread : public SYS::Thread
{
public:
    using SYS::Thread::Thread;

    std::thread::id bodyThread;
    bool currentInside = false;
    std::string systemName;

protected:
    void MainLoop() override
    {
        bodyThread = std::this_thread::get_id();
        currentInside = IsCurrentThread();
        // Linux thread names take at most 16 bytes with the terminator, so 32 bytes hold any of
        // them.
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        systemName = buffer;
    }
};

// With false the body returns at once, so the same class serves as the control case for a normal
// end.
class ThrowingThread : public SYS::Thread
{
public:
    explicit ThrowingThread(bool standard)
        : standard(standard)
    {
    }

protected:
    void MainLoop() override
    {
        if (standard)
            throw std::runtime_error("disk on fire");
    }

private:
    bool standard;
};

// Finalisers of objects from earlier tests may run at any collection: each
// object marks only its own flag.
struct Tracked : SYS::GcObject
{
    explicit Tracked(std::atomic<bool>* destroyedFlag)
        : destroyed(destroyedFlag)
    {
    }
    // Writes through the pointer whenever the object is finalised, so the flag has to outlive the
    // object and cannot be a local of the test.
    ~Tracked() override { *destroyed = true; }
    std::atomic<bool>* destroyed;
};

// Holds a collectable object only on its own stack while the test collects.
class StackHolderThread : public SYS::Thread
{
public:
    // Guards holding and release; changed announces a change of either one.
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool release = false;
    // Never freed: the object's finaliser may run in any later collection.
    std::atomic<bool>* const destroyed = new std::atomic<bool>(false);

protected:
    void MainLoop() override
    {
        // The pointer itself is volatile, so it is really stored in and read from the stack;
        // together with the read after the wait this keeps the reference there during the
        // collections.
        Tracked* volatile object = new Tracked(destroyed);
        std::unique_lock<std::mutex> lock(mutex);
        // The lock is kept from here until wait gives it up, so a test that sees holding under the
        // mutex knows that the body is already waiting.
        holding = true;
        changed.notify_all();
        changed.wait(lock, [this] { return release; });
        EXPECT_NE(object, nullptr);
    }
};

} // namespace

TEST(ThreadTest, BodyRunsOnItsOwnNamedThreadAndJoinReleasesIt)
{
    RecordingThread thread("GAF::FileDownloader");
    EXPECT_EQ(thread.GetName(), "GAF::FileDownloader");
    EXPECT_FALSE(thread.IsCurrentThread());
    ASSERT_NE(thread.Start(), nullptr);
    thread.Join();

    EXPECT_NE(thread.bodyThread, std::thread::id());
    EXPECT_NE(thread.bodyThread, std::this_thread::get_id());
    EXPECT_TRUE(thread.currentInside);
    // The system name keeps 15 characters: the 19 of "GAF::FileDownloader" are cut after "Downlo",
    // while GetName still gives the full text.
    EXPECT_EQ(thread.systemName, "GAF::FileDownlo");
    EXPECT_FALSE(thread.IsCurrentThread());
    thread.Join(); // no thread object any more: nothing to wait for
}

TEST(ThreadTest, NotStartedThreadJoinsAndDestroysQuietly)
{
    RecordingThread thread;
    EXPECT_TRUE(thread.GetName().empty());
    thread.Join();
    // The default id shows that MainLoop never ran.
    EXPECT_EQ(thread.bodyThread, std::thread::id());
}

TEST(ThreadTest, StandardExceptionIsLoggedAndEndsTheThread)
{
    // The capture has to exist before Start, since the body may log at any moment after it.
    TST::LogCapture capture;
    ThrowingThread thread(true);
    thread.Start();
    thread.Join();

    const auto entries = capture.Entries();
    // An assertion rather than an expectation, because the lines below index both entries.
    ASSERT_EQ(entries.size(), 2u) << capture.Dump();
    EXPECT_EQ(entries[0].message, "Exception");
    EXPECT_EQ(entries[1].message, "Exiting thread with exception: disk on fire");
    for (const TST::LogEntry& e : entries) {
        EXPECT_EQ(e.level, "FATAL");
        EXPECT_EQ(e.logger, "Quarrow.SYS");
        EXPECT_EQ(e.source, "SYS_Thread");
    }
}

TEST(ThreadTest, NormalEndLogsNothing)
{
    TST::LogCapture capture;
    ThrowingThread thread(false);
    thread.Start();
    thread.Join();
    EXPECT_TRUE(capture.Entries().empty()) << capture.Dump();
}

// Its body holds the last reference to it and lets go at its end, as the
// clock synchroniser does.
class SelfOwnedThread : public SYS::Thread
{
public:
    static void Launch(std::atomic<bool>* ended)
    {
        auto thread = std::make_shared<SelfOwnedThread>(ended);
        // Set before Start, so that the body finds the reference to take over. The local reference
        // keeps the object alive until Start has returned, even if the body has ended by then.
        thread->self = thread;
        thread->Start();
    }
    explicit SelfOwnedThread(std::atomic<bool>* ended)
        : SYS::Thread("Self owned")
        , ended(ended)
    {
    }
    ~SelfOwnedThread() override { *ended = true; }

protected:
    void MainLoop() override
    {
        // Moving the reference into a local empties the member first. If Launch has already
        // returned, reset destroys the object on its own thread, so nothing after it in this body
        // may touch a member.
        std::shared_ptr<SelfOwnedThread> keep = std::move(self);
        keep.reset();
    }

private:
    std::shared_ptr<SelfOwnedThread> self;
    std::atomic<bool>* const ended;
};

// Compares whole names, so threads of the same name cannot be told apart; the tests that use it
// give theirs distinct ones.
bool IsListed(const std::string& name)
{
    for (const std::string& running : SYS::Thread::GetRunningThreadNames())
        if (running == name)
            return true;
    return false;
}

TEST(ThreadTest, AThreadThatReleasesItselfAtItsEndLogsNothing)
{
    TST::LogCapture capture;
    std::atomic<bool> ended{false};
    SelfOwnedThread::Launch(&ended);
    // The flag turns true in the destructor, which can run while MainLoop is still on the stack.
    // Waiting for the name to leave the list as well lets the thread's end finish before the log
    // is read.
    while (!ended || IsListed("Self owned"))
        std::this_thread::yield();
    EXPECT_TRUE(capture.Entries().empty()) << capture.Dump();
}

// Released by the test: a body that runs until then.
class GateThread : public SYS::Thread
{
public:
    using SYS::Thread::Thread;
    // Opens first, since Join would otherwise wait forever for a body still at the gate. Both must
    // happen here, before the mutex, condition variable and flag are destroyed.
    ~GateThread() override { Open(); Join(); }

    void Open()
    {
        {
            // Changing the flag under the mutex prevents a lost wake-up between the body's test of
            // it and its sleep. The block ends before the notification, so the woken thread can
            // take the mutex at once.
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        changed.notify_all();
    }

protected:
    void MainLoop() override
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return open; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    // Goes from false to true once and is never closed again, so a second Open, such as the
    // destructor's, is harmless.
    bool open = false;
};

TEST(ThreadTest, ARunningThreadIsListedByNameUntilItsBodyReturns)
{
    GateThread thread("Listed gate");
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(IsListed("Listed gate"));
    thread.Start();
    // No wait comes between Start and these checks, so both the state and the listed name must be
    // in place when Start returns.
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_TRUE(IsListed("Listed gate"));
    thread.Open();
    thread.Join();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(IsListed("Listed gate"));
}

// The owners' stops run lowest rank first whatever the order they came in,
// each once; a registration that ended stops nothing.
TEST(ThreadTest, OwnersStopTheirThreadsAtExitInRankOrder)
{
    // The gates are declared before the registrations and so destroyed after them; no callback can
    // outlive the thread it stops.
    std::vector<std::string> order;
    GateThread sound("Sound gate");
    GateThread loop("Loop gate");
    sound.Start();
    loop.Start();
    SYS::ThreadOwnerRegistration soundOwner(SYS::ThreadOwnerRank::kSoundStreaming, [&] {
        order.push_back("sound");
        sound.Open();
        sound.Join();
    });
    SYS::ThreadOwnerRegistration loopOwner(SYS::ThreadOwnerRank::kLoopHandler, [&] {
        order.push_back("loop");
        loop.Open();
        loop.Join();
    });
    {
        // Ends with this block, before the stop below, so "gone" must not appear in the order.
        SYS::ThreadOwnerRegistration gone(SYS::ThreadOwnerRank::kOnlineClient, [&] { order.push_back("gone"); });
    }
    SYS::StopThreadOwners();
    EXPECT_EQ(order, (std::vector<std::string>{"loop", "sound"}));
    EXPECT_FALSE(IsListed("Sound gate"));
    EXPECT_FALSE(IsListed("Loop gate"));
    SYS::StopThreadOwners();
    EXPECT_EQ(order.size(), 2u);
}

TEST(ThreadTest, SleepBlocksForAtLeastTheGivenTime)
{
    const auto start = std::chrono::steady_clock::now();
    SYS::Thread::Sleep(20);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

TEST(ThreadTest, PriorityMapsOntoTheCallingThreadsNiceValue)
{
    // On a thread of its own: the test's thread keeps its priority.
    int niceSeen = -100;
    bool lowered = false;
    std::thread worker([&] {
        lowered = SYS::Thread::SetCurrentThreadPriority(-2);
        errno = 0;
        // Linux keeps a nice value for each thread, so the kernel's thread id is passed; the
        // process id would read the main thread. The sign is turned round: priority -2 becomes
        // nice 2.
        niceSeen = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    });
    worker.join();
    EXPECT_TRUE(lowered);
    EXPECT_EQ(niceSeen, 2);
}

TEST(ThreadTest, WorkerStackIsScannedByTheCollector)
{
    // A plain allocation build collects nothing, so an untouched flag would prove nothing there.
    if (!SYS::GarbageCollector::IsBuiltIn())
        GTEST_SKIP() << "plain allocation build";
    StackHolderThread thread;
    thread.Start();
    {
        // Collecting earlier could come before the object exists, and the test would pass without
        // checking the stack.
        std::unique_lock<std::mutex> lock(thread.mutex);
        thread.changed.wait(lock, [&] { return thread.holding; });
    }
    for (int i = 0; i < 3; ++i)
        SYS::GarbageCollector::FullCollect();
    EXPECT_FALSE(*thread.destroyed);
    {
        std::lock_guard<std::mutex> lock(thread.mutex);
        thread.release = true;
    }
    thread.changed.notify_all();
    thread.Join();
    // Nothing is expected of this collection: the object may be finalised now or later, which is
    // why its flag is never freed.
    SYS::GarbageCollector::FullCollect();
}

namespace {

// A null first argument makes sigaltstack report without changing anything. The answer concerns
// the calling thread alone, so the function must run on the thread being examined.
bool HasAlternateStack()
{
    stack_t current = {};
    return ::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size > 0;
}

// The crash handler needs an alternate stack after a stack overflow: the
// first thread gets its own with its first allocation, and threads the
// project does not start through SYS::Thread have theirs from their start,
// before they allocate anything.
TEST(AlternateSignalStackTest, TheFirstThreadAndAStdThreadHaveOne)
{
#if LUMEN_USE_GC
    EXPECT_TRUE(HasAlternateStack());
    bool helperHasOne = false;
    std::thread helper([&] { helperHasOne = HasAlternateStack(); });
    helper.join();
    EXPECT_TRUE(helperHasOne);
#else
    GTEST_SKIP() << "without the collector's allocation hook";
#endif
}

} // namespace
