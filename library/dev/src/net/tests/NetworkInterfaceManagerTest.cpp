/*
 * Pumps the process-wide manager and checks how long it waits and which interfaces it ticks
 * afterwards. An interface joins through its base constructor and leaves when destroyed; the
 * smallest inactivity timeout gives the period, and half of that limits the wait. The tests share
 * the one manager, so each has to leave it without interfaces. An interface made on another thread
 * gets no tick until Register() is called for it.
 */
#include "library/dev/src/net/NetworkInterfaceManager.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <ace/Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/net/tests/support/ReactorCall.h"
#include "library/dev/src/sys/GarbageCollector.h"

namespace {

class TestInterface : public NET::NetworkInterface
{
public:
    // The default of 1800000 ms is 30 minutes. Half of it is far above the bounds used here, so
    // such an interface shortens no wait.
    explicit TestInterface(std::uint64_t timeout = 1800000, std::function<void(TestInterface&)> onTick_ = {})
        : onTick(std::move(onTick_))
    {
        SetInactivityTimeout(timeout);
    }

    void Tick(std::uint64_t now) override
    {
        ticks.push_back(now);
        if (onTick)
            onTick(*this);
    }

    std::vector<std::uint64_t> ticks;
    std::function<void(TestInterface&)> onTick;
};

// The plain constructor of ACE_Time_Value takes seconds, so fractions go through msec().
ACE_Time_Value Milliseconds(long milliseconds)
{
    ACE_Time_Value value;
    value.msec(milliseconds);
    return value;
}

double SecondsOfPump(const ACE_Time_Value& bound)
{
    const auto start = std::chrono::steady_clock::now();
    NET::NetworkInterfaceManager::GetInstance()->HandleEvents(bound);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class NetworkInterfaceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NET::Initialize();
        // A leftover interface would change the period and the counts. Failing here keeps the test
        // body from running.
        ASSERT_EQ(manager->CountInterfaces(), 0u);
    }

    NET::NetworkInterfaceManager* const manager = NET::NetworkInterfaceManager::GetInstance();
};

} // namespace

TEST_F(NetworkInterfaceManagerTest, ThePeriodIsTheSmallestInactivityTimeout)
{
    // Timeouts are in milliseconds, so 10000 gives a period of 10 seconds. Each later step removes
    // or changes the smallest one and the period follows: 20, then 15, then max_time when just
    // endless is left.
    auto first = std::make_unique<TestInterface>(10000);
    auto second = std::make_unique<TestInterface>(20000);
    // Too large for 32 bits: not counted.
    auto endless = std::make_unique<TestInterface>(std::uint64_t(1) << 33);
    EXPECT_EQ(manager->GetPeriod(), ACE_Time_Value(10));
    first.reset();
    EXPECT_EQ(manager->GetPeriod(), ACE_Time_Value(20));
    second->SetInactivityTimeout(15000);
    EXPECT_EQ(manager->GetPeriod(), ACE_Time_Value(15));
    second.reset();
    EXPECT_EQ(manager->GetPeriod(), ACE_Time_Value::max_time);
    endless.reset();
    EXPECT_EQ(manager->GetPeriod(), ACE_Time_Value::max_time);
}

