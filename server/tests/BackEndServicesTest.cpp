/*
 * Calls the back-end dispatcher and the proxy service directly, without sockets or a second
 * thread. The helpers serialize a typed request into a call and decode the answer back into a
 * typed result or an error, so both directions of the wire format are exercised. The dispatcher
 * shares the fixture's session table: opening a session with an avatar, or closing it, changes
 * what the next call may do. The proxy test wraps the same calls in envelopes and moves time
 * forward by passing a later time to TakeDue instead of sleeping.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/javanet/ErrorMessageHandler.h"
#include "javanet/InventoryService.h"
#include "library/dev/src/javanet/ProxyMessages.h"
#include "javanet/QuestService.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/Serializer.h"
#include "server/BackEnd.h"
#include "server/CannedData.h"
#include "server/ProxyService.h"
#include "server/Session.h"

namespace {

using JavaNET::Testing::BackEndAnswer;
using BriskServer::BackEndDispatcher;

// The shipped canned data and a dispatcher that sees a session table.
class BackEndServicesTest : public ::testing::Test
{
protected:
    // A failed assertion here keeps the test body from running, so no test meets a null
    // dispatcher.
    void SetUp() override
    {
        std::string file, reason;
        ASSERT_TRUE(BriskServer::LoadCannedData(BRISK_SERVER_DATA_DIR, data, file, reason)) << file << ": " << reason;
        dispatcher = std::make_unique<BackEndDispatcher>(data, &sessions);
    }

    // Builds the call as it stands after its transport has been decoded: service code, command and
    // the serialized request. The correlator is a fixed 7, since the tests that use this helper
    // look at the answer and not at its number.
    template <class T>
    static BriskServer::BackEndCall Call(const char* code, std::uint8_t command, const T& request)
    {
        BriskServer::BackEndCall call;
        call.serviceCode = code;
        call.command = command;
        call.correlator = 7;
        NET::Serializer::ToData(request, call.body);
        return call;
    }

    // ASSERT needs a void function, so a wrong kind is only recorded here and the body is decoded
    // all the same. An error body read as T can then cause a second failure; the first one names
    // the reason.
    template <class T>
    static T Result(const BackEndAnswer& answer)
    {
        EXPECT_EQ(answer.kind, BackEndAnswer::Kind::Reply);
        T result{};
        NET::Serializer::FromData(NET::Data(static_cast<unsigned int>(answer.body.size()), answer.body.data()), result);
        return result;
    }

    static JavaNET::ErrorReply Error(const BackEndAnswer& answer)
    {
        EXPECT_EQ(answer.kind, BackEndAnswer::Kind::Error);
        JavaNET::ErrorReply error;
        NET::Serializer::FromData(NET::Data(static_cast<unsigned int>(answer.body.size()), answer.body.data()), error);
        return error;
    }

    // A session of Ada with the avatar selected.
    BriskServer::Session& Select(std::uint32_t stream, std::uint32_t avatar)
    {
        // The table owns the session and the fixture's dispatcher looks at that same table, so the
        // avatar counts as online from the moment these fields are set.
        BriskServer::Session& session = sessions.Open(stream);
        session.state = BriskServer::SessionState::AvatarSelected;
        session.avatar = avatar;
        return session;
    }

    BriskServer::CannedData data;
    BriskServer::SessionTable sessions;
    // Declared after the session table it points to, so it is destroyed first.
    std::unique_ptr<BackEndDispatcher> dispatcher;
};

// The fields carry no roles because the commands differ: 5 and 25 read the avatar and then the
// quest, 24 the quest and then the avatar. Swapped arguments still compile and only show up as a
// wrong answer.
JavaNET::QuestService::AddQuestToAvatarRequest Pair(std::int32_t first, std::int32_t second)
{
    JavaNET::QuestService::AddQuestToAvatarRequest request;
    request.first = first;
    request.second = second;
    return request;
}

TEST_F(BackEndServicesTest, ItemsAndSlotsOfAnOwnerWithTheirEquippedItems)
{
    using namespace JavaNET::InventoryService;
    GetAllItemsByOwnerRequest items;
    items.ownerId = 1001;
    const auto all = Result<std::vector<Item>>(dispatcher->Answer(Call("INV", 7, items)));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].id, 70011);
    EXPECT_EQ(all[0].typeId, 310);
    EXPECT_TRUE(all[0].installed);
    EXPECT_EQ(all[0].durability, 100);
    EXPECT_EQ(all[0].bonuses.at(3), 5);
    EXPECT_EQ(all[1].bindingBehaviour, BindingBehaviour::WHEN_EQUIPPED);
    EXPECT_TRUE(all[1].isBound);
    EXPECT_EQ(all[2].quantity, 3);

    struct Row
    {
        std::int32_t owner;
        const char* activity;
        std::vector<std::int32_t> slots;
    };
    // Owner 1001 has slots 1, 4 and 7, and slot 7 comes with Tennis but not with Golf. Owner 1003
    // is a known avatar without slots, which gives an empty list and no error.
    for (const Row& row : std::vector<Row>{{1001, "", {1, 4, 7}}, {1001, "Tennis", {1, 4, 7}}, {1001, "Golf", {1, 4}},
                                           {1003, "", {}}}) {
        SCOPED_TRACE(std::to_string(row.owner) + " " + row.activity);
        GetAllSlotsByOwnerAndActivityRequest request;
        request.ownerId = row.owner;
        request.activity = row.activity;
        request.third = true;
        const auto slots = Result<std::vector<Slot>>(dispatcher->Answer(Call("INV", 13, request)));
        std::vector<std::int32_t> ids;
        for (const Slot& slot : slots)
            ids.push_back(slot.id);
        EXPECT_EQ(ids, row.slots);
        // Each row of 1001 expects at least two slots; the row of 1003 has none, and indexing its
        // list would be out of range.
        if (row.owner == 1001) {
            EXPECT_EQ(slots[0].type, "HEAD");
            EXPECT_EQ(slots[0].equippedItem.id, 70011);
            EXPECT_EQ(slots[1].equippedItem.id, 70012);
        }
    }
    // Unlike 1003 above, 5 is no canned avatar, so the answer is an error and not an empty list.
    items.ownerId = 5;
    const JavaNET::ErrorReply unknown = Error(dispatcher->Answer(Call("INV", 7, items)));
    EXPECT_EQ(unknown.category, 1);
    EXPECT_EQ(unknown.code, BackEndDispatcher::kUnknownAvatar);
    EXPECT_EQ(unknown.message, "unknown avatar");
    // A body cut inside its fields.
    BriskServer::BackEndCall cut = Call("INV", 13, GetAllSlotsByOwnerAndActivityRequest());
    cut.body = NET::Data(6, cut.body.GetBytes());
    // The dispatcher turns the failed decoding into an error reply. A cut proxy envelope, in the
    // last test, throws instead.
    EXPECT_EQ(Error(dispatcher->Answer(cut)).message, "request not readable");
}

TEST_F(BackEndServicesTest, QuestReadsAnswerForAnyCannedAvatar)
{
    using namespace JavaNET::QuestService;
    GetQuestRequest get;
    get.questId = 301;
    const Quest quest = Result<Quest>(dispatcher->Answer(Call("QLB", 1, get)));
    EXPECT_EQ(quest.id, 301);
    ASSERT_EQ(quest.details.size(), 2u);
    EXPECT_EQ(quest.details[1].number, 5);
    EXPECT_DOUBLE_EQ(quest.details[1].value, 2.5);
    EXPECT_EQ(quest.details[1].text, "QUEST_301_GOAL");
    get.questId = 999;
    EXPECT_EQ(Error(dispatcher->Answer(Call("QLB", 1, get))).message, "unknown quest");

    // 24 names the quest first, the avatar second; nobody is online.
    const auto rewards = Result<std::vector<UnifiedReward>>(dispatcher->Answer(Call("QLB", 24, Pair(301, 1002))));
    ASSERT_EQ(rewards.size(), 2u);
    EXPECT_EQ(rewards[0].Icon, "Reward-Gold");
    EXPECT_EQ(rewards[0].Quantity, 50);
    EXPECT_EQ(rewards[1].Type, UnifiedRewardType::ITEM);
    EXPECT_EQ(rewards[1].typeId, 310);
    EXPECT_EQ(Error(dispatcher->Answer(Call("QLB", 24, Pair(301, 5)))).message, "unknown avatar");
    GetAvatarQuestsRequest list;
    list.avatarId = 1002;
    // No quest taken yet is a normal state: the reply holds an empty list, although 1002 has no
    // session.
    EXPECT_TRUE(Result<std::vector<QuestWithObjectives>>(dispatcher->Answer(Call("QLB", 16, list))).empty());
}

TEST_F(BackEndServicesTest, QuestChangesActOnlyForAnAvatarSelectedOnALiveSession)
{
    using namespace JavaNET::QuestService;
    ValidateQuestRequest validate;
    validate.avatarId = 1002;
    validate.questId = 301;
    // Nobody online, then Ada online with 1001 only.
    for (int pass = 0; pass < 2; ++pass) {
        const JavaNET::ErrorReply error = Error(dispatcher->Answer(Call("QLB", 11, validate)));
        EXPECT_EQ(error.category, 1);
        EXPECT_EQ(error.code, BackEndDispatcher::kAvatarNotOnline);
        EXPECT_EQ(error.message, "avatar not online");
        EXPECT_EQ(Error(dispatcher->Answer(Call("QLB", 5, Pair(1002, 301)))).message, "avatar not online");
        EXPECT_EQ(Error(dispatcher->Answer(Call("QLB", 25, Pair(1002, 301)))).message, "avatar not online");
        // Puts 1001 online for the second pass. The calls above name 1002, so their answers must
        // not change: it is the named avatar that has to be online, not just anyone.
        Select(1, 1001);
    }
    // The refused calls must not leave a quest record behind for 1002.
    EXPECT_EQ(dispatcher->FindTakenQuests(1002), nullptr);

    // 1001 takes 301, marks it active, validates it; the list follows.
    validate.avatarId = 1001;
    // Being online is not enough: validation needs a quest taken before. The same request succeeds
    // further down, once 301 has been added.
    EXPECT_EQ(Error(dispatcher->Answer(Call("QLB", 11, validate))).message, "quest not taken");
    // Adding a quest answers with the quest's id.
    EXPECT_EQ(Result<std::int32_t>(dispatcher->Answer(Call("QLB", 5, Pair(1001, 301)))), 301);
    EXPECT_EQ(Error(dispatcher->Answer(Call("QLB", 5, Pair(1001, 999)))).message, "unknown quest");
    GetAvatarQuestsRequest list;
    list.avatarId = 1001;
    auto quests = Result<std::vector<QuestWithObjectives>>(dispatcher->Answer(Call("QLB", 16, list)));
    // Still one quest: the refused 999 was not added.
    ASSERT_EQ(quests.size(), 1u);
    EXPECT_EQ(quests[0].id, 301);
    EXPECT_EQ(quests[0].details.size(), 2u);
    EXPECT_EQ(quests[0].objectives, (std::vector<std::int32_t>{3011, 3012}));
    EXPECT_FALSE(quests[0].firstFlag);
    // Command 25 sets firstFlag, which was false in the list read just before and is true in the
    // next one.
    EXPECT_EQ(dispatcher->Answer(Call("QLB", 25, Pair(1001, 301))).kind, BackEndAnswer::Kind::Reply);
    quests = Result<std::vector<QuestWithObjectives>>(dispatcher->Answer(Call("QLB", 16, list)));
    ASSERT_EQ(quests.size(), 1u);
    EXPECT_TRUE(quests[0].firstFlag);
    // Validation hands out the two rewards and takes the quest off the list, so the repeat below
    // finds nothing to validate and the rewards are not given twice.
    EXPECT_EQ(Result<std::vector<UnifiedReward>>(dispatcher->Answer(Call("QLB", 11, validate))).size(), 2u);
    EXPECT_TRUE(Result<std::vector<QuestWithObjectives>>(dispatcher->Answer(Call("QLB", 16, list))).empty());
    EXPECT_EQ(Error(dispatcher->Answer(Call("QLB", 11, validate))).message, "quest not taken");

    // Through the proxy the caller's own avatar counts, not another session's.
    BriskServer::Session& bea = Select(2, 1003);
    // 1001 is still online on stream 1, but the caller's session is passed along here and it holds
    // 1003. Without a session, as in the calls above, the avatar may be on any live session.
    EXPECT_EQ(Error(dispatcher->Answer(Call("QLB", 5, Pair(1001, 302)), &bea)).message, "avatar not online");
    EXPECT_EQ(Result<std::int32_t>(dispatcher->Answer(Call("QLB", 5, Pair(1003, 302)), &bea)), 302);
    // A closed session takes its avatar offline.
    sessions.Close(1);
    EXPECT_EQ(Error(dispatcher->Answer(Call("QLB", 5, Pair(1001, 302)))).message, "avatar not online");
}

// Checks the outer message type first, then opens the envelope; the service's own reply is still
// serialized in its body.
MESSAGE::JavaNET::FromProxyMessage ProxyAnswer(const BriskServer::Reply& reply)
{
    EXPECT_EQ(reply.type, BriskServer::ProxyService::kFromProxyType);
    MESSAGE::JavaNET::FromProxyMessage message;
    NET::Serializer::FromData(reply.body, message);
    return message;
}

// Two layers are built here. The outer request goes to the proxy's own code, JPX, while the
// destination inside names the service that is to answer.
BriskServer::Request ToProxy(std::uint32_t correlator, const std::string& destination, std::uint8_t command,
                             const NET::Data& body)
{
    MESSAGE::JavaNET::ToProxyMessage message;
    message.correlator = correlator;
    message.destination = destination;
    // The message holds its command as a char, so the tests cast it back to an unsigned byte
    // before comparing; 255 would read as -1 where char is signed.
    message.command = static_cast<char>(command);
    message.body = body;
    BriskServer::Request request;
    request.type = BriskServer::ProxyService::kToProxyType;
    request.serviceCode = "JPX";
    NET::Serializer::ToData(message, request.body);
    return request;
}

TEST_F(BackEndServicesTest, TheProxyAnswersAs96DelaysWithoutBlockingAndRefusesBeyond32Waiting)
{
    BriskServer::ProxyService proxy(*dispatcher);
    BriskServer::Session& ada = Select(3, 1001);
    JavaNET::InventoryService::GetAllItemsByOwnerRequest items;
    items.ownerId = 1001;
    NET::Data body;
    NET::Serializer::ToData(items, body);

    // An answer without a delay is returned by Handle itself and does not enter the waiting list.
    BriskServer::Replies replies = proxy.Handle(ada, ToProxy(41, "INV", 7, body));
    ASSERT_EQ(replies.size(), 1u);
    MESSAGE::JavaNET::FromProxyMessage answer = ProxyAnswer(replies[0]);
    EXPECT_EQ(answer.correlator, 41u);
    EXPECT_EQ(static_cast<std::uint8_t>(answer.command), 7);
    std::vector<JavaNET::InventoryService::Item> decoded;
    NET::Serializer::FromData(answer.body, decoded);
    EXPECT_EQ(decoded.size(), 3u);

    // The refusal comes back as 96 of command 255.
    replies = proxy.Handle(ada, ToProxy(42, "XYZ", 1, NET::Data()));
    ASSERT_EQ(replies.size(), 1u);
    answer = ProxyAnswer(replies[0]);
    EXPECT_EQ(static_cast<std::uint8_t>(answer.command), 255);
    JavaNET::ErrorReply error;
    NET::Serializer::FromData(answer.body, error);
    EXPECT_EQ(error.message, "not served by the offline server");

    std::string reason;
    // This one row has to serve all the delayed calls below, from both sessions.
    ASSERT_TRUE(dispatcher->GetReplies().Read("MNY 2* delay:200 reply i32:0\n", "test.replies", reason)) << reason;
    // An empty result means that the answer was put aside for later. These are correlators 100 to
    // 131, which fills the 32 places of stream 3.
    for (std::uint32_t i = 0; i < 32; ++i)
        EXPECT_TRUE(proxy.Handle(ada, ToProxy(100 + i, "MNY", 2, NET::Data())).empty());
    EXPECT_EQ(proxy.CountWaiting(3), 32u);
    // The 33rd call is refused at once. The refusal has a message type of its own, not the one for
    // answers, and carries the correlator 132 so that the caller can match it.
    replies = proxy.Handle(ada, ToProxy(132, "MNY", 2, NET::Data()));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].type, BriskServer::ProxyService::kRefusalType);
    MESSAGE::JavaNET::FromProxyErrorMessage refusal;
    NET::Serializer::FromData(replies[0].body, refusal);
    EXPECT_EQ(refusal.correlator, 132u);
    // Another session is not held back by Ada's.
    BriskServer::Session& bea = Select(4, 1003);
    EXPECT_TRUE(proxy.Handle(bea, ToProxy(1, "MNY", 2, NET::Data())).empty());

    // The row's 200 ms have not passed yet, so nothing may be handed out.
    EXPECT_TRUE(proxy.TakeDue(NET::GetTime()).empty());
    const auto due = proxy.TakeDue(NET::GetTime() + 1000);
    // Ada's 32 and the one of the other session make 33; the refused call 132 was never kept. The
    // first one out is the first one sent, correlator 100.
    ASSERT_EQ(due.size(), 33u);
    EXPECT_EQ(ProxyAnswer(due[0].reply).correlator, 100u);
    // Taking the answers frees the places, so the limit counts what is waiting now and not what
    // was ever sent.
    EXPECT_EQ(proxy.CountWaiting(3), 0u);
    // A closed stream's answers go with it.
    proxy.Handle(bea, ToProxy(2, "MNY", 2, NET::Data()));
    // Takes the stream's number, as CountWaiting does. The time passed below lies beyond the
    // delay, so an answer that was still kept would come out there.
    proxy.Forget(4);
    EXPECT_TRUE(proxy.TakeDue(NET::GetTime() + 1000).empty());
    // An envelope that does not decode is the router's to log.
    BriskServer::Request bad = ToProxy(1, "MNY", 1, NET::Data());
    // Five bytes end inside the envelope, so neither destination nor correlator can be relied on
    // for a reply.
    bad.body = NET::Data(5, bad.body.GetBytes());
    EXPECT_THROW(proxy.Handle(ada, bad), NET::Serializer::Exception);
}

} // namespace
