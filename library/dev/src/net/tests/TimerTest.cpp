#include "net/Timer.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <ace/Reactor.h>
#include <gtest/gtest.h>

#include "net/Message.h"
#include "net/Network.h"
#include "net/NetworkInterface.h"
#include "net/NetworkInterfaceManager.h"
#include "net/Retransmitter.h"
#include "net/testing/ManualClockSource.h"
#include "net/tests/support/ReactorCall.h"
#include "testsupport/LogCapture.h"

namespace {

class RecordingTimer : public NET::Timer
{
public:
    void HandleScheduledEvent(std::uint32_t timerId) override
    {
        ids.push_back(timerId);
        thread = NETTEST::CurrentThreadName();
        if (onFire)
            onFire();
    }

    std::vector<std::uint32_t> ids;
    std::string thread;
    std::function<void()> onFire;
};

class RecordingInterface : public NET::NetworkInterface
{
public:
    void RunScheduledEvent(NET::Timer* timer, std::uint32_t timerId) override
    {
        ++runs;
        NET::NetworkInterface::RunScheduledEvent(timer, timerId);
    }
    void PushMessageToStream(std::uint32_t streamId, NET::Message& message) override
    {
        sent.emplace_back(streamId, message);
    }

    int runs = 0;
    std::vector<std::pair<std::uint32_t, NET::Message>> sent;
};

// Pumps the reactor until the condition holds or two seconds pass.
bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 2000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        ACE_Time_Value wait(0, 5000);
        NET::NetworkInterfaceManager::GetInstance()->HandleEvents(wait);
    }
    return true;
}

void PumpFor(int milliseconds)
{
    PumpUntil([] { return false; }, milliseconds);
}

class NetTimerTest : public ::testing::Test
{
protected:
    void SetUp() override { NET::Initialize(); }
};

TEST_F(NetTimerTest, OneShotRunsOnceThroughTheOwnerOnTheReactorThreadAndIsForgotten)
{
    RecordingInterface owner;
    NET::TimerHandler handler(&owner);
    RecordingTimer timer;
    timer.period = 0;
    const std::uint32_t id = handler.ScheduleTimer(&timer, 10);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(timer.GetTimerId(), id);
    EXPECT_TRUE(handler.IsScheduled(id));
    ASSERT_TRUE(PumpUntil([&] { return !timer.ids.empty(); }));
    PumpFor(40);
    EXPECT_EQ(timer.ids, std::vector<std::uint32_t>{id});
    EXPECT_EQ(owner.runs, 1);
    EXPECT_EQ(timer.thread, "NET Coroutine");
    EXPECT_FALSE(handler.IsScheduled(id));
}

TEST_F(NetTimerTest, RepeatCountLimitsTheFiringsUnderOneIdAndNoOwnerRunsTheTimerItself)
{
    NET::TimerHandler handler(nullptr);
    RecordingTimer timer;
    timer.period = 5;
    timer.repeatCount = 2;
    const std::uint32_t id = handler.ScheduleTimer(&timer, 1);
    ASSERT_TRUE(PumpUntil([&] { return !handler.IsScheduled(id); }));
    EXPECT_EQ(timer.ids, (std::vector<std::uint32_t>{id, id}));
    EXPECT_EQ(timer.repeatCount, 0);
}

TEST_F(NetTimerTest, CancelStopsARepeatingTimerAndUnknownIdsDoNothing)
{
    RecordingInterface owner;
    NET::TimerHandler handler(&owner);
    RecordingTimer timer;
    timer.period = 5;
    std::uint32_t id = 0;
    // Cancelled from its own callback at the third firing.
    timer.onFire = [&] {
        if (timer.ids.size() == 3)
            handler.CancelTimer(id);
    };
    id = handler.ScheduleTimer(&timer, 1);
    handler.CancelTimer(0);
    handler.CancelTimer(id + 100);
    ASSERT_TRUE(PumpUntil([&] { return timer.ids.size() >= 3; }));
    PumpFor(50);
    EXPECT_EQ(timer.ids.size(), 3u);
    EXPECT_EQ(handler.CountTimers(), 0u);

    RecordingTimer never;
    const std::uint32_t other = handler.ScheduleTimer(&never, 20);
    EXPECT_NE(other, id);
    handler.CancelTimer(other);
    PumpFor(60);
    EXPECT_TRUE(never.ids.empty());
}

