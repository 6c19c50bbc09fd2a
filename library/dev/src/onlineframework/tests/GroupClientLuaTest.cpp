/*
 * Drives the hub's group client from both of its sides. Requests are made through the Lua table
 * `Group` and read back from a recording connection, while events are called directly on the
 * client, or injected as packets, and show up in a list of script calls. The member list and the
 * club the hub keeps are checked as well, because they can change even when no script is told.
 * Taking the recorded calls empties the list, so each comparison covers just what happened since
 * the one before.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/groupclient/GroupMessages.h"
#include "library/dev/src/groupclient/tests/support/GroupFixtures.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/onlineframework/GroupClient.h"
#include "library/dev/src/onlineframework/tests/support/HubFixture.h"
#include "library/dev/src/onlineframework/tests/support/RunProtected.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using Lines = std::vector<std::string>;

// The client is bound to this stream and packets are injected on it; the two uses have to agree
// for a message to arrive.
constexpr std::uint32_t kGroupStream = 6;
constexpr std::uint32_t kSelf = 7;

// The hub's group client with its table "Group" in a fresh state, bound to a
// recording main connection; the local avatar is kSelf. Every script function
// of the tests appends "name arg ..." to the global list "calls".
class HubGroupTest : public OFWTEST::HubTest
{
protected:
    HubGroupTest() : state(LuaPlus::LuaState::Create(true))
    {
        // The script that follows reads `Client.Group`, so the tables must be registered first.
        hub->RegisterLuaObjects(state);
        Run(std::string(OFWTEST::kRecordCallsScript) + "Group = Client.Group\n");
    }
    ~HubGroupTest() override
    {
        // The recording interface goes before the hub does.
        Client().GetGroupClient().Initialize(nullptr, 0);
        // The references into Lua are given up while the state still exists. Only then is it
        // destroyed, and the metatable caches are reset last so that the next test's state starts
        // without them.
        hub->ReleaseScriptReferences();
        LuaPlus::LuaState::Destroy(state);
        LUA::ResetMetatableCaches();
    }

    OnlineFramework::GroupClient& Client() { return hub->GetGroupClient(); }
    // The order matters: choosing the avatar sends a request for its clubs, which needs the bound
    // connection. That packet counts as sent and takes correlator 1, so tests that count packets
    // clear the record first or allow for it.
    void Connect()
    {
        Client().GetGroupClient().Initialize(&connection, kGroupStream);
        hub->SetAvatarId(kSelf);
    }
    // Returns the error text of the script, or an empty string when it ran through. Callers that
    // ignore the result would not notice a broken script here, only in the checks that follow.
    std::string Run(const std::string& code) { return OFWTEST::RunProtected(state, code); }
    // The expression is really executed, so for a request this both sends the packet and gives the
    // returned correlator as text.
    std::string Eval(const std::string& expression)
    {
        EXPECT_EQ(Run("result = tostring(" + expression + ")"), "") << expression;
        return state->GetGlobal("result").ToString();
    }
    Lines Calls() { return OFWTEST::TakeCalls(state); }
    // Needs at least one sent packet, since back() on an empty list is undefined. The packet is
    // copied into a member, so the reference stays valid but shows another packet after the next
    // call.
    const NETTEST::SentPacket& Last()
    {
        last = connection.GetSent().back();
        return last;
    }
    std::uint8_t LastCommand() { return Last().messages.at(0).first; }
    // The caller chooses T to fit the command of the last packet; nothing here compares the two,
    // so the command is checked separately.
    template <class T>
    T LastBody()
    {
        const std::string bytes = Last().messages.at(0).second;
        T value{};
        NET::Serializer::FromData(NET::Data(static_cast<unsigned int>(bytes.size()), bytes.data()), value);
        return value;
    }
    void Receive(std::uint8_t type, const std::string& body)
    {
        // Injecting only queues the message. The handlers run in the second step, so their effects
        // can be checked as soon as this returns.
        connection.Inject(kGroupStream, NETTEST::LoopbackAddress(4100), type, body);
        connection.HandleQueuedMessages();
    }

    LuaPlus::LuaState* state;
    NETTEST::RecordingClientInterface connection;
    NETTEST::SentPacket last;
};

TEST_F(HubGroupTest, TheTableCarriesEveryMethodAndArgumentsAreCheckedBeforeSending)
{
    for (const char* name :
         {"UpdateClub", "ClubCreate", "GetClubCreationInfos", "GetAvatarClubIds", "JoinClub", "RemoveInvitation",
          "GroupGet", "SendInvitation", "CancelInvitation", "AcceptInvitation", "DeclineInvitation", "GroupLeave",
          "GroupKick", "GroupDisband", "SetGroupJoinCallback", "SetGroupLeaveCallback", "SetGroupListCallback",
          "SetGroupDisbandCallback", "SetInvitationCallback", "SetInvitationCancelCallback",
          "SetInvitationDeclineCallback", "SetInvitationTimeoutCallback", "ClubNotifyAvatarKicked",
          "ClubNotifyAvatarLeft", "ClubNotifyAvatarStatusChanged", "ClubNotifyInfoChanged", "HasGroup",
          "IsGroupLeader", "GetMembers", "FlushClubNotif", "GetTGClubInfo", "TGInviteForTournament",
          "TGInviteForGame", "TGNotify", "TGNotifyLeader", "Enable", "Disable", "IsEnabled"}) {
        // A missing method would give "nil" here, and the trace names the one concerned.
        SCOPED_TRACE(name);
        EXPECT_EQ(Eval("type(Group." + std::string(name) + ")"), "function");
    }
    EXPECT_TRUE(Client().GetLuaTable() == state->GetGlobal("Client").GetByName("Group"));
    // The table carries a pointer back to the C++ object, so it must not be used once the client
    // is gone.
    EXPECT_EQ(Client().GetLuaTable().GetByName("__object").GetLightUserData(), &Client());

    // A second registration keeps a table the scripts already hold.
    Run("Group.mine = 1");
    LuaPlus::LuaObject clientTable = state->GetGlobal("Client");
    Client().RegisterLua(clientTable);
    EXPECT_EQ(Eval("Client.Group.mine"), "1");

    // Not connected: 0 and nothing sent.
    EXPECT_EQ(Eval("Group:JoinClub(3)"), "0");
    EXPECT_EQ(Eval("Group:SendInvitation(3, 'hi')"), "0");
    EXPECT_EQ(Eval("Group:TGInviteForGame(1, true, 2, 3)"), "0");
    EXPECT_EQ(Run("Group:GroupGet()"), "");

    Connect();
    // Drops the club request made by Connect, so that the count of 0 below speaks for the rejected
    // calls alone.
    connection.ClearSent();
    // The calls cover missing arguments, wrong kinds in required and in optional places, and a
    // plain table in place of `Group` as the receiver. A number does not pass for a boolean, as
    // the 1 for `official` shows.
    for (const char* call :
         {"Group:JoinClub('x')", "Group:JoinClub()", "Group:ClubCreate('a', 5)", "Group:SendInvitation(5)",
          "Group:SendInvitation(5, {})", "Group:SendInvitation(5, 'hi', 'soon')", "Group:TGNotify(1)",
          "Group:TGInviteForGame(1, 1, 2, 3)", "Group:TGInviteForGame(1, true, 2, 3, 'mode')",
          "Group:TGInviteForGame(1, true, 2, 3, 0, 'n', 'm', 1)", "Group.JoinClub({}, 3)"}) {
        SCOPED_TRACE(call);
        const std::string error = Run(call);
        EXPECT_NE(error, "");
    }
    EXPECT_NE(Run("Group:JoinClub('x')").find("bad argument"), std::string::npos);
    EXPECT_EQ(connection.CountSent(), 0u);
    // The one number in use belongs to the club request from Connect; a rejected call does not use
    // up a correlator.
    EXPECT_EQ(Client().GetGroupClient().GetCorrelatorCounter(), 1u);
}

TEST_F(HubGroupTest, RequestsCarryTheirArgumentsAndDefaults)
{
    Connect();
    // The avatar selection asked for its clubs.
    ASSERT_EQ(connection.CountSent(), 1u);
    EXPECT_EQ(LastCommand(), 71);
    EXPECT_EQ(LastBody<Group::CorrelatedIdRequest>().id, kSelf);

    // The returned value is the correlator, 2 because the club request already took 1, and the
    // same number stands in the packet header.
    EXPECT_EQ(Eval("Group:SendInvitation(42, 'hi')"), "2");
    EXPECT_EQ(LastCommand(), 97);
    EXPECT_EQ(Last().correlator, 2u);
    auto invitation = LastBody<Group::TGInvitation>();
    EXPECT_EQ(invitation.avatarId, 42u);
    EXPECT_EQ(invitation.name, "hi");
    // The timeout used when the script gives none.
    EXPECT_EQ(invitation.timeout, 60000u);
    // Fractions are cut off, not rounded: 42.9 becomes 42 and 1500.7 becomes 1500.
    Run("Group:SendInvitation(42.9, 'hi', 1500.7)");
    invitation = LastBody<Group::TGInvitation>();
    EXPECT_EQ(invitation.avatarId, 42u);
    EXPECT_EQ(invitation.timeout, 1500u);

    // Only the first four arguments are required. The fields checked below show what the others
    // become when left out: zero, an empty string or false.
    EXPECT_NE(Eval("Group:TGInviteForGame(3, true, 100, 5)"), "0");
    EXPECT_EQ(LastCommand(), 138);
    auto game = LastBody<Group::TGGameInvitation>();
    // The request leaves the sender at 0; the script has no argument for it.
    EXPECT_EQ(game.senderId, 0u);
    EXPECT_EQ(game.activityId, 3u);
    EXPECT_TRUE(game.official);
    EXPECT_EQ(game.stake, 100u);
    EXPECT_EQ(game.stakeInRealMoney, 5u);
    EXPECT_EQ(game.gameMode, 0u);
    EXPECT_EQ(game.gameName, "");
    EXPECT_EQ(game.gameMap, "");
    EXPECT_FALSE(game.password);
    EXPECT_EQ(game.gameId, 0u);
    // With all nine arguments given, differing values show that each lands in its own field and
    // none is shifted.
    Run("Group:TGInviteForGame(3, false, 100, 5, 2, 'Cup', 'Dock', true, 99)");
    game = LastBody<Group::TGGameInvitation>();
    EXPECT_FALSE(game.official);
    EXPECT_EQ(game.gameMode, 2u);
    EXPECT_EQ(game.gameName, "Cup");
    EXPECT_EQ(game.gameMap, "Dock");
    EXPECT_TRUE(game.password);
    EXPECT_EQ(game.gameId, 99u);

    // Commands with the correlator in the body.
    struct BodyCase
    {
        const char* call;
        std::uint8_t command;
        std::uint32_t id;
    };
    // The correlator returned to the script must equal the one inside the body, since a later
    // reply can only be matched by that number.
    for (const BodyCase& c : {BodyCase{"Group:UpdateClub(11)", 85, 11}, BodyCase{"Group:GetAvatarClubIds(12)", 71, 12},
                              BodyCase{"Group:JoinClub(13)", 74, 13}, BodyCase{"Group:RemoveInvitation(14)", 82, 14},
                              BodyCase{"Group:GroupKick(15)", 53, 15}}) {
        SCOPED_TRACE(c.call);
        const std::string correlator = Eval(c.call);
        EXPECT_EQ(LastCommand(), c.command);
        const auto body = LastBody<Group::CorrelatedIdRequest>();
        EXPECT_EQ(std::to_string(body.correlator), correlator);
        EXPECT_EQ(body.id, c.id);
    }
    // These take no argument, so the body holds the correlator alone.
    for (const auto& [call, command] : std::vector<std::pair<const char*, std::uint8_t>>{
             {"Group:GetClubCreationInfos()", 73}, {"Group:GroupDisband()", 54}, {"Group:GroupLeave()", 52}}) {
        SCOPED_TRACE(call);
        const std::string correlator = Eval(call);
        EXPECT_EQ(LastCommand(), command);
        EXPECT_EQ(std::to_string(LastBody<Group::CorrelatedRequest>().correlator), correlator);
    }
    // Commands with the correlator in the header.
    for (const auto& [call, command] : std::vector<std::pair<const char*, std::uint8_t>>{
             {"Group:CancelInvitation(21)", 98}, {"Group:AcceptInvitation(21)", 101},
             {"Group:DeclineInvitation(21)", 100}, {"Group:GetTGClubInfo(21)", 102}}) {
        SCOPED_TRACE(call);
        const std::string correlator = Eval(call);
        EXPECT_EQ(LastCommand(), command);
        EXPECT_EQ(std::to_string(Last().correlator), correlator);
        // The body is the bare id, without a correlator of its own.
        EXPECT_EQ(LastBody<std::uint32_t>(), 21u);
    }
    for (const auto& [call, command] : std::vector<std::pair<const char*, std::uint8_t>>{
             {"Group:ClubNotifyAvatarKicked(31)", 43},
             {"Group:ClubNotifyAvatarLeft(31)", 44},
             {"Group:ClubNotifyAvatarStatusChanged(31)", 45}}) {
        SCOPED_TRACE(call);
        EXPECT_NE(Eval(call), "0");
        EXPECT_EQ(LastCommand(), command);
        EXPECT_EQ(LastBody<Group::U32Request>().value, 31u);
    }
    // The sum is 321, which the 8-bit field cuts to 321 - 256 = 65.
    Run("Group:ClubNotifyInfoChanged(65 + 256)");
    EXPECT_EQ(LastCommand(), 61);
    EXPECT_EQ(LastBody<Group::U8Request>().value, 65);
    // Both calls send the same body and differ only in the command, so the command is what tells
    // them apart.
    for (const auto& [call, command] : std::vector<std::pair<const char*, std::uint8_t>>{
             {"Group:TGNotify(4, 5)", 110}, {"Group:TGNotifyLeader(4, 5)", 78}}) {
        SCOPED_TRACE(call);
        EXPECT_NE(Eval(call), "0");
        EXPECT_EQ(LastCommand(), command);
        const auto body = LastBody<Group::TGNotifyRequest>();
        EXPECT_EQ(body.notif, 4u);
        EXPECT_EQ(body.value, 5u);
    }
    Run("Group:TGInviteForTournament(8, 9)");
    EXPECT_EQ(LastCommand(), 193);
    EXPECT_EQ(LastBody<Group::TGTournamentInvitation>().tournamentId, 9u);
    Run("Group:ClubCreate('Owls', 'We hoot')");
    EXPECT_EQ(LastCommand(), 67);
    EXPECT_EQ(LastBody<Group::ClubCreateRequest>().second, "We hoot");

    // "GroupGet" has no correlator and arms nothing.
    const std::size_t pending = Client().GetGroupClient().CountPending();
    // `select('#', ...)` counts the returned values, so 0 means that nothing is returned at all; a
    // returned nil would count as 1.
    EXPECT_EQ(Eval("select('#', Group:GroupGet())"), "0");
    EXPECT_EQ(LastCommand(), 55);
    EXPECT_EQ(Last().correlator, 0u);
    // An unchanged count shows that the client is not waiting for an answer that could time out.
    EXPECT_EQ(Client().GetGroupClient().CountPending(), pending);
}

TEST_F(HubGroupTest, TheMemberListFollowsTheEventsAlsoWhileDisabled)
{
    Connect();
    // The list callback keeps its argument in the global `list` and records only the length, since
    // a table could not be compared as text.
    Run("Group:SetGroupJoinCallback(Record('join'))\n"
        "Group:SetGroupLeaveCallback(Record('leave'))\n"
        "Group:SetGroupListCallback(function(t) list = t Record('list')(#t) end)\n"
        "Group:SetGroupDisbandCallback(Record('disband'))");

    // A group of one is no group, even for its only member.
    Client().HandleGroupList({kSelf});
    EXPECT_EQ(Eval("Group:HasGroup()"), "false");
    EXPECT_EQ(Eval("Group:IsGroupLeader()"), "false");
    EXPECT_EQ(Eval("list[1]"), "7");

    // The list is now 7 and 9. The first entry is the leader, which makes the local avatar the
    // leader as soon as there are two members.
    Client().HandleJoinGroup(9);
    EXPECT_EQ(Eval("Group:HasGroup()"), "true");
    EXPECT_EQ(Eval("Group:IsGroupLeader()"), "true");
    // The new list replaces the old one in the order received, duplicates included. With 9 in
    // front, the local avatar no longer leads.
    Client().HandleGroupList({9, kSelf, 5, 9, 3});
    EXPECT_EQ(Eval("Group:IsGroupLeader()"), "false");
    // A doubled id loses its first copy only.
    Client().HandleLeaveGroup(9);
    EXPECT_EQ(Client().GetMembers(), (std::vector<std::uint32_t>{kSelf, 5, 9, 3}));
    EXPECT_EQ(Eval("table.concat(Group:GetMembers(), ',')"), "7,5,9,3");
    // The script's copy of the list counts from 1, so index 0 is empty.
    EXPECT_EQ(Eval("Group:GetMembers()[0]"), "nil");
    // An id that is not in the list changes nothing there, yet the leave callback still runs, as
    // "leave 44" below shows.
    Client().HandleLeaveGroup(44);
    EXPECT_EQ(Client().GetMembers().size(), 4u);
    EXPECT_EQ(Calls(), (Lines{"list 1", "join 9", "list 5", "leave 9", "leave 44"}));

    // Disabled: the list still changes, nobody is told.
    Run("Group:Disable()");
    EXPECT_EQ(Eval("Group:IsEnabled()"), "false");
    Client().HandleJoinGroup(12);
    EXPECT_EQ(Client().GetMembers().back(), 12u);
    // The local avatar leaving empties the whole list.
    Client().HandleLeaveGroup(kSelf);
    EXPECT_TRUE(Client().GetMembers().empty());
    Client().HandleGroupList({1, 2});
    Client().HandleGroupDisband();
    EXPECT_TRUE(Client().GetMembers().empty());
    // Join, leave, list and disband all happened while disabled, and none of them left a call
    // behind.
    EXPECT_TRUE(Calls().empty());

    Run("Group:Enable()");
    Client().HandleGroupList({1, 2});
    const std::uint32_t before = Client().GetGroupClient().GetCorrelatorCounter();
    // The request takes the next correlator, and the members are gone right after it, without
    // waiting for an answer from the server.
    EXPECT_EQ(Eval("Group:GroupLeave()"), std::to_string(before + 1));
    EXPECT_TRUE(Client().GetMembers().empty());
    Client().HandleGroupList({1, 2});
    Client().HandleGroupDisband();
    // Leaving through the script empties the list without running the leave callback, so only the
    // two lists and the disband appear.
    EXPECT_EQ(Calls(), (Lines{"list 2", "list 2", "disband"}));
    // Leaving empties the list also unconnected.
    Client().GetGroupClient().Initialize(nullptr, 0);
    Client().HandleGroupList({1, 2});
    EXPECT_EQ(Eval("Group:GroupLeave()"), "0");
    EXPECT_TRUE(Client().GetMembers().empty());
}

TEST_F(HubGroupTest, ClubNotificationsWaitWhileDisabledAndTheHubKeepsTheClub)
{
    Connect();
    ZoneManagement::StringData owls;
    owls.id = 31;
    owls.name = "Owls";
    // The hub is given a club up front, so that a kick which removes it can be told from one that
    // does not.
    hub->SetLocalAvatarClub(owls);
    Run("for _, name in ipairs({'HandleClubNotifyAvatarKicked', 'HandleClubNotifyAvatarLeft',\n"
        "  'HandleClubNotifyAvatarStatusChanged', 'HandleClubNotifyInfoChanged', 'HandleGroupAvatarCacheUpdated'}) do\n"
        "  Group[name] = Record(name)\n"
        "end");

    Run("Group:Disable()");
    // This kick concerns the local avatar, but while the client is disabled it is only queued and
    // the club stays on the hub.
    Client().HandleClubNotifyAvatarKicked(kSelf);
    Client().HandleClubNotifyAvatarLeft(8);
    Client().HandleClubNotifyAvatarStatusChanged(9);
    Client().HandleClubNotifyInfoChanged(200);
    Client().HandleGroupAvatarCacheUpdated(10);
    EXPECT_TRUE(Calls().empty());
    ASSERT_NE(hub->FindClub(kSelf), nullptr);
    EXPECT_EQ(Client().GetPendingClubNotifications().size(), 5u);

    // One failing function does not stop the others; the list is emptied.
    Run("Group.HandleClubNotifyAvatarLeft = function() error('left failed') end");
    TST::LogCapture log;
    Run("Group:Enable() Group:FlushClubNotif()");
    // The queued notifications come out in the order they arrived. Four of the five appear,
    // because the function for the second one fails before recording anything.
    EXPECT_EQ(Calls(), (Lines{"HandleClubNotifyAvatarKicked 7", "HandleClubNotifyAvatarStatusChanged 9",
                              "HandleClubNotifyInfoChanged 200", "HandleGroupAvatarCacheUpdated 10"}));
    EXPECT_NE(log.Dump().find("left failed"), std::string::npos) << log.Dump();
    EXPECT_TRUE(Client().GetPendingClubNotifications().empty());
    // The late kick ran the script only.
    ASSERT_NE(hub->FindClub(kSelf), nullptr);
    EXPECT_EQ(hub->FindClub(kSelf)->name, "Owls");
    // Flushing an empty queue does nothing, so scripts may call it at any time.
    Run("Group:FlushClubNotif()");
    EXPECT_TRUE(Calls().empty());

    // A function that disables the client again queues for the next flush.
    Run("Group:Disable()");
    Client().HandleClubNotifyAvatarLeft(1);
    Client().HandleClubNotifyAvatarLeft(2);
    // Both functions interfere with the client from inside a notification: one disables it again,
    // the other starts a flush of its own.
    Run("Group.HandleClubNotifyAvatarLeft = function(id) Record('left')(id) Group:Disable() end\n"
        "Group.HandleClubNotifyAvatarKicked = function(id) Record('kicked')(id) Group:FlushClubNotif() end");
    Client().Enable();
    Client().FlushClubNotifications();
    // The first call disables the client, but the second notification is still delivered. A flush
    // finishes what it started with, whatever the functions do to the client meanwhile.
    EXPECT_EQ(Calls(), (Lines{"left 1", "left 2"}));
    EXPECT_TRUE(Client().GetPendingClubNotifications().empty());
    Client().HandleClubNotifyAvatarLeft(3);
    // The client is still disabled by the script function, so this notification waits instead of
    // being delivered.
    EXPECT_EQ(Client().GetPendingClubNotifications().size(), 1u);

    // Enabled, the kick of the local avatar takes its club off the hub; another's does not.
    Client().Enable();
    Client().FlushClubNotifications();
    // Discards the call recorded by this flush, so the last comparison sees only the kicks.
    Calls();
    // "left" disabled it once more.
    Client().Enable();
    Client().HandleClubNotifyAvatarKicked(8);
    ASSERT_NE(hub->FindClub(kSelf), nullptr);
    Client().HandleClubNotifyAvatarKicked(kSelf);
    EXPECT_EQ(hub->FindClub(kSelf), nullptr);
    // The flush inside the kicked function finds an empty queue, so each kick is recorded once.
    EXPECT_EQ(Calls(), (Lines{"kicked 8", "kicked 7"}));
}

TEST_F(HubGroupTest, TheLocalAvatarsClubsReachTheHubAndTheScripts)
{
    Connect();
    // The function receives the correlator, the clubs and the avatar id. The clubs are kept in the
    // global `got` for inspection, and the numbers are recorded.
    Run("function GroupHandleClubs(c, clubs, id) got = clubs Record('clubs')(c, id) end");
    ZoneManagement::StringData owls;
    owls.id = 31;
    owls.name = "Owls";
    owls.tag = "OWL";
    owls.texts.logoColor = "grey";
    owls.points = -4;
    owls.presidentId = 77;
    ZoneManagement::StringData larks;
    // An id near the top of the unsigned range, 4294967280 in decimal; as a signed number it would
    // become a negative key.
    larks.id = 0xFFFFFFF0u;
    larks.name = "Larks";

    // Another avatar's clubs change nothing in the hub.
    Client().HandleClubs(3, 8, {owls});
    // The script hears of these clubs as well, but the hub only takes those of the local avatar.
    EXPECT_EQ(hub->FindClub(kSelf), nullptr);
    Client().HandleClubs(4, kSelf, {larks, owls});
    ASSERT_NE(hub->FindClub(kSelf), nullptr);
    // With several clubs the first in the message becomes the hub's club, here Larks although Owls
    // has the smaller id.
    EXPECT_EQ(hub->FindClub(kSelf)->name, "Larks");
    EXPECT_EQ(Calls(), (Lines{"clubs 3 8", "clubs 4 7"}));
    // The clubs are keyed by id, not by place in the list, and the texts lie flat beside the other
    // fields. The end of the string is -4 followed by 77.
    EXPECT_EQ(Eval("got[31].name .. got[31].tag .. got[31].logoColor .. got[31].points .. got[31].presidentId"),
              "OwlsOWLgrey-477");
    EXPECT_EQ(Eval("got[4294967280].name"), "Larks");
    // Texts that were not set arrive as empty strings; a nil among them would make the
    // concatenation fail.
    EXPECT_EQ(Eval("got[31].description .. got[31].logo .. got[31].pattern .. got[31].patternColor .. "
                   "got[31].shapeColor"),
              "");

    Client().HandleClubs(5, kSelf, {});
    // An empty list means the avatar is in no club, so the one stored before is taken away, while
    // the script gets an empty table and not nil.
    EXPECT_EQ(hub->FindClub(kSelf), nullptr);
    EXPECT_EQ(Eval("next(got)"), "nil");

    // Through the wire: the 243 of the current avatar at version 5.
    Group::ClubsMessage message;
    message.correlator = 6;
    message.clubs = {owls};
    message.avatarId = kSelf;
    Receive(243, GROUPTEST::BodyAtVersion(message, 5));
    ASSERT_NE(hub->FindClub(kSelf), nullptr);
    EXPECT_EQ(hub->FindClub(kSelf)->presidentId, 77u);
    // The first entry is left over from the empty list above, the second comes from the packet, so
    // the wire leads to the same handler.
    EXPECT_EQ(Calls(), (Lines{"clubs 5 7", "clubs 6 7"}));
}

TEST_F(HubGroupTest, InvitationsNobodyShowsAreAnsweredBusy)
{
    Connect();
    connection.ClearSent();
    // No callback: busy at once, through the wire too.
    Group::TGInvitation invitation;
    invitation.avatarId = 42;
    invitation.name = "join us";
    Receive(84, GROUPTEST::BodyAtVersion(invitation, 0));
    ASSERT_EQ(connection.CountSent(), 1u);
    // The busy answer carries the inviting avatar's id as its whole body and no correlator,
    // because it does not wait for a reply.
    EXPECT_EQ(LastCommand(), 66);
    EXPECT_EQ(Last().correlator, 0u);
    EXPECT_EQ(LastBody<std::uint32_t>(), 42u);

    // A value that is not a function counts as no callback, so the next invitation is answered
    // busy like the first.
    Run("Group:SetInvitationCallback('not a function')");
    Client().HandleInvitation(43, "x");
    EXPECT_EQ(LastBody<std::uint32_t>(), 43u);

    // Plain invitations go to functions handed over through setters, game invitations to a field
    // of the `Group` table. The latter gets five plain arguments and a table with the game's
    // details.
    Run("Group:SetInvitationCallback(Record('invited'))\n"
        "Group:SetInvitationTimeoutCallback(Record('timeout'))\n"
        "Group:SetInvitationCancelCallback(Record('cancel'))\n"
        "Group:SetInvitationDeclineCallback(Record('decline'))\n"
        "Group.HandleTGGameInvitation = function(s, a, o, st, r, g)\n"
        "  Record('game')(s, a, o, st, r, g.gameMode, g.gameName, g.gameMap, g.password, g.gameId) end");
    Client().HandleInvitation(44, "hello");
    Client().HandleInvitationTimeout(45);
    Client().HandleInvitationCancelled(46);
    Client().HandleInvitationDeclined(47);
    Group::TGGameInvitation game;
    game.senderId = 50;
    game.activityId = 2;
    game.official = true;
    game.stake = 10;
    game.stakeInRealMoney = 1;
    game.gameMode = 3;
    game.gameName = "Cup";
    game.gameMap = "Dock";
    game.gameId = 88;
    Client().HandleTGGameInvitation(game);
    EXPECT_EQ(Calls(), (Lines{"invited 44 hello", "timeout 45", "cancel 46", "decline 47",
                              "game 50 2 true 10 1 3 Cup Dock false 88"}));
    // Still the two busy answers for 42 and 43: an invitation that reaches a script function is
    // left for the script to answer.
    EXPECT_EQ(connection.CountSent(), 2u);

    // Disabled: both kinds of invitation are answered busy, the rest is silent.
    Client().Disable();
    Client().HandleInvitation(60, "x");
    EXPECT_EQ(LastBody<std::uint32_t>(), 60u);
    Client().HandleTGGameInvitation(game);
    EXPECT_EQ(LastCommand(), 66);
    // For a game invitation the answer goes to its `senderId`, which is 50 here.
    EXPECT_EQ(LastBody<std::uint32_t>(), 50u);
    Client().HandleInvitationTimeout(45);
    Client().HandleInvitationCancelled(46);
    Client().HandleInvitationDeclined(47);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(connection.CountSent(), 4u);

    // Released callbacks: the invitation is busy again.
    Client().Enable();
    // Drops the functions given through the setters while the client stays enabled, so the busy
    // answer below is due to the missing callback alone.
    Client().ResetCallbacks();
    Client().HandleInvitation(61, "x");
    EXPECT_EQ(LastBody<std::uint32_t>(), 61u);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(HubGroupTest, TheOtherEventsReachTheirFunctions)
{
    Connect();
    // The first group of names are global functions, the second fields of the `Group` table; a
    // handler put in the other place would not be found.
    Run("for _, name in ipairs({'GroupHandleReply', 'GroupHandleId', 'GroupHandleCreationInfos', 'GroupHandleTimeout',\n"
        "  'GroupHandleTGClubInfo'}) do _G[name] = Record(name) end\n"
        "for _, name in ipairs({'HandleBeginSearch', 'HandleCancelSearch', 'HandleJoinGame', 'HandleClubServicePointsUpdated',\n"
        "  'HandleJoinTournament', 'HandleTGNotification', 'HandleBusy', 'HandleClubMemberConnect',\n"
        "  'HandleClubMemberDisconnect'}) do Group[name] = Record(name) end");
    OnlineFramework::GroupClient& group = Client();
    // The fields get differing values so that arguments passed in the wrong order show up in the
    // recorded line.
    Group::JoinGame join;
    join.avatarId = 1;
    join.activity = 2;
    join.gameId = 3;
    join.official = true;
    join.stake = 4;
    join.stakeInRealMoney = 5;
    Group::ClubServicePointsUpdatedMessage points;
    points.clubId = 31;
    points.servicePointsDelta = -5;
    points.servicePointsFinal = 20;
    Group::TGNotification notification;
    notification.senderId = 8;
    notification.notif = 2;
    notification.value = 3;
    Group::ClubMemberConnect connect;
    connect.clubId = 31;
    connect.id = 9;
    Group::ClubMemberDisconnect disconnect;
    disconnect.clubId = 31;
    disconnect.id = 10;

    struct EventCase
    {
        // Raises the event; the lambdas refer to the locals above, which outlive the list.
        std::function<void()> event;
        std::string line;
        // True when the script function is called even though the client is disabled. In the list
        // below this holds for replies, timeouts and club events, but not for searches, tournament
        // invitations or group notifications.
        bool whileDisabled;
    };
    const std::vector<EventCase> cases = {
        {[&] { group.HandleReply(1, 2); }, "GroupHandleReply 1 2", true},
        {[&] { group.HandleId(1, 3); }, "GroupHandleId 1 3", true},
        {[&] { group.HandleClubCreationInfo(1, -2, 3, true, false); }, "GroupHandleCreationInfos 1 -2 3 true false",
         true},
        {[&] { group.HandleTimeout(4); }, "GroupHandleTimeout 4", true},
        {[&] { group.HandleBeginSearch(1, 2, 3, 4, 5); }, "HandleBeginSearch 1 2 3 4 5", false},
        {[&] { group.HandleCancelSearch(6); }, "HandleCancelSearch 6", false},
        {[&] { group.HandleJoinGame(join); }, "HandleJoinGame 1 2 3 true 4 5", true},
        {[&] { group.HandleClubServicePointsUpdated(points); }, "HandleClubServicePointsUpdated 31 -5 20", true},
        {[&] { group.HandleTGClubInfo(5, 31, "Owls"); }, "GroupHandleTGClubInfo 5 31 Owls", false},
        {[&] { group.HandleTGTournamentInvitation(2, 77); }, "HandleJoinTournament 2 77", false},
        {[&] { group.HandleTGNotification(notification); }, "HandleTGNotification 8 2 3", false},
        {[&] { group.HandleBusy(42); }, "HandleBusy 42", true},
        {[&] { group.HandleClubMemberConnect(connect); }, "HandleClubMemberConnect 31 9", true},
        {[&] { group.HandleClubMemberDisconnect(disconnect); }, "HandleClubMemberDisconnect 31 10", true},
    };
    // The same events run twice, first enabled and then disabled, so the second pass shows which
    // ones are held back.
    for (const bool enabled : {true, false}) {
        enabled ? group.Enable() : group.Disable();
        for (const EventCase& c : cases) {
            SCOPED_TRACE(c.line);
            c.event();
            // Taking the calls after each event lets a case be judged alone; a suppressed event
            // must leave the list empty.
            EXPECT_EQ(Calls(), (enabled || c.whileDisabled ? Lines{c.line} : Lines{}));
        }
    }

    // A failing function is reported and the next event goes on.
    group.Enable();
    Run("function GroupHandleReply() error('reply failed') end\n"
        "Group.HandleBusy = 5");
    TST::LogCapture log;
    group.HandleReply(1, 2);
    group.HandleBusy(3);
    group.HandleId(1, 3);
    EXPECT_NE(log.Dump().find("reply failed"), std::string::npos) << log.Dump();
    // Only the last event is recorded: the first function failed, and the number stored as
    // `HandleBusy` is passed over because it cannot be called.
    EXPECT_EQ(Calls(), Lines{"GroupHandleId 1 3"});
}

TEST_F(HubGroupTest, AfterTheReleaseNothingIsCalled)
{
    Connect();
    Run("Group:SetGroupJoinCallback(Record('join'))\n"
        "function GroupHandleReply(...) Record('reply')(...) end\n"
        "Group.HandleBusy = Record('busy')");
    // The fixture's destructor does this again, so releasing twice has to be harmless.
    hub->ReleaseScriptReferences();
    // Walks through the callbacks by index, so one added to the enumeration is covered too as long
    // as the count includes it.
    for (std::size_t i = 0; i < OnlineFramework::GroupClient::kCallbackCount; ++i)
        EXPECT_TRUE(Client().GetCallback(static_cast<OnlineFramework::GroupClient::Callback>(i)).IsNil());
    Client().HandleJoinGroup(3);
    Client().HandleReply(1, 2);
    Client().HandleBusy(4);
    Group::TGGameInvitation game;
    // With its function released, the game invitation reaches no script, even though the client is
    // enabled.
    Client().HandleTGGameInvitation(game);
    Client().Disable();
    // Takes the path through the queue as well: the notification is stored while disabled, and the
    // flush must not find a function for it.
    Client().HandleClubNotifyAvatarLeft(5);
    Client().FlushClubNotifications();
    EXPECT_TRUE(Calls().empty());
    // The members are kept in C++ and do not depend on the scripts, so the join is still recorded
    // there.
    EXPECT_EQ(Client().GetMembers(), std::vector<std::uint32_t>{3});
}

} // namespace
