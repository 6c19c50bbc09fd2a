/*
 * Runs an engine with its own network thread and checks what crosses between that thread and the
 * test thread. Messages, raw buffers and closes are queued towards the network thread; connection
 * and timer events come back and run inside DispatchPendingEvents() on the thread that calls it.
 * RecordingEngine turns the send and close steps into lists under a mutex, and DrivenInterface
 * routes expired timers into the engine's event queue, so the tests wait on counters instead of
 * traffic. The interface has to outlive the engine, whose destructor stops the network thread.
 */
#include "library/dev/src/net/MultiThreadEngine.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/ConnectedEventHandler.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Protocol.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/net/Timer.h"
#include "library/dev/src/net/tests/support/ReactorCall.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// A base class, because bases are constructed ahead of members: NET::Initialize() has run before
// the fixture builds its interface and engine.
struct NetworkReady
{
    NetworkReady() { NET::Initialize(); }
};

// Generous: the machine may be loaded; conditions are waited for, never slept on.
bool WaitUntil(const std::function<bool()>& condition)
{
    // The condition is tested before the clock, so it runs at least once and returns true at once
    // if it already holds. It is called on the waiting thread, so the caller must not hold a lock
    // that the condition takes.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Hands an expired timer to the engine's queue instead of calling it back on the network thread,
// and has the queued event removed when the timer is forgotten. With engine left null both do
// nothing, as in the test whose start fails.
class DrivenInterface : public NET::NetworkInterface
{
public:
    void RunScheduledEvent(NET::Timer* timer, std::uint32_t timerId) override
    {
        if (engine)
            engine->QueueTimerEvent(timer, timerId);
    }
    void ForgetScheduledEvent(std::uint32_t timerId) override
    {
        if (engine)
            engine->DropTimerEvents(nullptr, timerId);
    }
    void CloseAll() override
    {
        // Noted before the base class closes anything. There is no lock, so a test reads it after
        // Stop() has returned.
        closedAllOn = std::this_thread::get_id();
        NET::NetworkInterface::CloseAll();
    }

    NET::MultiThreadEngine* engine = nullptr;
    std::thread::id closedAllOn;
};

class RecordingEngine : public NET::MultiThreadEngine
{
public:
    explicit RecordingEngine(NET::ReactorFactory* factory = nullptr)
        : NET::MultiThreadEngine(factory)
    {
    }
    // Stops while the lists and overrides of this class still exist. Left to the base destructor,
    // the network thread could call an override whose members are already destroyed.
    ~RecordingEngine() override { Stop(); }

    void SendQueuedMessage(std::uint32_t streamId, NET::Message& message, bool) override
    {
        // Called before the lock is taken: a test may block in onSend, and CountSent() must stay
        // usable meanwhile.
        if (onSend)
            onSend(streamId);
        // As the sending handler numbers it.
        message.GetSessionLayer().SetSequenceNumber(77);
        std::lock_guard<std::mutex> guard(mutex);
        sent.push_back(streamId);
        batchOfSend.push_back(GetMsgQueue()->CountBatches());
        // Gives up this side's reference before the lock is released, so a test that sees the new
        // count also finds the reference gone.
        message = NET::Message();
    }
    void SendQueuedRawMessage(std::uint32_t streamId, const char* bytes, std::uint32_t length) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        raw.push_back(std::to_string(streamId) + ":" + std::string(bytes, length));
    }
    void CloseQueuedConnection(std::uint32_t streamId, const NET::ClientIdentificationData&, bool) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        closes.push_back(streamId);
    }

    std::size_t CountSent() const
    {
        std::lock_guard<std::mutex> guard(mutex);
        return sent.size();
    }

    // Guards the lists, which the network thread fills and the test thread reads. It is not
    // recursive, so a test calls CountSent() before locking it, not while holding it.
    mutable std::mutex mutex;
    std::vector<std::uint32_t> sent;
    std::vector<std::uint64_t> batchOfSend;
    std::vector<std::string> raw;
    std::vector<std::uint32_t> closes;
    // Read on the network thread without a lock, so it is set before the first push.
    std::function<void(std::uint32_t)> onSend;
};

