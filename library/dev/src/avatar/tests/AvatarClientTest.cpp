/*
 * Drives the avatar client against recording connections and a clock moved by hand, and checks
 * both directions: the packets it sends, and what listener, log, last reply code and pending count
 * show for answers, time-outs, refused packets and changes of binding. The fixture's tests start
 * with a client already bound to the Hub's connection, send through its request methods, and
 * inject answers with Deliver. Correlators restart at 1 with a binding, so expected numbers depend
 * on the order of requests within a test. The last test builds its own service and feeds it
 * connection events directly.
 */
#include "library/dev/src/avatar/ClientAvatarService.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/avatar/AvatarMessageHandlers.h"
#include "library/dev/src/avatar/AvatarMessages.h"
#include "library/dev/src/avatar/ReplyCodeName.h"
#include "library/dev/src/avatar/tests/support/AvatarHub.h"
#include "library/dev/src/msg/AvatarCreateMessage.h"
#include "library/dev/src/msg/ErrorMessage.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using AVATARTEST::BodyOf;
using AVATARTEST::Decode;
using AVATARTEST::kRequestFlag;
using AVATARTEST::kServiceStream;
using Client = Avatar::ClientAvatarService;

// Encodes the body of a command 79 reply: the correlator names the request it answers, and code 0
// means success.
std::string ReplyBody(std::uint32_t correlator, std::uint32_t code)
{
    MESSAGE::ErrorMessage reply;
    reply.correlator = correlator;
    reply.errorCode = code;
    return BodyOf(reply);
}