TEST_F(NetworkInterfaceManagerTest, ThePumpWaitsHalfThePeriodOrTheBoundWhenSmaller)
{
    // Without interfaces there is no period to halve: the bound counts, cut to 86400 seconds, one
    // day.
    EXPECT_EQ(manager->GetWaitFor(ACE_Time_Value(100000)), ACE_Time_Value(86400));
    EXPECT_EQ(manager->GetWaitFor(ACE_Time_Value(2)), ACE_Time_Value(2));

    // Half the period is 5 s, so a bound of 10 s is cut to 5 and one of 4999 ms, just below the
    // limit, is kept.
    TestInterface tenSeconds(10000);
    const struct
    {
        ACE_Time_Value bound;
        ACE_Time_Value wait;
    } rows[] = {
        {ACE_Time_Value(1), ACE_Time_Value(1)},
        {ACE_Time_Value(10), ACE_Time_Value(5)},
        {ACE_Time_Value::zero, ACE_Time_Value::zero},
        {Milliseconds(4999), Milliseconds(4999)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bound.msec());
        EXPECT_EQ(manager->GetWaitFor(row.bound), row.wait);
    }
    {
        // Half of 1001 ms is 500.5, cut to whole milliseconds. The block destroys it, so the pumps
        // below work with the 10 seconds again.
        TestInterface odd(1001);
        EXPECT_EQ(manager->GetWaitFor(ACE_Time_Value(10)), Milliseconds(500));
    }

    // The pass really waits that long, no more.
    // (The upper limits leave room for a busy machine.)
    EXPECT_LT(SecondsOfPump(ACE_Time_Value::zero), 0.3);
    const double boundOfOneSecond = SecondsOfPump(ACE_Time_Value(1));
    EXPECT_GT(boundOfOneSecond, 0.95);
    EXPECT_LT(boundOfOneSecond, 2.0);
}

TEST_F(NetworkInterfaceManagerTest, ABoundLongerThanHalfThePeriodWaitsHalfThePeriod)
{
    // Half the period is 0.1 s and the bound 10 s, so the measured time tells which of them was
    // used.
    TestInterface shortOne(200);
    const double halfPeriod = SecondsOfPump(ACE_Time_Value(10));
    EXPECT_GT(halfPeriod, 0.095);
    EXPECT_LT(halfPeriod, 0.8);
}

TEST_F(NetworkInterfaceManagerTest, EveryInterfaceIsTickedOnceAfterThePass)
{
    TestInterface a;
    TestInterface b;
    const std::uint64_t before = NET::GetTime();
    EXPECT_EQ(manager->HandleEvents(ACE_Time_Value::zero), 0);
    const std::uint64_t after = NET::GetTime();
    ASSERT_EQ(a.ticks.size(), 1u);
    ASSERT_EQ(b.ticks.size(), 1u);
    EXPECT_EQ(a.ticks[0], b.ticks[0]);
    EXPECT_GE(a.ticks[0], before);
    EXPECT_LE(a.ticks[0], after);
}

// The pump runs every frame, and the city's client holds a score of
// interfaces: a pass with nothing to read takes nothing from the heap.
TEST_F(NetworkInterfaceManagerTest, APassOverTwentyInterfacesTakesNoHeapBlock)
{
    // Counts in an int, since the vector in TestInterface would take heap memory during a tick and
    // spoil the measurement.
    struct Counting : NET::NetworkInterface
    {
        void Tick(std::uint64_t) override { ++ticks; }
        int ticks = 0;
    };
    std::vector<std::unique_ptr<Counting>> interfaces;
    for (int i = 0; i < 20; ++i)
        interfaces.push_back(std::make_unique<Counting>());
    // One pass outside the measurement, so memory taken on a first pass is not counted. With the
    // 50 below it makes 51 ticks.
    manager->HandleEvents(ACE_Time_Value::zero);
    const std::uint64_t before = SYS::GarbageCollector::CountBytesTakenOnThisThread();
    for (int i = 0; i < 50; ++i)
        manager->HandleEvents(ACE_Time_Value::zero);
    EXPECT_EQ(SYS::GarbageCollector::CountBytesTakenOnThisThread() - before, 0u);
    for (const auto& each : interfaces)
        EXPECT_EQ(each->ticks, 51);
}