// Writes each callback as a line such as "a drop 1". Handlers can share one list, which makes the
// order across them visible. There is no lock: the callbacks have to run on the thread that reads
// the list.
class EventLog : public NET::ConnectionHandler
{
public:
    explicit EventLog(std::vector<std::string>& log_, const std::string& name_ = "c")
        : log(log_)
        , name(name_)
    {
    }
    void ConnectionError(std::uint32_t streamId) override { Note("error", streamId); }
    void ConnectionAttemptFailed(std::uint32_t streamId) override { Note("failed", streamId); }
    void ConnectionDrop(std::uint32_t streamId) override { Note("drop", streamId); }
    void ConnectionComplete(std::uint32_t streamId) override { Note("complete", streamId); }

private:
    void Note(const std::string& what, std::uint32_t streamId)
    {
        log.push_back(name + " " + what + " " + std::to_string(streamId));
    }
    std::vector<std::string>& log;
    std::string name;
};

class TimerLog : public NET::Timer
{
public:
    explicit TimerLog(std::vector<std::string>& log_)
        : log(log_)
    {
    }
    void HandleScheduledEvent(std::uint32_t timerId) override { log.push_back("timer " + std::to_string(timerId)); }

private:
    std::vector<std::string>& log;
};

// The reactor implementation it hands out tells when it is deleted.
class TracedReactorFactory : public NET::ReactorFactory
{
public:
    // The flag lives in the factory, which therefore has to outlive the reactor. The test declares
    // the factory before the engine, so it is destroyed after it.
    class TracedReactor : public ACE_Select_Reactor
    {
    public:
        explicit TracedReactor(std::atomic<bool>& deleted_)
            : deleted(deleted_)
        {
        }
        ~TracedReactor() override { deleted = true; }

    private:
        std::atomic<bool>& deleted;
    };

    ACE_Reactor_Impl* CreateReactorImplementation() override { return new TracedReactor(deleted); }
    std::atomic<bool> deleted{false};
};

class FailingReactorFactory : public NET::ReactorFactory
{
public:
    // An ordinary select reactor except that it reports itself as not initialized, which sends the
    // engine's start down its failure path whatever the machine's network setup.
    class UninitializedReactor : public ACE_Select_Reactor
    {
    public:
        bool initialized() override { return false; }
    };
    ACE_Reactor_Impl* CreateReactorImplementation() override { return new UninitializedReactor; }
};

NET::Message Numbered(std::uint32_t correlator)
{
    NET::Message message;
    message.GetApplicationLayer().AddMessage(0x41, NET::Data(1, "m"));
    message.GetSessionLayer().SetCorrelator(correlator);
    return message;
}

class MultiThreadEngineTest : public ::testing::Test, private NetworkReady
{
protected:
    MultiThreadEngineTest()
    {
        driven.engine = &engine;
        engine.Initialize(&driven);
    }

    // Runs on the network thread and holds it there until released.
    void HoldNetworkThread()
    {
        // holding is raised first, so the wait below ends once the network thread is inside this
        // callback and can drain nothing. The test must call release.set_value() to let it go on.
        // This works once per fixture, since a promise hands out its future a single time.
        held = std::make_unique<NETTEST::ReactorCall>([this] {
            holding = true;
            release.get_future().wait();
        });
        held->Schedule(engine.GetNetworkReactor());
        ASSERT_TRUE(WaitUntil([this] { return holding.load(); }));
    }

    // Declared before engine and so destroyed after it: the engine's destructor stops the network
    // thread while the interface is still there.
    DrivenInterface driven;
    RecordingEngine engine;
    std::unique_ptr<NETTEST::ReactorCall> held;
    std::atomic<bool> holding{false};
    std::promise<void> release;
};

// The network thread is held, so the first push writes the wake byte and the other 999 find it
// pending. One byte and one batch then carry all 1000 messages.
TEST_F(MultiThreadEngineTest, PushesBeforeADrainShareOneWakeByteAndOneBatchInPushOrder)
{
    HoldNetworkThread();
    for (std::uint32_t i = 1; i <= 1000; ++i) {
        NET::Message message = Numbered(i);
        engine.PushMessage(i, message, true);
        ASSERT_FALSE(message.IsCreated());
    }
    EXPECT_EQ(engine.GetMsgQueue()->CountWakeBytes(), 1u);
    release.set_value();
    ASSERT_TRUE(WaitUntil([this] { return engine.CountSent() == 1000; }));
    EXPECT_EQ(engine.GetMsgQueue()->CountBatches(), 1u);
    std::vector<std::uint32_t> expected;
    for (std::uint32_t i = 1; i <= 1000; ++i)
        expected.push_back(i);
    std::lock_guard<std::mutex> guard(engine.mutex);
    EXPECT_EQ(engine.sent, expected);
}