// Reads a 32-bit field at a byte offset of an encoded body: offset 0 is the version, offset 4 the
// first field after it. A body that is too short gives 0, which matches no correlator, since those
// start at 1.
std::uint32_t U32At(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    if (bytes.size() >= at + 4)
        std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Joins the test framework's fixture with the Hub, whose client, connection, clock and listener
// the tests use directly. As a member, capture is constructed after the Hub base and destroyed
// before it.
class AvatarClientTest : public ::testing::Test, protected AVATARTEST::Hub
{
protected:
    // Requests until the next one carries `correlator`.
    void SkipTo(unsigned int correlator)
    {
        // SkipTo(12) on a fresh binding sends eleven requests: the loop goes on while the returned
        // number is at most 10 and stops at 11. At least one request is always sent, so the target
        // must be two or more above the last one used. The client must be bound, because an
        // unbound one returns 0 each time and the loop would not end. The skipped requests stay
        // pending.
        while (client->GetBlockedList(1) + 1 < correlator) {
        }
    }

    TST::LogCapture capture;
};

// The rows run through one client without any answer or passing time, so correlators and the
// pending count build up from row to row. Moving a row is harmless, but a new request needs its
// row's flags set correctly or the later counts are off as well.
TEST_F(AvatarClientTest, EveryRequestGoesToTheServiceStreamWithItsCommandPushAndTimer)
{
    const struct
    {
        const char* name;
        std::function<unsigned int(Client&)> call;
        std::uint8_t command;
        // Whether the packet's flags contain kRequestFlag; here that holds for commands 67, 70 and
        // 68 alone.
        bool reliable;
        // Whether the request adds a pending entry that can time out. The two subscription calls
        // and the statistics record add none. Command 231 therefore appears twice: as a query with
        // a timer and as a record without one.
        bool timer;
        // The body's first field after the version is the correlator.
        bool bodyCorrelator;
    } rows[] = {
        {"SubscribeActivity", [](Client& c) { return c.SubscribeActivity(7); }, 225, false, false, false},
        {"UnsubscribeActivity", [](Client& c) { return c.UnsubscribeActivity(7); }, 226, false, false, false},
        {"AddFriend", [](Client& c) { return c.AddFriend("Bo"); }, 187, false, true, true},
        {"Block", [](Client& c) { return c.Block("Bo"); }, 232, false, true, false},
        {"Unblock", [](Client& c) { return c.Unblock("Bo"); }, 230, false, true, false},
        {"GetBlockedList", [](Client& c) { return c.GetBlockedList(3); }, 233, false, true, true},
        {"GetFriendList", [](Client& c) { return c.GetFriendList(3); }, 235, false, true, true},
        {"UpdateTalentsTree", [](Client& c) { return c.UpdateTalentsTree(3, 2, {1}, 9); }, 234, false, true, false},
        {"ResetTalentsTree", [](Client& c) { return c.ResetTalentsTree(3, 2, true); }, 223, false, true, false},
        {"SendActivity", [](Client& c) { return c.SendActivity(5); }, 65, false, true, true},
        {"GetActivity", [](Client& c) { return c.GetActivity(3); }, 254, false, true, true},
        {"GetActivityStatistics", [](Client& c) { return c.GetActivityStatistics(3, 2); }, 121, false, true, true},
        {"GetActivitiesStatistics", [](Client& c) { return c.GetActivitiesStatistics(); }, 231, false, true,
         false},
        {"SendActivitiesStatisticsRecord",
         [](Client& c) { return c.SendActivitiesStatisticsRecord(MESSAGE::ActivitiesStatisticsRecord()); }, 231, false,
         false, false},
        {"CreateAvatar", [](Client& c) { return c.CreateAvatar(MESSAGE::AvatarCreateMessage()); }, 67, true, true,
         true},
        {"ChangeLook", [](Client& c) { return c.ChangeLook(3, "H", "F"); }, 22, false, true, false},
        {"ChangeHair", [](Client& c) { return c.ChangeHair("H"); }, 126, false, true, false},
        {"ChangeHead", [](Client& c) { return c.ChangeHead("F"); }, 127, false, true, false},
        {"ChangeNationality", [](Client& c) { return c.ChangeNationality("FR", true); }, 123, false, true, false},
        {"SetCharacteristicValues", [](Client& c) { return c.SetCharacteristicValues(3, {{7, 1.5f}}); }, 23, false,
         true, false},
        {"RequestCharacteristics", [](Client& c) { return c.RequestCharacteristics(3); }, 70, true, true, true},
        {"DeleteAvatar", [](Client& c) { return c.DeleteAvatar(3); }, 68, true, true, false},
    };
    unsigned int expected = 0;
    std::size_t pending = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const unsigned int correlator = row.call(*client);
        // Each row must use exactly one correlator. A request that sent nothing would return 0 and
        // fail at its own row.
        EXPECT_EQ(correlator, ++expected);
        const NETTEST::SentPacket sent = LastSent();
        EXPECT_EQ(connection.CountSent(), expected);
        EXPECT_EQ(sent.streamId, kServiceStream);
        EXPECT_EQ(sent.serviceCode, "AVA");
        EXPECT_EQ(sent.correlator, correlator);
        // Both bits of 0x50 must be set; a test for non-zero would already pass with one of them.
        EXPECT_EQ((sent.flags & 0x50), 0x50);
        EXPECT_EQ((sent.flags & kRequestFlag) != 0, row.reliable);
        // An assertion rather than an expectation, because the next lines read messages[0].
        ASSERT_EQ(sent.messages.size(), 1u);
        EXPECT_EQ(sent.messages[0].first, row.command);
        if (row.bodyCorrelator) {
            EXPECT_EQ(U32At(sent.messages[0].second, 4), correlator);
        }
        // After AddFriend, the third row, the correlator is 3 but the pending count only 1.
        pending += row.timer ? 1 : 0;
        EXPECT_EQ(client->CountPendingRequests(), pending);
    }
}

// Compares raw bytes where the exact layout matters, and decodes the body where only the field
// values do.
TEST_F(AvatarClientTest, BodiesCarryTheirFieldsAsTheServiceReadsThem)
{
    client->GetActivitiesStatistics();
    EXPECT_EQ(LastSent().messages[0].second, "") << "no body at all, not even a version";

    // The expected body is version 1, avatar id 77 (hex 4D) and then the correlator. The
    // correlator comes last here, which is why DeleteAvatar's row in the table above has
    // bodyCorrelator false. The explicit lengths of 4 are needed because the literals contain zero
    // bytes.
    const unsigned int deletion = client->DeleteAvatar(77);
    EXPECT_EQ(LastSent().messages[0].second,
              std::string("\x01\0\0\0", 4) + std::string("\x4D\0\0\0", 4) +
                  std::string(reinterpret_cast<const char*>(&deletion), 4));

    // SendActivity takes no avatar id, and the field travels as 0.
    client->SendActivity(5);
    const auto activity = Decode<MESSAGE::ActivityMessage>(LastSent().messages[0].second);
    EXPECT_EQ(activity.avatarId, 0u);
    EXPECT_EQ(activity.activity, 5);

    client->RequestCharacteristics(3, "Sport");
    const auto request = Decode<MESSAGE::CharacteristicsRequestMessage>(LastSent().messages[0].second);
    EXPECT_EQ(request.category, "Sport");
    EXPECT_EQ(request.value, 0u);

    // Nine digits need two bytes: the first eight, all 0, fill the first byte, and the ninth sets
    // the lowest bit of the second.
    client->UpdateTalentsTree(3, 2, MESSAGE::PackTreeState("000000001"), 9);
    const auto tree = Decode<MESSAGE::TalentsTreeUpdateRecord>(LastSent().messages[0].second);
    EXPECT_EQ(tree.treeState, (std::vector<std::uint8_t>{0x00, 0x01}));

    MESSAGE::AvatarCreateMessage creation;
    creation.build = 2.5;
    client->CreateAvatar(creation);
    EXPECT_EQ(U32At(LastSent().messages[0].second, 0), 8u) << "written at version 8";
}

