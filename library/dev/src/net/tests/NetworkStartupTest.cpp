/*
 * Checks how the network layer starts, where its callbacks run and how a failed start is reported.
 * NET::Initialize() sets up a process-wide reactor and protocol repository, which several tests
 * share and must leave as they found them. A pass is asked for by any thread but runs on the
 * reactor's own thread, "NET Coroutine", while the caller waits for its end. The helpers therefore
 * note the name of the thread that called them, and the tests read it between passes.
 */
#include "library/dev/src/net/Network.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <ace/Reactor.h>
#include <ace/SOCK_Dgram.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/NetLog.h"
#include "library/dev/src/net/NetworkInterfaceManager.h"
#include "library/dev/src/net/Protocol.h"
#include "library/dev/src/net/ProtocolRepository.h"
#include "library/dev/src/net/SelectReactorInThread.h"
#include "library/dev/src/net/tests/support/ReactorCall.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Reads the datagrams of a socket on 127.0.0.1, noting the reading thread.
class DatagramReader : public ACE_Event_Handler
{
public:
    // Port 0 lets the system choose a free one, so GetAddress() has to ask the socket which it
    // became.
    DatagramReader() { socket.open(ACE_INET_Addr(static_cast<u_short>(0), "127.0.0.1")); }
    ~DatagramReader() override { socket.close(); }

    ACE_INET_Addr GetAddress() const
    {
        ACE_INET_Addr address;
        socket.get_local_addr(address);
        return address;
    }
    // register_handler() is called without a handle and asks the handler for it through this
    // method.
    ACE_HANDLE get_handle() const override { return socket.get_handle(); }
    // Writes the thread name first and `done` last, with a pause between. A pump that returned
    // during the pause would see a name without `done`, which the tests look for.
    int handle_input(ACE_HANDLE) override
    {
        char buffer[64];
        ACE_INET_Addr from;
        if (socket.recv(buffer, sizeof buffer, from) > 0) {
            thread = NETTEST::CurrentThreadName();
            // The pumping thread waits for the end of the pass.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            done = true;
        }
        // 0 keeps the handler registered; -1 would make the reactor remove it.
        return 0;
    }

    ACE_SOCK_Dgram socket;
    std::string thread;
    // Atomic because it is written on the reactor's thread and polled from the pumping one.
    std::atomic<bool> done{false};
};

// Pumps until `condition` holds, at most about two seconds.
template <class Condition>
bool PumpUntil(Condition condition)
{
    // 40 passes of 50000 microseconds make up the two seconds. The condition is tested before each
    // pass, so one that already holds pumps nothing.
    for (int i = 0; i < 40 && !condition(); ++i)
        NET::NetworkInterfaceManager::GetInstance()->HandleEvents(ACE_Time_Value(0, 50000));
    // Tested once more, since the last pass may have been the one that fulfilled it.
    return condition();
}

} // namespace

TEST(NetworkStartupTest, TheLayerStartsOnce)
{
    std::vector<std::thread> starters;
    // Four threads call Initialize() at once. Everything below has to look as if one call had been
    // made.
    for (int i = 0; i < 4; ++i)
        starters.emplace_back([] { NET::Initialize(); });
    for (std::thread& starter : starters)
        starter.join();

    ACE_Reactor* const reactor = ACE_Reactor::instance();
    // The cast yields null for any other implementation, so this proves that passes go to a thread
    // of their own.
    ASSERT_NE(dynamic_cast<NET::SelectReactorInThread*>(reactor->implementation()), nullptr);
    NET::ProtocolRepository* const repository = NET::ProtocolRepository::GetInstance();
    NET::Protocol* const stack = repository->GetProtocol("NET");
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(repository->GetDefaultProtocol(), stack);
    EXPECT_NE(dynamic_cast<const NET::Brisk_TransportProtocolT<unsigned short>*>(&stack->GetTransportProtocol()),
              nullptr);
    EXPECT_NE(dynamic_cast<const NET::Brisk_SessionProtocol*>(&stack->GetSessionProtocol()), nullptr);
    EXPECT_NE(dynamic_cast<const NET::Brisk_ApplicationProtocolT<unsigned short>*>(&stack->GetApplicationProtocol()),
              nullptr);

    // A further call must neither replace the reactor nor the stack, as pointers to both are
    // already held elsewhere.
    NET::Initialize();
    EXPECT_EQ(ACE_Reactor::instance(), reactor);
    EXPECT_EQ(repository->GetProtocol("NET"), stack);
    EXPECT_EQ(repository->GetDefaultProtocol(), stack);
}

