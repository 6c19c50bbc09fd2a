/*
 * Feeds chat messages, announcements and replies into the hub's chat handler and checks what
 * reaches the scripts. The fixture defines Lua functions that append each message table to the
 * global "got" and keep the latest announcement and reply in globals. A test calls Handler(),
 * counts with Received(), then reads single fields through Got(). Where a message is dropped no
 * script call can show it, so the captured log is checked as well.
 */
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/ChatHandler.h"
#include "library/dev/src/onlineframework/tests/support/HubFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

class ChatHandlerTest : public OFWTEST::HubTest
{
protected:
    ChatHandlerTest() : state(LuaPlus::LuaState::Create(true))
    {
        hub->RegisterLuaObjects(state);
        hub->SetAvatarId(kOwnId);
        state->DoString("got = {}\n"
                        "Meridel = {Chat = {HandleMessage = function(t) got[#got + 1] = t end,\n"
                        "  HandleAnnounce = function(t) announce = t end,\n"
                        "  HandleReply = function(c, k) reply = c .. ',' .. k end}}\n");
    }
    ~ChatHandlerTest() override
    {
        // The order matters: the hub lets go of its Lua references while the state is still open,
        // and only then is the state destroyed. The base class, which holds the hub, is torn down
        // after this body.
        hub->ReleaseScriptReferences();
        LuaPlus::LuaState::Destroy(state);
        LUA::ResetMetatableCaches();
    }

    OnlineFramework::ChatHandler& Handler() { return hub->GetChatHandler(); }
    // Counts through the scratch global "n". A failing chunk gives -1, so an expected count of 0
    // cannot pass by accident.
    int Received() { return static_cast<int>(state->DoString("n = #got") == 0 ? state->GetGlobal("n").GetNumber() : -1); }
    // Lua counts from 1, so Got(1) is the oldest message.
    LuaPlus::LuaObject Got(int index) { return state->GetGlobal("got").GetByIndex(index); }

    // The fixed values differ from what the handler supplies itself, so a test can tell a copied
    // field from a replaced one.
    static Chat::Message Message(Chat::ChannelType type, std::uint32_t sender, const std::string& text)
    {
        Chat::Message message;
        message.type = type;
        message.avatarId = sender;
        message.message = text;
        message.channelId = 77;
        message.townId = 4;
        message.name = "Ann";
        return message;
    }

    static constexpr std::uint32_t kOwnId = 5;
    LuaPlus::LuaState* state;
    // Also holds lines logged earlier in a test, so a test that expects silence calls Clear()
    // first.
    TST::LogCapture log;
};

// The second argument marks the echo of the player's own message. Without it a line from avatar 5
// vanishes without a log entry; with it the black list is not applied.
TEST_F(ChatHandlerTest, OwnMessagesOnlyThroughTheEchoEvenWhenBlackListed)
{
    Handler().AddToBlackList(kOwnId);
    log.Clear();
    Handler().HandleMessage(Message(Chat::City, kOwnId, "mine"), false);
    EXPECT_TRUE(log.Entries().empty()) << log.Dump();
    EXPECT_EQ(Received(), 0);
    Handler().HandleMessage(Message(Chat::City, kOwnId, "mine"), true);
    ASSERT_EQ(Received(), 1);
    EXPECT_STREQ(Got(1).GetByName("message").GetString(), "mine");
}

TEST_F(ChatHandlerTest, BlackListedSendersAreDropped)
{
    Handler().SetBlackList({8, 9});
    Handler().RemoveFromBlackList(9);
    Handler().HandleMessage(Message(Chat::City, 8, "spam"), false);
    // A dropped message still leaves its text at DEBUG, next to the INFO line that gives the
    // reason.
    EXPECT_TRUE(log.Contains("Avatar 8 says:\"spam\"", "DEBUG", "Quarrow.CHAT"));
    EXPECT_TRUE(log.Contains("Receive message from black listed avatar", "INFO", "Quarrow.CHAT"));
    EXPECT_EQ(Received(), 0);
    Handler().HandleMessage(Message(Chat::City, 9, "ok"), false);
    EXPECT_EQ(Received(), 1);
}

TEST_F(ChatHandlerTest, ChannelsShapeTheTable)
{
    hub->GetInstanceSelection()._numberOfChatterToReturn = 5;
    Handler().HandleMessage(Message(Chat::Whisper, 8, "psst"), false);
    Handler().HandleMessage(Message(Chat::Club, 9, "club"), false);
    Handler().HandleMessage(Message(Chat::City, 10, "town"), false);
    ASSERT_EQ(Received(), 3);
    // The message carried channel 77. A whisper gets 3 instead, a club line gets 6 and moves 77 to
    // "clubId", and a city line keeps 77.
    EXPECT_EQ(Got(1).GetByName("channelId").GetNumber(), 3);
    EXPECT_STREQ(Got(1).GetByName("name").GetString(), "Ann");
    EXPECT_EQ(Got(1).GetByName("avatarId").GetNumber(), 8);
    EXPECT_EQ(hub->GetInstanceSelection().GetPrivateChatPopulationList(), (std::vector<std::uint32_t>{8}));
    EXPECT_EQ(Got(2).GetByName("channelId").GetNumber(), 6);
    EXPECT_EQ(Got(2).GetByName("clubId").GetNumber(), 77);
    EXPECT_EQ(Got(3).GetByName("channelId").GetNumber(), 77);
    EXPECT_TRUE(Got(3).GetByName("name").IsNil());
    EXPECT_EQ(Got(3).GetByName("townId").GetNumber(), 4);
    EXPECT_FALSE(Got(3).GetByName("gamemaster").GetBoolean());
}