// The fixture has already bound the client once, so the retransmitter settings and the list are
// checked before anything is sent.
TEST_F(AvatarClientTest, EveryBindingRestartsTheCorrelatorsAndReadiesTheRetransmitter)
{
    EXPECT_EQ(connection.GetRetransmitterRetryLimit(), 10u);
    EXPECT_EQ(connection.GetRetransmitterResendDelay(), 5000u);
    EXPECT_EQ(client->GetList(), std::vector<std::string>{"AVA"});
    EXPECT_EQ(client->GetBlockedList(1), 1u);
    EXPECT_EQ(client->GetBlockedList(1), 2u);
    // Binding again to the same interface restarts the numbering but ends nothing: the two earlier
    // requests and the new one make three. Two pending entries can therefore share correlator 1.
    client->SetConnection(&connection, kServiceStream, {});
    EXPECT_EQ(client->GetBlockedList(1), 1u);
    EXPECT_EQ(client->CountPendingRequests(), 3u) << "the same interface keeps its pending requests";
}

// A client without a binding returns 0 from its requests, yet SendActivity still stores its value,
// which ResendActivity can send after a binding.
TEST_F(AvatarClientTest, UnboundRequestsSendNothingAndTheActivityIsKeptForLater)
{
    Client unbound(&listener);
    EXPECT_EQ(unbound.GetBlockedList(1), 0u);
    EXPECT_EQ(unbound.SubscribeActivity(7), 0u);
    EXPECT_TRUE(capture.Contains("SubscribeActivity[7] not connected", "WARN", "Quarrow.Avatar"));
    EXPECT_EQ(unbound.UnsubscribeActivity(8), 0u);
    EXPECT_TRUE(capture.Contains("UnsubscribeActivity[8] not connected", "WARN"));
    EXPECT_EQ(unbound.SendActivity(0), 0u);
    EXPECT_EQ(unbound.GetCurrentActivity(), 0);
    // The return value is 0 as for the call before, but the stored activity changes to 5.
    EXPECT_EQ(unbound.SendActivity(5), 0u);
    EXPECT_EQ(unbound.GetCurrentActivity(), 5);
    EXPECT_EQ(connection.CountSent(), 0u);

    // Bound, 0 is still not sent, but stored.
    EXPECT_EQ(client->SendActivity(0), 0u);
    unbound.SetConnection(&connection, kServiceStream, {});
    // Correlator 1 shows that the binding used none itself: the stored activity goes out only
    // through this call. The 0 just stored by the fixture's client does not matter, since each
    // client keeps its own activity.
    const unsigned int correlator = unbound.ResendActivity();
    EXPECT_EQ(correlator, 1u);
    const auto activity = Decode<MESSAGE::ActivityMessage>(LastSent().messages[0].second);
    EXPECT_EQ(activity.activity, 5);
    EXPECT_EQ(activity.avatarId, 0u);
    EXPECT_EQ(activity.correlator, correlator);
    // Frees slots this local client took on the Hub's connection. Those that UnregisterHandlers
    // leaves in place are removed by the destructor if they are still its own.
    unbound.UnregisterHandlers();
}