TEST(NetworkStartupTest, AStackNameKeepsItsFirstStack)
{
    NET::Initialize();
    NET::ProtocolRepository* const repository = NET::ProtocolRepository::GetInstance();
    NET::Protocol* const stack = repository->GetProtocol("NET");
    // A name that is taken is refused with false, and the stack already registered stays.
    EXPECT_FALSE(repository->AddProtocol("NET", NET::Protocol::CreateDefault()));
    EXPECT_EQ(repository->GetProtocol("NET"), stack);

    auto other = NET::Protocol::CreateDefault();
    // Taken before the move, because `other` is null afterwards.
    NET::Protocol* const otherStack = other.get();
    EXPECT_TRUE(repository->AddProtocol("Other", std::move(other)));
    EXPECT_EQ(repository->GetProtocol("Other"), otherStack);
    // Also restores the shared repository: if "Other" stayed, adding it again in a repeated run
    // would return false.
    repository->RemoveProtocol("Other");
    // Removing an unknown name does nothing, and the checks after it show that the other entries
    // are untouched.
    repository->RemoveProtocol("Never added");
    EXPECT_EQ(repository->GetProtocol("Other"), nullptr);
    EXPECT_EQ(repository->GetProtocol("NET"), stack);
}

TEST(NetworkStartupTest, HandlersAndTimersRunOnTheReactorThreadWhileThePumpWaits)
{
    NET::Initialize();
    ACE_Reactor* const reactor = ACE_Reactor::instance();
    const std::string pumpThread = NETTEST::CurrentThreadName();
    // If both threads had the same name, the comparisons below would prove nothing.
    ASSERT_NE(pumpThread, "NET Coroutine");

    DatagramReader reader;
    ASSERT_EQ(reactor->register_handler(&reader, ACE_Event_Handler::READ_MASK), 0);
    std::string timerThread;
    std::atomic<bool> timerDone{false};
    // Follows the same pattern as the reader: name, pause, flag, so that a pass returning too
    // early is noticed for timers as well.
    NETTEST::ReactorCall timer([&] {
        timerThread = NETTEST::CurrentThreadName();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        timerDone = true;
    });
    timer.Schedule(reactor);

    ACE_SOCK_Dgram sender(ACE_INET_Addr(static_cast<u_short>(0), "127.0.0.1"));
    ASSERT_EQ(sender.send("ping", 4, reader.GetAddress()), 4);

    // Socket and timer may be served in different passes, hence the loop until both are done.
    for (int i = 0; i < 40 && !(reader.done && timerDone); ++i) {
        NET::NetworkInterfaceManager::GetInstance()->HandleEvents(ACE_Time_Value(0, 50000));
        // A pass never outlives the pump's call.
        EXPECT_EQ(reader.thread.empty(), !reader.done);
        EXPECT_EQ(timerThread.empty(), !timerDone);
    }
    EXPECT_EQ(reader.thread, "NET Coroutine");
    EXPECT_EQ(timerThread, "NET Coroutine");

    // Any thread may pump: the pass still runs there.
    std::string otherTimerThread;
    NETTEST::ReactorCall otherTimer([&] { otherTimerThread = NETTEST::CurrentThreadName(); });
    otherTimer.Schedule(reactor);
    // The condition is evaluated on the new thread, and join() makes the name written by the timer
    // readable here.
    std::thread pumper([&] { PumpUntil([&] { return otherTimer.HasRun(); }); });
    pumper.join();
    EXPECT_EQ(otherTimerThread, "NET Coroutine");

    // The reader lives on the stack, so the reactor has to let go of it before the test returns.
    // DONT_CALL suppresses the handle_close() callback.
    reactor->remove_handler(&reader, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL);
    sender.close();
}

// A pass that may not wait is not handed over when it would find nothing;
// whatever is ready still reaches the reactor's thread through it.
TEST(NetworkStartupTest, PassesThatMayNotWaitStillDeliverWhatIsReady)
{
    // A reactor of its own, which the test deletes at the end.
    ACE_Reactor* const reactor = NET::CreateReactor();
    DatagramReader reader;
    ASSERT_EQ(reactor->register_handler(&reader, ACE_Event_Handler::READ_MASK), 0);
    // Nothing ready: a pass that runs nothing.
    for (int i = 0; i < 3; ++i) {
        // Zero by default, so the pass may not wait. It is declared inside the loop because
        // handle_events() takes it by reference and may change it.
        ACE_Time_Value none;
        EXPECT_EQ(reactor->handle_events(none), 0);
    }
    EXPECT_TRUE(reader.thread.empty());

    // Zero-wait passes, for at most two seconds, until the condition holds.
    const auto pumpUntil = [&](const std::function<bool()>& condition) {
        // Passes that do not wait take almost no time, so the limit has to be a deadline instead
        // of a number of rounds.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!condition() && std::chrono::steady_clock::now() < end) {
            ACE_Time_Value none;
            reactor->handle_events(none);
        }
        return condition();
    };
    // Each alone: a due timer, a ready socket, a notification.
    std::string timerThread;
    NETTEST::ReactorCall timer([&] { timerThread = NETTEST::CurrentThreadName(); });
    timer.Schedule(reactor);
    EXPECT_TRUE(pumpUntil([&] { return timer.HasRun(); }));
    EXPECT_EQ(timerThread, "NET Coroutine");
    // Nothing was sent yet: the timer alone must have got the pass through to the reactor's
    // thread.
    EXPECT_TRUE(reader.thread.empty());

    ACE_SOCK_Dgram sender(ACE_INET_Addr(static_cast<u_short>(0), "127.0.0.1"));
    ASSERT_EQ(sender.send("ping", 4, reader.GetAddress()), 4);
    EXPECT_TRUE(pumpUntil([&] { return reader.done.load(); }));
    EXPECT_EQ(reader.thread, "NET Coroutine");

    std::string notifiedThread;
    // EXCEPT_MASK in the notification leads to handle_exception(), which notes the thread like the
    // other helpers.
    class Notified : public ACE_Event_Handler
    {
    public:
        explicit Notified(std::string& thread_) : thread(thread_) {}
        int handle_exception(ACE_HANDLE) override
        {
            thread = NETTEST::CurrentThreadName();
            return 0;
        }
        std::string& thread;
    } notice(notifiedThread);
    ASSERT_EQ(reactor->notify(&notice, ACE_Event_Handler::EXCEPT_MASK), 0);
    EXPECT_TRUE(pumpUntil([&] { return !notifiedThread.empty(); }));
    EXPECT_EQ(notifiedThread, "NET Coroutine");
    // The many passes since then must not have run the timer a second time.
    EXPECT_EQ(timer.GetRuns(), 1);

    // Timer and reader are taken off while the reactor still exists, and only then is it deleted.
    timer.Cancel();
    reactor->remove_handler(&reader, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL);
    sender.close();
    delete reactor;
}

