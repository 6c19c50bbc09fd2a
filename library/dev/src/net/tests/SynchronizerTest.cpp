// Clock synchronisation: samples, the delta computation, the corrected time
// and a whole synchronisation against a loopback clock server.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <ace/SOCK_Dgram.h>

#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Protocol.h"
#include "library/dev/src/net/ProtocolRepository.h"
#include "library/dev/src/net/Synchronizer.h"
#include "library/dev/src/net/testing/LoopbackClockServer.h"
#include "library/dev/src/sys/Thread.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/WaitUntil.h"

namespace {

// The arguments follow the order in which the four stamps arise on one round trip: client sends,
// server receives, server sends, client receives. The expected values below depend on that order.
NET::ClockSyncMessage Times(std::uint64_t cst, std::uint64_t srt, std::uint64_t sst, std::uint64_t crt)
{
    NET::ClockSyncMessage message;
    message.clientSendTime = cst;
    message.serverReceiveTime = srt;
    message.serverSendTime = sst;
    message.clientReceiveTime = crt;
    return message;
}

// A sample of that (even) ping and delta, the server holding nothing.
NET::ClockSyncSample Sample(std::uint64_t ping, std::int64_t delta)
{
    // With an even ping the delta comes back exactly. For ping 10 and delta 7 the server time is
    // 100012 and the receive time 100010, so the two offsets are 12 and 2, and half their sum is
    // 7. An odd ping would lose half a millisecond in ping / 2. A negative delta wraps in the
    // cast, and the unsigned addition wraps it back as long as the result stays above zero, hence
    // the large base time.
    const std::uint64_t cst = 100000;
    const std::uint64_t server = cst + static_cast<std::uint64_t>(delta) + ping / 2;
    return NET::ClockSyncSample(Times(cst, server, server, cst + ping));
}

void Compute(NET::SynchronizerEngine& engine)
{
    // The engine's own mutex is held for the whole computation. It is recursive, so code called on
    // this thread may lock it again without a deadlock.
    boost::unique_lock<boost::recursive_mutex> lock(engine.GetMutex());
    engine.ComputeDeltaValue();
}

bool ContainsPrefix(const TST::LogCapture& log, const std::string& prefix)
{
    // A message shorter than the prefix compares unequal, since compare clips the range to the
    // message's end. This search serves log lines whose tail holds a time or a count that differs
    // from run to run.
    for (const TST::LogEntry& entry : log.Entries())
        if (entry.message.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

TEST(ClockSyncSampleTest, PingAndDeltaOfOneAnswer)
{
    struct Row
    {
        const char* what;
        NET::ClockSyncMessage times;
        std::uint64_t ping;
        std::int64_t delta;
    };
    // Ping is the round trip less the server's hold, floored at 0; delta is the mean of the
    // outward and return offsets. First row: 14 - 2 = 12 and (5005 + 4993) / 2 = 4999. Third row:
    // 10 - 20 would be negative, so ping is 0, while delta is still (1000 + 1010) / 2 = 1005.
    // Fourth row: (-1 + -2) / 2 gives -1, not -2.
    const Row rows[] = {
        {"symmetric", Times(1000, 6005, 6007, 1014), 12, 4999},
        {"hold equal to the round trip", Times(1000, 2000, 2010, 1010), 0, 1000},
        {"hold longer than the round trip", Times(1000, 2000, 2020, 1010), 0, 1005},
        {"negative sum truncates toward zero", Times(1000, 999, 1002, 1004), 1, -1},
        {"server behind the client", Times(5000, 1000, 1000, 5010), 10, -4005},
    };
    for (const Row& row : rows) {
        // Adds the row's name to a failure message, as the checks in the loop are the same for
        // each row.
        SCOPED_TRACE(row.what);
        const NET::ClockSyncSample sample(row.times);
        EXPECT_EQ(sample.GetPing(), row.ping);
        EXPECT_EQ(sample.GetDelta(), row.delta);
        EXPECT_EQ(sample.GetClientSendTime(), row.times.clientSendTime);
        EXPECT_EQ(sample.GetClientReceiveTime(), row.times.clientReceiveTime);
    }
}

TEST(ClockSyncMessageTest, RawLittleEndianBodyOfFortyBytes)
{
    char bytes[40];
    // Eight different byte values in the first stamp reveal the byte order: the lowest, 0x08, must
    // come first and the highest, 0x01, last. The other stamps start at 8, 24 and 32, so they do
    // not lie back to back: bytes 16 to 23 belong to none of the four.
    Times(0x0102030405060708ull, 2, 3, 4).Write(bytes);
    EXPECT_EQ(bytes[0], 0x08);
    EXPECT_EQ(bytes[7], 0x01);
    EXPECT_EQ(bytes[8], 2);
    EXPECT_EQ(bytes[24], 3);
    EXPECT_EQ(bytes[32], 4);
    NET::ClockSyncMessage back;
    ASSERT_TRUE(NET::ClockSyncMessage::Read(bytes, 40, back));
    EXPECT_EQ(back.clientSendTime, 0x0102030405060708ull);
    EXPECT_EQ(back.clientReceiveTime, 4u);
    // One byte less than a full body must be refused, not read in part.
    EXPECT_FALSE(NET::ClockSyncMessage::Read(bytes, 39, back));
}

class SynchronizerEngineTest : public testing::Test
{
protected:
    // The engine's thread is not started here: the tests add samples by hand and run the
    // computation on their own thread, so the address is just a constructor argument.
    NET::SynchronizerEngine engine{ACE_INET_Addr(static_cast<u_short>(1), "127.0.0.1")};
    TST::LogCapture log;
};

TEST_F(SynchronizerEngineTest, OutlierIsDroppedAndLagIsHalfTheKeptPing)
{
    // Nine pings of 10 and one of 100 have the mean 190 / 10 = 19 and the variance (9 * 81 + 6561)
    // / 10 = 729, so the deviation is 27, dividing by the full count. The 100 lies 90 from the
    // median and is dropped. Had it stayed, its delta of 500 would have pulled the mean delta from
    // 7 to about 56.
    for (int i = 0; i < 9; ++i)
        engine.AddSample(Sample(10, 7));
    engine.AddSample(Sample(100, 500));
    Compute(engine);
    EXPECT_TRUE(log.Contains("Ping median: 10, mean: 19, standard deviation: 27", "DEBUG", "Quarrow.NET.Sync"));
    EXPECT_TRUE(log.Contains("Discarding sample with ping=100", "DEBUG"));
    EXPECT_TRUE(log.Contains("Computed delta with 9 samples:  delta: 7ms, lag: 5ms", "DEBUG"));
    EXPECT_EQ(engine.GetLag(), 5u);
    EXPECT_EQ(engine.GetDelta(), 7);
}

TEST_F(SynchronizerEngineTest, EvenWindowTakesTheMeanOfTheMiddlePings)
{
    // The two middle pings give the median (20 + 30) / 2 = 25, and the variance is (225 + 25 + 25
    // + 225) / 4 = 125. The kept pings 20 and 30 average 25, whose half, 12.5, is reported as a
    // lag of 13.
    for (const std::uint64_t ping : {10, 20, 30, 40})
        engine.AddSample(Sample(ping, 0));
    Compute(engine);
    EXPECT_TRUE(log.Contains("Ping median: 25, mean: 25, standard deviation: 11.1803"));
    // 10 and 40 lie 15 from the median, beyond the deviation.
    EXPECT_TRUE(log.Contains("Computed delta with 2 samples:  delta: 0ms, lag: 13ms"));
}

TEST_F(SynchronizerEngineTest, DeltaRoundsHalfUpAndAFirstDeltaLogsNoChange)
{
    // The mean of -1 and -2 is -1.5, which half up turns into -1; rounding away from zero would
    // give -2. Equal pings have a deviation of 0 and lie 0 from the median, so a sample exactly at
    // the limit has to be kept.
    engine.AddSample(Sample(10, -1));
    engine.AddSample(Sample(10, -2));
    Compute(engine);
    EXPECT_EQ(engine.GetDelta(), -1);
    EXPECT_TRUE(log.Contains("New sync:  delta: 0ms => -1ms, change: 0ms (total change: 0)", "DEBUG"));
}

TEST_F(SynchronizerEngineTest, SmallerDeltaNeverTurnsTimeBack)
{
    for (int i = 0; i < 10; ++i)
        engine.AddSample(Sample(10, 40));
    Compute(engine);
    // This reading includes the delta of 40 and becomes the floor for later ones. Samples added by
    // hand do not make the engine synchronised, so the call logs an error but still returns a
    // corrected time.
    const std::uint64_t before = engine.GetTimeInMs();
    EXPECT_TRUE(log.Contains("Retrieving time while not synchronized", "ERROR"));

    // A full window of new samples pushes the old ones out.
    for (int i = 0; i < 50; ++i)
        engine.AddSample(Sample(10, 0));
    Compute(engine);
    EXPECT_TRUE(log.Contains("New sync:  delta: 40ms => 0ms, change: 40ms (total change: 40)"));
    // The delta fell from 40 to 0, so the plain corrected time would now lie behind the earlier
    // reading. The engine repeats that reading until the local clock has made up the difference.
    EXPECT_EQ(engine.GetTotalChange(), 40);
    EXPECT_EQ(engine.GetTimeInMs(), before);
    EXPECT_TRUE(ContainsPrefix(log, "Would go back in time from " + std::to_string(before) + " to "));
    // The clock catches up with the held time and goes on.
    EXPECT_TRUE(TST::WaitUntil([&] { return engine.GetTimeInMs() > before; }, 60000));
}

TEST_F(SynchronizerEngineTest, WindowKeepsTheLastFiftySamples)
{
    // The first ten samples carry the delta 1000 and the last fifty carry 3. If even one old
    // sample stayed in the window, the mean would be well above 3; with all sixty it would be
    // about 169.
    for (int i = 0; i < 60; ++i)
        engine.AddSample(Sample(10, i < 10 ? 1000 : 3));
    EXPECT_EQ(engine.CountSamples(), 50u);
    Compute(engine);
    EXPECT_EQ(engine.GetDelta(), 3);
}

class ClientSyncMessageHandlerTest : public testing::Test
{
protected:
    static NET::Message Packet(const NET::Data& body)
    {
        // The packet carries one message, of the type that the handler reports as its own.
        NET::Message packet;
        packet.GetApplicationLayer().AddMessage(38, body);
        return packet;
    }
    static NET::Data Zeros(unsigned int size)
    {
        NET::Data body = NET::Data::Allocate(size);
        // A known content lets the tests tell stamped bytes from untouched ones.
        std::memset(body.GetWritableBytes(), 0, size);
        return body;
    }

    NET::SynchronizerEngine engine{ACE_INET_Addr(static_cast<u_short>(1), "127.0.0.1")};
    // Declared after the engine it points to, so it is destroyed before it.
    NET::ClientSyncMessageHandler handler{nullptr, &engine};
};

TEST_F(ClientSyncMessageHandlerTest, HooksStampTheirOwnBytesAndLeaveSharedBodiesAlone)
{
    EXPECT_EQ(handler.GetType(), 38);
    EXPECT_EQ(handler.GetQueueFlag(), 1);
    EXPECT_FALSE(handler.GetHandleAtOnce());

    // This handle stays alive beside the packet's, so the body has two holders when the hooks
    // write. They must give the packet a copy of its own, or the stamps would show up in the other
    // holder's bytes.
    const NET::Data shared = Zeros(40);
    NET::Message packet = Packet(shared);
    const std::uint64_t now = NET::GetTime();
    handler.OnMessageSend(1, packet);
    handler.OnMessageRead(1, packet);
    NET::ClockSyncMessage stamped;
    // Fetched after both hooks have run, because stamping a shared body replaces the one in the
    // packet.
    const NET::Data& body = packet.GetApplicationLayer().GetMessages()[0].second;
    ASSERT_TRUE(NET::ClockSyncMessage::Read(body.GetBytes(), body.GetSize(), stamped));
    EXPECT_GE(stamped.clientSendTime, now);
    EXPECT_GE(stamped.clientReceiveTime, stamped.clientSendTime);
    EXPECT_EQ(stamped.serverReceiveTime, 0u);
    EXPECT_NE(body.GetBytes(), shared.GetBytes());
    EXPECT_EQ(std::string(shared.GetBytes(), 40), std::string(40, '\0'));

    // A body of its own is written in place (the clock may still read 0).
    NET::Data ones = NET::Data::Allocate(40);
    // Filled with 0xFF since a stamp of 0 would look the same as untouched zero bytes.
    std::memset(ones.GetWritableBytes(), 0xFF, 40);
    NET::Message own = Packet(ones);
    // Letting go of this handle leaves the packet as the only holder, which is the condition for
    // writing in place. With a second holder the address compared below would change.
    ones = NET::Data();
    const char* const before = own.GetApplicationLayer().GetMessages()[0].second.GetBytes();
    handler.OnMessageSend(1, own);
    EXPECT_EQ(own.GetApplicationLayer().GetMessages()[0].second.GetBytes(), before);
    EXPECT_NE(std::string(before, 8), std::string(8, '\xFF'));
}

TEST_F(ClientSyncMessageHandlerTest, ShortOrMissingBodiesGiveNoStampAndNoSample)
{
    // One byte short of a full body: the hooks must leave all 39 bytes as they are, and handling
    // the packet must add no sample.
    NET::Message shortPacket = Packet(Zeros(39));
    handler.OnMessageSend(1, shortPacket);
    handler.OnMessageRead(1, shortPacket);
    EXPECT_EQ(std::string(shortPacket.GetApplicationLayer().GetMessages()[0].second.GetBytes(), 39),
              std::string(39, '\0'));
    handler.HandleMessage(1, NET::RefCountedMessage(shortPacket, 0));

    NET::Message empty;
    handler.OnMessageSend(1, empty);
    handler.OnMessageRead(1, empty);
    NET::Message full = Packet(Zeros(40));
    // The packet's single message is at index 0, so index 1 finds no body and adds nothing. The
    // same packet with index 0 does give a sample, which shows that the zero count above comes
    // from the index and not from the content.
    handler.HandleMessage(1, NET::RefCountedMessage(full, 1));
    EXPECT_EQ(engine.CountSamples(), 0u);

    handler.HandleMessage(1, NET::RefCountedMessage(full, 0));
    EXPECT_EQ(engine.CountSamples(), 1u);
}

// A synchronisation switches the process to the performance counter: each
// test gives the clock source back as it found it.
class SynchronizerTest : public testing::Test
{
protected:
    void TearDown() override { NET::SetClockSource(original); }

    // Bound while the fixture is constructed, before a test body can start a synchronisation and
    // switch the source.
    NET::ClockSource& original = NET::GetClockSource();
};

TEST_F(SynchronizerTest, UnstartedSynchronizerAndBadHosts)
{
    TST::LogCapture log;
    NET::Synchronizer synchronizer;
    // Without a started synchronisation this answers true, so a true result alone does not mean
    // that a correction has been computed.
    EXPECT_TRUE(synchronizer.IsSynchronized());
    EXPECT_EQ(synchronizer.GetLag(), 0u);
    EXPECT_FALSE(synchronizer.IsInitialized());

    // The .invalid top-level domain is reserved and does not resolve, so the lookup fails on any
    // properly set up network.
    synchronizer.Initialize("no-such-host.invalid", 4000);
    EXPECT_FALSE(synchronizer.IsInitialized());
    EXPECT_TRUE(log.Contains("DNS resolution failed for hostname no-such-host.invalid", "ERROR", "Quarrow.NET.Sync"));
    EXPECT_EQ(synchronizer.GetLastError(), "Game server DNS resolution failed.\nCheck your network settings.");
    // Starting without an address just logs an error: no engine is created, and GetEngine stays
    // null.
    synchronizer.StartSynchronization();
    EXPECT_TRUE(log.Contains("Synchronizer not initialized !", "ERROR"));
    EXPECT_EQ(synchronizer.GetEngine(), nullptr);

    NET::Synchronizer local;
    // A numeric address needs no name lookup, so this half does not depend on DNS.
    local.Initialize("127.0.0.1", 4000);
    EXPECT_TRUE(local.IsInitialized());
}

using NETTEST::LoopbackClockServer;

TEST_F(SynchronizerTest, SynchronizesWithALoopbackClockServer)
{
    TST::LogCapture log;
    // This server answers requests, with a clock 5000 ms ahead of the local one, as the checks
    // below expect.
    LoopbackClockServer server(true);
    auto synchronizer = std::make_unique<NET::Synchronizer>();
    synchronizer->Initialize(server.GetAddress());
    synchronizer->StartSynchronization();
    // This second owner keeps the engine alive after the synchroniser is gone, so that its stop
    // and thread flags can still be read at the end.
    const std::shared_ptr<NET::SynchronizerEngine> engine = synchronizer->GetEngine();
    ASSERT_NE(engine, nullptr);
    // A second start while an engine exists must keep that engine and not replace it.
    synchronizer->StartSynchronization();
    EXPECT_EQ(synchronizer->GetEngine(), engine);

    // Waits for the outcome of the attempt; the state is checked right after it without any
    // polling.
    synchronizer->CheckSynchronization();
    ASSERT_TRUE(synchronizer->IsSynchronized()) << log.Dump();
    EXPECT_EQ(synchronizer->GetLastError(), "");
    EXPECT_TRUE(log.Contains("Sync done", "INFO", "Quarrow.NET.Sync"));
    EXPECT_TRUE(ContainsPrefix(log, "Computed delta with "));
    // A sample's offset is off by at most half its round trip, so the mean
    // of the kept ones by at most their mean half round trip, the lag (a
    // loaded machine makes it longer).
    const double lag = static_cast<double>(synchronizer->GetLag());
    // The 2 ms on top of the lag leave room for whole-millisecond clocks and rounding.
    EXPECT_NEAR(static_cast<double>(engine->GetDelta()), 5000.0, 2.0 + lag);
    EXPECT_LE(synchronizer->GetLag(), 1000u);

    std::uint64_t last = 0;
    for (int i = 0; i < 50; ++i) {
        // Read between two local readings, however long the thread waits between them.
        const std::uint64_t before = NET::GetTime();
        const std::uint64_t served = synchronizer->GetTimeInMs();
        const std::uint64_t after = NET::GetTime();
        // The served time must lie between the two local readings shifted by 5000, widened by 3 ms
        // and the lag. With a lag of 1 and a first reading of 200, it must be at least 5196. The
        // slack is added to the served side here, which keeps the comparison free of a
        // subtraction.
        EXPECT_GE(static_cast<double>(served) + 3.0 + lag, static_cast<double>(before + 5000));
        EXPECT_LE(static_cast<double>(served), static_cast<double>(after + 5000) + 3.0 + lag);
        // Equal neighbours are fine, as several readings can fall within one millisecond; a
        // smaller one is not.
        EXPECT_GE(served, last);
        last = served;
    }
    EXPECT_FALSE(log.Contains("Retrieving time while not synchronized"));

    // Its end waits for the thread, in the pause after a series too: the
    // owner's teardown never runs beside the engine's.
    synchronizer.reset();
    // Both flags are needed: the first shows that the end asked the thread to stop, the second
    // that it waited until the thread had done so.
    EXPECT_TRUE(engine->IsStopRequested());
    EXPECT_TRUE(engine->HasThreadEnded());
    EXPECT_FALSE(log.Contains("The clock synchronisation did not stop within 3000 ms")) << log.Dump();
    // Joined, not only done with its work: an engine let go right after is
    // never destroyed under its running thread.
    const std::vector<std::string> running = SYS::Thread::GetRunningThreadNames();
    EXPECT_EQ(std::count(running.begin(), running.end(), "Clock sync"), 0);
}

// Nothing listens on the port: the refused requests end the attempt at
// once, and nothing is sent into the closed stream.
TEST_F(SynchronizerTest, RefusedRequestsEndTheAttemptEarly)
{
    ACE_INET_Addr address;
    {
        // Port 0 lets the system pick a free port, which is read back before the socket closes.
        // Afterwards the address is valid but has no listener, so requests sent to it are refused.
        ACE_SOCK_Dgram probe(ACE_INET_Addr(static_cast<u_short>(0), "127.0.0.1"));
        probe.get_local_addr(address);
        probe.close();
    }
    TST::LogCapture log;
    NET::Synchronizer synchronizer;
    synchronizer.Initialize(address);
    // Taken before the start, so the measured time covers the whole attempt. The steady clock is
    // independent of the clock source that a synchronisation switches.
    const auto start = std::chrono::steady_clock::now();
    synchronizer.StartSynchronization();
    synchronizer.CheckSynchronization();
    const auto waited = std::chrono::steady_clock::now() - start;

    EXPECT_TRUE(log.Contains("No reply to sync requests received: server is down or firewall is blocking UDP",
                             "ERROR", "Quarrow.NET.Sync"));
    EXPECT_FALSE(ContainsPrefix(log, "[PushMessage] Trying to send something to NULL EventHandler")) << log.Dump();
    // Well before the 10 s that an attempt without any answer lasts.
    EXPECT_LT(waited, std::chrono::milliseconds(10000));
    EXPECT_FALSE(synchronizer.IsSynchronized());
}

TEST_F(SynchronizerTest, SilentServerGivesUpAndTheEngineOutlivesItsThread)
{
    TST::LogCapture log;
    // This server counts requests but does not answer them, so the attempt runs its full length,
    // unlike one whose requests are refused.
    LoopbackClockServer server(false);
    auto synchronizer = std::make_unique<NET::Synchronizer>();
    synchronizer->Initialize(server.GetAddress());
    const auto start = std::chrono::steady_clock::now();
    synchronizer->StartSynchronization();
    // A weak reference, so that the test itself does not keep the engine alive; otherwise the
    // expiry check at the end could not show who owns it.
    const std::weak_ptr<NET::SynchronizerEngine> engine = synchronizer->GetEngine();
    synchronizer->CheckSynchronization();
    const auto waited = std::chrono::steady_clock::now() - start;

    EXPECT_TRUE(log.Contains("No reply to sync requests received: server is down or firewall is blocking UDP",
                             "ERROR", "Quarrow.NET.Sync"));
    EXPECT_GE(waited, std::chrono::milliseconds(10000));
    // The server's thread may count the last request after the client gave up.
    for (int i = 0; i < 500 && server.CountRequests() < 10; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop above allows up to 500 * 10 ms = 5 s for the count to reach ten, and ends as soon
    // as it does.
    EXPECT_GE(server.CountRequests(), 10);
    EXPECT_FALSE(synchronizer->IsSynchronized());
    EXPECT_EQ(synchronizer->GetLastError(),
              "Server synchronization failed.\nThe server may be down or your firewall is blocking UDP traffic.");

    // The thread ended without a stop request: the synchroniser still holds
    // the engine, and asking it for time is safe.
    {
        // The inner block limits this strong reference, which would otherwise keep the engine from
        // expiring below.
        const std::shared_ptr<NET::SynchronizerEngine> held = engine.lock();
        ASSERT_NE(held, nullptr);
        EXPECT_TRUE(held->HasThreadEnded());
    }
    // Emptied first, so that the error found next must come from this one call.
    log.Clear();
    synchronizer->GetTimeInMs();
    EXPECT_TRUE(log.Contains("Retrieving time while not synchronized", "ERROR"));
    synchronizer.reset();
    // The synchroniser was the last owner: once it is gone, nothing else, the ended thread
    // included, still holds the engine.
    EXPECT_TRUE(engine.expired());
}

} // namespace