// The subscription gets correlator 1 and no timer, the block correlator 2 and a timer, so only
// "timeout 2" may appear.
TEST_F(AvatarClientTest, ARequestTimesOutOnceAndALateReplyIsSilent)
{
    const unsigned int subscription = client->SubscribeActivity(7);
    EXPECT_NE(subscription, 0u);
    const unsigned int block = client->Block("Bo");
    // Nothing is reported after 59000 and the time-out is there by 61000, so the limit lies
    // between the two. The small steps let a timer fire close to its due time.
    clock.RunFor(59000, 1000);
    EXPECT_TRUE(listener.calls.empty());
    clock.RunFor(2000, 1000);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"timeout " + std::to_string(block)});
    clock.RunFor(120000, 10000);
    EXPECT_EQ(listener.calls.size(), 1u) << "no time-out for the subscription, none twice";

    // A reply with code 5 sets a known last code, so a late reply that changed it would be
    // noticed.
    const unsigned int change = client->ChangeHair("H");
    Deliver(79, ReplyBody(change, 5));
    EXPECT_EQ(client->GetLastReplyCode(), 5u);
    // Emptied here so that the loop below sees only what the late reply logs.
    capture.Clear();
    // The block has already timed out, so its reply matches no pending request: the code 7 is not
    // stored, nothing is logged by the avatar logger and the listener is not called.
    Deliver(79, ReplyBody(block, 7));
    EXPECT_EQ(client->GetLastReplyCode(), 5u);
    for (const TST::LogEntry& entry : capture.Entries())
        EXPECT_NE(entry.logger, "Quarrow.Avatar") << entry.message;
    EXPECT_EQ(listener.calls.back(), "error " + std::to_string(change) + " 5");
}

TEST_F(AvatarClientTest, RepliesAreLoggedWithTheirCodeTextAndReported)
{
    // Brings the correlator to 12, the number written out in the expected log text. The eleven
    // skipped requests stay pending but cause no listener calls.
    SkipTo(12);
    ASSERT_EQ(client->ChangeHair("H"), 12u);
    Deliver(79, ReplyBody(12, 5));
    EXPECT_TRUE(capture.Contains("AvatarError: [ReplyCode 5][Reply Name already used][Correlator 12]", "WARN",
                                 "Quarrow.Avatar"));
    EXPECT_EQ(client->GetLastReplyCode(), 5u);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"error 12 5"});

    const unsigned int success = client->ChangeHead("F");
    Deliver(79, ReplyBody(success, 0));
    // A success is logged at DEBUG as "AvatarReply" with the text "Successful", not with the
    // "Succeeded" of ReplyCodeName's table. The listener still hears it through RequestError, with
    // code 0.
    EXPECT_TRUE(capture.Contains(
        "AvatarReply: [ReplyCode 0][Reply Successful][Correlator " + std::to_string(success) + "]", "DEBUG"));
    EXPECT_EQ(listener.calls.back(), "error " + std::to_string(success) + " 0");

    // Code 40 lies past the table's 32 texts, so the log shows the fallback, while the listener
    // would still be given the number.
    const unsigned int unknown = client->ChangeHead("F");
    Deliver(79, ReplyBody(unknown, 40));
    EXPECT_TRUE(capture.Contains("AvatarError: [ReplyCode 40][Reply Unknown error][Correlator " +
                                 std::to_string(unknown) + "]"));
    // The two sides of the table's end: 31 has the last text, 32 is the first code without one.
    EXPECT_STREQ(Avatar::ReplyCodeName(31), "Not Enough Money");
    EXPECT_STREQ(Avatar::ReplyCodeName(32), "Unknown error");

    // Statistics queries clear the last code.
    client->GetActivitiesStatistics();
    // The last code was 40 from the reply above, so 0 can only come from the query.
    EXPECT_EQ(client->GetLastReplyCode(), 0u);
}

// The request must end and its code be stored even when nobody is there to be told; otherwise it
// would stay pending until its time-out.
TEST_F(AvatarClientTest, WithoutARequestHandlerTheReplyStillEndsTheRequest)
{
    client->SetRequestHandler(nullptr);
    const unsigned int c = client->ChangeHair("H");
    Deliver(79, ReplyBody(c, 3));
    EXPECT_EQ(client->CountPendingRequests(), 0u);
    EXPECT_EQ(client->GetLastReplyCode(), 3u);
    EXPECT_TRUE(capture.Contains("ReplyMessageHandler: RequestHandler Not defined", "ERROR"));
    // The missing listener is logged at DEBUG for this notification, but at ERROR for the reply
    // above.
    Deliver(129, BodyOf(MESSAGE::AvatarCharacteristicsMessage(5)));
    EXPECT_TRUE(capture.Contains("No available request handler", "DEBUG"));
}

