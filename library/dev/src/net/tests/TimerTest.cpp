/*
 * Tests timers, request retransmission and the queue that recognises repeated requests. The
 * handler tests schedule recording timers, move a hand-driven clock and run reactor passes, then
 * compare the recorded ids with those expected. One test uses a real reactor pumped by its own
 * thread, because it needs a cancel to overlap a running callback. The retransmission tests leave
 * the reactor out: they call the expiry method directly and read what the recording interface was
 * asked to send.
 */
#include "library/dev/src/net/Timer.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <ace/Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/net/NetworkInterfaceManager.h"
#include "library/dev/src/net/Retransmitter.h"
#include "library/dev/src/net/SelectReactorInThread.h"
#include "library/dev/src/net/testing/ManualClockSource.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/WaitUntil.h"

namespace {

// Notes the id of each firing. A period of 0 makes a one-shot, and a repeat count of -1 sets no
// limit.
class RecordingTimer : public NET::Timer
{
public:
    explicit RecordingTimer(std::uint64_t period_ = 0, std::int32_t repeats = -1)
    {
        period = period_;
        repeatCount = repeats;
    }
    void HandleScheduledEvent(std::uint32_t timerId) override
    {
        // The id is stored before the hook runs, so a hook that looks at ids.size() already counts
        // the firing it is in: 1 during the first.
        ids.push_back(timerId);
        if (onFire)
            onFire();
    }

    std::vector<std::uint32_t> ids;
    std::function<void()> onFire;
};

class RecordingInterface : public NET::NetworkInterface
{
public:
    explicit RecordingInterface(ACE_Reactor* reactor = nullptr)
        : NET::NetworkInterface(reactor)
    {
    }
    // Counts the call, then lets the base class run the timer, so a test can tell that a firing
    // came by way of the interface and still see it arrive.
    void RunScheduledEvent(NET::Timer* timer, std::uint32_t timerId) override
    {
        ++runs;
        NET::NetworkInterface::RunScheduledEvent(timer, timerId);
    }
    // Keeps a copy of the message with its stream and does not call the base class, so no test
    // needs a connection.
    void PushMessageToStream(std::uint32_t streamId, NET::Message& message) override
    {
        sent.emplace_back(streamId, message);
    }