TEST(NetworkStartupTest, AGivenImplementationIsWrapped)
{
    ACE_Select_Reactor* const implementation = new ACE_Select_Reactor;
    ACE_Reactor* const reactor = NET::CreateReactor(0, implementation);
    EXPECT_EQ(reactor->implementation(), implementation);
    // Only the reactor is deleted here; the implementation was handed over to it.
    delete reactor;
}

TEST(NetworkStartupTest, AThreadedReactorCanBeDeletedAfterItsPasses)
{
    ACE_Reactor* const reactor = NET::CreateReactor();
    NETTEST::ReactorCall call([] {});
    call.Schedule(reactor);
    // At most 20 passes of 50 ms, about one second. The reactor's thread has then really run a
    // pass before the deletion.
    for (int i = 0; i < 20 && !call.HasRun(); ++i) {
        ACE_Time_Value wait(0, 50000);
        reactor->handle_events(wait);
    }
    EXPECT_TRUE(call.HasRun());
    call.Cancel();
    delete reactor;
}

// The sanitizers test whether memory can be read through a pipe of their
// own: with no descriptor left they report sound objects as broken (seen on
// the reactor thread's first wait, even with its types checked beforehand).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Tested in a nested #if because a compiler without __has_feature could not parse the call, even
// behind a defined() in the same condition.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST(NetworkStartupDeathTest, AReactorThatCannotStartIsReported)
{
    if (kSanitized)
        GTEST_SKIP() << "the sanitizers need descriptors of their own";
    // The statement runs in a child process, so the lowered descriptor limit ends with it and does
    // not reach the other tests.
    EXPECT_EXIT(
        {
            TST::LogCapture capture;
            SYS_LOG_ERROR(NET::GetLogger(), "NetworkStartupTest", "A line before the limit");
            try {
                // Logging, throwing and searching the capture are each done once beforehand, so
                // that whatever they open on first use is open before the limit falls.
                throw std::runtime_error("an error before the limit");
            } catch (const std::runtime_error& e) {
                capture.Contains(e.what());
            }
            // No descriptor left for the reactor's notification pipe, and no
            // raising the limit again (the reactor tries).
            const int lowest = ::dup(0);
            ::close(lowest);
            rlimit limit;
            ::getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = limit.rlim_max = rlim_t(lowest);
            ::setrlimit(RLIMIT_NOFILE, &limit);
            try {
                // dup() gave the lowest free number, say 7 with 0 to 6 open. A limit of 7 allows
                // only numbers below 7, so opening another descriptor fails with error 24.
                NET::CreateReactor();
            } catch (const std::runtime_error& e) {
                // The cause from the system is found only in the log line; the exception carries a
                // general text, checked separately.
                const bool reported = capture.Contains(
                    "Reactor initialization error ! Please check your firewall or Network interface configuration "
                    "(Too many open files (code 24))",
                    "ERROR", "Quarrow.NET");
                const bool text =
                    std::string(e.what())
                    == "Unable to initialize Network, please check your firewall or interface configuration";
                // Exit code 0 means both texts were right, 2 that one was wrong, and 1 further
                // down that nothing was thrown. The dump on stderr shows which text differed.
                if (!reported || !text)
                    std::fprintf(stderr, "%s: %s\n", e.what(), capture.Dump().c_str());
                ::_exit(reported && text ? 0 : 2);
            }
            ::_exit(1);
        },
        ::testing::ExitedWithCode(0), "");
}