TEST_F(MultiThreadEngineTest, APushDuringABatchGoesInTheNext)
{
    std::promise<void> pushed;
    std::shared_future<void> pushedDone = pushed.get_future().share();
    std::atomic<bool> inBatch{false};
    // Message 1 keeps its batch open until message 2 is queued. The first wake byte is used up by
    // then, so the second push writes another, and message 2 goes out in batch 2.
    engine.onSend = [&](std::uint32_t streamId) {
        if (streamId != 1)
            return;
        inBatch = true;
        pushedDone.wait();
    };
    NET::Message first = Numbered(1);
    engine.PushMessage(1, first, true);
    // Without this wait both messages could be queued before the first drain and share batch 1.
    ASSERT_TRUE(WaitUntil([&] { return inBatch.load(); }));
    NET::Message second = Numbered(2);
    engine.PushMessage(2, second, true);
    pushed.set_value();
    ASSERT_TRUE(WaitUntil([this] { return engine.CountSent() == 2; }));
    std::lock_guard<std::mutex> guard(engine.mutex);
    EXPECT_EQ(engine.batchOfSend, (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(engine.GetMsgQueue()->CountWakeBytes(), 2u);
}

TEST_F(MultiThreadEngineTest, AMessageStillSharedHereCrossesAsACopy)
{
    NET::Message message = Numbered(1);
    // Shares its content with message. Were that content handed over as it is, the 77 set on the
    // network thread would show up in kept; the 0 and the reference count of 1 below show that it
    // was copied.
    const NET::Message kept = message;
    engine.PushMessage(1, message, true);
    EXPECT_FALSE(message.IsCreated());
    ASSERT_TRUE(WaitUntil([this] { return engine.CountSent() == 1; }));
    EXPECT_EQ(kept.GetSessionLayer().GetSequenceNumber(), 0);
    EXPECT_EQ(kept.GetRefCount(), 1);
}

TEST_F(MultiThreadEngineTest, RawBuffersAndClosesReachTheNetworkThread)
{
    std::string bytes = "abc";
    engine.PushRawMessage(3, bytes.data(), 3);
    // Overwritten right after the push, so "3:abc" comes out reliably only if the engine took its
    // own copy of the bytes.
    bytes = "xyz";
    engine.RequestCloseConnection(4, NET::ClientIdentificationData(), true);
    ASSERT_TRUE(WaitUntil([this] {
        std::lock_guard<std::mutex> guard(engine.mutex);
        return engine.raw.size() == 1 && engine.closes.size() == 1;
    }));
    std::lock_guard<std::mutex> guard(engine.mutex);
    EXPECT_EQ(engine.raw[0], "3:abc");
    EXPECT_EQ(engine.closes[0], 4u);
}

TEST_F(MultiThreadEngineTest, AfterStopPushesAreDiscardedAndTheCallersMessageIsEmpty)
{
    engine.Stop();
    EXPECT_TRUE(engine.IsClosed());
    // Starts after the stop, so the counts below cover the refused calls alone: one warning for
    // each of the two pushes.
    TST::LogCapture capture;
    NET::Message message = Numbered(1);
    engine.PushMessage(1, message, true);
    EXPECT_FALSE(message.IsCreated());
    engine.PushRawMessage(1, "x", 1);
    engine.RequestCloseConnection(1, NET::ClientIdentificationData(), true);
    engine.DeleteHandler(nullptr);
    EXPECT_EQ(capture.Count("PushMessage: MultiThreadEngine already closed, discarding msg!", "WARN"), 1);
    EXPECT_EQ(capture.Count("PushRawMessage: MultiThreadEngine already closed, discarding msg!", "WARN"), 1);
    EXPECT_EQ(engine.CountSent(), 0u);
    std::lock_guard<std::mutex> guard(engine.mutex);
    EXPECT_TRUE(engine.raw.empty());
    EXPECT_TRUE(engine.closes.empty());
}

TEST_F(MultiThreadEngineTest, EventsWaitForDispatchAndKeepTheirOrderConnectionEventsFirst)
{
    std::vector<std::string> log;
    EventLog first(log, "a");
    EventLog second(log, "b");
    TimerLog timer(log);
    // Everything is queued in one callback, the timer event first. A count of 5 connection events
    // therefore means that the timer event is in place too, and its last position in the log comes
    // from the dispatch, not from the queueing.
    NETTEST::ReactorCall queueing([&] {
        engine.QueueTimerEvent(&timer, 9);
        engine.QueueConnectionEvent(&first, NET::kComplete, 1);
        // No callback belongs to kind 7. The event counts among the five pending ones but is
        // dropped at dispatch, which leaves four connection lines.
        engine.QueueConnectionEvent(&second, 7, 2);
        engine.QueueConnectionEvent(&second, NET::kError, 2);
        engine.QueueConnectionEvent(&first, NET::kDrop, 1);
        engine.QueueConnectionEvent(&first, NET::kAttemptFailed, 1);
    });
    queueing.Schedule(engine.GetNetworkReactor());
    ASSERT_TRUE(WaitUntil([&] { return engine.CountPendingConnectionEvents() == 5; }));
    EXPECT_TRUE(log.empty());
    engine.DispatchPendingEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"a complete 1", "b error 2", "a drop 1", "a failed 1", "timer 9"}));
    engine.DispatchPendingEvents();
    EXPECT_EQ(log.size(), 5u);
}

