/*
 * Drives a notification client without a network: the fixture injects serialized packets into a
 * recording connection, runs its message queue, and compares the strings a listener wrote down and
 * the packets the client sent. Time moves only when a test advances the manual clock, so time-outs
 * can be checked to the millisecond. The tests cover request numbering, settling of pending
 * requests, the paged black list, muting, refusal of peers, and bodies that vary in version or do
 * not decode. Most expectations depend on order, because each new client numbers its requests from
 * 1.
 */
#include "library/dev/src/msg/notify/client/Client.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/net/MessageDescriptions.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using namespace Notify;

// A notification list written at version 1: the entries carry the sender id.
struct ListV1 : Common::NotificationList
{
};

} // namespace

// Gives the derived type its own version while it keeps the base's fields, so one set of entries
// can be written in two layouts.
NET_SERIALIZER_VERSION(ListV1, 1)

namespace {

// Turns each callback into one string with its key values, so comparing a single vector checks
// which callbacks ran, in what order, how often and with what arguments.
class RecordingNotifyListener : public Client::RequestHandler
{
public:
    void HandleNotification(const Common::Notification& n) override { Note("notification " + n.senderName); }
    void HandleNotificationList(const Common::NotificationList& list) override
    {
        std::string text = "list";
        for (const Common::NotificationEntry& entry : list.entries)
            text += " " + entry.senderName + ":" + std::to_string(entry.senderId);
        Note(text);
    }
    void HandleError(const Common::Error& e) override { Note("error " + std::to_string(e.correlator)); }
    void HandleTimeout(unsigned int c) override { Note("timeout " + std::to_string(c)); }
    void HandleAnswer(const Common::Answer& a) override { Note("answer " + std::to_string(a.questionId)); }
    void HandleTeleport(unsigned int avatarId, const std::string&) override
    {
        Note("teleport " + std::to_string(avatarId));
    }
    // A set iterates in ascending order, so the text is the same whatever order the pages brought
    // the ids in.
    void HandleBlackList(unsigned int c, const std::set<std::uint32_t>& ids) override
    {
        std::string text = "blacklist " + std::to_string(c) + ":";
        for (std::uint32_t id : ids)
            text += " " + std::to_string(id);
        Note(text);
    }
    void HandleAddAvatarInBlackList(unsigned int id) override { Note("add " + std::to_string(id)); }
    void HandleRemoveAvatarFromBlackList(unsigned int id) override { Note("remove " + std::to_string(id)); }
    void HandleBannerEvent(const Common::BannerEvent& b) override { Note("banner " + std::to_string(b.id)); }
    void HandleBannerList(unsigned int c, const std::vector<Common::BannerEvent>& banners) override
    {
        Note("banners " + std::to_string(c) + " " + std::to_string(banners.size()));
    }
    void HandlePopUpEvent(const Common::PopUp& texts) override
    {
        // A map without "en" is noted as "popup " with nothing after it, where a bare at() would
        // throw.
        Note("popup " + (texts.count("en") ? texts.at("en") : std::string()));
    }
    void HandleRemoveBanner(unsigned int& id) override { Note("unbanner " + std::to_string(id)); }
    void HandleGetAvatarId(unsigned int c, const Common::AvatarIdentity& who) override
    {
        Note("avatar " + std::to_string(c) + " " + who.name);
    }
    void HandleWorldRecord(const Common::WorldRecord& r) override { Note("record " + r.name1); }
    void HandleBuff(const Common::Buff& b) override { Note("buff " + b.GoodTypeCode); }
    void HandleHealthUpdate(const Common::HealthUpdate& h) override { Note("health " + std::to_string(h.date)); }
    void HandleContentActivated(const Common::ContentActivatedEvent& e) override { Note("content " + e.code); }

    std::vector<std::string> calls;

private:
    void Note(const std::string& text) { calls.push_back(text); }
};

// Serializes a value into the exact bytes of a body. The size is passed along because bodies hold
// zero bytes, at which a plain C string would end.
template <class T>
std::string BodyOf(const T& value)
{
    NET::Data body;
    NET::Serializer::ToData(value, body);
    return std::string(body.GetBytes(), body.GetSize());
}

// Reads a sent body back as T, the reverse of BodyOf; the caller must name the type that was
// written.
template <class T>
T Decoded(const std::string& bytes)
{
    T value{};
    NET::Serializer::FromData(NET::Data(static_cast<unsigned int>(bytes.size()), bytes.data()), value);
    return value;
}

// The stream the client is bound to in SetUp; messages on kPeer come over the same connection and
// must be refused.
constexpr std::uint32_t kMain = 3;
constexpr std::uint32_t kPeer = 9;

class NotifyClientTest : public ::testing::Test
{
protected:
    void SetUp() override { client->Initialize(&connection, kMain); }