// For each answer type the same answer is delivered twice, first with a correlator nobody waits
// for and then with the right one. Only the second may reach the listener and end the request.
TEST_F(AvatarClientTest, EachAnswerReachesItsListenerOperationOnlyWhilePending)
{
    // The sample messages carry different values, so the text the listener records shows which
    // message arrived and that its fields were decoded.
    MESSAGE::AvatarCharacteristicsMessage characteristics(21);
    characteristics.inventoryId = 31;
    MESSAGE::AvatarIdListMessage ids;
    ids.avatarIds = {4, 5};
    MESSAGE::ActivityStatisticsMessage statistics;
    statistics.level = 6;
    MESSAGE::AvatarListReply list;
    // The repeated 8 is deliberate: the expected calls say 3, so duplicates are passed on and not
    // merged.
    list.avatarIds = {8, 8, 9};
    MESSAGE::ActivitiesStatisticsMessage all;
    all.avatarId = 21;
    all.activities[3].level = 2;
    MESSAGE::BlockReply blocked;
    blocked.avatarId = 44;
    MESSAGE::UnblockReply unblocked;
    unblocked.avatarId = 45;

    // The answer's correlator travels in the body or in the session header.
    const struct
    {
        const char* name;
        std::function<unsigned int(Client&)> request;
        std::uint8_t type;
        // Builds the body for a given correlator from a copy of the sample. Rows whose correlator
        // travels in the header ignore the argument.
        std::function<std::string(unsigned int)> body;
        bool inHeader;
        // The expected listener calls in order, with # in place of the correlator. An answer to
        // CreateAvatar makes two: the characteristics first, then the created ids.
        std::vector<std::string> calls;
    } rows[] = {
        {"70", [](Client& c) { return c.RequestCharacteristics(21); }, 70,
         [&](unsigned int n) { auto m = characteristics; m.correlator = n; return BodyOf(m); }, false,
         {"characteristics # 21"}},
        {"67", [](Client& c) { return c.CreateAvatar(MESSAGE::AvatarCreateMessage()); }, 67,
         [&](unsigned int n) { auto m = characteristics; m.correlator = n; return BodyOf(m); }, false,
         {"characteristics # 21", "created # 21 31"}},
        {"107", [](Client& c) { return c.GetFriendList(1); }, 107,
         [&](unsigned int n) { auto m = ids; m.correlator = n; return BodyOf(m); }, false, {"avatarList # 2"}},
        {"121", [](Client& c) { return c.GetActivityStatistics(1, 3); }, 121,
         [&](unsigned int n) { auto m = statistics; m.correlator = n; return BodyOf(m); }, false, {"statistics # 6"}},
        {"233", [](Client& c) { return c.GetBlockedList(1); }, 233,
         [&](unsigned int n) { auto m = list; m.correlator = n; return BodyOf(m); }, false, {"blocked # 3"}},
        {"235", [](Client& c) { return c.GetFriendList(1); }, 235,
         [&](unsigned int n) { auto m = list; m.correlator = n; return BodyOf(m); }, false, {"friends # 3"}},
        {"22", [](Client& c) { return c.ChangeLook(1, "H", "F"); }, 22, [](unsigned int) { return std::string(); },
         true, {"changeLook #"}},
        {"23", [](Client& c) { return c.SetCharacteristicValues(1, {}); }, 23,
         [](unsigned int) { return std::string(); }, true, {"setCharacteristics #"}},
        {"31", [](Client& c) { return c.Block("Bo"); }, 31, [&](unsigned int) { return BodyOf(blocked); }, true,
         {"blockReply # 44"}},
        {"40", [](Client& c) { return c.Unblock("Bo"); }, 40, [&](unsigned int) { return BodyOf(unblocked); }, true,
         {"unblockReply # 45"}},
        {"231", [](Client& c) { return c.GetActivitiesStatistics(); }, 231, [&](unsigned int) { return BodyOf(all); },
         true, {"activitiesStatistics # 21 1"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        listener.calls.clear();
        const unsigned int c = row.request(*client);
        // An unsent request returns 0, and the rest of the row would then prove nothing.
        ASSERT_NE(c, 0u);
        // Before the answer, one that matches no pending request.
        Deliver(row.type, row.body(c + 100), row.inHeader ? c + 100 : 1000);
        EXPECT_TRUE(listener.calls.empty());
        // For answers with the correlator in the body, the header carries 1000, which belongs to
        // no request. A match therefore proves that the body's number was used.
        Deliver(row.type, row.body(c), row.inHeader ? c : 1000);
        std::vector<std::string> expected;
        // Taken by value because replace changes the string. Each expected text needs a #, since
        // replace throws when find returns no position.
        for (std::string call : row.calls)
            expected.push_back(call.replace(call.find('#'), 1, std::to_string(c)));
        EXPECT_EQ(listener.calls, expected);
        EXPECT_EQ(client->CountPendingRequests(), 0u);
    }
    // The ids stay readable after the request has ended and other answers have followed; 21 and 31
    // are those of the characteristics sample.
    EXPECT_EQ(client->GetCreatedAvatarId(), 21u);
    EXPECT_EQ(client->GetCreatedAvatarInventoryId(), 31u);
}

// Commands 254 and 129 are passed to the listener even when nothing was asked.
TEST_F(AvatarClientTest, NotificationsAndActivitiesAreReportedWithoutAPendingRequest)
{
    MESSAGE::ActivityMessage activity;
    activity.avatarId = 9;
    activity.activity = 3;
    Deliver(254, BodyOf(activity));
    // The first number is the correlator, 0 because this activity answers no request.
    EXPECT_EQ(listener.calls, std::vector<std::string>{"activity 0 9 3"});

    // The same message with the query's correlator also ends the pending request.
    const unsigned int query = client->GetActivity(9);
    activity.correlator = query;
    Deliver(254, BodyOf(activity));
    EXPECT_EQ(client->CountPendingRequests(), 0u);

    Deliver(129, BodyOf(MESSAGE::AvatarCharacteristicsMessage(12)));
    EXPECT_TRUE(capture.Contains("Receive Avatar Updated Notification", "DEBUG"));
    EXPECT_EQ(listener.calls.back(), "updated 12");

    // No message at all in the packet.
    NET::Message empty;
    // Deliver takes a message type and a body, so a packet without messages is injected directly.
    // No expectation follows; handling it only has to return.
    connection.Inject(kServiceStream, NETTEST::LoopbackAddress(7004), empty);
    connection.HandleQueuedMessages();
}

// The answer to Block is matched by the correlator in the session header. Without one there is
// nothing to compare, so the reply must not be credited to the only pending request.
TEST_F(AvatarClientTest, ABlockReplyWithoutCorrelatorFlagIsDropped)
{
    client->Block("Bo");
    MESSAGE::BlockReply reply;
    reply.avatarId = 44;
    Deliver(31, BodyOf(reply));
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(client->CountPendingRequests(), 1u);
}

// Two entries share correlator 1 because a new binding to the same interface restarts the
// numbering without ending the old request. They are sent at 0 and at 30000 on the clock.
TEST_F(AvatarClientTest, OfTwoPendingEntriesOfOneCorrelatorTheOlderEnds)
{
    ASSERT_EQ(client->ChangeHair("H"), 1u);
    clock.RunFor(30000, 1000);
    client->SetConnection(&connection, kServiceStream, {});
    ASSERT_EQ(client->ChangeHair("H"), 1u);
    Deliver(79, ReplyBody(1, 0));
    EXPECT_EQ(listener.calls, std::vector<std::string>{"error 1 0"});
    // The clock now stands at 70000. The first entry would have timed out near 60000, so silence
    // shows that the reply ended that one and not the newer.
    clock.RunFor(40000, 1000);
    EXPECT_EQ(listener.calls.size(), 1u) << "the first entry ended with the reply";
    // At 100000 the second entry, due near 90000, has timed out.
    clock.RunFor(30000, 1000);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"error 1 0", "timeout 1"}));
}

