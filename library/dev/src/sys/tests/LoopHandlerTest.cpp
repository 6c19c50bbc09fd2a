#include "library/dev/src/sys/LoopHandler.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <boost/thread/exceptions.hpp>
#include <gtest/gtest.h>
#include <log4cxx/fileappender.h>
#include <log4cxx/patternlayout.h>

#if LUMEN_USE_GC
#include <gc/gc.h>
#endif

#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/MessageBox.h"
#include "library/dev/src/sys/FrameRateTracker.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using namespace std::chrono_literals;

// The callbacks are plain function pointers: they reach the test through this.
struct Script
{
    std::mutex mutex;
    std::vector<std::string> events;
    int framesBeforeStop = 0;
    bool initResult = true;
    SYS::LoopHandler* handler = nullptr;
    std::thread::id loopThread;
    std::string loopThreadName;

    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
};
Script* script = nullptr;

bool ScriptInit()
{
    script->loopThread = std::this_thread::get_id();
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    script->loopThreadName = name;
    script->Add("init");
    return script->initResult;
}

void ScriptFrame()
{
    script->Add("frame");
    if (--script->framesBeforeStop <= 0)
        script->handler->Stop();
}

void ScriptExit()
{
    script->Add("exit");
}

class LoopHandlerRunTest : public testing::Test
{
protected:
    void SetUp() override
    {
        script = &state;
        state.handler = &handler;
        handler.initCallback = &ScriptInit;
        handler.loopCallback = &ScriptFrame;
        handler.exitCallback = &ScriptExit;
    }
    void TearDown() override { script = nullptr; }

    Script state;
    SYS::LoopHandler handler;
};

struct LimiterRow
{
    const char* what;
    uint64_t now;
    bool expected;
    uint64_t nextAfter;
};

} // namespace

TEST(LoopHandlerTest, LimiterKeepsTheCadenceAndNeverCatchesUpMoreThanOnePeriod)
{
    // One handler, period 16, checked at these times in turn.
    const uint64_t wrapped = 1132 + (uint64_t(1) << 32) + 3;
    const LimiterRow rows[] = {
        {"before the deadline", 999, false, 1000},
        {"at the deadline", 1000, true, 1016},
        {"4 ms late keeps the cadence", 1020, true, 1032},
        {"68 ms late runs the next frame at once", 1100, true, 1100},
        {"the one frame back to back", 1100, true, 1116},
        {"then the cadence again", 1110, false, 1116},
        {"exactly one period late", 1132, true, 1132},
        {"late by more than 32 bits of milliseconds", wrapped, true, wrapped},
    };
    SYS::LoopHandler handler;
    handler.SetLoopPeriod(16);
    handler.SetNextFrameTime(1000);
    for (const LimiterRow& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(handler.IsTimeForNextLoopAt(row.now), row.expected);
        EXPECT_EQ(handler.GetNextFrameTime(), row.nextAfter);
    }
}

TEST(LoopHandlerTest, LimiterFirstCheckBypassAndNoLimit)
{
    SYS::LoopHandler first;
    first.SetLoopPeriod(16);
    EXPECT_TRUE(first.IsTimeForNextLoopAt(5000)); // next starts at 0
    EXPECT_EQ(first.GetNextFrameTime(), 5000u);

    SYS::LoopHandler bypassed;
    bypassed.SetLoopPeriod(16);
    bypassed.SetNextFrameTime(1000);
    bypassed.SetUnlimited(true);
    EXPECT_TRUE(bypassed.IsUnlimited());
    EXPECT_TRUE(bypassed.IsTimeForNextLoopAt(999));
    EXPECT_TRUE(bypassed.IsTimeForNextLoopAt(1020));
    EXPECT_EQ(bypassed.GetNextFrameTime(), 1000u);
    bypassed.SetUnlimited(false);
    EXPECT_FALSE(bypassed.IsTimeForNextLoopAt(999));

    SYS::LoopHandler unlimited;
    unlimited.SetNextFrameTime(1000);
    EXPECT_TRUE(unlimited.IsTimeForNextLoopAt(999));
    EXPECT_EQ(unlimited.GetNextFrameTime(), 1000u);
}

