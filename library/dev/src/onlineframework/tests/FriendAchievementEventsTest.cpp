/*
 * Drives friend list replies and achievement events from the C++ handlers into Lua functions and
 * checks what the scripts see. The fixture's scripts append their calls to the global string
 * 'seen', so a test reads order and arguments from one text. Achievement events are held in a
 * buffer while bufferize mode is on, and the tests pin when that buffer empties.
 */
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/lua/ScriptValues.h"
#include "library/dev/src/onlineframework/FriendRequestHandler.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/tests/support/HubFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

class FriendAchievementEventsTest : public OFWTEST::HubTest
{
protected:
    FriendAchievementEventsTest() : state(LuaPlus::LuaState::Create(true))
    {
        hub->RegisterLuaObjects(state);
        // HandleAchievementEvent counts with pairs, so the count does not depend on which keys the
        // ids get: avatar 1 with ids {3, 4} adds '[1:2]'.
        Run("seen = ''\n"
            "Meridel = {FriendList = {ReplyFriendList = function(c, t) friends = t seen = seen .. 'list' .. c end,\n"
            "  Reply = function(c, code) seen = seen .. 'reply' .. c .. ',' .. code end}}\n"
            "function HandleAchievementEvent(avatar, ids)\n"
            "  local n = 0 for k, v in pairs(ids) do n = n + 1 end\n"
            "  seen = seen .. '[' .. avatar .. ':' .. n .. ']'\n"
            "end\n");
    }
    ~FriendAchievementEventsTest() override
    {
        // The hub drops its references while the state is still open; after Destroy there would be
        // no state to release them in.
        hub->ReleaseScriptReferences();
        LuaPlus::LuaState::Destroy(state);
        LUA::ResetMetatableCaches();
    }

    std::string Run(const std::string& code)
    {
        // The newline before 'end' keeps a trailing Lua comment in the code from swallowing the
        // rest. A script error ends up as text in 'runError', so DoString fails only if the chunk
        // does not compile.
        const std::string wrapped =
            "local ok, e = pcall(function() " + code + "\nend) runError = (not ok) and tostring(e) or ''";
        EXPECT_EQ(state->DoString(wrapped.c_str()), 0) << code;
        return state->GetGlobal("runError").ToString();
    }
    std::string Seen() { return state->GetGlobal("seen").GetString(); }
    static Achievement::AchievementData Event(std::uint32_t avatar, std::set<std::uint32_t> ids)
    {
        Achievement::AchievementData data;
        data.avatarId = avatar;
        data.achievements = std::move(ids);
        return data;
    }

    LuaPlus::LuaState* state;
    TST::LogCapture log;
};

TEST_F(FriendAchievementEventsTest, FriendListKeysAreTheIdsAndFillThePopulation)
{
    hub->GetInstanceSelection()._friendListSizeLimit = 10;
    OnlineFramework::FriendRequestHandler handler(hub);
    handler.HandleFriendList(4, {7, 9});
    EXPECT_EQ(Seen(), "list4");
    // The ids are both keys and values, so the table is no sequence and index 1 is nil.
    EXPECT_EQ(state->GetGlobal("friends").GetByIndex(7).GetNumber(), 7);
    EXPECT_EQ(state->GetGlobal("friends").GetByIndex(9).GetNumber(), 9);
    EXPECT_TRUE(state->GetGlobal("friends").GetByIndex(1).IsNil());
    EXPECT_EQ(hub->GetInstanceSelection().GetFriendsPopulation(), (std::vector<std::uint32_t>{7, 9}));

    handler.HandleReply(6, 3);
    EXPECT_EQ(Seen(), "list4reply6,3");
}

TEST_F(FriendAchievementEventsTest, BufferedEventsWaitForTheFlush)
{
    ASSERT_EQ(Run("Client.AchievementNotification:SetBufferizeMode(true)"), "");
    auto& handler = hub->GetAchievementHandler();
    handler.HandleAchievementEvent(Event(1, {3, 4}));
    handler.HandleAchievementEvent(Event(2, {5}));
    handler.HandleAchievementEvent(Event(1, {6, 7}));
    // Held events are logged on arrival too; two of the three are avatar 1 with two ids.
    EXPECT_EQ(log.Count("HandleAchievementEvent [Avatar 1][NbAchievements 2]", "DEBUG", "Quarrow.CHAT"), 2);
    EXPECT_EQ(Seen(), "");

    // A flush while the mode is on delivers nothing and keeps the three events.
    ASSERT_EQ(Run("Client.AchievementNotification:FlushBuffer()"), "");
    EXPECT_EQ(Seen(), "");
    EXPECT_EQ(handler.GetBuffer().size(), 3u);

    // Turning the mode off does not flush by itself, so the next event reaches the script ahead of
    // the older held ones.
    ASSERT_EQ(Run("Client.AchievementNotification:SetBufferizeMode(false)"), "");
    EXPECT_EQ(Seen(), "");
    handler.HandleAchievementEvent(Event(8, {1}));
    EXPECT_EQ(Seen(), "[8:1]");
    ASSERT_EQ(Run("Client.AchievementNotification:FlushBuffer()"), "");
    // Held events go out in order of arrival and are not merged by avatar, so avatar 1 shows
    // twice.
    EXPECT_EQ(Seen(), "[8:1][1:2][2:1][1:2]");
    EXPECT_TRUE(handler.GetBuffer().empty());
    // Two lines from arrival and two more from delivery make 4.
    EXPECT_EQ(log.Count("HandleAchievementEvent [Avatar 1][NbAchievements 2]", "DEBUG"), 4);
}

TEST_F(FriendAchievementEventsTest, EventsHeldAgainDuringTheFlushStayForTheNext)
{
    auto& handler = hub->GetAchievementHandler();
    handler.SetBufferize(true);
    handler.HandleAchievementEvent(Event(1, {3}));
    handler.HandleAchievementEvent(Event(2, {4}));
    handler.SetBufferize(false);
    // The replacement turns the mode on again after its first event, so the flush stops there and
    // avatar 2 stays in the buffer.
    ASSERT_EQ(Run("local plain = HandleAchievementEvent\n"
                  "HandleAchievementEvent = function(a, ids) plain(a, ids) Client.AchievementNotification:SetBufferizeMode(true) end"),
              "");
    handler.FlushBuffer();
    EXPECT_EQ(Seen(), "[1:1]");
    ASSERT_EQ(handler.GetBuffer().size(), 1u);
    EXPECT_EQ(handler.GetBuffer().front().avatarId, 2u);
}

TEST_F(FriendAchievementEventsTest, BufferizeModeTakesABooleanOnly)
{
    // The number 1 is not taken as true: the call raises a script error and the mode stays off.
    EXPECT_NE(Run("Client.AchievementNotification:SetBufferizeMode(1)").find("bad argument"), std::string::npos);
    EXPECT_FALSE(hub->GetAchievementHandler().IsBufferize());
}

} // namespace