// Unlike a new binding to the same interface, a change of interface ends what is pending.
TEST_F(AvatarClientTest, BindingToAnotherInterfaceEndsThePendingRequestsOfTheFirst)
{
    client->ChangeHair("H");
    client->ChangeHead("F");
    NETTEST::RecordingClientInterface other(clock.GetReactor());
    client->SetConnection(&other, 6, {});
    // Both requests are reported as time-outs during SetConnection itself, in the order they were
    // sent, without the clock moving.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"timeout 1", "timeout 2"}));
    EXPECT_EQ(client->CountPendingRequests(), 0u);
    // Only the detached ids leave the old interface.
    for (const std::uint8_t type : {79, 107, 70, 80, 144})
        EXPECT_EQ(connection.GetMessageHandler(type), nullptr) << int(type);
    // The slot for 231 keeps its handler on the old interface, as UnregisterHandlers leaves it
    // too.
    EXPECT_NE(connection.GetMessageHandler(231), nullptr);
    EXPECT_NE(other.GetMessageHandler(79), nullptr);
    // Nothing of the old binding fires later.
    clock.RunFor(70000, 10000);
    EXPECT_EQ(listener.calls.size(), 2u);
    EXPECT_EQ(client->ChangeHair("H"), 1u);
    EXPECT_EQ(other.CountSent(), 1u);
    // The local interface is destroyed before the fixture's client, so the client must leave it
    // first. UnregisterHandlers keeps some slots, which the loop below empties after the client is
    // bound to the Hub's connection again.
    client->UnregisterHandlers();
    client->SetConnection(&connection, kServiceStream, {});
    // An int counter, because a std::uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int type = 0; type < 256; ++type)
        other.RemoveMessageHandler(static_cast<std::uint8_t>(type));
}