TEST(LoopHandlerTest, LimiterOnThePreciseClock)
{
    SYS::InitPreciseTime();
    SYS::LoopHandler handler;
    EXPECT_EQ(handler.GetNextFrameTime(), 0u);
    EXPECT_TRUE(handler.IsTimeForNextLoop()); // period 0 by default
    EXPECT_EQ(handler.GetNextFrameTime(), 0u);

    handler.SetLoopPeriod(16);
    const double before = SYS::GetPreciseTime();
    EXPECT_TRUE(handler.IsTimeForNextLoop()); // the first frame runs at once
    const double after = SYS::GetPreciseTime();
    // next = now + 16 - min(now - 0, 16): the clock starts near 0.
    EXPECT_GE(static_cast<double>(handler.GetNextFrameTime()), before - 1.0);
    EXPECT_LE(static_cast<double>(handler.GetNextFrameTime()), after + 16.0);

    handler.SetNextFrameTime(static_cast<uint64_t>(after) + 60000);
    EXPECT_FALSE(handler.IsTimeForNextLoop());
}

TEST(LoopHandlerTest, MaxLoopRateSetsThePeriodInWholeMilliseconds)
{
    TST::LogCapture capture;
    const struct
    {
        uint32_t rate;
        uint32_t period;
    } rows[] = {{0, 0}, {1, 1000}, {60, 16}, {1000, 1}, {1001, 0}, {4000000000u, 0}};
    SYS::LoopHandler handler;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rate);
        handler.SetLoopPeriod(77);
        handler.SetMaxLoopRate(row.rate);
        EXPECT_EQ(handler.GetLoopPeriod(), row.period);
    }
    const TST::LogEntry* line = capture.Find("Setting MaxLoopRate to 60");
    ASSERT_NE(line, nullptr) << capture.Dump();
    EXPECT_EQ(line->level, "DEBUG");
    EXPECT_EQ(line->logger, "Quarrow.SYS");
    EXPECT_EQ(line->source, "LoopHandler");
}

TEST(LoopHandlerTest, StopFlagStaysSet)
{
    SYS::LoopHandler handler;
    EXPECT_FALSE(handler.IsStopped());
    std::thread([&] { handler.Stop(); }).join();
    EXPECT_TRUE(handler.IsStopped());
    handler.Stop();
    EXPECT_TRUE(handler.IsStopped());
}

TEST(LoopHandlerTest, FrameSignalsReachConnectedFunctionsUntilTheConnectionIsDropped)
{
    int before = 0;
    int after = 0;
    {
        boost::signals2::scoped_connection b = SYS::ConnectBeforeFrame([&] { ++before; });
        boost::signals2::scoped_connection a = SYS::ConnectAfterFrame([&] { ++after; });
        SYS::FireBeforeFrame();
        SYS::FireAfterFrame();
        SYS::FireAfterFrame();
    }
    SYS::FireBeforeFrame();
    SYS::FireAfterFrame();
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 2);
}

TEST(LoopHandlerTest, FrameSubscriberMayConnectAnotherWhileTheSignalFires)
{
    int late = 0;
    boost::signals2::scoped_connection lateConnection;
    boost::signals2::scoped_connection first = SYS::ConnectBeforeFrame([&] {
        if (!lateConnection.connected())
            lateConnection = SYS::ConnectBeforeFrame([&] { ++late; });
    });
    SYS::FireBeforeFrame();
    SYS::FireBeforeFrame();
    EXPECT_GE(late, 1);
}

TEST_F(LoopHandlerRunTest, FramesRunBetweenTheFrameSignalsUntilStopped)
{
    state.framesBeforeStop = 4;
    // Each frame is already counted when its before-frame signal fires.
    const uint32_t firstFrame = SYS::GetFrameNumber() + 1;
    boost::signals2::scoped_connection b = SYS::ConnectBeforeFrame([firstFrame] {
        script->Add("before");
        script->Add("frame number +" + std::to_string(SYS::GetFrameNumber() - firstFrame));
    });
    boost::signals2::scoped_connection a = SYS::ConnectAfterFrame([] { script->Add("after"); });
    handler.SetMaxLoopRate(50); // 20 ms
    const auto start = std::chrono::steady_clock::now();
    handler.Run();
    const auto elapsed = std::chrono::steady_clock::now() - start;

    std::vector<std::string> expected = {"init"};
    for (int i = 0; i < 4; ++i)
        expected.insert(expected.end(), {"before", "frame number +" + std::to_string(i), "frame", "after"});
    expected.push_back("exit");
    EXPECT_EQ(state.Events(), expected);
    // The first frame runs at once and may be followed by one more at once
    // (a fresh limiter counts as late); the others keep the period.
    EXPECT_GE(elapsed, 39ms);
    EXPECT_TRUE(handler.IsStopped());
    EXPECT_NE(state.loopThread, std::this_thread::get_id());
    EXPECT_EQ(state.loopThreadName, "Main loop threa");
}

