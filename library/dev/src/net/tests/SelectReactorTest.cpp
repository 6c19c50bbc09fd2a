#include "library/dev/src/net/SelectReactor.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <ace/Reactor.h>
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

} // namespace