// Two clients share one connection and compete for the same handler slots. Each may remove only
// its own handlers, and none may remain once its client is destroyed.
TEST_F(AvatarClientTest, AnotherClientsHandlersStayAndNoSlotOutlivesItsClient)
{
    AVATARTEST::RecordingRequestHandler otherListener;
    auto other = std::make_unique<Client>(&otherListener);
    client->UnregisterHandlers();
    client->SetConnection(&connection, kServiceStream, {});
    other->SetConnection(&connection, kServiceStream, {});
    // Tells whether a slot holds a handler of the given service. The cast gives null for an empty
    // slot as well as for a handler of another kind, and both count as not owned.
    auto owner = [this](std::uint8_t type, const Avatar::AvatarService* service) {
        const auto* const handler =
            dynamic_cast<const Avatar::ServiceMessageHandler*>(connection.GetMessageHandler(type));
        return handler && handler->IsHandlerOf(service);
    };
    // 79, 121 and 254 were this client's already; the others are replaced.
    for (const std::uint8_t type : {79, 121, 254})
        EXPECT_TRUE(owner(type, client.get())) << int(type);
    // The client bound last takes over slots such as 70 that are not among the three kept ones.
    EXPECT_TRUE(owner(70, other.get()));

    other->UnregisterHandlers();
    EXPECT_TRUE(owner(79, client.get())) << "another client's reply handler stays";
    // Registering again takes back the slots the other client had taken, among them 67 and 231,
    // which the other's UnregisterHandlers left in place. That is why the loop below finds them
    // owned by this client.
    client->RegisterHandlers();
    client->UnregisterHandlers();
    EXPECT_EQ(connection.GetMessageHandler(79), nullptr);
    for (const std::uint8_t type : {121, 254, 67, 231})
        EXPECT_TRUE(owner(type, client.get())) << int(type);

    // A 231 after UnregisterHandlers still reaches this client's handler.
    const unsigned int c = client->GetActivitiesStatistics();
    Deliver(231, BodyOf(MESSAGE::ActivitiesStatisticsMessage()), c);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"activitiesStatistics " + std::to_string(c) + " 0 0"});

    // Taken before reset, which leaves client null. The address serves only to ask each slot
    // whether it still belongs to the destroyed client.
    const Avatar::AvatarService* const gone = client.get();
    client.reset();
    for (int type = 0; type < 256; ++type)
        EXPECT_FALSE(owner(static_cast<std::uint8_t>(type), gone)) << type;
    other.reset();
}

// RegisterHandlers can be called repeatedly: a slot that already holds this client's handler keeps
// the same object, and a slot that is empty or taken over is filled anew.
TEST_F(AvatarClientTest, RegisteringAgainReplacesNothingButWhatAnotherHandlerTookOver)
{
    // A sport's network client gives the connection back this way.
    std::vector<const NET::MessageHandler*> before;
    // The list here and the one below must have the same order, because the second loop compares
    // by position in before.
    for (const std::uint8_t type : {70, 79, 107, 121, 254, 67, 233, 235, 80, 144, 22, 23, 129, 31, 40, 231})
        before.push_back(connection.GetMessageHandler(type));
    client->RegisterHandlers();
    std::size_t i = 0;
    for (const std::uint8_t type : {70, 79, 107, 121, 254, 67, 233, 235, 80, 144, 22, 23, 129, 31, 40, 231})
        EXPECT_EQ(connection.GetMessageHandler(type), before[i++]) << int(type);

    // What another client took over, or nobody holds, is this client's again.
    AVATARTEST::RecordingRequestHandler otherListener;
    auto other = std::make_unique<Client>(&otherListener);
    other->SetConnection(&connection, kServiceStream, {});
    // Leaves the slot for 22 empty, while 70 and 231 now hold the other client's handlers, so the
    // loop below covers both cases.
    connection.RemoveMessageHandler(22);
    client->RegisterHandlers();
    for (const std::uint8_t type : {70, 22, 231}) {
        const auto* const handler =
            dynamic_cast<const Avatar::ServiceMessageHandler*>(connection.GetMessageHandler(type));
        EXPECT_TRUE(handler && handler->IsHandlerOf(client.get())) << int(type);
    }
    other.reset();
}