TEST_F(LoopHandlerRunTest, InitFailingSkipsTheLoopButNotTheExit)
{
    state.initResult = false;
    state.framesBeforeStop = 1;
    handler.Run();
    EXPECT_EQ(state.Events(), std::vector<std::string>({"init", "exit"}));
    EXPECT_FALSE(handler.IsStopped());
}

namespace {

std::promise<void>* postedStarted = nullptr;
std::thread::id postedThread;

bool InitPostingToMainThread()
{
    script->Add("init");
    script->handler->RunInMainThread([] {
        postedThread = std::this_thread::get_id();
        script->Add("posted");
        std::this_thread::sleep_for(30ms); // the loop thread must wait for it
        postedStarted->set_value();
        script->Add("posted returns");
    });
    postedStarted->get_future().wait();
    return false;
}

void ExitPostingAgain()
{
    // The main thread took its one function: this one is never run.
    script->handler->RunInMainThread([] { script->Add("second posted"); });
    script->Add("exit");
}

} // namespace

TEST_F(LoopHandlerRunTest, PostedFunctionRunsOnTheCallingThreadAndOnlyOneIsTaken)
{
    std::promise<void> started;
    postedStarted = &started;
    postedThread = std::thread::id();
    handler.initCallback = &InitPostingToMainThread;
    handler.exitCallback = &ExitPostingAgain;
    handler.Run();
    postedStarted = nullptr;

    // The exit callback's post waits until the posted function has returned.
    EXPECT_EQ(state.Events(), std::vector<std::string>({"init", "posted", "posted returns", "exit"}));
    EXPECT_EQ(postedThread, std::this_thread::get_id());
}

TEST_F(LoopHandlerRunTest, LaterPostReplacesOneNotYetTaken)
{
    state.initResult = false;
    handler.RunInMainThread([] { script->Add("first posted"); });
    handler.RunInMainThread([] { script->Add("second posted"); });
    handler.Run();
    const std::vector<std::string> events = state.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "first posted"), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "second posted"), 1);
}

TEST(LoopHandlerTest, LimiterTurnWithoutDueFrameAllocatesNothing)
{
#if LUMEN_USE_GC
    SYS::InitPreciseTime();
    SYS::LoopHandler handler;
    handler.SetLoopPeriod(16);
    handler.SetNextFrameTime(static_cast<uint64_t>(SYS::GetPreciseTime()) + 3600 * 1000);

    // The counter must see a single small block, or its silence proves nothing.
    const std::size_t beforeProbe = GC_get_total_bytes();
    int* volatile probe = new int(1);
    EXPECT_GT(GC_get_total_bytes(), beforeProbe);
    delete probe;

    const std::size_t gcBefore = GC_get_total_bytes();
    const std::size_t mallocBefore = mallinfo2().uordblks;
    int frames = 0;
    for (int i = 0; i < 10000; ++i)
        frames += handler.IsTimeForNextLoop() ? 1 : 0;
    EXPECT_EQ(GC_get_total_bytes(), gcBefore);
    EXPECT_EQ(mallinfo2().uordblks, mallocBefore);
    EXPECT_EQ(frames, 0);
#else
    GTEST_SKIP() << "allocation is counted on the collector's heap";
#endif
}

