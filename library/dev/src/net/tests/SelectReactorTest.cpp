#include "library/dev/src/net/SelectReactor.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <csignal>
#include <cstdlib>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <ace/Thread.h>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class FiredTimer : public ACE_Event_Handler
{
public:
    int handle_timeout(const ACE_Time_Value&, const void*) override
    {
        fired.store(true);
        return 0;
    }
    std::atomic<bool> fired{false};
};

// A handler that, once dispatched, waits until the test lets it go: the
// stand-in for a handler waiting on a lock another thread holds.
class HeldHandler : public ACE_Event_Handler
{
public:
    int handle_exception(ACE_HANDLE) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
        return 0;
    }
    void WaitEntered()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return entered; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
};

class SelectReactorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loop = std::thread([this] {
            reactor.owner(ACE_Thread::self());
            started.set_value();
            while (!stop.load()) {
                ACE_Time_Value wait(30);
                reactor.handle_events(&wait);
            }
        });
        started.get_future().wait();
    }
    void TearDown() override
    {
        stop.store(true);
        reactor.notify();
        loop.join();
    }

    ACE_Reactor reactor{new NET::SelectReactor, true};
    std::promise<void> started;
    std::atomic<bool> stop{false};
    std::thread loop;
};

TEST_F(SelectReactorTest, ATimerIsArmedWhileTheReactorThreadWaitsInADispatch)
{
    HeldHandler held;
    FiredTimer timer;
    reactor.notify(&held);
    held.WaitEntered();
    auto arming = std::async(std::launch::async, [&] { return reactor.schedule_timer(&timer, nullptr, ACE_Time_Value(0, 1000)); });
    const bool armed = arming.wait_for(60s) == std::future_status::ready;
    held.Release();
    EXPECT_TRUE(armed) << "arming waited for the dispatch to end";
    EXPECT_NE(arming.get(), -1);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!timer.fired.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(timer.fired.load());
}

TEST_F(SelectReactorTest, ATimerArmedFromAnotherThreadShortensTheWaitInSelect)
{
    // The loop waits 30 s at a time; the timer must not wait for that.
    std::this_thread::sleep_for(50ms);
    FiredTimer timer;
    const auto armedAt = std::chrono::steady_clock::now();
    ASSERT_NE(reactor.schedule_timer(&timer, nullptr, ACE_Time_Value(0, 20000)), -1);
    while (!timer.fired.load() && std::chrono::steady_clock::now() - armedAt < 20s)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(timer.fired.load());
    // Well before the 30 s the loop would otherwise wait.
    EXPECT_LT(std::chrono::steady_clock::now() - armedAt, 20s);
}

TEST_F(SelectReactorTest, ATimerIsCancelledWhileTheReactorThreadWaitsInADispatch)
{
    HeldHandler held;
    FiredTimer timer;
    const long id = reactor.schedule_timer(&timer, nullptr, ACE_Time_Value(30));
    ASSERT_NE(id, -1);
    reactor.notify(&held);
    held.WaitEntered();
    auto cancelling = std::async(std::launch::async, [&] { return reactor.cancel_timer(id, nullptr, 1); });
    const bool cancelled = cancelling.wait_for(60s) == std::future_status::ready;
    held.Release();
    EXPECT_TRUE(cancelled) << "the cancel waited for the dispatch to end";
    EXPECT_EQ(cancelling.get(), 1);
    EXPECT_EQ(reactor.cancel_timer(id, nullptr, 1), 0) << "gone from the queue";
}

TEST_F(SelectReactorTest, ACancelledTimerDoesNotFire)
{
    FiredTimer timer;
    FiredTimer later;
    const long id = reactor.schedule_timer(&timer, nullptr, ACE_Time_Value(0, 50000));
    ASSERT_NE(id, -1);
    EXPECT_EQ(reactor.cancel_timer(id, nullptr, 1), 1);
    // Timers fire in the order of their times: once a later one has, the
    // cancelled one would have too.
    ASSERT_NE(reactor.schedule_timer(&later, nullptr, ACE_Time_Value(0, 100000)), -1);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!later.fired.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(later.fired.load());
    EXPECT_FALSE(timer.fired.load());
}

// The incremental collector write-protects the pages of the collected heap,
// where operator new puts a reactor, and un-protects one from its fault
// handler at the first store. Here the reactor stands in pages of its own,
// protected by the handler's input, which returns -1: the reactor's removal
// of the handler then stores into its handle sets, and the fault handler
// un-protects the pages as the collector's does.
void* protectedPages = nullptr;
std::size_t protectedSize = 0;

void UnprotectOnFault(int, siginfo_t*, void*)
{
    ::mprotect(protectedPages, protectedSize, PROT_READ | PROT_WRITE);
}

class ProtectingHandler : public ACE_Event_Handler
{
public:
    explicit ProtectingHandler(ACE_HANDLE handle_) : handle(handle_) {}
    ACE_HANDLE get_handle() const override { return handle; }
    int handle_input(ACE_HANDLE) override
    {
        ::mprotect(protectedPages, protectedSize, PROT_READ);
        return -1;
    }
    int handle_close(ACE_HANDLE, ACE_Reactor_Mask) override
    {
        closed = true;
        return 0;
    }
    ACE_HANDLE handle;
    bool closed = false;
};

// Exits 0 once the handler is removed and closed.
template <class Reactor>
void RemoveAHandlerFromWriteProtectedPages()
{
    protectedSize = (sizeof(Reactor) + 4095) / 4096 * 4096;
    protectedPages = ::mmap(nullptr, protectedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (protectedPages == MAP_FAILED)
        std::_Exit(2);
    auto* const implementation = new (protectedPages) Reactor;
    ACE_Reactor reactor(implementation, false);
    int pipe[2];
    if (::pipe(pipe) != 0 || ::write(pipe[1], "x", 1) != 1)
        std::_Exit(2);
    ProtectingHandler handler(pipe[0]);
    if (reactor.register_handler(&handler, ACE_Event_Handler::READ_MASK) != 0)
        std::_Exit(2);
    struct sigaction action = {};
    action.sa_sigaction = &UnprotectOnFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGSEGV, &action, nullptr);
    ACE_Time_Value wait(10);
    reactor.handle_events(&wait);
    std::_Exit(handler.closed ? 0 : 3);
}

// ACE's own select reactor holds every signal while it stores into its
// handle sets: the fault cannot reach the handler and ends the process. This
// layer's holds none (the clock synchroniser's thread used ACE's, and its
// refused first request's removal ended the client now and then).
TEST(SelectReactorSignalsTest, AStoreIntoWriteProtectedPagesReachesTheFaultHandler)
{
    EXPECT_EXIT(RemoveAHandlerFromWriteProtectedPages<NET::SelectReactor>(), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(RemoveAHandlerFromWriteProtectedPages<ACE_Select_Reactor>(), testing::KilledBySignal(SIGSEGV), "");
}

} // namespace