class RecordingListener : public NET::RetransmissionListener
{
public:
    explicit RecordingListener(std::vector<std::string>& events_)
        : events(events_)
    {
    }
    void MessageResent(std::uint32_t correlator) override { events.push_back("resent " + std::to_string(correlator)); }
    void MessageGivenUp(std::uint32_t correlator) override { events.push_back("gave up " + std::to_string(correlator)); }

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
    NET::Retransmitter retransmitter(&owner, new RecordingListener(events), 5000, 2);
    retransmitter.StoreMsg(3, Request(7));
    clock.Advance(1000);
    retransmitter.StoreMsg(3, Request(8));
    retransmitter.StoreMsg(4, Request(9));
    retransmitter.AcknowledgeMsgReception(9);

    clock.Advance(4500);  // 7 is 5500 ms old, 8 is 4500
    retransmitter.HandleScheduledEvent(1);
    ASSERT_EQ(owner.sent.size(), 1u);
    EXPECT_EQ(owner.sent[0].first, 3u);
    EXPECT_EQ(owner.sent[0].second.GetSessionLayer().GetCorrelator(), 7u);
    EXPECT_TRUE(capture.Contains("Resent Msg (correlator:7) to streamId 3", "DEBUG"));

    clock.Advance(1000);  // 8 is due; 7 was resent 1000 ms ago
    retransmitter.HandleScheduledEvent(1);
    ASSERT_EQ(owner.sent.size(), 2u);
    EXPECT_EQ(owner.sent[1].second.GetSessionLayer().GetCorrelator(), 8u);

    clock.Advance(20000);
    retransmitter.HandleScheduledEvent(1);
    clock.Advance(20000);
    retransmitter.HandleScheduledEvent(1);
    EXPECT_EQ(owner.sent.size(), 4u);
    EXPECT_EQ(retransmitter.CountMessages(), 0u);
    EXPECT_TRUE(capture.Contains("Max retransmit reached for msg 7, giving up", "DEBUG"));
    EXPECT_EQ(events, (std::vector<std::string>{"resent 7", "resent 8", "resent 7", "resent 8", "gave up 7",
                                                "gave up 8"}));
}

TEST_F(NetTimerTest, RequestQueueTellsRepetitionsAndAnswersThemOnceAnAnswerIsStored)
{
    RecordingInterface owner;
    NET::RetransmittableMsgQueue queue(&owner);
    EXPECT_TRUE(queue.FilterRequest(1, Request(5)));
    EXPECT_FALSE(queue.FilterRequest(1, Request(5)));
    EXPECT_TRUE(owner.sent.empty());
    EXPECT_TRUE(queue.FilterRequest(2, Request(5)));

    NET::Message answer = Request(5);
    answer.GetSessionLayer().SetFlag(NET::SessionLayer::kAnswerFlag, true);
    queue.StoreResponseMsg(1, answer);
    EXPECT_FALSE(queue.FilterRequest(1, Request(5)));
    ASSERT_EQ(owner.sent.size(), 1u);
    EXPECT_EQ(owner.sent[0].first, 1u);
    EXPECT_TRUE(owner.sent[0].second.GetSessionLayer().HasFlag(NET::SessionLayer::kAnswerFlag));

    queue.ForgetStream(1);
    EXPECT_EQ(queue.CountRequests(), 1u);
    EXPECT_TRUE(queue.FilterRequest(1, Request(5)));
}

} // namespace