// A peer's control bytes (a terminal escape, line breaks, DEL) reach the
// scripts and the log written out; UTF-8 letters stay as they are.
TEST_F(ChatHandlerTest, PeersControlCharactersAreEscapedForTheScreenAndTheLog)
{
    // A hex escape in a C++ literal runs on while hex digits follow, so the space after \x7f keeps
    // the "c" of the next word out of it.
    Chat::Message whisper = Message(Chat::Whisper, 8, "\x1b[31mhi\r\nthere\x7f caf\xc3\xa9");
    whisper.name = "An\tn";
    Handler().HandleMessage(whisper, false);
    ASSERT_EQ(Received(), 1);
    EXPECT_STREQ(Got(1).GetByName("message").GetString(), "\\x1B[31mhi\\x0D\\x0Athere\\x7F caf\xc3\xa9");
    EXPECT_STREQ(Got(1).GetByName("name").GetString(), "An\\x09n");
    EXPECT_TRUE(log.Contains("Avatar 8 says:\"\\x1B[31mhi\\x0D\\x0Athere\\x7F caf\xc3\xa9\"", "DEBUG", "Quarrow.CHAT"))
        << log.Dump();
    // The length 3 is needed: built from the literal alone, the string would end at the zero byte.
    Handler().HandleMessage(Message(Chat::City, 9, std::string("a\0b", 3)), false);
    ASSERT_EQ(Received(), 2);
    EXPECT_STREQ(Got(2).GetByName("message").GetString(), "a\\x00b");
}

// A zone or city line names its sender as the zone announced it; a whisper
// keeps the name it carries; an avatar not announced has none.
TEST_F(ChatHandlerTest, LinesOtherThanWhispersTakeTheSendersNameFromTheAnnouncedAvatars)
{
    // Each message carries "Ann", so "Bea Strand" can only come from this cached entry, and nil
    // for avatar 11 shows that "Ann" is no fallback.
    MESSAGE::AvatarCharacteristicsMessage bea;
    bea.avatarId = 10;
    bea.name = "Bea Strand";
    hub->GetAvatarClient().FillCache(10, bea);
    Handler().HandleMessage(Message(Chat::Zone, 10, "hi"), false);
    Handler().HandleMessage(Message(Chat::City, 10, "town"), false);
    Handler().HandleMessage(Message(Chat::Whisper, 10, "psst"), false);
    Handler().HandleMessage(Message(Chat::City, 11, "who"), false);
    ASSERT_EQ(Received(), 4);
    EXPECT_STREQ(Got(1).GetByName("name").GetString(), "Bea Strand");
    EXPECT_STREQ(Got(2).GetByName("name").GetString(), "Bea Strand");
    EXPECT_STREQ(Got(3).GetByName("name").GetString(), "Ann");
    EXPECT_TRUE(Got(4).GetByName("name").IsNil());
}

TEST_F(ChatHandlerTest, AnnounceWithoutEnglishAndScriptErrors)
{
    Chat::Announce announce;
    announce.texts["fr"] = "bonjour";
    Handler().HandleAnnounce(announce);
    EXPECT_TRUE(log.Contains("HandleAnnounce [Announce: ]", "DEBUG", "Quarrow.CHAT"));
    EXPECT_STREQ(state->GetGlobal("announce").GetByName("fr").GetString(), "bonjour");

    Handler().HandleReply(3, 4);
    EXPECT_STREQ(state->GetGlobal("reply").GetString(), "3,4");

    // The replacement puts the original function back before it raises. Message "a" is lost to the
    // error, and "b" proves that the handler still delivers afterwards.
    state->DoString("local keep = Meridel.Chat.HandleMessage\n"
                    "Meridel.Chat.HandleMessage = function(t) Meridel.Chat.HandleMessage = keep error('boom') end");
    Handler().HandleMessage(Message(Chat::City, 8, "a"), false);
    Handler().HandleMessage(Message(Chat::City, 8, "b"), false);
    ASSERT_EQ(Received(), 1);
    EXPECT_STREQ(Got(1).GetByName("message").GetString(), "b");

    // No scripts: the log line stays, nothing is called.
    state->DoString("Meridel = nil");
    log.Clear();
    Handler().HandleOpenPrivateChat(12);
    EXPECT_TRUE(log.Contains("GM[12] Open Private Chat", "DEBUG"));
}

} // namespace
