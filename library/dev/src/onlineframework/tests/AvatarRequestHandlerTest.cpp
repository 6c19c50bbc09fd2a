/*
 * Feeds replies, errors and timeouts to the avatar request handler and checks what reaches the Lua
 * callbacks, the cache, the zone's avatar, the login client and the level's element. A request
 * leaves a record under its correlator; a reply, an error code or the running clock then ends that
 * record, and a later answer finds nothing to call. Code 0 means success, and a timeout reports
 * code 13. Most tests call the handler directly, while the last one sends a serialized packet
 * through the connection. Calls empties its list when read, so each check sees only what happened
 * since the one before.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/avatar/AvatarMessages.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/msg/ErrorMessage.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/onlineframework/tests/support/AvatarFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/zonemanagement/Avatar.h"

namespace {

using OFWTEST::AvatarTest;

// Gives the correlator of the newest packet, for requests such as RefreshSportData whose result is
// not read from the script. It is 0 when nothing was sent, the same value that marks an unsent
// request.
unsigned int LastCorrelator(const NETTEST::RecordingClientInterface& connection)
{
    const std::vector<NETTEST::SentPacket> sent = connection.GetSent();
    return sent.empty() ? 0 : sent.back().correlator;
}

TEST_F(AvatarTest, ChangeRepliesUpdateTheCacheOnlyOnSuccess)
{
    Connect();
    MESSAGE::AvatarCharacteristicsMessage kim = Avatar(5, "Kim");
    kim.hair = "Hair-AA-01";
    Client().FillCache(5, kim);

    // Sends a hair change and returns its correlator. The result travels through the Lua global c,
    // because Run itself only reports errors.
    const auto change = [this](const char* hair) {
        EXPECT_EQ(Run(std::string("c = Client.Avatar:ChangeHair(5, '") + hair + "')"), "");
        return static_cast<unsigned int>(Global("c").GetNumber());
    };
    const unsigned int failed = change("Hair-AA-02");
    // A nonzero code calls the error function with correlator and code, and the cached hair stays
    // as it was.
    Handler().RequestError(failed, 5);
    EXPECT_EQ(Calls(), std::vector<std::string>{"ReplyChangeHairError " + std::to_string(failed) + " 5"});
    EXPECT_EQ(Client().FindEntry(5)->hair, "Hair-AA-01");

    TST::LogCapture log;
    const unsigned int done = change("Hair-AA-03");
    // With code 0 the handler applies the hair remembered in the record, since the generic reply
    // carries only a correlator and a code.
    Handler().RequestError(done, 0);
    EXPECT_EQ(Calls(), std::vector<std::string>{"ReplyChangeHair " + std::to_string(done) + " 5 Hair-AA-03"});
    EXPECT_EQ(Client().FindEntry(5)->hair, "Hair-AA-03");
    EXPECT_EQ(log.Count("Process change hair reply (correlator[" + std::to_string(done)
                            + "], avatarId[5], hair[Hair-AA-03], reply[0])",
                        "DEBUG"),
              1);
    // The record is gone: a repeat reaches nothing.
    Handler().RequestError(done, 0);
    EXPECT_TRUE(Calls().empty());

    const unsigned int late = change("Hair-AA-04");
    // Moves the clock past the request's time limit; the timeout takes the same error path as a
    // refusal, with code 13.
    clock.RunFor(61000, 1000);
    EXPECT_EQ(Calls(), std::vector<std::string>{"ReplyChangeHairError " + std::to_string(late) + " 13"});

    EXPECT_EQ(Run("c = Client.Avatar:ChangeNationality(5, 'FR', false)"), "");
    const unsigned int nationality = static_cast<unsigned int>(Global("c").GetNumber());
    // The success call also passes the visibility given with the request, here false.
    Handler().RequestError(nationality, 0);
    EXPECT_EQ(Calls(), std::vector<std::string>{"ReplyChangeNationality " + std::to_string(nationality) + " 5 FR false"});
    EXPECT_EQ(Client().FindEntry(5)->nationality, "FR");
    EXPECT_EQ(Run("c = Client.Avatar:ChangeHead(5, 'Head-AB-07')"), "");
    Handler().RequestError(static_cast<unsigned int>(Global("c").GetNumber()), 0);
    EXPECT_EQ(Client().FindEntry(5)->head, "Head-AB-07");
}

TEST_F(AvatarTest, FillAvatarAnswersAndTimeOuts)
{
    Connect();
    hub->SetAvatarId(5);
    ZoneManagement::Avatar zoneAvatar(5);
    hub->GetZoneClient().SetAvatar(&zoneAvatar);

    EXPECT_EQ(Run("c = Client.Avatar:FillAvatar(6, callback)"), "");
    const unsigned int timedOut = static_cast<unsigned int>(Global("c").GetNumber());
    // A timeout goes to the table's FillAvatarTimeout with correlator and avatar id; the script's
    // own callback is not run.
    clock.RunFor(61000, 1000);
    EXPECT_EQ(Calls(), std::vector<std::string>{"FillAvatarTimeout " + std::to_string(timedOut) + " 6"});
    // The record is gone, so the late reply calls nobody, but its data is still good enough to
    // fill the cache.
    Handler().ReplyCharacteristics(Avatar(6, "Ada", timedOut));
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(Client().IsCached(6));

    // Without an element in the level the zone and the login still hear of it.
    EXPECT_EQ(Run("c = Client.Avatar:FillAvatar(5, callback)"), "");
    const unsigned int own = static_cast<unsigned int>(Global("c").GetNumber());
    // Registers the request with the login client by hand, so that the test can see the reply
    // clear it.
    hub->GetLoginClient().AddPendingCharacteristics(own);
    MESSAGE::AvatarCharacteristicsMessage kim = Avatar(5, "Kim", own);
    kim.titleCode = "Captain";
    // One reply serves several listeners: the callback, the zone's copy of the selected avatar 5,
    // and the login client's pending entry.
    Handler().ReplyCharacteristics(kim);
    EXPECT_EQ(Calls(), std::vector<std::string>{"callback 5 Kim 0"});
    EXPECT_EQ(zoneAvatar.GetCharacteristics().titleCode, "Captain");
    EXPECT_FALSE(hub->GetLoginClient().IsCharacteristicsPending(own));

    EXPECT_EQ(Run("c = Client.Avatar:FillAvatar(7, callback, true)"), "");
    const unsigned int failed = static_cast<unsigned int>(Global("c").GetNumber());
    // A refused fill goes to FillAvatarError with correlator, id and code, whereas a refused
    // GetAvatarName runs its callback.
    Handler().RequestError(failed, 4);
    EXPECT_EQ(Calls(), std::vector<std::string>{"FillAvatarError " + std::to_string(failed) + " 7 4"});
    EXPECT_EQ(Handler().CountPendingRecords(), 0u);
}

TEST_F(AvatarTest, AnAppliedReplyReachesTheAvatarsElement)
{
    std::vector<std::string> asked;
    // Records the name the handler looks up and finds no element, which the handler must tolerate.
    // The expected name is "Avatar_" followed by the id.
    Client().SetElementFinder([&asked](const std::string& name) -> LSD::Element* {
        asked.push_back(name);
        return nullptr;
    });
    Connect();
    const unsigned int c = Client().RequestCharacteristics(42);
    EXPECT_EQ(Decode<MESSAGE::CharacteristicsRequestMessage>(LastSent().second).category, "");
    Handler().ReplyCharacteristics(Avatar(42, "Zed", c));
    EXPECT_EQ(asked, std::vector<std::string>{"Avatar_42"});
    // A login-flow record has no callback.
    EXPECT_TRUE(Calls().empty());
}

TEST_F(AvatarTest, AnAppliedReplyWritesTheElementsAttributes)
{
    LSDTest::ElementWorld world;
    // The element world shares the fixture's Lua state, so that Eval can read the element's table
    // through All.
    world.computations.state = state;
    world.definition.CreateLuaTable(state);
    LuaPlus::LuaObject all;
    all.AssignNewTable(state);
    state->GetGlobals().SetObject("All", all);
    // The unique_ptr owns the element, and being declared after the world it is destroyed first.
    const std::unique_ptr<LSDTest::TestElement> element(world.Make("Avatar_5"));
    element->InitLuaObject(all);
    // Starts at 4 so that the reply, which leaves the ranking points at 0, has something to
    // remove.
    element->SetAttribute(SYS::Symbol::FromCString("GeneralRankingPoints"), 4);
    Client().SetElementFinder([&element](const std::string& name) -> LSD::Element* {
        return name == "Avatar_5" ? element.get() : nullptr;
    });

    Connect();
    // The request is made while the reply is being built, so the reply carries the correlator of a
    // live record.
    MESSAGE::AvatarCharacteristicsMessage kim = Avatar(5, "Kim", Client().RequestCharacteristics(5));
    kim.SetAttributeValue("Strength", 7);
    kim.hair = "Hair-AB-07";
    kim.level = 3;
    Handler().ReplyCharacteristics(kim);
    EXPECT_EQ(element->GetAttribute(SYS::Symbol::FromCString("Strength")), 7);
    EXPECT_EQ(element->GetAttribute(SYS::Symbol::FromCString("GeneralLevel")), 3);
    // A value of 0 removes the attribute.
    EXPECT_FALSE(element->FindAttribute(SYS::Symbol::FromCString("GeneralRankingPoints")));
    EXPECT_EQ(Eval("All.Avatar_5.stringAttributes.Hair"), "Hair-AB-07");
    EXPECT_EQ(Eval("All.Avatar_5.stringAttributes.Gender"), "");
    // The finder refers to the local element, so it is cleared before that element is destroyed.
    Client().SetElementFinder(nullptr);
}

TEST_F(AvatarTest, LoginFlowFailuresReachTheLoginClient)
{
    Connect();
    Client().SetAvatarCategory("Regular");
    const unsigned int timedOut = Client().RequestCharacteristics(8);
    // The request carries the category set above.
    EXPECT_EQ(Decode<MESSAGE::CharacteristicsRequestMessage>(LastSent().second).category, "Regular");
    const unsigned int failed = Client().RequestCharacteristics(9);
    hub->GetLoginClient().AddPendingCharacteristics(timedOut);
    hub->GetLoginClient().AddPendingCharacteristics(failed);

    TST::LogCapture log;
    // Refused before the clock runs, so that only the other request is left to time out.
    Handler().RequestError(failed, 4);
    EXPECT_EQ(Calls(), std::vector<std::string>{"FillAvatarError " + std::to_string(failed) + " 9 4"});
    EXPECT_FALSE(hub->GetLoginClient().IsCharacteristicsPending(failed));
    // Both endings, refusal and timeout, must release the login client's pending entry, or the
    // login would keep waiting for an answer that cannot come.
    clock.RunFor(61000, 1000);
    EXPECT_EQ(Calls(), std::vector<std::string>{"FillAvatarTimeout " + std::to_string(timedOut) + " 8"});
    EXPECT_FALSE(hub->GetLoginClient().IsCharacteristicsPending(timedOut));
    EXPECT_EQ(log.Count("Avatar characteristics request[" + std::to_string(timedOut) + "] failed, code[13]", "WARN"),
              1);
}

TEST_F(AvatarTest, StatisticsAnswers)
{
    TST::LogCapture log;
    // No request was made under correlator 4, so the answer is logged and dropped.
    MESSAGE::ActivityStatisticsMessage stray;
    stray.correlator = 4;
    Handler().ReplyActivityStatistics(stray);
    EXPECT_EQ(log.Count("ReplyActivityStatistics no callback found for correlator[4]", "ERROR"), 1);

    Connect();
    // Avatar 9 is not cached at this point; the answer below creates an entry for it.
    EXPECT_EQ(Run("Client.Avatar:RefreshSportData(9, 2, callback)"), "");
    const unsigned int c = LastCorrelator(connection);
    ASSERT_NE(c, 0u);
    MESSAGE::ActivityStatisticsMessage statistics;
    statistics.correlator = c;
    statistics.talentPoints = 6;
    Handler().ReplyActivityStatistics(statistics);
    EXPECT_EQ(log.Count("ReplyActivityStatistics [Correlator " + std::to_string(c) + "][ActivityId 2]", "INFO"), 1);
    // The callback gets avatar id, activity id and code 0; both ids come from the record, as the
    // message was given neither.
    EXPECT_EQ(Calls(), std::vector<std::string>{"callback 9 2 0"});
    EXPECT_EQ(Run("infos, name = Client.Avatar:GetAvatarInfos(9)"), "");
    // The new entry holds only statistics. It counts as cached, so the infos show its blank id 0
    // and empty name instead of the asked id 9 and "Unknown Avatar".
    EXPECT_EQ(Eval("infos.currentPlayerId"), "0");
    EXPECT_EQ(Eval("name"), "");
    EXPECT_EQ(Eval("infos.activityStatistics[2].TalentPoints"), "6");

    MESSAGE::ActivitiesStatisticsMessage all;
    all.avatarId = 9;
    all.activities[3].talentPoints = 2;
    Handler().ReplyActivitiesStatistics(12, all);
    EXPECT_EQ(Calls(), std::vector<std::string>{"ReplyActivitiesStatistics 12 0"});
    // The reply for all activities adds number 3 and keeps number 2 from before, which makes two.
    EXPECT_EQ(Client().FindEntry(9)->activityStatistics.size(), 2u);

    // A record of avatar 0 never counts as present.
    EXPECT_EQ(Run("Client.Avatar:RefreshSportData(0, 2, callback)"), "");
    // Reuses the message under the new request's correlator.
    statistics.correlator = LastCorrelator(connection);
    Handler().ReplyActivityStatistics(statistics);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(AvatarTest, ListsAndBlocking)
{
    // Each id is both key and value in the Lua table, so a script can test membership by indexing;
    // an id not listed gives nil.
    Handler().ReplyBlocked(3, {7, 9});
    EXPECT_EQ(Calls(), std::vector<std::string>{"ReplyBlockedList 3"});
    EXPECT_EQ(Eval("blockedTable[7] .. ',' .. blockedTable[9]"), "7,9");
    EXPECT_EQ(Eval("blockedTable[8]"), "nil");
    EXPECT_EQ(Client().GetBlockedAvatars(), (std::set<std::uint32_t>{7, 9}));

    // Larger than 2147483647, the highest signed 32-bit value, so the id must stay unsigned on its
    // way to Lua.
    Handler().ReplyFriend(4, {3000000000u});
    EXPECT_EQ(Calls(), std::vector<std::string>{"ReplyFriendList 4"});
    EXPECT_EQ(Eval("friendTable[3000000000]"), "3000000000");

    MESSAGE::BlockReply block;
    block.avatarId = 11;
    Handler().BlockReply(5, block);
    MESSAGE::UnblockReply unblock;
    unblock.avatarId = 7;
    Handler().UnblockReply(6, unblock);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"BlockReply 5 11", "UnblockReply 6 7"}));
    // Starting from {7, 9}, the block adds 11 and the unblock removes 7.
    EXPECT_EQ(Client().GetBlockedAvatars(), (std::set<std::uint32_t>{9, 11}));

    // A raising script function is logged, the set is updated already.
    TST::LogCapture log;
    EXPECT_EQ(Run("Meridel.BlockedAvatar.ReplyBlockedList = function() error('boom') end"), "");
    // A full list replaces the set, so {9, 11} becomes {1} even though the script function raises.
    Handler().ReplyBlocked(7, {1});
    EXPECT_EQ(log.Count("ReplyBlocked:", "ERROR"), 1);
    EXPECT_EQ(Client().GetBlockedAvatars(), (std::set<std::uint32_t>{1}));
}

TEST_F(AvatarTest, GenericRepliesMatchOnlyStoredCorrelators)
{
    // Unconnected: the deletion's correlator is 0 and stays unmatched.
    EXPECT_EQ(Eval("Client.Avatar:DeleteAvatar(5)"), "0");
    // Correlator 0 means that nothing was sent, so it must not match the deletion stored with 0.
    Handler().RequestError(0, 0);
    EXPECT_TRUE(Calls().empty());

    Handler().SetCreateAvatarCorrelator(21);
    Handler().RequestError(21, 5);
    EXPECT_EQ(Calls(), std::vector<std::string>{"ReplyCreateAvatarError 21 5"});
    // A failed creation clears the stored correlator, and so the repeated error below finds no
    // match.
    EXPECT_EQ(Handler().GetCreateAvatarCorrelator(), 0u);
    Handler().RequestError(21, 5);
    EXPECT_TRUE(Calls().empty());

    Connect();
    const std::string deletion = Eval("Client.Avatar:DeleteAvatar(5)");
    const unsigned int d = static_cast<unsigned int>(std::stoul(deletion));
    // The deletion's answer reports its code through ReplyDeleteAvatar, here 0 for success.
    Handler().RequestError(d, 0);
    EXPECT_EQ(Calls(), std::vector<std::string>{"ReplyDeleteAvatar " + deletion + " 0"});

    EXPECT_EQ(Run("c = Client.Avatar:AddFriend('Ada')"), "");
    const unsigned int friendRequest = static_cast<unsigned int>(Global("c").GetNumber());
    clock.RunFor(61000, 1000);
    // A timed-out friend request arrives in ReplyAddFriend itself, with 13 in the place of the
    // code.
    EXPECT_EQ(Calls(), std::vector<std::string>{"ReplyAddFriend " + std::to_string(friendRequest) + " 13"});

    // The creation's outcome comes under the avatar service's correlator,
    // not the inventory request's that CreateAvatar returned.
    EXPECT_EQ(Run("c = Client.Avatar:CreateAvatar('Kim', 'Regular', {}, {}, '', false)"), "");
    const unsigned int inventoryRequest = static_cast<unsigned int>(Global("c").GetNumber());
    // The qualified name calls the service's own CreateAvatar, which sends the message and returns
    // the correlator that the outcome will carry.
    const unsigned int creation = Client().ClientAvatarService::CreateAvatar(Client().GetPendingCreateMessage());
    Handler().SetCreateAvatarCorrelator(creation);
    // The new avatar's characteristics come first, under the same correlator. They fill the cache
    // without a script call, so the avatar is already cached when ReplyCreateAvatar runs.
    Handler().ReplyCharacteristics(Avatar(30, "Kim", creation));
    Handler().ReplyCreateAvatar(creation, 30, 300);
    EXPECT_EQ(Calls(), std::vector<std::string>{"ReplyCreateAvatar " + std::to_string(creation) + " 30 300"});
    EXPECT_TRUE(Client().IsCached(30));
    // Success leaves the stored correlator in place, unlike the error case above, which resets it
    // to 0.
    EXPECT_EQ(Handler().GetCreateAvatarCorrelator(), creation);
    EXPECT_NE(inventoryRequest, creation);
}

TEST_F(AvatarTest, ServerNotificationsAndTheActivityAnswer)
{
    // An update pushed by the server needs no request: the avatar is cached and the script hears
    // only its id.
    Handler().ReplyAvatarUpdated(Avatar(5, "Kim"));
    Handler().ReplyActivity(3, 5, 2);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"EventAvatarUpdated 5", "ReplyActivity 3 5 2"}));
    EXPECT_TRUE(Client().IsCached(5));

    TST::LogCapture log;
    // A script function that raises is logged, and the cache is filled all the same.
    EXPECT_EQ(Run("Client.Avatar.EventAvatarUpdated = function() error('boom') end"), "");
    Handler().ReplyAvatarUpdated(Avatar(6, "Ada"));
    EXPECT_EQ(log.Count("Failed calling LUA function EventAvatarUpdated", "ERROR"), 1);
    EXPECT_TRUE(Client().IsCached(6));
}

TEST_F(AvatarTest, AReleasedTableHearsNothing)
{
    Connect();
    EXPECT_EQ(Run("Client.Avatar:GetAvatarName(6, callback)"), "");
    EXPECT_EQ(Handler().CountPendingRecords(), 1u);
    Handler().SetCreateAvatarCorrelator(21);
    // Drops the pending records and the link to the script table. The error for creation 21 and
    // the update that follow must then pass without a Lua call.
    Client().ResetLuaCallbacks();
    EXPECT_EQ(Handler().CountPendingRecords(), 0u);
    Handler().RequestError(21, 5);
    Handler().ReplyAvatarUpdated(Avatar(5, "Kim"));
    EXPECT_TRUE(Calls().empty());
}

// Covers the whole way in: the packet is queued by Inject, handed on by HandleQueuedMessages,
// decoded by type, and matched to the record of the request.
TEST_F(AvatarTest, RepliesArriveThroughTheServiceConnection)
{
    Connect();
    EXPECT_EQ(Run("Client.Avatar:FillAvatar(5, callback)"), "");
    const unsigned int c = LastCorrelator(connection);
    MESSAGE::AvatarCharacteristicsMessage kim = Avatar(5, "Kim", c);
    NET::Data body;
    NET::Serializer::ToData(kim, body);
    // The string is built with an explicit size because the serialized body may contain zero
    // bytes, at which a plain C string would end.
    NET::Message packet = NETTEST::PacketOf(70, std::string(body.GetBytes(), body.GetSize()));
    // The packet's session layer carries the correlator as well as the message body, and both are
    // set to the request's.
    packet.GetSessionLayer().SetCorrelator(c);
    connection.Inject(OFWTEST::kAvatarStream, NETTEST::LoopbackAddress(7004), packet);
    connection.HandleQueuedMessages();
    EXPECT_EQ(Calls(), std::vector<std::string>{"callback 5 Kim 0"});
    EXPECT_EQ(Client().GetAvatarName(5), "Kim");
}

} // namespace