    int runs = 0;
    std::vector<std::pair<std::uint32_t, NET::Message>> sent;
};

class NetTimerTest : public ::testing::Test
{
protected:
    void SetUp() override { NET::Initialize(); }
};

// Timers on a reactor whose time of day the test moves; the plain handler
// works on it as the process-wide reactor.
class TimerHandlerTest : public ::testing::Test
{
protected:
    // As a fixture member the clock outlives the handlers declared in a test body, so its reactor
    // is still there when they are destroyed.
    NETTEST::ManualTimerClock clock{true};
};

TEST_F(TimerHandlerTest, IdsCountUpNeverReusedAndAOneShotFiresOnceThenIsForgotten)
{
    NET::TimerHandler handler;
    EXPECT_EQ(handler.reactor(), clock.GetReactor());
    RecordingTimer first, second, third;
    EXPECT_EQ(handler.ScheduleTimer(&first, 10), 1u);
    EXPECT_EQ(handler.ScheduleTimer(&second, 30), 2u);
    EXPECT_EQ(handler.ScheduleTimer(&third, 30), 3u);
    EXPECT_EQ(first.GetTimerId(), 1u);
    // Cancelled before the clock moves. The third timer has the same delay of 30 ms, so its later
    // firing shows that the cancel took out one id and not everything due at that moment.
    EXPECT_TRUE(handler.CancelTimer(2));

    // The delay is 10 ms: nothing may fire at 9, and the one further millisecond makes the timer
    // due.
    clock.Advance(9);
    clock.RunPass();
    EXPECT_TRUE(first.ids.empty());
    clock.Advance(1);
    clock.RunPass();
    EXPECT_EQ(first.ids, std::vector<std::uint32_t>{1});
    EXPECT_FALSE(handler.IsScheduled(1));
    clock.RunFor(100, 10);
    EXPECT_EQ(first.ids, std::vector<std::uint32_t>{1});
    EXPECT_TRUE(second.ids.empty());
    EXPECT_EQ(third.ids, std::vector<std::uint32_t>{3});
    EXPECT_EQ(handler.CountTimers(), 0u);

    // A finished timer may be scheduled again, under a new id.
    EXPECT_EQ(handler.ScheduleTimer(&first, 0), 4u);
    clock.RunPass();
    EXPECT_EQ(first.ids, (std::vector<std::uint32_t>{1, 4}));
}

TEST_F(TimerHandlerTest, RepeatCountTwoFiresTwiceAndTheThirdExpiryRemovesItSilently)
{
    // With a period of 5 and a limit of 2 the timer fires at 0 and 5 ms. The expiry at 10 ms calls
    // nothing and only removes it.
    NET::TimerHandler handler;
    RecordingTimer timer(5, 2);
    const std::uint32_t id = handler.ScheduleTimer(&timer, 0);
    clock.RunPass();
    EXPECT_EQ(timer.ids, std::vector<std::uint32_t>{id});
    clock.Advance(5);
    clock.RunPass();
    EXPECT_EQ(timer.ids, (std::vector<std::uint32_t>{id, id}));
    EXPECT_EQ(timer.GetRepeatCount(), 0);
    // The count is already 0 here, but the id stays scheduled until the next expiry finds nothing
    // left to do.
    EXPECT_TRUE(handler.IsScheduled(id));
    clock.Advance(5);
    clock.RunPass();
    EXPECT_EQ(timer.ids.size(), 2u);
    EXPECT_FALSE(handler.IsScheduled(id));

    // Without a limit it goes on under the same id.
    RecordingTimer endless(5);
    const std::uint32_t other = handler.ScheduleTimer(&endless, 5);
    clock.RunFor(50);
    // 50 ms at a period of 5 give ten firings. The round brackets matter: they build ten copies of
    // the id, where braces would build a list of two numbers.
    EXPECT_EQ(endless.ids, std::vector<std::uint32_t>(10, other));
    EXPECT_EQ(endless.GetRepeatCount(), -1);
}

TEST_F(TimerHandlerTest, CancelTellsWhetherTheIdWasScheduledAndClearsTheTimersId)
{
    NET::TimerHandler handler;
    RecordingTimer timer(5);
    // 0 is what an unscheduled timer reports as its id, so cancelling it has to be a harmless
    // miss, like the unknown 42.
    EXPECT_FALSE(handler.CancelTimer(0));
    EXPECT_FALSE(handler.CancelTimer(42));
    const std::uint32_t id = handler.ScheduleTimer(&timer, 5);
    EXPECT_TRUE(handler.CancelTimer(id));
    EXPECT_EQ(timer.GetTimerId(), 0u);
    EXPECT_FALSE(handler.CancelTimer(id));
    clock.RunFor(50);
    EXPECT_TRUE(timer.ids.empty());
}

TEST_F(TimerHandlerTest, ACallbackMayScheduleAndCancelOnItsOwnHandler)
{
    NET::TimerHandler handler;
    RecordingTimer periodic(10), victim, follower;
    std::uint32_t victimId = 0;
    // Captures by reference, since victimId gets its value only after this function is made. The
    // first firing, at 10 ms, cancels the victim due at 15 and schedules the follower, which takes
    // id 3. The third, at 30 ms, cancels the periodic timer from within its own callback.
    periodic.onFire = [&] {
        if (periodic.ids.size() == 1) {
            EXPECT_TRUE(handler.CancelTimer(victimId));
            handler.ScheduleTimer(&follower, 0);
        }
        if (periodic.ids.size() == 3) {
            EXPECT_TRUE(handler.CancelTimer(periodic.GetTimerId()));
        }
    };
    const std::uint32_t id = handler.ScheduleTimer(&periodic, 10);
    victimId = handler.ScheduleTimer(&victim, 15);
    clock.RunFor(100);
    // Three firings and no more, although 100 ms would hold ten: the cancel made inside the
    // callback also stops the rearming.
    EXPECT_EQ(periodic.ids, std::vector<std::uint32_t>(3, id));
    EXPECT_TRUE(victim.ids.empty());
    EXPECT_EQ(follower.ids, std::vector<std::uint32_t>{3});
    EXPECT_EQ(handler.CountTimers(), 0u);
}

TEST_F(TimerHandlerTest, DestroyingAHandlerWithArmedTimersGivesNoCallback)
{
    // Declared outside the block so that the timers outlive the handler. A late callback would
    // then show up in their lists and not touch a dead object.
    RecordingTimer oneShot, periodic(5);
    {
        NET::TimerHandler handler;
        handler.ScheduleTimer(&oneShot, 0);
        handler.ScheduleTimer(&periodic, 5);
    }
    clock.RunFor(50);
    EXPECT_TRUE(oneShot.ids.empty());
    EXPECT_TRUE(periodic.ids.empty());
}

TEST_F(TimerHandlerTest, TheInterfaceBoundFormCallsRunScheduledEventOnTheInterfacesReactor)
{
    RecordingInterface owner(clock.GetReactor());
    NET::TimerHandler handler(&owner);
    EXPECT_EQ(handler.reactor(), clock.GetReactor());
    RecordingTimer timer;
    const std::uint32_t id = handler.ScheduleTimer(&timer, 1);
    clock.Advance(1);
    clock.RunPass();
    EXPECT_EQ(timer.ids, std::vector<std::uint32_t>{id});
    // The timer's own list would look the same with a plain handler; this count shows that the
    // interface was the one called.
    EXPECT_EQ(owner.runs, 1);
}

TEST_F(TimerHandlerTest, ARefusedSchedulingForgetsTheIdAndReturnsZero)
{
    // Answers every scheduling with -1, the value by which ACE reports failure.
    class RefusingReactor : public ACE_Reactor
    {
    public:
        long schedule_timer(ACE_Event_Handler*, const void*, const ACE_Time_Value&, const ACE_Time_Value&) override
        {
            return -1;
        }
    } refusing;
    TST::LogCapture capture;
    RecordingInterface owner(&refusing);
    NET::TimerHandler handler(&owner);
    RecordingTimer timer;
    EXPECT_EQ(handler.ScheduleTimer(&timer, 1), 0u);
    EXPECT_EQ(timer.GetTimerId(), 0u);
    EXPECT_EQ(handler.CountTimers(), 0u);
    // The log line shows that id 1 had been handed out for the attempt, so this checks that no
    // entry for it was left behind.
    EXPECT_FALSE(handler.CancelTimer(1));
    EXPECT_EQ(capture.Count("[TimerHandler]: the reactor refused timer 1 (delay 1 ms)", "ERROR"), 1);
}

// The reactor holds its token for the whole of a dispatch. A thread that
// cancels a timer while holding a lock its running callback waits for must
// get its answer without waiting for that dispatch to end.
TEST(TimerCancelAcrossThreadsTest, ACancelNeverWaitsForTheCallbackItHoldsUp)
{
    struct Row
    {
        const char* name;
        std::uint64_t period;
    };
    // The periodic row adds a second demand: with a period of 1 ms the timer would soon fire again
    // if the cancel did not also stop its rearming.
    for (const Row row : {Row{"one-shot", 0}, Row{"periodic", 1}}) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<ACE_Reactor> reactor(NET::CreateReactor());
        RecordingInterface owner(reactor.get());
        NET::TimerHandler handler(&owner);
        std::mutex held;
        std::promise<void> entered;
        std::atomic<int> fired{0};
        std::atomic<bool> returned{false};
        RecordingTimer timer(row.period);
        timer.onFire = [&] {
            // Only the first firing may fulfil the promise, as a second set_value would throw on
            // the pump thread.
            if (fired++ == 0)
                entered.set_value();
            // Blocks until the cancelling thread lets go of the lock, which keeps the dispatch
            // open during the cancel.
            const std::lock_guard<std::mutex> wait(held);
            returned = true;
        };

        std::atomic<bool> stop{false};
        std::thread pump([&] {
            while (!stop) {
                // Made anew for each pass, because handle_events may reduce the time it is given.
                // The wait of 10 ms bounds how long the loop takes to notice the stop flag.
                ACE_Time_Value wait(0, 10000);
                reactor->handle_events(&wait);
            }
        });

        std::uint32_t id = 0;
        bool cancelled = false;
        bool stillScheduled = true;
        std::future<void> canceller = std::async(std::launch::async, [&] {
            // Taken before the timer is scheduled, so the callback cannot slip through and finish
            // before the cancel starts.
            std::unique_lock<std::mutex> hold(held);
            id = handler.ScheduleTimer(&timer, 0);
            // Once the promise is fulfilled the callback is running and cannot end while the lock
            // is held. On a time-out the flags keep their first values and the checks below fail.
            if (entered.get_future().wait_for(std::chrono::seconds(60)) != std::future_status::ready)
                return;
            cancelled = handler.CancelTimer(id);
            stillScheduled = handler.IsScheduled(id);
        });
        // The process is ended outright, because the destructor of a future from std::async waits
        // for its thread, and a stuck cancel would turn a failure into a hang.
        if (canceller.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            // Deadlocked: nothing can be unwound.
            std::fprintf(stderr, "the cancel of a running %s timer never returned\n", row.name);
            std::fflush(stderr);
            std::_Exit(1);
        }
        EXPECT_NE(id, 0u);
        EXPECT_EQ(fired, 1);
        EXPECT_TRUE(cancelled);
        EXPECT_FALSE(stillScheduled);
        // The lock was released when the cancelling function ended, so the callback that was
        // already running can now complete.
        EXPECT_TRUE(TST::WaitUntil([&] { return returned.load(); }, 60000));
        stop = true;
        pump.join();
        // Checked again after the pump has stopped, when no further firing can come: the count
        // must still be 1.
        EXPECT_EQ(fired, 1);
        EXPECT_EQ(handler.CountTimers(), 0u);
        EXPECT_EQ(timer.GetTimerId(), 0u);
    }
}

