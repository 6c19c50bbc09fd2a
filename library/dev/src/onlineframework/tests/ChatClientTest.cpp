/*
 * Calls the hub's chat client from Lua through C and checks the packets it sends and the echoes it
 * hands back to Meridel.Chat.HandleMessage. The fixture creates a state, lets the hub register its
 * objects there and gives the chat client a connection that only records. TakeSent returns the
 * recorded packets and empties the recorder, while the echoes add up over a whole test. Sending
 * and echoing are checked separately, since a line can be echoed without being sent.
 */
#include "library/dev/src/onlineframework/ChatClient.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/onlineframework/GameInfo.h"
#include "library/dev/src/onlineframework/tests/support/HubFixture.h"
#include "library/dev/src/onlineframework/tests/support/RunProtected.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// A sport whose lobby is "SLB".
class ChatSport : public OnlineFramework::GameInfo
{
public:
    // Both values return in SportChatsNeedTheirDestinations: the script enters by the name
    // "Curling", and lobby lines are then expected at service "SLB".
    ChatSport() : GameInfo("Curling") { gameServerCode = "SLB"; }
    void ConvertGameOptionsSpecificToLua(const std::vector<std::int32_t>&, LuaPlus::LuaObject&) const override {}
    void ConvertGameOptionsFromLua(LuaPlus::LuaObject, MESSAGE::GameServerService::GameOptions&) override {}
};

// The hub's chat client on a connection that keeps what it sends; scripts
// call "GameEngine"."Network"."Chat" as C, and "Meridel"."Chat" records the echoes.
class ChatClientTest : public OFWTEST::HubTest
{
protected:
    static constexpr std::uint32_t kOwnId = 5;
    static constexpr std::uint32_t kStream = 3;

    ChatClientTest() : state(LuaPlus::LuaState::Create(true))
    {
        // The objects must be registered before the script below runs, since its last line reads
        // GameEngine.Network.Chat into C.
        hub->RegisterLuaObjects(state);
        hub->SetAvatarId(kOwnId);
        hub->GetChatClient().Initialize(&connection, kStream);
        OFWTEST::RunProtected(state, "echoes = {}\n"
                                     "Meridel = {Chat = {HandleMessage = function(t) echoes[#echoes + 1] = t end}}\n"
                                     "C = GameEngine.Network.Chat");
    }
    ~ChatClientTest() override
    {
        // The script references go while the state still exists; the state is destroyed next, and
        // the caches are reset before another test creates its own state.
        hub->ReleaseScriptReferences();
        LuaPlus::LuaState::Destroy(state);
        LUA::ResetMetatableCaches();
    }

    std::string Run(const std::string& code) { return OFWTEST::RunProtected(state, code); }
    double Number(const std::string& expression)
    {
        // The result goes through the global "value", so a boolean has to be written with "and 1
        // or 0". If the script fails, the assignment does not happen: the expectation reports it,
        // and the number returned comes from an earlier call, if there was one.
        EXPECT_EQ(Run("value = " + expression), "") << expression;
        return state->GetGlobal("value").ToNumber();
    }
    int Echoes() { return static_cast<int>(Number("#echoes")); }

    struct Sent
    {
        std::string service;
        std::uint8_t type;
        Chat::Message line;
    };
    // The chat lines sent since the last call.
    std::vector<Sent> TakeSent()
    {
        std::vector<Sent> lines;
        for (const NETTEST::SentPacket& packet : connection.GetSent()) {
            const auto& body = packet.messages.at(0).second;
            // Reads only the first message of each packet. Type 99 is a chat line and gets
            // decoded; for other types the line keeps its defaults, so only service and type mean
            // anything there.
            Sent sent{packet.serviceCode, packet.messages.at(0).first, Chat::Message()};
            if (sent.type == 99)
                NET::Serializer::FromData(NET::Data(static_cast<unsigned int>(body.size()), body.data()), sent.line);
            lines.push_back(sent);
        }
        connection.ClearSent();
        return lines;
    }

    LuaPlus::LuaState* state;
    NETTEST::RecordingClientInterface connection;
    TST::LogCapture log;
};