// Death tests: each statement runs in a fresh child process.
namespace {

enum class Throw { BadAlloc, ThreadResource, Runtime, Logic, Other };
Throw frameThrows = Throw::Other;

void ThrowingFrame()
{
    switch (frameThrows) {
    case Throw::BadAlloc:
        throw std::bad_alloc();
    case Throw::ThreadResource:
        throw boost::thread_resource_error(EAGAIN, "no thread left");
    case Throw::Runtime:
        throw std::runtime_error("launch pass phrase refused");
    case Throw::Logic:
        throw std::logic_error("state machine broken");
    case Throw::Other:
        throw 42;
    }
}

void RunLoopThatThrows(Throw kind)
{
    SYS::DisableMessageBoxes();
    frameThrows = kind;
    static boost::signals2::scoped_connection after =
        SYS::ConnectAfterFrame([] { std::fputs("after-frame fired\n", stderr); });
    static SYS::LoopHandler handler;
    handler.initCallback = [] { return true; };
    handler.loopCallback = &ThrowingFrame;
    handler.exitCallback = [] { std::fputs("exit callback ran\n", stderr); };
    handler.Run();
    std::exit(0);
}

} // namespace

TEST(LoopHandlerDeathTest, ExceptionEscapingAFrameEndsWithTheFatalBox)
{
    const struct
    {
        Throw kind;
        const char* stderrPattern;
    } rows[] = {
        {Throw::BadAlloc, "after-frame fired.*\\[FATAL SYS\\] - std::bad_alloc exception: std::bad_alloc.*"
                          "Memory Error: A memory error occurred.\nYou may have insufficient memory."},
        {Throw::ThreadResource, "after-frame fired.*boost::thread_resource_error exception: no thread left.*"
                                "Thread Error: A thread resource error occured."},
        {Throw::Runtime, "after-frame fired.*\\[FATAL SYS\\] - Error: launch pass phrase refused"},
        {Throw::Logic, "after-frame fired.*std::exception exception: state machine broken.*"
                       "Error: An unhandled exception occurred."},
        {Throw::Other, "after-frame fired.*\\[FATAL SYS\\] - Error: An unhandled exception occurred."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.kind));
        EXPECT_EXIT(RunLoopThatThrows(row.kind), testing::ExitedWithCode(69), row.stderrPattern);
    }
}

namespace {

// A frame that never returns, whatever is asked of it (a script blocked in
// io.read on a silent input); the stop comes from another thread.
void RunLoopStuckInAFrame()
{
    SYS::SetStopDeadlineDescriber([] { return std::string("script at Stuck.lua:7 in 'read'"); });
    static SYS::LoopHandler handler;
    handler.initCallback = [] { return true; };
    handler.loopCallback = [] {
        std::thread([] { handler.Stop(); }).detach();
        // Far past the deadline; a program still here has missed it.
        std::this_thread::sleep_for(std::chrono::seconds(20));
        ::_exit(3);
    };
    handler.exitCallback = [] { std::fputs("exit callback ran\n", stderr); };
    handler.Run();
    std::exit(3);
}

} // namespace

// The program ends at the stop's deadline with code 0 and says what it was
// stuck in; the exit callback, on the stuck thread, never runs.
TEST(LoopHandlerDeathTest, AStopThatTheLoopNeverSeesEndsTheProgramAtTheDeadline)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EXIT(RunLoopStuckInAFrame(), testing::ExitedWithCode(0),
                "\\[ERROR SYS\\] - Still running 3000 ms after the stop request "
                "\\(script at Stuck.lua:7 in 'read'\\): exiting\n[^\n]*$");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(SYS::LoopHandler::kStopDeadlineMs));
    EXPECT_LT(elapsed, std::chrono::seconds(5));
}

// A loop that ends in time ends its deadline with it (the test program goes
// on); a stop without a running loop sets none.
namespace {

bool armedDuringTheFrame = false;

void FrameStoppedFromOutside()
{
    std::thread([] { script->handler->Stop(); }).join();
    armedDuringTheFrame = script->handler->IsStopDeadlineArmed();
}

} // namespace

TEST_F(LoopHandlerRunTest, AStopThatEndsTheLoopLeavesNoDeadlineBehind)
{
    EXPECT_FALSE(handler.IsStopDeadlineArmed());
    armedDuringTheFrame = false;
    handler.loopCallback = &FrameStoppedFromOutside;
    handler.Run();
    EXPECT_TRUE(armedDuringTheFrame);
    EXPECT_FALSE(handler.IsStopDeadlineArmed());
    handler.Stop();
    EXPECT_FALSE(handler.IsStopDeadlineArmed());
}