// Writes both kinds of event into one list owned by the test, so their relative order can be
// compared. The list must outlive the listener.
class RecordingListener : public NET::RetransmissionListener
{
public:
    explicit RecordingListener(std::vector<std::string>& events_)
        : events(events_)
    {
    }
    void OnRetry(std::uint32_t correlator) override { events.push_back("resent " + std::to_string(correlator)); }
    void OnError(std::uint32_t correlator) override { events.push_back("gave up " + std::to_string(correlator)); }

private:
    std::vector<std::string>& events;
};

NET::Message Request(std::uint32_t correlator)
{
    NET::Message message;
    message.GetSessionLayer().SetCorrelator(correlator);
    message.GetApplicationLayer().AddMessage(0x41, NET::Data(2, "hi"));
    return message;
}

TEST_F(NetTimerTest, RetransmitterResendsOldRequestsUpToItsLimitThenGivesUp)
{
    NETTEST::ManualClockSource clock;
    TST::LogCapture capture;
    RecordingInterface owner;
    std::vector<std::string> events;
    RecordingListener listener(events);
    // A message is due again once it is older than 5000 ms, and may be sent twice in all. Storing
    // it stands for the first sending, which is why the interface's list starts empty.
    NET::Retransmitter retransmitter(&owner, &listener, 5000, 2);
    retransmitter.StoreMsg(3, Request(7));
    clock.Advance(1000);
    retransmitter.StoreMsg(3, Request(8));
    retransmitter.StoreMsg(4, Request(9));
    // Request 9 is acknowledged before any pass, so it must appear neither among the messages sent
    // nor among the events.
    retransmitter.AcknowledgeMsgReception(4, 9);

    clock.Advance(4500);  // 7 is 5500 ms old, 8 is 4500
    // Called by hand in place of a reactor expiry; the owner was made without a reactor.
    retransmitter.HandleScheduledEvent(1);
    ASSERT_EQ(owner.sent.size(), 1u);
    EXPECT_EQ(owner.sent[0].first, 3u);
    EXPECT_EQ(owner.sent[0].second.GetSessionLayer().GetCorrelator(), 7u);
    EXPECT_TRUE(capture.Contains("Resent Msg (correlator:7) to streamId 3", "DEBUG"));

    clock.Advance(1000);  // 8 is due; 7 was resent 1000 ms ago
    retransmitter.HandleScheduledEvent(1);
    ASSERT_EQ(owner.sent.size(), 2u);
    EXPECT_EQ(owner.sent[1].second.GetSessionLayer().GetCorrelator(), 8u);

    // Both requests are now far past the age limit and have used up their two sendings, so these
    // passes can only give them up.
    clock.Advance(20000);
    retransmitter.HandleScheduledEvent(1);
    clock.Advance(20000);
    retransmitter.HandleScheduledEvent(1);
    // Two sendings in all, the first one included.
    EXPECT_EQ(owner.sent.size(), 2u);
    EXPECT_EQ(retransmitter.CountMessages(), 0u);
    EXPECT_TRUE(capture.Contains("Max retransmit reached for msg 7, giving up", "DEBUG"));
    EXPECT_EQ(events, (std::vector<std::string>{"resent 7", "resent 8", "gave up 7", "gave up 8"}));
}