TEST_F(ChatClientTest, ChannelNamesAndRegistration)
{
    // Unknown names give 0, the same as "Invalid", and the lookup minds case: "Zone" is 4 but
    // "zone" is 0.
    const struct
    {
        const char* name;
        int id;
    } rows[] = {{"Invalid", 0}, {"Trade", 1}, {"Whisper", 3}, {"Zone", 4}, {"Team", 12}, {"Nope", 0}, {"zone", 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Number(std::string("C:GetChannelId('") + row.name + "')"), row.id);
    }
    // GetChannelId also puts the sender back to the player's own avatar.
    EXPECT_EQ(Run("C:SetAvatarId(77)"), "");
    EXPECT_EQ(hub->GetChatClient().GetAvatarId(), 77u);
    Number("C:GetChannelId('Zone')");
    EXPECT_EQ(hub->GetChatClient().GetAvatarId(), kOwnId);

    for (const char* method : {"SetAvatarId", "GetChannelId", "AllCities", "City", "Zone", "TextEmote", "Club", "Group",
                               "Whisper", "Arenex", "WaitingRoom", "Game", "Team", "Friend", "Command",
                               "IsInBlacklist", "SetTownId", "DefineChannel", "ChannelSpeak", "LoudSpeaker",
                               "SetActivity"}) {
        SCOPED_TRACE(method);
        EXPECT_TRUE(state->GetGlobal("C").GetByName(method).IsFunction());
    }
    EXPECT_EQ(state->GetGlobal("C").GetByName("__object").GetLightUserData(), &hub->GetChatClient());
    // A second registration keeps the table.
    hub->RegisterLuaObjects(state);
    EXPECT_EQ(Number("(GameEngine.Network.Chat == C) and 1 or 0"), 1);
}

TEST_F(ChatClientTest, EachMethodSendsItsKindChannelAndService)
{
    // Zone and TextEmote must still go to "Z12", the code set on the hub's zone client, although
    // the chat client itself has been given a null one.
    hub->GetZoneClient().SetServiceCode("Z12");
    hub->GetChatClient().SetZoneClient(nullptr);
    // The kind does not follow from the method name: TextEmote is a Zone line on channel 14 and
    // Friend a Game line on 13. An id given by the script, such as 900 for Club, is used as the
    // channel, with 7.9 cut to 7.
    const struct
    {
        const char* call;
        Chat::ChannelType type;
        std::uint32_t channel;
        const char* service;
    } rows[] = {
        {"C:City('t')", Chat::City, 0, "MEW"},
        {"C:AllCities('t', 7.9)", Chat::City, 7, "MEW"},
        {"C:Zone('t')", Chat::Zone, 4, "Z12"},
        {"C:TextEmote('t')", Chat::Zone, 14, "Z12"},
        {"C:Club('t', 900)", Chat::Club, 900, "GRP"},
        {"C:Group('t')", Chat::Group, 5, "GRP"},
        {"C:Whisper('Bob', 't')", Chat::Whisper, 3, "NOT"},
        {"C:Friend('t')", Chat::Game, 13, "FRI"},
        {"C:Command('t', 2)", Chat::Command, 2, "MEW"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        ASSERT_EQ(Run(row.call), "");
        const std::vector<Sent> sent = TakeSent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].type, 99);
        EXPECT_EQ(sent[0].service, row.service);
        EXPECT_EQ(sent[0].line.type, row.type);
        EXPECT_EQ(sent[0].line.channelId, row.channel);
        EXPECT_EQ(sent[0].line.avatarId, kOwnId);
        EXPECT_EQ(sent[0].line.message, "t");
    }
    EXPECT_EQ(Echoes(), 9);
    // The whisper's echo carries its recipient.
    EXPECT_EQ(Run("assert(echoes[7].name == 'Bob' and echoes[7].channelId == 3)"), "");
    EXPECT_NE(Run("C:City({})"), "");
    EXPECT_NE(Run("C:Whisper('Bob')"), "");
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(ChatClientTest, SportChatsNeedTheirDestinations)
{
    // No sport has been entered yet, so the four calls log an error each and are neither sent nor
    // echoed, unlike a missing connection, where the echo still comes.
    ASSERT_EQ(Run("C:Arenex('hi') C:WaitingRoom('hi') C:Game('hi', 7) C:Team('hi')"), "");
    for (const char* label : {"Arenex", "Waiting Room", "Game", "Team"}) {
        SCOPED_TRACE(label);
        EXPECT_EQ(log.Count(std::string("No Destination set for ") + label + " Chat", "ERROR", "Quarrow.OFW"), 1);
    }
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(Echoes(), 0);

    ChatSport sport;
    OnlineFramework::GameServerClient& lobby = hub->GetGameServerClient();
    lobby.GetSportInfos().Add(&sport);
    ASSERT_EQ(Run("GameEngine.Network.Arenex:Enter('Curling')"), "");
    // The three flags joined give the service "GM1", which Game and Team lines use, while Arenex
    // and WaitingRoom lines go to the sport's own code.
    lobby.SetSessionFlags('G', 'M', '1');
    ASSERT_EQ(Run("C:Arenex('a', 2) C:WaitingRoom('w') C:Game('g', 7) C:Game('h') C:Team('t', 9)"), "");
    const std::vector<Sent> sent = TakeSent();
    std::vector<Sent> lines;
    // Packets of other types are left out, so the indexes below follow the five calls.
    for (const Sent& one : sent)
        if (one.type == 99)
            lines.push_back(one);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].service, "SLB");
    EXPECT_EQ(lines[0].line.type, Chat::Arenex);
    EXPECT_EQ(lines[0].line.channelId, 2u);
    EXPECT_EQ(lines[1].service, "SLB");
    EXPECT_EQ(lines[1].line.type, Chat::WaitingRoom);
    for (std::size_t i = 2; i < 5; ++i) {
        EXPECT_EQ(lines[i].service, "GM1");
        EXPECT_EQ(lines[i].line.type, Chat::Game);
    }
    EXPECT_EQ(lines[2].line.channelId, 7u);
    EXPECT_EQ(lines[3].line.channelId, 0u);
    // Team ignores the 9 it was given and keeps channel 12, the number GetChannelId gives for
    // "Team"; Game takes its channel from the script and falls back to 0.
    EXPECT_EQ(lines[4].line.channelId, 12u);
}