    // Sends one message through the whole receiving path. A correlator of 0 leaves the header
    // without one, and the port is derived from the stream, 7003 for kMain and 7009 for kPeer, so
    // that the two differ. The handlers are queued, so nothing reaches the listener until
    // HandleQueuedMessages runs.
    void Deliver(std::uint8_t type, const std::string& body, std::uint32_t correlator = 0,
                 std::uint32_t streamId = kMain)
    {
        NET::Message packet;
        if (correlator != 0)
            packet.GetSessionLayer().SetCorrelator(correlator);
        packet.GetApplicationLayer().AddMessage(type, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
        ASSERT_TRUE(connection.Inject(streamId, NETTEST::LoopbackAddress(static_cast<std::uint16_t>(7000 + streamId)),
                                      packet));
        connection.HandleQueuedMessages();
    }

    // The U32 page numbers of the command 32 sent, with their correlators.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> PagesAsked() const
    {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> pages;
        for (const NETTEST::SentPacket& sent : connection.GetSent()) {
            // Looks at the first message without checking for one, so every recorded packet must
            // hold at least one.
            if (sent.messages[0].first == 32)
                pages.emplace_back(Decoded<std::uint32_t>(sent.messages[0].second), sent.correlator);
        }
        return pages;
    }

    static Common::BlackList Page(std::uint32_t pageCount, std::set<std::uint32_t> ids)
    {
        Common::BlackList page;
        page.pageCount = pageCount;
        page.avatarIds = std::move(ids);
        return page;
    }

    // Members are destroyed in reverse order: the client goes first, while the listener, the
    // connection and the clock's reactor that it was given still exist. Keep the client last.
    NETTEST::ManualTimerClock clock{true};
    NETTEST::RecordingClientInterface connection{clock.GetReactor()};
    RecordingNotifyListener listener;
    // Held by pointer so that a test can destroy the client early while its handlers stay with the
    // connection.
    std::unique_ptr<Client::Client> client = std::make_unique<Client::Client>(&listener);
};

TEST_F(NotifyClientTest, RequestsCountFromOneAndGoToTheServiceAsWritten)
{
    // All kinds of request draw on one counter, so five different calls give 1 to 5 and the banner
    // list further down gets 6.
    EXPECT_EQ(client->Ask(7, 8, 5000), 1u);
    EXPECT_EQ(client->GetAvatarId("bob"), 2u);
    EXPECT_EQ(client->AckNotificationList(), 3u);
    EXPECT_EQ(client->AskList(), 4u);
    EXPECT_EQ(client->Answer(11, 1, 12), 5u);
    // A copy taken here, so the banner request sent later is not in it and has to be looked up
    // through GetSent again.
    const std::vector<NETTEST::SentPacket> sent = connection.GetSent();
    ASSERT_EQ(sent.size(), 5u);
    for (const NETTEST::SentPacket& one : sent) {
        EXPECT_EQ(one.streamId, kMain);
        EXPECT_EQ(one.serviceCode, "NOT");
        ASSERT_EQ(one.messages.size(), 1u);
    }
    // Questions carry their id in the body, not in the header.
    EXPECT_EQ(sent[0].messages[0].first, 51);
    EXPECT_EQ(sent[0].correlator, 0u);
    const Common::Question question = Decoded<Common::Question>(sent[0].messages[0].second);
    EXPECT_EQ(question.id, 1u);
    EXPECT_EQ(question.argument2, 8u);
    EXPECT_FALSE(question.flag);
    EXPECT_EQ(sent[1].messages[0].first, 168);
    EXPECT_EQ(sent[1].correlator, 2u);
    EXPECT_EQ(Decoded<std::string>(sent[1].messages[0].second), "bob");
    // 54 has no body at all.
    EXPECT_EQ(sent[2].messages[0].first, 54);
    EXPECT_EQ(sent[2].correlator, 3u);
    EXPECT_TRUE(sent[2].messages[0].second.empty());
    EXPECT_EQ(sent[3].messages[0].first, 53);
    EXPECT_EQ(Decoded<std::uint32_t>(sent[3].messages[0].second), 4u);
    // 52: id, questionId, answer, argument.
    EXPECT_EQ(sent[4].messages[0].first, 52);
    // Five little-endian 32-bit words: 0, 5, 1, 11 and 12. The 5 is the number the call returned,
    // and the call's second argument, 1, is written ahead of its first, 11. The length of 20 is
    // given because the literal begins with a zero byte and would otherwise make an empty string.
    EXPECT_EQ(sent[4].messages[0].second, std::string("\x00\x00\x00\x00\x05\x00\x00\x00\x01\x00\x00\x00"
                                                      "\x0b\x00\x00\x00\x0c\x00\x00\x00",
                                                      20));
    EXPECT_EQ(client->GetBannerList(), 6u);
    EXPECT_TRUE(connection.GetSent().back().messages[0].second.empty());
}

// Without a connection Ask and GetBlackList return 0 and leave nothing pending. GetBannerList
// differs: it still uses up numbers, 1 and then 2, so a nonzero result from it does not prove that
// anything was sent.
TEST(NotifyClientUnboundTest, NothingIsSentBeforeInitializeButBannerListsStillCount)
{
    RecordingNotifyListener listener;
    Client::Client client(&listener);
    EXPECT_EQ(client.Ask(1, 2, 10), 0u);
    EXPECT_EQ(client.GetBlackList(), 0u);
    EXPECT_EQ(client.GetBannerList(), 1u);
    EXPECT_EQ(client.GetBannerList(), 2u);
    EXPECT_EQ(client.CountPendingRequests(), 0u);
}

TEST_F(NotifyClientTest, AnUnansweredQuestionTimesOutOnce)
{
    client->Ask(1, 2, 5000);
    // 4990 ms in steps of 10 and 9 ms in steps of 1 make 4999, one short of the limit; the next
    // single millisecond must fire the time-out.
    clock.RunFor(4990, 10);
    clock.RunFor(9, 1);
    EXPECT_TRUE(listener.calls.empty());
    clock.RunFor(1, 1);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"timeout 1"});
    EXPECT_EQ(client->CountPendingRequests(), 0u);
    // Four times the limit passes again, to show that the time-out is not repeated.
    clock.RunFor(20000, 5000);
    EXPECT_EQ(listener.calls.size(), 1u);
}