TEST_F(NetTimerTest, RequestQueueTellsRepetitionsAndAnswersThemOnceAnAnswerIsStored)
{
    RecordingInterface owner;
    NET::RetransmittableMsgQueue queue(&owner);
    EXPECT_TRUE(queue.FilterRequest(1, Request(5)));
    // The first repetition is refused and nothing is sent, since there is no answer to repeat yet.
    // The same correlator on stream 2 is new, because requests are told apart by stream and
    // correlator together.
    EXPECT_FALSE(queue.FilterRequest(1, Request(5)));
    EXPECT_TRUE(owner.sent.empty());
    EXPECT_TRUE(queue.FilterRequest(2, Request(5)));

    NET::Message answer = Request(5);
    answer.GetSessionLayer().SetFlag(NET::SessionLayer::kAnswerFlag, true);
    queue.StoreResponseMsg(1, answer);
    // Still refused as a repetition, but now the stored answer goes out again on the stream that
    // asked.
    EXPECT_FALSE(queue.FilterRequest(1, Request(5)));
    ASSERT_EQ(owner.sent.size(), 1u);
    EXPECT_EQ(owner.sent[0].first, 1u);
    EXPECT_TRUE(owner.sent[0].second.GetSessionLayer().HasFlag(NET::SessionLayer::kAnswerFlag));

    // Forgets both the requests in treatment and the answers of stream 1 and leaves stream 2
    // alone, after which correlator 5 on stream 1 counts as new.
    queue.RemoveStream(1);
    EXPECT_EQ(queue.CountInTreatment(1) + queue.CountAnswers(1), 0u);
    EXPECT_EQ(queue.CountInTreatment(2), 1u);
    EXPECT_TRUE(queue.FilterRequest(1, Request(5)));
}

} // namespace