// A packet that is refused or cannot be decoded must not use up the request, so the real reply can
// still arrive afterwards.
TEST_F(AvatarClientTest, PeersAndUndecodableBodiesLeaveTheRequestPending)
{
    const unsigned int c = client->ChangeHair("H");
    // The correlator is right but the stream is 9 instead of the service's, and the stream alone
    // decides the refusal.
    Deliver(79, ReplyBody(c, 0), 0, 9);
    EXPECT_TRUE(capture.Contains("Refusing [AVA] Reply from streamId 9: not the service stream", "WARN",
                                 "Quarrow.Avatar"));
    // Six bytes: a complete version and only two of the correlator's four, so the read fails at
    // the first U32 after the version.
    Deliver(79, std::string("\0\0\0\0\x01\0", 6));
    EXPECT_TRUE(capture.Contains("Avatar: ReplyMessage expected, got Read Failed: U32", "ERROR"));
    // Two bytes do not even hold the version, so decoding fails one step earlier, with a different
    // text.
    Deliver(254, std::string("\0\0", 2));
    EXPECT_TRUE(capture.Contains("ActivityMessageHandler Exception[Read Failed: Version not found]", "ERROR"));
    EXPECT_EQ(client->CountPendingRequests(), 1u);
    EXPECT_TRUE(listener.calls.empty());
    // The same reply as the refused one, now from the service stream, is accepted and is the
    // listener's only call.
    Deliver(79, ReplyBody(c, 0));
    EXPECT_EQ(listener.calls.size(), 1u);
}

} // namespace

namespace {

// Uses a service with its own connection and no listener, and calls the connection handler by hand
// in place of network events.
TEST(AvatarOwnConnectionTest, TheStreamFollowsTheConnectionEvents)
{
    TST::LogCapture capture;
    // Declared before the service, so the service is destroyed first and the clock outlives it.
    NETTEST::ManualTimerClock clock(true);
    Avatar::ClientAvatarService service(nullptr);
    service.SetServiceUser(true);
    service.SetStreamId(3);
    // For a service user this sets up the interface and its handlers but opens no stream, so the
    // stream id of 3 set above stays.
    service.ConnectAndRegister(NETTEST::LoopbackAddress(1));
    EXPECT_TRUE(capture.Contains("Connect with ServiceUser", "DEBUG", "Quarrow.Avatar"));
    EXPECT_EQ(service.GetStreamId(), 3u) << "nothing is opened for a service user";
    ASSERT_NE(service.GetNetworkInterface(), nullptr);
    EXPECT_NE(service.GetNetworkInterface()->GetMessageHandler(79), nullptr);

    Avatar::ConnectionHandler events(&service);
    // The completed stream's id replaces the 3 and becomes the stream requests go to.
    events.ConnectionComplete(8);
    EXPECT_EQ(service.GetStreamId(), 8u);
    EXPECT_TRUE(capture.Contains("ConnectionComplete on stream Id : 8", "DEBUG"));
    events.ConnectionDrop(8);
    EXPECT_EQ(service.GetStreamId(), 0u);
    EXPECT_TRUE(capture.Contains("ConnectionDrop on stream Id : 8", "DEBUG"));
    // After the drop the interface still exists, but with stream id 0 a request sends nothing and
    // returns 0, as for an unbound client.
    EXPECT_EQ(service.GetBlockedList(1), 0u);
    events.ConnectionAttemptFailed(9);
    EXPECT_TRUE(capture.Contains("ConnectionAttemptFailed on stream Id : 9"));
    events.ConnectionError(9);
    EXPECT_TRUE(capture.Contains("ConnectionError on stream Id : 9"));
}

} // namespace
