/*
 * Checks the repository that files message buffers under diffusion list ids and ties each
 * recipient to one buffer. A stored message goes into the buffers of its lists, and a recipient
 * later reads what its own buffer holds. Buffers disappear in three ways tested here: with the
 * repository's last recipient, by deleting a list's buffer, or through a timed age check. Time is
 * fully under the tests' control.
 */
#include "library/dev/src/p2p/MsgBufferRepository.h"

#include <cstdint>
#include <cstdio>
#include <list>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/testing/ManualClockSource.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/p2p/MsgFactory.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Turns a buffer's address into the form used by the log lines, which name buffers by address
// alone.
std::string Pointer(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// The repository's age check runs on a reactor whose time the test moves,
// the network clock moving with it.
class MsgBufferRepositoryTest : public ::testing::Test
{
protected:
    // Both times move before the pass runs, because the reactor decides whether the check is due
    // and the network clock decides how old a buffer is. Moving just one would run the check
    // against stale ages, or not run it.
    void Advance(std::uint64_t milliseconds)
    {
        timers.Advance(milliseconds);
        clock.Advance(milliseconds);
        timers.RunPass();
    }

    // Declared before the repository on purpose. Members are built in this order, so the
    // repository's timer lands on the manual reactor, and they are destroyed in reverse, so the
    // repository goes while that reactor still exists.
    NETTEST::ManualTimerClock timers{true};
    NETTEST::ManualClockSource clock;
    std::unique_ptr<P2P::MsgBufferRepository> repository = std::make_unique<P2P::MsgBufferRepository>();
    NET::Message message = P2P::MsgFactory::GetInstance().GenerateKeepAliveMsg(false);
};

TEST_F(MsgBufferRepositoryTest, AMessageLandsOnceInEachBufferOfItsLists)
{
    TST::LogCapture capture;
    P2P::MessagesBuffer* const both = repository->CreateMessageBuffer({1, 2});
    P2P::MessagesBuffer* const second = repository->CreateMessageBuffer(1);
    EXPECT_TRUE(capture.Contains("Creating msgBuffer[" + Pointer(both) + "] for diffusionListIds ( 1 2 )", "DEBUG"));
    EXPECT_TRUE(capture.Contains("Added MsgBuffer[" + Pointer(both) + "] for diffusionListId[2]", "DEBUG"));
    // The buffer called both is found under list 1 and again under list 2, yet its count rises by
    // one.
    repository->StoreMessage({1, 2}, message);
    EXPECT_EQ(both->CountMessages(), 1u);
    EXPECT_EQ(second->CountMessages(), 1u);
    EXPECT_TRUE(capture.Contains("MsgBufferRepository::StoreMessage for diffListId[2] into msgBuffer["
                                 + Pointer(both) + "]"));
    // List 2 leads to the shared buffer alone, so the counts become 2 and 1.
    repository->StoreMessage(2, message);
    EXPECT_EQ(both->CountMessages(), 2u);
    EXPECT_EQ(second->CountMessages(), 1u);
    // List 3 has no buffer. Storing for it neither fails nor creates one.
    repository->StoreMessage(3, message);
    EXPECT_EQ(repository->CountBuffers(), 2u);

    capture.Clear();
    repository->DebugMsgBuffer();
    const std::vector<TST::LogEntry> lines = capture.Entries();
    // A heading, three pairs of list and buffer, and a closing line. The shared buffer is printed
    // once under each of its lists.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].message, "== MsgBufferRepository Buffer state == ");
    EXPECT_EQ(lines[1].message, " DiffListId[1] MessageBuffer[" + Pointer(both) + "](2)");
    EXPECT_EQ(lines[2].message, " DiffListId[1] MessageBuffer[" + Pointer(second) + "](1)");
    EXPECT_EQ(lines[3].message, " DiffListId[2] MessageBuffer[" + Pointer(both) + "](2)");
    EXPECT_EQ(lines[4].message, "======================================= ");
}

TEST_F(MsgBufferRepositoryTest, ARecipientGetsTheFirstBufferOfItsListAndKeepsIt)
{
    P2P::MessagesBuffer* const first = repository->CreateMessageBuffer(1);
    repository->CreateMessageBuffer(1);
    P2P::MessagesBuffer* const other = repository->CreateMessageBuffer(2);
    TST::LogCapture capture;
    // Without a buffer to attach to, the recipient is not recorded at all, so a later assignment
    // starts fresh.
    repository->AssignClientToDiffList(10, 3);
    EXPECT_TRUE(capture.Contains("Diffusion list 3 not affected to a msgBuffer", "WARN", "Quarrow.P2P"));
    EXPECT_FALSE(repository->HasClient(10));

    repository->AssignClientToDiffList(10, 1);
    repository->AssignClientToDiffList(10, 2);
    // The second assignment is logged just like the first although it does not move the recipient.
    // The log alone therefore does not tell which buffer is in force; GetBufferOfClient does.
    EXPECT_EQ(capture.Count("Assigning serverStreamId(10) to msgBuffer(" + Pointer(first) + ")", "DEBUG"), 1);
    EXPECT_EQ(capture.Count("Assigning serverStreamId(10) to msgBuffer(" + Pointer(other) + ")", "DEBUG"), 1);
    EXPECT_TRUE(repository->HasClient(10));
    EXPECT_EQ(repository->GetBufferOfClient(10), first);
    repository->StoreMessage(1, message);
    // List 1 has two buffers and the message went into each, but recipient 10 reads from its own
    // buffer and sees it once.
    EXPECT_EQ(repository->GetBufferizedMessagesFor(10).size(), 1u);

    capture.Clear();
    EXPECT_TRUE(repository->GetBufferizedMessagesFor(11).empty());
    EXPECT_TRUE(capture.Contains("serverStreamId 11 not affected to a msgBuffer", "WARN"));
}

TEST_F(MsgBufferRepositoryTest, TheLastRecipientOfTheRepositoryTakesItsBufferAlong)
{
    P2P::MessagesBuffer* const shared = repository->CreateMessageBuffer(1);
    repository->AssignClientToDiffList(10, 1);
    repository->AssignClientToDiffList(11, 1);
    TST::LogCapture capture;
    // Recipient 11 still uses the shared buffer, so it has to stay.
    repository->RemoveClient(10);
    EXPECT_EQ(repository->GetBufferOfDiffList(1), shared);
    repository->RemoveClient(11);
    EXPECT_TRUE(capture.Contains("Deleting MsgBuffer[" + Pointer(shared) + "] for client serverStreamId(11)", "DEBUG"));
    EXPECT_EQ(repository->GetBufferOfDiffList(1), nullptr);
    EXPECT_EQ(repository->CountBuffers(), 0u);
    repository->RemoveClient(11);
    EXPECT_TRUE(capture.Contains("serverStreamId 11 not affected to a msgBuffer", "WARN"));

    // On two buffers, A outlives its last recipient while B has one.
    P2P::MessagesBuffer* const a = repository->CreateMessageBuffer(1);
    P2P::MessagesBuffer* const b = repository->CreateMessageBuffer(2);
    repository->AssignClientToDiffList(10, 1);
    repository->AssignClientToDiffList(11, 2);
    // Buffer a has no recipient left, but the repository still has recipient 11. Early deletion
    // happens when the last recipient of the whole repository leaves; otherwise the age check
    // clears up.
    repository->RemoveClient(10);
    EXPECT_EQ(repository->GetBufferOfDiffList(1), a);
    EXPECT_EQ(repository->GetBufferOfClient(11), b);
    Advance(15000);
    // At 15000 ms both buffers are exactly at the maximum age and stay. At 30000 ms both go, and
    // recipient 11 loses its assignment along with b.
    Advance(15000);
    EXPECT_EQ(repository->GetBufferOfDiffList(1), nullptr);
    EXPECT_EQ(repository->HasClient(11), false);
}

TEST_F(MsgBufferRepositoryTest, DeletingAListsBufferRemovesItUnderEveryIdAndRecipient)
{
    P2P::MessagesBuffer* const both = repository->CreateMessageBuffer({1, 2});
    P2P::MessagesBuffer* const other = repository->CreateMessageBuffer(3);
    repository->AssignClientToDiffList(10, 1);
    repository->AssignClientToDiffList(11, 2);
    repository->AssignClientToDiffList(12, 3);
    TST::LogCapture capture;
    repository->DeleteMsgBuffer(4);
    EXPECT_TRUE(capture.Contains("diffusionListId 4 not affected to a msgBuffer", "WARN"));
    EXPECT_EQ(repository->CountBuffers(), 2u);

    // Named by list 2, the buffer must also vanish from list 1 and from recipients 10 and 11, or
    // those entries would point at a deleted buffer. The buffer of list 3 and recipient 12 are
    // untouched.
    repository->DeleteMsgBuffer(2);
    EXPECT_EQ(repository->CountBuffers(), 1u);
    EXPECT_EQ(repository->GetBufferOfDiffList(1), nullptr);
    EXPECT_FALSE(repository->HasClient(10));
    EXPECT_FALSE(repository->HasClient(11));
    EXPECT_EQ(repository->GetBufferOfClient(12), other);
    (void)both;
}

TEST_F(MsgBufferRepositoryTest, ABufferOutlivesTheRunAtItsMaxAgeAndNotTheNextOne)
{
    EXPECT_EQ(repository->GetMaxAge(), 15000u);
    P2P::MessagesBuffer* const buffer = repository->CreateMessageBuffer(1);
    repository->AssignClientToDiffList(10, 1);
    Advance(14999);
    // Brings the age to exactly 15000 ms. The comparison is strict, so the buffer survives.
    Advance(1);
    EXPECT_EQ(repository->GetBufferOfDiffList(1), buffer);
    TST::LogCapture capture;
    // The next run finds an age of 30000 ms, the figure in the warning, and takes the recipient's
    // assignment away as well.
    Advance(15000);
    EXPECT_TRUE(capture.Contains("Destroying old MsgBuffer (age=30000 ms)", "WARN", "Quarrow.P2P")) << capture.Dump();
    EXPECT_EQ(repository->CountBuffers(), 0u);
    EXPECT_FALSE(repository->HasClient(10));

    // Exactly the maximum age is kept.
    repository->CreateMessageBuffer(2);
    // Moves the network clock alone and calls the check by hand, so the limit is tested to the
    // millisecond without any timer: 15000 stays, 15001 goes.
    clock.Advance(15000);
    repository->DestroyOldMsgBuffer();
    EXPECT_EQ(repository->CountBuffers(), 1u);
    clock.Advance(1);
    repository->DestroyOldMsgBuffer();
    EXPECT_EQ(repository->CountBuffers(), 0u);
}

TEST_F(MsgBufferRepositoryTest, DestructionCancelsTheTimerAndReleasesTheBuffersMessages)
{
    NET::Data::TrackLiveBuffers(true);
    const int before = NET::Data::CountLiveBuffers();
    {
        // The inner block ends this reference, so afterwards the repository's buffer is what keeps
        // the body alive, and the live count stands one above the start.
        NET::Message held = P2P::MsgFactory::GetInstance().GenerateKeepAliveMsg(true);
        repository->CreateMessageBuffer(1);
        repository->StoreMessage(1, held);
    }
    EXPECT_EQ(NET::Data::CountLiveBuffers(), before + 1);
    repository.reset();
    EXPECT_EQ(NET::Data::CountLiveBuffers(), before);
    // The switch is static and would otherwise stay on for the tests that follow.
    NET::Data::TrackLiveBuffers(false);
    // No timer of the gone repository fires.
    Advance(30000);
}

} // namespace
