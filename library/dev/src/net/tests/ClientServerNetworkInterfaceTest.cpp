/*
 * Runs the client and server network interfaces against real loopback sockets and checks, above
 * all, which thread a callback runs on. The test's own thread plays the loop thread: it pushes
 * messages and pumps HandleEvents or PumpMainConnection, while the network thread of the
 * multi-threaded interface does the socket work. ConnectionLog, RetryLog and BodyLog record what
 * reached them, the first two together with the thread id. As the network thread runs at its own
 * pace, tests poll its progress with WaitFor. The tests at the end build their own interfaces to
 * cover a shared reactor, a failed construction and the order of shutdown.
 */
#include "library/dev/src/net/ClientServerNetworkInterface.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <ace/SOCK_Dgram.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/ConnectedEventHandler.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Protocol.h"
#include "library/dev/src/net/ProtocolRepository.h"
#include "library/dev/src/net/Retransmitter.h"
#include "library/dev/src/net/Timer.h"
#include "library/dev/src/net/testing/LoopbackEchoPeer.h"
#include "library/dev/src/net/testing/MainConnectionPump.h"
#include "library/dev/src/net/testing/ManualClockSource.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// The fixture inherits from this, so the network layer is initialized before the fixture's members
// are constructed. A call in SetUp would come too late, after the interface already exists.
struct LayerStarted
{
    LayerStarted() { NET::Initialize(); }
};