TEST(LoopHandlerDeathTest, FatalLineNamesTheLoopHandlerAndItsOperation)
{
    // Written as a log line the default layout shows the source and line.
    EXPECT_EXIT(RunLoopThatThrows(Throw::BadAlloc), testing::ExitedWithCode(69),
                "LoopHandler\\([0-9]+\\): \\[FATAL SYS\\] - std::bad_alloc exception");
}

namespace {

void FastExitFromTwoThreads()
{
    static std::atomic<int> calls{0};
    SYS::ConnectExitSignal([] {
        std::fprintf(stderr, "exit slot call #%d\n", ++calls);
        // Long enough for the other thread to arrive while the signal fires.
        std::this_thread::sleep_for(50ms);
    }).release();
    static std::atomic<bool> go{false};
    const auto exitNow = [] {
        while (!go)
            std::this_thread::yield();
        SYS::FastExit(7);
    };
    std::thread first(exitNow);
    std::thread second(exitNow);
    go = true;
    first.join();
    second.join();
    std::exit(0);
}

void ExitNormallyWithExitSlot()
{
    // Released, not kept in a static: a static's destructor would run (and
    // disconnect) before the at-exit hook registered during its construction.
    SYS::ConnectExitSignal([] { std::fputs("exit signal at normal exit\n", stderr); }).release();
    std::exit(3);
}

void FastExitAfterTheExitSignalFiredAtNormalExit()
{
    // Registered first, so it runs after the exit signal's own hook.
    std::atexit([] { SYS::FastExit(6); });
    static int calls = 0;
    SYS::ConnectExitSignal([] { std::fprintf(stderr, "exit slot call #%d\n", ++calls); }).release();
    std::exit(5);
}

void FastExitWithBufferedLogFile()
{
    // A buffered file appender on stderr: its line only shows if FastExit
    // flushes it before the process ends.
    const auto layout = std::make_shared<log4cxx::PatternLayout>("%m%n");
    const auto appender = std::make_shared<log4cxx::FileAppender>(layout, "/dev/stderr", true, true, 65536);
    const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Quarrow.SYS.Buffered");
    logger->setAdditivity(false);
    logger->addAppender(appender);
    LOG4CXX_INFO(logger, "buffered line before fast exit");
    SYS::FastExit(4);
}

} // namespace

TEST(LoopHandlerDeathTest, FastExitFromTwoThreadsFiresTheExitSignalOnce)
{
    EXPECT_EXIT(FastExitFromTwoThreads(), testing::ExitedWithCode(7), "exit slot call #1\n[^#]*$");
}

TEST(LoopHandlerDeathTest, FastExitAfterNormalExitFiredTheSignalDoesNotFireAgain)
{
    EXPECT_EXIT(FastExitAfterTheExitSignalFiredAtNormalExit(), testing::ExitedWithCode(6),
                "exit slot call #1\n[^#]*$");
}

TEST(LoopHandlerDeathTest, NormalExitFiresTheExitSignal)
{
    EXPECT_EXIT(ExitNormallyWithExitSlot(), testing::ExitedWithCode(3), "exit signal at normal exit");
}

TEST(LoopHandlerDeathTest, FastExitFlushesBufferedLogAppenders)
{
    EXPECT_EXIT(FastExitWithBufferedLogFile(), testing::ExitedWithCode(4), "buffered line before fast exit");
}

// A loop told it is not yet time sleeps once to the frame's time: the wait
// is what is left of the period, never 0 and never more than a period.
TEST(LoopHandlerTest, TheWaitReachesTheNextFrameTime)
{
    struct WaitRow
    {
        const char* what;
        uint64_t now;
        uint32_t expected;
    };
    const WaitRow rows[] = {
        {"a whole period ahead", 1000, 10},
        {"part of it", 1007, 3},
        {"at the frame's time", 1010, 1},
        {"past it", 1012, 1},
        {"a next frame further than a period (clock set back)", 900, 10},
    };
    SYS::LoopHandler handler;
    handler.SetLoopPeriod(10);
    handler.SetNextFrameTime(1010);
    for (const WaitRow& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(handler.WaitBeforeNextLoopAt(row.now), row.expected);
    }
    SYS::LoopHandler unlimited;
    unlimited.SetNextFrameTime(1010);
    EXPECT_EQ(unlimited.WaitBeforeNextLoopAt(1000), 1u);
}