TEST_F(NetworkInterfaceManagerTest, TicksMayCreateAndDestroyInterfaces)
{
    // Whichever ticks first destroys the other, which is then not ticked;
    // it also creates a third one, ticked from the next pump on.
    std::unique_ptr<TestInterface> first;
    std::unique_ptr<TestInterface> second;
    std::unique_ptr<TestInterface> created;
    int ticks = 0;
    // In the second pump the survivor resets a pointer that is already empty. created has no
    // callback, so ticks counts the first two alone: 1, then 2.
    const auto onTick = [&](TestInterface& self) {
        ++ticks;
        if (&self == first.get())
            second.reset();
        else if (&self == second.get())
            first.reset();
        if (!created)
            created = std::make_unique<TestInterface>();
    };
    first = std::make_unique<TestInterface>(1800000, onTick);
    second = std::make_unique<TestInterface>(1800000, onTick);

    manager->HandleEvents(ACE_Time_Value::zero);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(bool(first) + bool(second), 1);
    ASSERT_TRUE(created);
    EXPECT_TRUE(created->ticks.empty());
    EXPECT_EQ(manager->CountInterfaces(), 2u);

    manager->HandleEvents(ACE_Time_Value::zero);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(created->ticks.size(), 1u);
}

TEST_F(NetworkInterfaceManagerTest, ChangesAskedByAHandlerApplyWhenThePassReturns)
{
    auto doomed = std::make_unique<TestInterface>(30000);
    TestInterface kept(40000);
    std::unique_ptr<TestInterface> created;
    std::size_t countDuringPass = 0;
    // None of the three changes may wait for the manager, or the pass would not end. The 99 is
    // stored last and so shows that all of them returned.
    NETTEST::ReactorCall call([&] {
        // The pumping thread holds the manager and waits for this pass.
        created = std::make_unique<TestInterface>(5000);
        doomed.reset();
        kept.SetInactivityTimeout(4000);
        countDuringPass = 99;
    });
    call.Schedule(ACE_Reactor::instance());
    // At most 20 passes of up to 50 ms. The loop ends with the pass that ran the callback, hence
    // the single tick of created.
    for (int i = 0; i < 20 && !call.HasRun(); ++i)
        manager->HandleEvents(Milliseconds(50));
    ASSERT_TRUE(call.HasRun());
    EXPECT_EQ(countDuringPass, 99u);
    EXPECT_EQ(manager->CountInterfaces(), 2u);
    // The smaller of 4000 for kept and 5000 for created; destroying created therefore changes
    // nothing.
    EXPECT_EQ(manager->GetPeriod(), ACE_Time_Value(4));
    // The interface created in the pass was ticked after it.
    EXPECT_EQ(created->ticks.size(), 1u);
    created.reset();
    EXPECT_EQ(manager->GetPeriod(), ACE_Time_Value(4));
}

namespace {

// Its constructor goes on after the base one has registered it, until told.
class SlowlyBuilt : public NET::NetworkInterface
{
public:
    SlowlyBuilt(std::atomic<bool>& started, std::atomic<bool>& release)
    {
        started = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        whole = true;
    }
    void Tick(std::uint64_t) override
    {
        ++ticks;
        if (!whole)
            ++ticksWhileBuilt;
    }

    std::atomic<int> ticks{0};
    std::atomic<int> ticksWhileBuilt{0};

private:
    // Not atomic: the making thread writes it and Tick() reads it on the pumping thread, so the
    // test joins the maker before the first tick.
    bool whole = false;
};

} // namespace

TEST_F(NetworkInterfaceManagerTest, AnInterfaceMadeOnAnotherThreadIsTickedOnlyOnceRegistered)
{
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::unique_ptr<SlowlyBuilt> made;
    std::atomic<bool> built{false};
    std::thread maker([&] {
        made = std::make_unique<SlowlyBuilt>(started, release);
        built = true;
    });
    while (!started)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The maker is still inside the constructor during these passes, and a tick would reach a
    // half-built object.
    for (int i = 0; i < 5; ++i)
        manager->HandleEvents(ACE_Time_Value::zero);
    release = true;
    maker.join();
    ASSERT_TRUE(built);
    EXPECT_EQ(made->ticksWhileBuilt.load(), 0);
    // Whole, but made elsewhere: ticked once its maker says so.
    manager->HandleEvents(ACE_Time_Value::zero);
    EXPECT_EQ(made->ticks.load(), 0);
    made->Register();
    manager->HandleEvents(ACE_Time_Value::zero);
    EXPECT_EQ(made->ticks.load(), 1);
    made.reset();
    EXPECT_EQ(manager->CountInterfaces(), 0u);
}