// Polls about once a millisecond on the calling thread, so a condition may itself pump events. The
// condition is tested before the deadline, so it runs at least once and a result that is already
// true costs no wait.
bool WaitFor(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Connection events with the thread that heard them.
class ConnectionLog : public NET::ConnectionHandler
{
public:
    void ConnectionError(std::uint32_t streamId) override { Note("error", streamId); }
    void ConnectionAttemptFailed(std::uint32_t streamId) override { Note("failed", streamId); }
    void ConnectionDrop(std::uint32_t streamId) override { Note("drop", streamId); }
    void ConnectionComplete(std::uint32_t streamId) override { Note("complete", streamId); }

    // Hands out a copy made under the lock, so the caller can index and compare it while another
    // thread appends.
    std::vector<std::string> Events() const
    {
        std::lock_guard<std::mutex> guard(mutex);
        return events;
    }
    std::vector<std::thread::id> Threads() const
    {
        std::lock_guard<std::mutex> guard(mutex);
        return threads;
    }

private:
    // Both vectors grow under one lock, so entry i of `threads` belongs to entry i of `events`.
    // Stream 7 completing is stored as "complete 7", the text the tests rebuild for their
    // comparison.
    void Note(const std::string& what, std::uint32_t streamId)
    {
        std::lock_guard<std::mutex> guard(mutex);
        events.push_back(what + " " + std::to_string(streamId));
        threads.push_back(std::this_thread::get_id());
    }
    mutable std::mutex mutex;
    std::vector<std::string> events;
    std::vector<std::thread::id> threads;
};

// Has no lock, unlike ConnectionLog: the retry is expected on the test's own thread, inside
// HandleEvents, and that same thread reads the vectors.
class RetryLog : public NET::RetransmissionListener
{
public:
    void OnRetry(std::uint32_t correlator) override
    {
        retries.push_back(correlator);
        threads.push_back(std::this_thread::get_id());
    }
    void OnError(std::uint32_t) override {}
    std::vector<std::uint32_t> retries;
    std::vector<std::thread::id> threads;
};

// Queued handler of type 0x41: runs when the loop thread drains the queue.
class BodyLog : public NET::MessageHandler
{
public:
    // `bodies_` is kept by reference and appended to without a lock, so messages may be handled
    // only while the vector lives and on the thread that reads it. `destroyed_` may be null when
    // nobody asks about the deletion.
    BodyLog(NET::NetworkInterface* owner, std::vector<std::string>& bodies_, std::atomic<bool>* destroyed_ = nullptr)
        : NET::MessageHandler(owner, 0x41, false)
        , bodies(bodies_)
        , destroyed(destroyed_)
    {
    }
    // Raises the flag so that a test can tell the interface deleted its handler. It is atomic
    // because the deletion need not happen on the test's thread.
    ~BodyLog() override
    {
        if (destroyed)
            *destroyed = true;
    }
    void HandleMessage(unsigned int, const NET::RefCountedMessage& message) override
    {
        // The string is built with an explicit size, so a zero byte inside the body would not cut
        // it short.
        const NET::Data& body = message.GetEntry()->second;
        bodies.push_back(std::string(body.GetBytes(), body.GetSize()));
    }

private:
    std::vector<std::string>& bodies;
    std::atomic<bool>* destroyed;
};

// Builds a message with a single entry of type 0x41, the type BodyLog registers for, so a body
// sent this way ends up in its vector.
NET::Message Text(const std::string& body)
{
    NET::Message message;
    message.GetApplicationLayer().AddMessage(0x41, NET::Data(unsigned(body.size()), body.data()));
    return message;
}

// Linux lists one directory per thread under /proc/self/task, with the thread's name in its `comm`
// file. If the listing can't be opened the result is -1, so a test that expects 0 fails instead of
// passing by accident.
int CountThreadsNamed(const std::string& name)
{
    int count = 0;
    DIR* const tasks = opendir("/proc/self/task");
    if (!tasks)
        return -1;
    while (const dirent* const entry = readdir(tasks)) {
        // Passes over "." and "..", which are not threads.
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string text;
        std::getline(comm, text);
        // The comparison adds 0 or 1. A thread that ends between the listing and this read leaves
        // `text` empty and is not counted.
        count += text == name;
    }
    closedir(tasks);
    return count;
}

class MtClientServerNetworkInterfaceTest : public ::testing::Test, private LayerStarted
{
protected:
    // Connects to the peer; the stream once ConnectionComplete was heard.
    std::uint32_t Connect(NETTEST::LoopbackEchoPeer& peer)
    {
        // Callers get 0 for a refused connect, for silence until the timeout and for a first event
        // other than this stream's completion, so a single ASSERT_NE covers all three.
        const std::uint32_t stream =
            connection.ConnectNonBlocking(peer.GetAddress(), 0x20000, 0x20000, &log, false, nullptr);
        // The condition pumps on each poll because connection events reach the log when this
        // thread pumps; waiting without pumping would run into the timeout.
        if (stream == 0 || !WaitFor([&] {
                NETTEST::PumpMainConnection(connection);
                return !log.Events().empty();
            }))
            return 0;
        return log.Events()[0] == "complete " + std::to_string(stream) ? stream : 0;
    }

    // Declared before `connection`, so it is destroyed after it: the interface is given a pointer
    // to this log and must not outlive it.
    ConnectionLog log;
    NET::MtClientServerNetworkInterface connection;
};

TEST_F(MtClientServerNetworkInterfaceTest, ConnectionCompleteComesOnlyWithHandleEventsOnTheLoopThread)
{
    NETTEST::LoopbackEchoPeer peer;
    const std::uint32_t stream =
        connection.ConnectNonBlocking(peer.GetAddress(), 0x20000, 0x20000, &log, false, nullptr);
    ASSERT_NE(stream, 0u);
    // Nothing is pumped here. The count of one shows that the network thread has queued the event
    // while the log is still empty.
    ASSERT_TRUE(WaitFor([&] { return connection.CountPendingConnectionEvents() == 1; }));
    EXPECT_TRUE(log.Events().empty());
    // A zero wait is enough, as the event is already queued.
    connection.HandleEvents(ACE_Time_Value::zero);
    EXPECT_EQ(log.Events(), (std::vector<std::string>{"complete " + std::to_string(stream)}));
    EXPECT_EQ(log.Threads()[0], std::this_thread::get_id());
}

TEST_F(MtClientServerNetworkInterfaceTest, AMessageMakesTheRoundTripAndReachesItsHandlerThroughThePump)
{
    std::vector<std::string> bodies;
    // The handler is never deleted here; the interface does that, as
    // DestructionReturnsAfterTheNetworkThreadEnded checks.
    connection.AddMessageHandler(new BodyLog(&connection, bodies));
    NETTEST::LoopbackEchoPeer peer;
    const std::uint32_t stream = Connect(peer);
    ASSERT_NE(stream, 0u);
    for (const char* text : {"one", "two", "three"}) {
        NET::Message message = Text(text);
        connection.PushMessage(stream, message);
        // PushMessage takes the content away, which leaves the local message no longer created.
        // That is why the loop builds a new one each time round.
        EXPECT_FALSE(message.IsCreated());
    }
    // BodyLog is a queued handler, so the bodies are appended by this pump on this thread and can
    // be counted without a lock.
    ASSERT_TRUE(WaitFor([&] {
        NETTEST::PumpMainConnection(connection);
        return bodies.size() == 3;
    }));
    EXPECT_EQ(bodies, (std::vector<std::string>{"one", "two", "three"}));

    // Closed from the loop thread, carried out on the network thread.
    connection.CloseConnection(stream, true);
    // The close travels to the network thread and then over the socket, so the peer notices it
    // some time after the call returned.
    EXPECT_TRUE(WaitFor([&] { return peer.HasDisconnected(); }));
}

TEST_F(MtClientServerNetworkInterfaceTest, ARetransmitterExpiryRunsOnTheLoopThreadInTheNextHandleEvents)
{
    NETTEST::ManualClockSource clock;
    NETTEST::LoopbackEchoPeer peer(false);
    const std::uint32_t stream = Connect(peer);
    ASSERT_NE(stream, 0u);
    RetryLog* const retries = new RetryLog;
    connection.SetRetransmissionListener(retries);

    NET::Message request = Text("ask");
    const std::uint32_t correlator = connection.PushReliableMessage(stream, request);
    ASSERT_TRUE(WaitFor([&] { return peer.CountReceivedBytes() > 0; }));
    // Size of the request as first received. An identical copy doubles it: had 40 bytes arrived,
    // the last check would wait for 80.
    const std::uint64_t once = peer.CountReceivedBytes();
    // The check at once, on the timer of the network thread, waits for the loop thread.
    ASSERT_TRUE(WaitFor([&] { return connection.CountPendingTimerEvents() > 0; }));
    // Moving the clock triggers nothing by itself. The retry list stays empty until HandleEvents
    // runs the pending expiry on this thread.
    clock.Advance(1001);
    EXPECT_TRUE(retries->retries.empty());
    connection.HandleEvents(ACE_Time_Value::zero);
    ASSERT_EQ(retries->retries, (std::vector<std::uint32_t>{correlator}));
    EXPECT_EQ(retries->threads[0], std::this_thread::get_id());
    // The copy goes out through the network thread.
    EXPECT_TRUE(WaitFor([&] { return peer.CountReceivedBytes() == 2 * once; }));
}

TEST_F(MtClientServerNetworkInterfaceTest, TheInterfacesOwnTimerStaysOnTheNetworkThread)
{
    // Reconnections and reliable resends write socket buffers: no loop-thread hop.
    TST::LogCapture capture;
    // The interface is its own timer here, due at once. Its log line is what the test can observe
    // of the expiry.
    const std::uint32_t id = connection.GetTimerHandler()->ScheduleTimer(&connection, 0);
    ASSERT_NE(id, 0u);
    // Compared with the end of the log message, name included. For id 2 this is "timerId=2", which
    // matches neither "timerId=12" nor "timerId=21".
    const std::string line = "timerId=" + std::to_string(id);
    ASSERT_TRUE(WaitFor([&] {
        for (const TST::LogEntry& entry : capture.Entries())
            if (entry.message.rfind("[HandleScheduledEvent]: t=", 0) == 0
                && entry.message.size() >= line.size()
                && entry.message.compare(entry.message.size() - line.size(), line.size(), line) == 0)
                return true;
        return false;
    }));
    // A hop to the loop thread would have left an event here, since the test never pumps.
    EXPECT_EQ(connection.CountPendingTimerEvents(), 0u);
}

TEST_F(MtClientServerNetworkInterfaceTest, ATimerFiringBeforeItsIdIsStoredStillGetsItsId)
{
    // The network thread may run a 0 ms timer before ScheduleTimer returns.
    NET::Timer timer;
    std::vector<std::uint32_t> ids;
    // Whether the timer fires before the call returns is a race, so it is given 300 chances. The
    // same timer object is scheduled again and again, possibly while an earlier expiry is running.
    for (int i = 0; i < 300; ++i) {
        ids.push_back(connection.GetTimerHandler()->ScheduleTimer(&timer, 0));
        ASSERT_NE(ids.back(), 0u) << "scheduling " << i;
    }
    // Some of these timers have fired already, so the result of the cancel says nothing and is
    // ignored. What is still scheduled has to go before the local `timer` does.
    for (const std::uint32_t id : ids)
        connection.GetTimerHandler()->CancelTimer(id);
}

TEST_F(MtClientServerNetworkInterfaceTest, AHandlerAskedTwiceForDeletionIsDeletedOnce)
{
    const std::unique_ptr<NET::Protocol> protocol = NET::Protocol::CreateDefault();
    NET::ConnectedEventHandlerTCP* const handler =
        connection.CreateTCPHandler(false, protocol.get(), 0x20000, 0x20000);
    ASSERT_NE(handler, nullptr);
    ASSERT_TRUE(connection.IsLiveHandler(handler));
    // Two requests in a row, without waiting for the first to be carried out. A second deletion of
    // the same object would corrupt the heap.
    connection.DestroyEventHandler(handler);
    connection.DestroyEventHandler(handler);
    // The deletion may happen after the calls return, so it is polled. From here on `handler` is
    // just a key for lookups and must not be dereferenced.
    EXPECT_TRUE(WaitFor([&] { return !connection.IsLiveHandler(handler); }));
    EXPECT_FALSE(connection.MarkHandlerClosing(handler));
}

TEST_F(MtClientServerNetworkInterfaceTest, ARawSendWithoutHandlerIsLogged)
{
    TST::LogCapture capture;
    // No stream was created in this test, so the id 12345 has no handler. The call itself reports
    // nothing; the error appears in the log later, hence the wait.
    connection.PushRawMessage(12345, "raw", 3);
    EXPECT_TRUE(WaitFor([&] {
        return capture.Contains("[PushRawMessage] Trying to send something to NULL EventHandler StreamId[12345]",
                                "ERROR");
    }));
}

TEST_F(MtClientServerNetworkInterfaceTest, AConnectedUdpStreamHearsItsRegistration)
{
    ACE_SOCK_Dgram peer;
    // Port 0 lets the system pick a free port, which get_local_addr then reads back as the target
    // for ConnectUDP.
    ASSERT_EQ(peer.open(ACE_INET_Addr(static_cast<u_short>(0), "127.0.0.1")), 0);
    ACE_INET_Addr bound;
    peer.get_local_addr(bound);
    TST::LogCapture capture;
    const std::uint32_t stream = connection.ConnectUDP(ACE_INET_Addr(bound.get_port_number(), "127.0.0.1"), nullptr,
                                                       &log);
    ASSERT_NE(stream, 0u);
    // UDP has no handshake, so this event tells that the stream is registered on this side and
    // nothing about the peer.
    ASSERT_TRUE(WaitFor([&] { return connection.CountPendingConnectionEvents() == 1; }));
    EXPECT_TRUE(log.Events().empty());
    connection.HandleEvents(ACE_Time_Value::zero);
    EXPECT_EQ(log.Events(), (std::vector<std::string>{"complete " + std::to_string(stream)}));
    // The capture was opened before ConnectUDP, so a warning logged during the connect would be in
    // it.
    EXPECT_FALSE(capture.Contains(
        "Connecting UDP with a connection handler! This feature is available on multi-threaded interface"));
    peer.close();
}

TEST_F(MtClientServerNetworkInterfaceTest, AConnectAfterTheCloseIsRefusedWithConnectionError)
{
    NETTEST::LoopbackEchoPeer peer;
    // Stops the network thread while the interface object stays, so the calls below meet an
    // interface that is closed but alive.
    connection.Stop();
    const std::uint32_t stream =
        connection.ConnectNonBlocking(peer.GetAddress(), 0x20000, 0x20000, &log, false, nullptr);
    EXPECT_EQ(stream, 0u);
    EXPECT_EQ(connection.CountEventHandlers(), 0u);
    // The refusal is still delivered through the queue: the log hears it from this call, even
    // though the network thread has ended.
    connection.HandleEvents(ACE_Time_Value::zero);
    ASSERT_EQ(log.Events().size(), 1u);
    // A starts-with test. The id behind "error " is left open, since the connect returned 0.
    EXPECT_EQ(log.Events()[0].rfind("error ", 0), 0u);
    TST::LogCapture capture;
    NET::Message late = Text("late");
    connection.PushMessage(1, late);
    // Checked without a wait, because the message is expected to be refused on the calling thread
    // before PushMessage returns.
    EXPECT_TRUE(capture.Contains("PushMessage: MultiThreadEngine already closed, discarding msg!", "WARN"));
}

TEST(ClientServerNetworkInterfaceTest, BothSidesShareOneInterfaceOnTheReactorThatPumpsIt)
{
    NET::Initialize();
    // The `true` makes the reactor own and delete its implementation. It is declared before
    // `both`, so it outlives the interface that uses it.
    ACE_Reactor reactor(new ACE_Select_Reactor, true);
    NET::ClientServerNetworkInterface both(&reactor);
    std::vector<std::string> bodies;
    both.AddMessageHandler(new BodyLog(&both, bodies));
    ACE_INET_Addr address(static_cast<u_short>(0), "127.0.0.1");
    ASSERT_TRUE(both.ListenTCP(address, 4, nullptr, nullptr));
    // Connects to the address ListenTCP was given with port 0, so that call must have written the
    // chosen port back into it.
    const std::uint32_t outgoing = both.ConnectTCP(address, false, nullptr, 2000, nullptr);
    ASSERT_NE(outgoing, 0u);
    NET::Message message = Text("self");
    both.PushMessage(outgoing, message);
    ASSERT_TRUE(WaitFor([&] {
        // A wait of 1000 microseconds, so 1 ms at most. HandleEvents moves the bytes and
        // HandleQueuedMessages then runs the queued BodyLog, both on this thread.
        ACE_Time_Value wait(0, 1000);
        both.HandleEvents(wait);
        both.HandleQueuedMessages();
        return bodies.size() == 1;
    }));
    EXPECT_EQ(bodies[0], "self");
    // The accepted stream and the connected one.
    EXPECT_EQ(both.CountStreams(), 2u);
    // Closes the streams while `bodies` and the reactor still exist.
    both.CloseAll();
}

TEST(MtClientServerNetworkInterfaceLifeTest, AFailingReactorMakesTheConstructionThrow)
{
    NET::Initialize();
    class Failing : public NET::ReactorFactory
    {
    public:
        class Uninitialized : public ACE_Select_Reactor
        {
        public:
            // The base class is constructed as usual; this answer alone makes the reactor look
            // unusable to the interface.
            bool initialized() override { return false; }
        };
        ACE_Reactor_Impl* CreateReactorImplementation() override { return new Uninitialized; }
    } factory;
    try {
        NET::MtClientServerNetworkInterface connection(&factory);
        // Reached when nothing was thrown. An exception of another type would pass the catch below
        // and fail the test as well.
        FAIL() << "constructed";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unable to initialize Network, please check your firewall or interface configuration");
    }
}

TEST(MtClientServerNetworkInterfaceLifeTest, DestructionReturnsAfterTheNetworkThreadEnded)
{
    NET::Initialize();
    // The counts below mean something only from a start of zero, so the network threads of earlier
    // tests must have ended by now.
    ASSERT_EQ(CountThreadsNamed("Network"), 0);
    // The flag and the vector are declared before the interface because the handler writes to the
    // flag during the interface's destruction.
    std::atomic<bool> handlersDeleted{false};
    std::vector<std::string> bodies;
    auto connection = std::make_unique<NET::MtClientServerNetworkInterface>();
    connection->AddMessageHandler(new BodyLog(connection.get(), bodies, &handlersDeleted));
    // Read right after the construction, without a wait: the thread must already run under its
    // name when the constructor returns.
    EXPECT_EQ(CountThreadsNamed("Network"), 1);
    connection.reset();
    EXPECT_TRUE(handlersDeleted);
    // Joined: the kernel still lists the thread while it finishes its exit,
    // a moment after the join returned.
    const auto listedUntil = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (CountThreadsNamed("Network") != 0 && std::chrono::steady_clock::now() < listedUntil)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(CountThreadsNamed("Network"), 0);
}

TEST(MtClientServerNetworkInterfaceLifeTest, ABoundTimerHandlerOutlivesTheStopWithItsReactorForgotten)
{
    // A service client's handler on the network reactor, cancelled and
    // destroyed after the network thread deleted that reactor; with the
    // interface still there, then with the interface gone first.
    NET::Initialize();
    for (const bool interfaceGoesFirst : {false, true}) {
        SCOPED_TRACE(interfaceGoesFirst);
        NET::Timer kept;
        NET::Timer dropped;
        auto connection = std::make_unique<NET::MtClientServerNetworkInterface>();
        auto handler = std::make_unique<NET::TimerHandler>(connection.get());
        ASSERT_EQ(handler->reactor(), connection->GetNetworkReactor());
        // 600000 ms are ten minutes, so neither timer fires during the test and any change to the
        // ids comes from the stop.
        const std::uint32_t keptId = handler->ScheduleTimer(&kept, 600000);
        const std::uint32_t droppedId = handler->ScheduleTimer(&dropped, 600000);
        ASSERT_NE(keptId, 0u);
        ASSERT_NE(droppedId, 0u);
        connection->Stop();
        // After the stop the handler has no reactor and no timers, and the id kept in the timer
        // object is back to 0. Cancelling an old id finds nothing and returns false.
        EXPECT_EQ(handler->reactor(), nullptr);
        EXPECT_EQ(handler->CountTimers(), 0u);
        EXPECT_EQ(kept.GetTimerId(), 0u);
        EXPECT_FALSE(handler->CancelTimer(droppedId));
        {
            TST::LogCapture capture;
            // The attempt returns 0 but still uses up an id: the two timers above took 1 and 2, so
            // the log names timer 3. Both rounds expect 3 because each creates its own handler.
            EXPECT_EQ(handler->ScheduleTimer(&kept, 10), 0u);
            EXPECT_TRUE(capture.Contains("[TimerHandler]: timer 3 not armed, its reactor is gone", "ERROR"));
            EXPECT_EQ(kept.GetTimerId(), 0u);
        }
        if (interfaceGoesFirst) {
            connection.reset();
            // The interface is gone at this point, so the handler has to answer from its own
            // state.
            EXPECT_FALSE(handler->CancelTimer(keptId));
        }
        // In the first round the interface is still there and is destroyed by the next line; in
        // the second that next reset does nothing.
        handler.reset();
        connection.reset();
    }
}

} // namespace