// A stop the loop asks for itself (a script's quit) is no request to end a
// stuck script; one from another thread is. Both end with the loop's end.
TEST_F(LoopHandlerRunTest, StopRequestsFromOtherThreadsReachTheListeners)
{
    std::mutex mutex;
    std::vector<std::string> heard;
    boost::signals2::scoped_connection c = SYS::ConnectStopRequest([&](bool stopping) {
        std::lock_guard<std::mutex> lock(mutex);
        heard.push_back(stopping ? "stopping" : "ended");
    });
    state.framesBeforeStop = 2;
    handler.Run();
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(heard, (std::vector<std::string>{"ended"}));
        heard.clear();
    }
    SYS::LoopHandler other;
    std::thread([&] { other.Stop(); }).join();
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(heard, (std::vector<std::string>{"stopping"}));
}

namespace {

std::atomic<int> idleFrames{0};

// Every frame finds nothing to do for a minute.
void IdleFrame()
{
    SYS::LoopHandler& handler = *script->handler;
    idleFrames.fetch_add(1);
    handler.IdleUntil(static_cast<uint64_t>(SYS::GetPreciseTime()) + 60000);
}

template <typename Predicate>
bool WaitFor(Predicate predicate)
{
    const auto limit = std::chrono::steady_clock::now() + 20s;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

} // namespace

TEST_F(LoopHandlerRunTest, IdleLoopSleepsUntilWokenOrStopped)
{
    idleFrames = 0;
    handler.loopCallback = &IdleFrame;
    handler.SetMaxLoopRate(1000);
    std::future<void> run = std::async(std::launch::async, [this] { handler.Run(); });
    ASSERT_TRUE(WaitFor([] { return idleFrames.load() == 1; }));
    // The deadline is a minute away: without a wake no frame may follow.
    EXPECT_EQ(idleFrames.load(), 1);
    handler.Wake();
    ASSERT_TRUE(WaitFor([] { return idleFrames.load() == 2; }));
    // A stop ends the idle wait too, long before its deadline.
    handler.Stop();
    EXPECT_EQ(run.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(state.Events(), (std::vector<std::string>{"init", "exit"}));
}

namespace {

struct WakingFrames
{
    SYS::LoopHandler* handler = nullptr;
    int frames = 0;
    bool wakeDuringTheFrame = false;
};
WakingFrames* waking = nullptr;

// Each frame idles for a minute; a wake may come while it runs (a key
// pressed after the frame read the input).
void WakingFrame()
{
    ++waking->frames;
    if (waking->wakeDuringTheFrame)
        waking->handler->Wake();
    waking->handler->IdleUntil(static_cast<uint64_t>(SYS::GetPreciseTime()) + 60000);
}

} // namespace

TEST(LoopHandlerTest, IdleDeadlineInThePastOrAWakeDuringTheFrameRunsTheNextFrameAtOnce)
{
    SYS::InitPreciseTime();
    SYS::LoopHandler handler;
    WakingFrames state;
    state.handler = &handler;
    state.wakeDuringTheFrame = true;
    waking = &state;
    handler.loopCallback = &WakingFrame;
    // A deadline already passed (the clock starts near 0).
    ASSERT_TRUE(WaitFor([] { return SYS::GetPreciseTime() >= 2.0; }));
    handler.IdleUntil(1);
    handler.Step();
    EXPECT_EQ(state.frames, 1);
    // Woken after the first frame started: the second runs without waiting.
    state.wakeDuringTheFrame = false;
    handler.Step();
    EXPECT_EQ(state.frames, 2);
    EXPECT_GT(handler.GetIdleUntil(), static_cast<uint64_t>(SYS::GetPreciseTime()));
    // A wake from outside between frames ends the next wait as well.
    handler.Wake();
    handler.Step();
    EXPECT_EQ(state.frames, 3);
    waking = nullptr;
}