TEST_F(NotifyClientTest, AnswersAndLookUpRepliesSettleTheirTimeOuts)
{
    const unsigned int question = client->Ask(1, 2, 5000);
    const unsigned int lookUp = client->GetAvatarId("bob");
    Common::Answer answer;
    answer.id = 40;
    // The answer is matched by questionId in its body; its own id, 40, plays no part. The look-up
    // reply below is matched by the correlator in its header instead.
    answer.questionId = question;
    Deliver(214, BodyOf(answer));
    Common::AvatarIdentity who;
    who.avatarId = 77;
    who.name = "bob";
    Deliver(168, BodyOf(who), lookUp);
    EXPECT_EQ(client->CountPendingRequests(), 0u);
    // Runs well past the question's 5000 ms; a request left unsettled would add a "timeout" entry
    // to the list.
    clock.RunFor(30000, 5000);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"answer 1", "avatar 2 bob"}));

    // A late or unknown reply is still delivered.
    Deliver(215, BodyOf(Common::Error{99, 3}));
    EXPECT_EQ(listener.calls.back(), "error 99");
}

TEST_F(NotifyClientTest, TheBlackListIsDownloadedPageByPage)
{
    const unsigned int first = client->GetBlackList();
    // While a download runs, a second call returns the running one's correlator and sends nothing,
    // so there is still one page request.
    EXPECT_EQ(client->GetBlackList(), first);
    ASSERT_EQ(PagesAsked().size(), 1u);

    // Each page but the last makes the client ask for the next one: a count of 3 leads to requests
    // for pages 0, 1 and 2. The ids gather in a set, so the 6 that comes on two pages is reported
    // once, and the listener hears nothing before the third page.
    Deliver(32, BodyOf(Page(3, {5, 6})));
    Deliver(32, BodyOf(Page(3, {6, 7})));
    EXPECT_TRUE(listener.calls.empty());
    Deliver(32, BodyOf(Page(3, {8})));
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> pages = PagesAsked();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0], std::make_pair(0u, first));
    EXPECT_EQ(pages[1].first, 1u);
    EXPECT_EQ(pages[2].first, 2u);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"blacklist 1: 5 6 7 8"});
    // Zero means that no download is running, which is what lets the next GetBlackList start a new
    // one.
    EXPECT_EQ(client->GetBlackListCorrelator(), 0u);

    // The next download starts over with an empty set.
    connection.ClearSent();
    const unsigned int second = client->GetBlackList();
    EXPECT_NE(second, first);
    EXPECT_EQ(PagesAsked(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0u, second}}));
    Deliver(32, BodyOf(Page(1, {9})));
    EXPECT_EQ(listener.calls.back(), "blacklist " + std::to_string(second) + ": 9");
}