TEST_F(MultiThreadEngineTest, DestroyedOrCancelledTargetsGetNoQueuedCallback)
{
    std::vector<std::string> log;
    TimerLog kept(log);
    auto destroyedTimer = std::make_unique<TimerLog>(log);
    auto destroyedHandler = std::make_unique<EventLog>(log);
    // Both targets are destroyed with an event still queued. Dispatching it would use a dangling
    // pointer, so their destruction has to take the events out.
    engine.QueueTimerEvent(destroyedTimer.get(), 1);
    engine.QueueConnectionEvent(destroyedHandler.get(), NET::kComplete, 1);
    destroyedTimer.reset();
    destroyedHandler.reset();

    // A timer of the interface expires on the network thread; cancelled
    // before the loop thread dispatched it.
    const std::uint32_t id = driven.GetTimerHandler()->ScheduleTimer(&kept, 0);
    ASSERT_TRUE(WaitUntil([&] { return engine.CountPendingTimerEvents() == 1; }));
    // Has to reach the event already queued, by way of DropTimerEvents(). The zero below covers
    // destroyedTimer too: had its event stayed, 1 would be left.
    driven.GetTimerHandler()->CancelTimer(id);
    EXPECT_EQ(engine.CountPendingTimerEvents(), 0u);

    // A callback that destroys the target of a later event of the same batch.
    auto victim = std::make_unique<EventLog>(log, "v");
    class Destroyer : public NET::ConnectionHandler
    {
    public:
        explicit Destroyer(std::unique_ptr<EventLog>& victim_)
            : victim(victim_)
        {
        }
        void ConnectionError(std::uint32_t) override {}
        void ConnectionAttemptFailed(std::uint32_t) override {}
        void ConnectionDrop(std::uint32_t) override {}
        void ConnectionComplete(std::uint32_t) override { victim.reset(); }

    private:
        std::unique_ptr<EventLog>& victim;
    } destroyer(victim);
    // The order matters: this event resets victim, whose own event comes next in the same
    // dispatch. The empty log shows that it is skipped.
    engine.QueueConnectionEvent(&destroyer, NET::kComplete, 2);
    engine.QueueConnectionEvent(victim.get(), NET::kComplete, 2);
    engine.DispatchPendingEvents();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(victim, nullptr);
}

