/*
 * Tests coroutines that run on threads of their own but take strict turns with their resumer, and
 * the reference-counted singleton beneath their manager. Resume hands control to the body and
 * comes back once the body yields or ends, so the tests can read shared variables between resumes
 * without locks. Destroying an unfinished coroutine drives its body to the end, and misuse is
 * logged and refused instead of blocking. Whatever a body captures therefore has to outlive the
 * coroutine object.
 */
#include "library/dev/src/sys/Coroutine.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/sys/Singleton.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

struct Flags
{
    bool started;
    bool running;
    bool finished;
};

// Called by the resumer, so running is expected to be false each time: control is back by then.
// Started stays true after the body has finished.
void ExpectFlags(const SYS::Coroutine& c, const Flags& expected)
{
    EXPECT_EQ(c.IsStarted(), expected.started);
    EXPECT_EQ(c.IsRunning(), expected.running);
    EXPECT_EQ(c.IsFinished(), expected.finished);
}

} // namespace

TEST(CoroutineTest, EachResumeRunsToTheNextYieldThenTheEnd)
{
    TST::LogCapture capture;
    std::vector<int> steps;
    // The body needs a pointer to its own coroutine, which exists only after construction. Setting
    // it before the first Resume is early enough, because the constructor does not run the body.
    SYS::Coroutine* self = nullptr;
    bool currentInside = false;
    auto coroutine = std::make_unique<SYS::Coroutine>(
        [&] {
            steps.push_back(1);
            currentInside = SYS::CoroutineManager::GetCurrent() == self;
            self->Yield();
            steps.push_back(2);
            SYS::CoroutineManager::Yield(); // the same, without the pointer
            steps.push_back(3);
        },
        "Test coroutine");
    self = coroutine.get();
    ExpectFlags(*coroutine, {false, false, false});
    // The test's own thread is not a coroutine, so there is no current one even though an object
    // exists.
    EXPECT_EQ(SYS::CoroutineManager::GetCurrent(), nullptr);

    coroutine->Resume();
    EXPECT_EQ(steps, std::vector<int>({1}));
    EXPECT_TRUE(currentInside);
    ExpectFlags(*coroutine, {true, false, false});

    coroutine->Resume();
    EXPECT_EQ(steps, std::vector<int>({1, 2}));
    ExpectFlags(*coroutine, {true, false, false});

    // The third resume continues after the second yield and runs off the end of the body, which is
    // what sets the finished flag.
    coroutine->Resume();
    EXPECT_EQ(steps, std::vector<int>({1, 2, 3}));
    ExpectFlags(*coroutine, {true, false, true});
    EXPECT_TRUE(capture.Entries().empty()) << capture.Dump();

    // A further resume leaves the steps alone and just adds a warning.
    coroutine->Resume();
    EXPECT_EQ(steps.size(), 3u);
    const TST::LogEntry* warning = capture.Find("Trying to resume a finished coroutine");
    ASSERT_NE(warning, nullptr) << capture.Dump();
    EXPECT_EQ(warning->level, "WARN");
    EXPECT_EQ(warning->logger, "Quarrow.SYS");
    EXPECT_EQ(warning->source, "Coroutine");

    coroutine.reset();
    EXPECT_FALSE(capture.Contains("Destructing unfinished coroutine"));
}