TEST_F(NotifyClientTest, AFirstPageOfCountZeroOrOneEndsTheDownload)
{
    // A count of 0 must not be taken as "more to come" nor make the client drop the page: its id 4
    // is still delivered, just as with a count of 1.
    for (std::uint32_t count : {0u, 1u}) {
        listener.calls.clear();
        connection.ClearSent();
        const unsigned int correlator = client->GetBlackList();
        Deliver(32, BodyOf(Page(count, {4})));
        EXPECT_EQ(PagesAsked().size(), 1u) << count;
        EXPECT_EQ(listener.calls, std::vector<std::string>{"blacklist " + std::to_string(correlator) + ": 4"})
            << count;
    }
}

TEST_F(NotifyClientTest, DisablingMutesOnlyThePlayerFacingNotifications)
{
    // Asked before disabling, so that the answer below has a pending request to settle.
    const unsigned int question = client->Ask(1, 2, 5000);
    client->Disable();
    Common::Notification notification;
    notification.senderName = "ann";
    Deliver(213, BodyOf(notification));
    Deliver(109, BodyOf(Common::TeleportEvent{5, "there"}));
    Deliver(216, BodyOf(Common::NotificationList()));
    Common::Answer answer;
    answer.questionId = question;
    Deliver(214, BodyOf(answer));
    // Muting stops the callbacks, not the bookkeeping: the answer still settles its question,
    // which would otherwise stay pending until its time-out.
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(client->CountPendingRequests(), 0u);

    // The ten messages from here on must reach the listener although the client is disabled, in
    // the order delivered.
    Common::BannerEvent banner;
    banner.id = 3;
    Common::WorldRecord record;
    record.name1 = "fast";
    Common::Buff buff;
    buff.GoodTypeCode = "XP";
    Common::HealthUpdate health;
    health.date = 12;
    Common::ContentActivatedEvent content;
    content.code = "pool";
    Deliver(34, BodyOf(std::uint32_t(21)));
    Deliver(36, BodyOf(std::uint32_t(22)));
    Deliver(59, BodyOf(banner));
    Deliver(60, BodyOf(Common::PopUp{{"en", "hi"}}));
    Deliver(189, BodyOf(std::vector<Common::BannerEvent>{banner, banner}), 14);
    Deliver(171, BodyOf(std::uint32_t(3)));
    Deliver(125, BodyOf(record));
    Deliver(66, BodyOf(buff));
    Deliver(116, BodyOf(health));
    Deliver(117, BodyOf(content));
    EXPECT_EQ(listener.calls,
              (std::vector<std::string>{"add 21", "remove 22", "banner 3", "popup hi", "banners 14 2", "unbanner 3",
                                        "record fast", "buff XP", "health 12", "content pool"}));

    client->Enable();
    Deliver(213, BodyOf(notification));
    EXPECT_EQ(listener.calls.back(), "notification ann");
}

TEST_F(NotifyClientTest, OnlyTheServiceStreamIsHeard)
{
    TST::LogCapture capture;
    Common::BannerEvent banner;
    Deliver(59, BodyOf(banner), 0, kPeer);
    EXPECT_TRUE(capture.Contains("BannerEvent not comes from server!!!", "WARN"));
    const struct
    {
        std::uint8_t type;
        const char* text;
    } serverOnly[] = {{109, "TeleportEvent not comes from server!!!"},
                      {60, "PopUpEvent not comes from server!!!"},
                      {189, "BannerList not comes from server!!!"},
                      {171, "RemoveBannerEvent not comes from server!!!"},
                      {125, "World Record not comes from server!!!"}};
    for (const auto& one : serverOnly) {
        // The body is just a number and fits few of these types; that does not matter, because the
        // stream is checked before the body is decoded.
        Deliver(one.type, BodyOf(std::uint32_t(0)), 0, kPeer);
        EXPECT_TRUE(capture.Contains(one.text, "WARN")) << one.text;
    }

    // A peer cannot settle a question nor edit the black list.
    const unsigned int question = client->Ask(1, 2, 5000);
    Common::Answer answer;
    answer.questionId = question;
    Deliver(214, BodyOf(answer), 0, kPeer);
    Deliver(34, BodyOf(std::uint32_t(21)), 0, kPeer);
    // Still pending, although the peer's answer named the right question: a refused message must
    // not touch the request table.
    EXPECT_EQ(client->CountPendingRequests(), 1u);
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_TRUE(capture.Contains("Refusing [NOT] Answer from streamId 9: not the service stream", "WARN"));
    EXPECT_TRUE(capture.Contains("Refusing [NOT] AddAvatarInBlackList from streamId 9: not the service stream",
                                 "WARN"));
}