TEST_F(MultiThreadEngineTest, RacingPushesRegistrationsAndEventsAcrossTheCloseRunClean)
{
    std::vector<std::string> log;
    EventLog handler(log);
    std::vector<std::thread> pushers;
    // Each thread goes on until it has seen the engine closed 100 times, so its calls fall before,
    // during and after the stop. The threads end only after Stop(), so joining them earlier would
    // wait forever.
    for (int t = 0; t < 3; ++t)
        pushers.emplace_back([&, t] {
            std::uint32_t n = 0;
            int afterClose = 0;
            // Some rounds before the close, some after it.
            while (afterClose < 100) {
                NET::Message message = Numbered(++n);
                engine.PushMessage(n, message, true);
                engine.PushRawMessage(n, "r", 1);
                engine.RequestCloseConnection(n, NET::ClientIdentificationData(), false);
                engine.QueueConnectionEvent(&handler, NET::kDrop, static_cast<std::uint32_t>(t));
                engine.DeleteHandler(nullptr);
                engine.RemoveHandler(nullptr);
                if (engine.IsClosed())
                    ++afterClose;
            }
        });
    // Connecting handlers without socket: refused by the reactor before the
    // close, deleted where they are pushed after it. Handlers are made and
    // handed over by the thread that stops the engine in a client, never
    // during the stop (the interface's CloseAll deletes every handler it
    // holds): the stop waits for a hand-over in progress.
    const std::unique_ptr<NET::Protocol> protocol = NET::Protocol::CreateDefault();
    std::mutex handOver;
    pushers.emplace_back([&] {
        int afterClose = 0;
        while (afterClose < 20) {
            {
                std::lock_guard<std::mutex> hold(handOver);
                engine.RegisterConnectingHandler(driven.CreateTCPHandler(false, protocol.get(), 4096, 4096));
            }
            if (engine.IsClosed())
                ++afterClose;
            // Sleeps outside the lock, so the stopping thread gets a chance to take handOver; a
            // loop that locked again at once could keep it waiting.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // Stored, not asserted: returning here would destroy threads that are still joinable, which
    // terminates the process.
    const bool sent = WaitUntil([this] { return engine.CountSent() > 100; });
    {
        std::lock_guard<std::mutex> hold(handOver);
        engine.Stop();
    }
    EXPECT_TRUE(sent);
    for (std::thread& pusher : pushers)
        pusher.join();
    EXPECT_EQ(driven.CountEventHandlers(), 0u);
    EXPECT_TRUE(engine.IsClosed());
    engine.DispatchPendingEvents();
    EXPECT_FALSE(log.empty());
}

TEST(MultiThreadEngineStartTest, AFailingReactorMakesTheStartThrowAndNoQueueExists)
{
    NET::Initialize();
    DrivenInterface driven;
    FailingReactorFactory factory;
    RecordingEngine engine(&factory);
    TST::LogCapture capture;
    try {
        engine.Initialize(&driven);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unable to initialize Network, please check your firewall or interface configuration");
    }
    EXPECT_FALSE(engine.HasQueues());
    EXPECT_EQ(engine.GetNetworkReactor(), nullptr);
    bool logged = false;
    // rfind from position 0 is a prefix test; what follows the opening parenthesis is not
    // compared.
    for (const TST::LogEntry& entry : capture.Entries())
        logged |= entry.level == "ERROR"
                  && entry.message.rfind("Reactor initialization error ! Please check your firewall or Network "
                                         "interface configuration (",
                                         0)
                         == 0;
    EXPECT_TRUE(logged);
}

TEST(MultiThreadEngineStartTest, StopReturnsAfterCloseAllRanAndTheReactorIsDeleted)
{
    NET::Initialize();
    DrivenInterface driven;
    TracedReactorFactory factory;
    RecordingEngine engine(&factory);
    driven.engine = &engine;
    engine.Initialize(&driven);
    ASSERT_TRUE(engine.HasQueues());
    EXPECT_NE(driven.GetReactor(), ACE_Reactor::instance());
    EXPECT_FALSE(factory.deleted);
    engine.Stop();
    EXPECT_TRUE(factory.deleted);
    // A default id would mean that CloseAll() did not run, and this thread's id that it ran on the
    // stopping thread instead of the network thread.
    EXPECT_NE(driven.closedAllOn, std::thread::id());
    EXPECT_NE(driven.closedAllOn, std::this_thread::get_id());
    EXPECT_TRUE(engine.IsClosed());
    // The interface and its timers are back on the process-wide reactor.
    EXPECT_EQ(driven.GetReactor(), ACE_Reactor::instance());
    // A repeated stop must simply return: the destructor of RecordingEngine calls it once more.
    engine.Stop();
}

} // namespace