TEST(CoroutineTest, DestroyingASuspendedCoroutineRunsItToItsEnd)
{
    TST::LogCapture capture;
    // Declared before the coroutine because the destructor still runs the body, which goes on
    // writing here.
    std::vector<int> steps;
    auto coroutine = std::make_unique<SYS::Coroutine>(
        [&] {
            for (int i = 1; i <= 3; ++i) {
                steps.push_back(i);
                SYS::CoroutineManager::Yield();
            }
            steps.push_back(4);
        },
        "Abandoned");
    coroutine->Resume();
    EXPECT_EQ(steps, std::vector<int>({1}));

    // One step was done by Resume. The destructor has to continue the body three times, giving 2,
    // then 3, then 4 with the end, yet it warns once.
    coroutine.reset();
    EXPECT_EQ(steps, std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(capture.Count("Destructing unfinished coroutine", "WARN", "Quarrow.SYS"), 1) << capture.Dump();
}

TEST(CoroutineTest, DestroyingANeverStartedCoroutineStillRunsIt)
{
    TST::LogCapture capture;
    bool ran = false;
    {
        // Leaving the scope starts the body for the first time, so ran has to live outside it.
        SYS::Coroutine coroutine([&] { ran = true; }, "Never resumed");
    }
    EXPECT_TRUE(ran);
    EXPECT_TRUE(capture.Contains("Destructing unfinished coroutine", "WARN"));
}

TEST(CoroutineTest, StandardExceptionFinishesTheCoroutineAndIsLoggedByTheThread)
{
    TST::LogCapture capture;
    bool after = false;
    auto coroutine = std::make_unique<SYS::Coroutine>(
        [&] {
            // The exception stops at the coroutine's thread. Resume returns normally and the
            // coroutine counts as finished, so its destruction brings no warning about unfinished
            // work.
            throw std::runtime_error("level file missing");
            after = true;
        },
        "Thrower");
    coroutine->Resume();
    EXPECT_TRUE(coroutine->IsFinished());
    EXPECT_FALSE(coroutine->IsRunning());
    coroutine.reset(); // joins: the thread's log lines are written by now
    EXPECT_FALSE(after);

    // Collects just the fatal lines of the thread, in order, so that both their number and their
    // sequence are compared.
    std::vector<std::string> fatal;
    for (const TST::LogEntry& e : capture.Entries())
        if (e.level == "FATAL" && e.source == "SYS_Thread")
            fatal.push_back(e.message);
    EXPECT_EQ(fatal, std::vector<std::string>({"Exception", "Exiting thread with exception: level file missing"}))
        << capture.Dump();
    EXPECT_FALSE(capture.Contains("Destructing unfinished coroutine"));
}

TEST(CoroutineTest, ResumeFromInsideTheRunningCoroutineIsRefused)
{
    TST::LogCapture capture;
    SYS::Coroutine* self = nullptr;
    int runs = 0;
    SYS::Coroutine coroutine(
        [&] {
            ++runs;
            // Waiting here for itself would never end. The call returns with a warning instead,
            // and the body goes on to its end within the same outer Resume.
            self->Resume();
        },
        "Self resumer");
    self = &coroutine;
    coroutine.Resume();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(coroutine.IsFinished());
    const TST::LogEntry* warning = capture.Find("Trying to resume an already running coroutine");
    ASSERT_NE(warning, nullptr) << capture.Dump();
    EXPECT_EQ(warning->level, "WARN");
    EXPECT_EQ(warning->source, "Coroutine");
}

TEST(CoroutineTest, YieldOutsideTheCoroutineDoesNothing)
{
    TST::LogCapture capture;
    int steps = 0;
    SYS::Coroutine coroutine(
        [&] {
            ++steps;
            SYS::CoroutineManager::Yield();
            ++steps;
        },
        "Suspended");
    coroutine.Resume();

    // Neither the coroutine's Yield from another thread nor the manager's on a
    // thread without coroutine blocks or changes anything.
    coroutine.Yield();
    SYS::CoroutineManager::Yield();
    // The body is still parked at its own yield. The flags also stay as the first Resume left
    // them.
    EXPECT_EQ(steps, 1);
    EXPECT_TRUE(coroutine.IsStarted());
    EXPECT_FALSE(coroutine.IsRunning());
    const TST::LogEntry* info = capture.Find("Must be in a coroutine to yield");
    ASSERT_NE(info, nullptr) << capture.Dump();
    EXPECT_EQ(info->level, "INFO");
    EXPECT_EQ(info->logger, "Quarrow.SYS");
    EXPECT_EQ(info->source, "CoroutineManager");

    // Lets the body finish, so that the destructor has nothing left to run.
    coroutine.Resume();
    EXPECT_EQ(steps, 2);
}

TEST(CoroutineTest, ManagerYieldWithoutAnyCoroutineLogsAndReturns)
{
    TST::LogCapture capture;
    // Holds as long as no earlier test leaves a coroutine behind, since the manager goes away with
    // the last one. The static Yield has to cope with that missing instance.
    ASSERT_EQ(SYS::CoroutineManager::PeekInstance(), nullptr);
    SYS::CoroutineManager::Yield();
    EXPECT_EQ(capture.Count("Must be in a coroutine to yield", "INFO"), 1);
}

TEST(CoroutineTest, HandOffsNeverOverlap)
{
    // Both sides touch the same unguarded data; any overlap shows as a step
    // out of order (and as a race under the thread sanitizer).
    std::vector<int> trace;
    const int rounds = 300;
    SYS::Coroutine coroutine(
        [&] {
            // The resumer writes the even numbers and the body the odd ones: round 0 gives 0 and
            // 1, round 299 gives 598 and 599. Strict turns therefore leave 600 entries, each equal
            // to its index.
            for (int i = 0; i < rounds; ++i) {
                trace.push_back(2 * i + 1);
                SYS::CoroutineManager::Yield();
            }
        },
        "Ping-pong");
    for (int i = 0; i < rounds; ++i) {
        trace.push_back(2 * i);
        coroutine.Resume();
    }
    // After 300 resumes the body is waiting in its last yield, so it takes one more to leave the
    // loop and finish.
    coroutine.Resume();
    ASSERT_TRUE(coroutine.IsFinished());
    ASSERT_EQ(trace.size(), static_cast<std::size_t>(2 * rounds));
    for (int i = 0; i < 2 * rounds; ++i)
        ASSERT_EQ(trace[static_cast<std::size_t>(i)], i);
}

TEST(CoroutineTest, ManagerLivesExactlyWhileCoroutinesExist)
{
    ASSERT_EQ(SYS::CoroutineManager::PeekInstance(), nullptr);
    auto first = std::make_unique<SYS::Coroutine>([] {}, "First");
    SYS::CoroutineManager* const manager = SYS::CoroutineManager::PeekInstance();
    ASSERT_NE(manager, nullptr);
    // Each coroutine holds one reference to the manager from its construction to its destruction,
    // whether or not it has been resumed.
    EXPECT_EQ(manager->GetReferenceCount(), 1);
    auto second = std::make_unique<SYS::Coroutine>([] {}, "Second");
    EXPECT_EQ(SYS::CoroutineManager::PeekInstance(), manager);
    EXPECT_EQ(manager->GetReferenceCount(), 2);

    // Both bodies are finished first, so that destroying the objects changes nothing but the
    // reference count.
    first->Resume();
    second->Resume();
    first.reset();
    EXPECT_EQ(SYS::CoroutineManager::PeekInstance(), manager);
    EXPECT_EQ(manager->GetReferenceCount(), 1);
    second.reset();
    EXPECT_EQ(SYS::CoroutineManager::PeekInstance(), nullptr);
}

namespace {

// Counts the calls of the service's hooks outside the service, because the object itself is
// deleted before the test looks at the results.
struct HookEvents
{
    int created = 0;
    int released = 0;
    int destroyed = 0;
    bool instanceSetInRelease = false;
};
HookEvents hookEvents;

class CountedService : public SYS::Singleton<CountedService>
{
public:
    ~CountedService() override { ++hookEvents.destroyed; }

private:
    void PostInitInstance() override { ++hookEvents.created; }
    // Runs before the object is deleted, at a point where PeekInstance still has to return it. The
    // flag records that for the test to check.
    void PreReleaseInstance() override
    {
        ++hookEvents.released;
        hookEvents.instanceSetInRelease = PeekInstance() == this;
    }
};

} // namespace

TEST(SingletonTest, FirstAcquireCreatesLastReleaseDeletes)
{
    // Starts from zero even when the test is repeated within one process.
    hookEvents = HookEvents();
    CountedService* const a = CountedService::GetInstance();
    CountedService* const b = CountedService::GetInstance();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetReferenceCount(), 2);
    EXPECT_EQ(hookEvents.created, 1);

    // One of two references is given back, so the object stays and the release hook is not called
    // yet.
    CountedService::ReleaseInstance();
    EXPECT_EQ(CountedService::PeekInstance(), a);
    EXPECT_EQ(hookEvents.released, 0);

    CountedService::ReleaseInstance();
    EXPECT_EQ(CountedService::PeekInstance(), nullptr);
    EXPECT_EQ(hookEvents.released, 1);
    EXPECT_TRUE(hookEvents.instanceSetInRelease);
    EXPECT_EQ(hookEvents.destroyed, 1);

    CountedService::ReleaseInstance(); // nothing left: no effect
    EXPECT_EQ(hookEvents.destroyed, 1);

    // A new object may get the address of the deleted one, so the creation count tells them apart
    // and the pointers are not compared.
    CountedService* const again = CountedService::GetInstance();
    EXPECT_EQ(hookEvents.created, 2);
    EXPECT_EQ(again->GetReferenceCount(), 1);
    // Balances the last acquire, so that no instance remains after the test.
    CountedService::ReleaseInstance();
}