TEST_F(NotifyClientTest, BodiesAreReadAsTheirVersionAndHeaderSay)
{
    Common::NotificationList list;
    list.entries.resize(1);
    list.entries[0].senderName = "ann";
    list.entries[0].senderId = 42;
    // The plain list is written without sender ids, so the 42 set above is lost and reads back as
    // 0; the same entries sent as ListV1 keep it.
    Deliver(216, BodyOf(list));
    ListV1 withIds;
    withIds.entries = list.entries;
    Deliver(216, BodyOf(withIds));
    // Delivered without a correlator, so the listener is told 0, followed by the one banner.
    Deliver(189, BodyOf(std::vector<Common::BannerEvent>(1)));
    // A map on the wire may repeat a language.
    Deliver(60, BodyOf(std::vector<std::pair<std::string, std::string>>{{"en", "first"}, {"en", "second"}}));
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"list ann:0", "list ann:42", "banners 0 1", "popup first"}));
}

TEST_F(NotifyClientTest, BodiesThatDoNotDecodeAreLoggedAndChangeNothing)
{
    TST::LogCapture capture;
    // A 32-bit body is too short for the 64-bit field that the health update reads, so decoding
    // throws and Handle logs the exception's text.
    Deliver(116, BodyOf(std::uint32_t(5)));
    EXPECT_TRUE(capture.Contains("Exception [Read Failed: U64]", "ERROR"));
    const unsigned int question = client->Ask(1, 2, 5000);
    // Both bodies hold the pending question's number and nothing more. A partly readable message
    // must not settle the request, so the action may run only after the whole record is decoded.
    Deliver(214, BodyOf(question));
    Deliver(215, BodyOf(question));
    EXPECT_EQ(client->CountPendingRequests(), 1u);
    EXPECT_TRUE(listener.calls.empty());
}

TEST_F(NotifyClientTest, AGoneClientsHandlersDropTheirMessages)
{
    // The handlers stay registered with the connection and find their weak pointer expired, so the
    // delivery below still reaches one, which must drop it without using the client.
    client.reset();
    TST::LogCapture capture;
    Deliver(213, BodyOf(Common::Notification()));
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_TRUE(capture.Contains("Dropping [NOT] Notification: its client is gone", "DEBUG"));
}

TEST_F(NotifyClientTest, InitializeNamesTheClientsCommands)
{
    // The catalogue is the process's: other tests may have named them too.
    const std::string connect = NET::MessageDescriptions::GetInstance().GetAll().at(49);
    EXPECT_EQ(connect.rfind("[NotifClient] Connect, [GS] GameWatch Event Game Open, [NotifClient] Connect", 0), 0u);
    // Declared before the second client so that it is destroyed after it.
    NETTEST::RecordingClientInterface other{clock.GetReactor()};
    Client::Client second(&listener);
    second.Initialize(&other, kMain);
    const std::map<std::uint8_t, std::string> names = NET::MessageDescriptions::GetInstance().GetAll();
    // Initializing a second client appends the name again and does not replace the entry or skip
    // the duplicate.
    EXPECT_EQ(names.at(49), connect + ", [NotifClient] Connect");
    EXPECT_NE(names.at(50).find("[NotifClient] Disconnect"), std::string::npos);
    EXPECT_NE(names.at(51).find("[NotifClient] Notification or Ask"), std::string::npos);
    EXPECT_NE(names.at(52).find("[NotifClient] Answer"), std::string::npos);
    EXPECT_NE(names.at(53).find("[NotifClient] Ask notification list"), std::string::npos);
}

} // namespace