TEST_F(ChatClientTest, BlackListedOwnAvatarIsEchoedOnly)
{
    hub->GetNotificationHandler().HandleBlackList(0, {3, kOwnId});
    EXPECT_EQ(Number("C:IsInBlacklist(3) and 1 or 0"), 1);
    EXPECT_EQ(Number("C:IsInBlacklist(4) and 1 or 0"), 0);
    // With the own id on the list nothing leaves, yet both lines are echoed. After the removal the
    // next line is sent and echoed, which makes three echoes in all.
    ASSERT_EQ(Run("C:City('quiet') C:Group('quiet')"), "");
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(Echoes(), 2);
    hub->GetChatHandler().RemoveFromBlackList(kOwnId);
    ASSERT_EQ(Run("C:City('loud')"), "");
    EXPECT_EQ(TakeSent().size(), 1u);
    EXPECT_EQ(Echoes(), 3);
}

TEST_F(ChatClientTest, RequestsReturnTheirCorrelators)
{
    // The town id is cut to 16 bits: 65538 - 65536 = 2.
    ASSERT_EQ(Run("C:SetTownId(65538)"), "");
    EXPECT_EQ(hub->GetChatClient().GetTownId(), 2);
    const double define = Number("C:DefineChannel({1, 2, 70000, 'x', 2})");
    EXPECT_GT(define, 0);
    EXPECT_EQ(log.Count("DefineChannel: skipped a channel id of type string", "WARN"), 1);
    std::vector<Sent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, 96);
    EXPECT_EQ(sent[0].service, "MEW");

    // Correlators count up by one per request, so the three calls follow "define" directly. An
    // unknown activity returns 0 and sends nothing, which leaves three packets.
    EXPECT_EQ(Number("C:ChannelSpeak(70001, 'all', 3)"), define + 1);
    EXPECT_EQ(Number("C:LoudSpeaker(8, 'loud')"), define + 2);
    EXPECT_EQ(Number("C:SetActivity('Tennis')"), define + 3);
    EXPECT_EQ(Number("C:SetActivity('Curling')"), 0);
    EXPECT_EQ(log.Count("SetActivity Activity[Curling] not found", "ERROR"), 1);
    sent = TakeSent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].type, 78);
    EXPECT_EQ(sent[1].type, 114);
    EXPECT_EQ(sent[2].type, 97);
    // Both speeches are echoed.
    EXPECT_EQ(Echoes(), 2);
    EXPECT_NE(Run("C:DefineChannel(5)"), "");
    EXPECT_NE(Run("C:ChannelSpeak('x', 'y')"), "");
}

TEST_F(ChatClientTest, DefinedChannelsAreCutToSixteenBits)
{
    ASSERT_EQ(Run("C:SetTownId(9) C:DefineChannel({1, 2, 70000})"), "");
    // Read straight from the connection, because TakeSent decodes type 99 alone and would lose
    // this body. 70000 - 65536 = 4464 is the channel id that arrives.
    const std::vector<NETTEST::SentPacket> sent = connection.GetSent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string& body = sent[0].messages.at(0).second;
    Chat::ChannelList list;
    NET::Serializer::FromData(NET::Data(static_cast<unsigned int>(body.size()), body.data()), list);
    EXPECT_EQ(list.townId, 9);
    EXPECT_EQ(list.channelIds, (std::set<std::uint16_t>{1, 2, 4464}));
}

TEST_F(ChatClientTest, NotConnectedStillEchoesAndRequestsGiveZero)
{
    // Replaces the fixture's connection with none. A result of 0 then means that no request was
    // made, as the correlators in RequestsReturnTheirCorrelators are above 0.
    hub->GetChatClient().Initialize(nullptr, 0);
    ASSERT_EQ(Run("C:City('alone')"), "");
    EXPECT_EQ(Echoes(), 1);
    EXPECT_EQ(Number("C:DefineChannel({1})"), 0);
    EXPECT_EQ(Number("C:LoudSpeaker(1, 'x')"), 0);
    EXPECT_TRUE(connection.GetSent().empty());
}

} // namespace
