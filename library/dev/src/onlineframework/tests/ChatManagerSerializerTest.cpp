/*
 * Sends chat states from Lua through the serializer and back, and checks the result with Lua
 * conditions. BuildFromLua() reads a table into the serializer and BuildLuaTable() writes the held
 * content as a table, which Out() stores in the global "out" for Holds() to test. Script chunks
 * run protected and return an error text, empty on success, so a failed Lua assert becomes a test
 * failure. The serializer keeps some content from one build to the next, so the order of Build(),
 * Reset() and Out() is part of what is tested.
 */
#include "library/dev/src/onlineframework/ChatManagerSerializer.h"

#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/tests/support/RunProtected.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// A full chat state as the city scripts hand it over.
constexpr char kChatState[] =
    "state = {enableWhisper = true, enableEmotes = false, hasGroup = true, currentTabName = 'Main',\n"
    "  clubId = 12, townId = 3, GMTownId = 8,\n"
    "  tabHistories = {Main = {5, 6, 'x', 7}, Trade = {}, [4] = {1}, Bad = 'no'},\n"
    "  scrollValuesList = {Main = 0.5, Trade = 2, Skip = 'x'},\n"
    "  chatMessages = {{avatarId = 9, channelId = -2, townId = 3, message = 'hi', name = 'Ann', timeStamp = 2^40 + 1,\n"
    "                   color = 'red', isLocal = true, isFriend = false, gamemaster = true},\n"
    "                  {message = 'anonymous', name = ''}, 'junk'},\n"
    "  chatTabInfos = {{defaultChannelId = 4, maxHistorySize = 50, name = 'Main', displayedName = 'General',\n"
    "                   hasCloseButton = true, isCustomTab = false, displayedChannels = {1, 'x', 4},\n"
    "                   blinkTabOnReceive = {Zone = true, Trade = false, Odd = 1}, usedChannelsHistory = {1, 2}},\n"
    "                  5, {name = 'Old', usedChannelHistory = {9}}},\n"
    "  whisperDataManager = {whisperDataCount = 2, whisperDataList = {{avatarId = 7, panelName = 'P',\n"
    "                        recipientName = 'Bob', wasTabCreated = true}, 'bad'}},\n"
    "  cityDataSourceForGM = {{townId = 1, name = 'CityA'}, 3}}";

// Owns the Lua state and closes it in the destructor body. Members are destroyed after that body,
// so the serializer outlives the state and must not need it in its own destructor.
class ChatManagerSerializerTest : public ::testing::Test
{
protected:
    ChatManagerSerializerTest() : state(LuaPlus::LuaState::Create(true)) {}
    ~ChatManagerSerializerTest() override
    {
        LuaPlus::LuaState::Destroy(state);
        LUA::ResetMetatableCaches();
    }

    std::string Run(const std::string& code) { return OFWTEST::RunProtected(state, code); }
    // ASSERT_EQ returns from this helper only. If the table text does not run, the test goes on
    // with the serializer as it was.
    void Build(const std::string& table)
    {
        ASSERT_EQ(Run("input = " + table), "");
        serializer.BuildFromLua(state->GetGlobal("input"));
    }
    // The table built back, as the global "out".
    void Out()
    {
        LuaPlus::LuaObject out = serializer.BuildLuaTable(state);
        state->GetGlobals().SetObject("out", out);
    }
    // Asserts the Lua condition on "out".
    void Holds(const std::string& condition)
    {
        // The condition is added to the failure text, since the Lua error alone need not show
        // which one failed. EXPECT lets the later conditions run too.
        EXPECT_EQ(Run("assert(" + condition + ")"), "") << condition;
    }

    LuaPlus::LuaState* state;
    OnlineFramework::ChatManagerSerializer serializer;
    TST::LogCapture log;
};

TEST_F(ChatManagerSerializerTest, NothingStoredGivesAnEmptyTable)
{
    EXPECT_FALSE(serializer.IsStored());
    // Building the table must leave the Lua stack as high as it was, or repeated calls would pile
    // up values on it.
    const int top = lua_gettop(state->GetCState());
    Out();
    EXPECT_EQ(lua_gettop(state->GetCState()), top);
    Holds("next(out) == nil");
}

TEST_F(ChatManagerSerializerTest, AFullStateComesBackInTheSameLayout)
{
    ASSERT_EQ(Run(kChatState), "");
    serializer.BuildFromLua(state->GetGlobal("state"));
    EXPECT_TRUE(serializer.IsStored());
    Out();
    Holds("out.enableWhisper == true and out.enableEmotes == false and out.hasGroup == true");
    Holds("out.currentTabName == 'Main' and out.clubId == 12 and out.townId == 3 and out.GMTownId == 8");
    // Histories stop at the first non-number; keys that are no string and values that are no table are skipped.
    Holds("#out.tabHistories.Main == 2 and out.tabHistories.Main[1] == 5 and out.tabHistories.Main[2] == 6");
    Holds("#out.tabHistories.Trade == 0 and out.tabHistories[4] == nil and out.tabHistories.Bad == nil");
    Holds("out.scrollValuesList.Main == 0.5 and out.scrollValuesList.Trade == 2 and out.scrollValuesList.Skip == nil");

    // The entry 'junk' is not dropped: it becomes a record of default values and logs one error,
    // so the count stays 3.
    Holds("#out.chatMessages == 3");
    Holds("out.chatMessages[1].avatarId == 9 and out.chatMessages[1].channelId == -2 and out.chatMessages[1].townId == 3");
    Holds("out.chatMessages[1].message == 'hi' and out.chatMessages[1].name == 'Ann' and out.chatMessages[1].color == 'red'");
    // 2^40 + 1 does not fit in 32 bits but is exact as a Lua number, so a narrower field on the
    // way would show here.
    Holds("out.chatMessages[1].timeStamp == 2^40 + 1 and out.chatMessages[1].isLocal and out.chatMessages[1].gamemaster");
    Holds("out.chatMessages[1].isFriend == false");
    // An empty name is not written; a record missing fields has 0, false and empty texts.
    Holds("out.chatMessages[2].name == nil and out.chatMessages[2].message == 'anonymous'");
    Holds("out.chatMessages[2].avatarId == 0 and out.chatMessages[2].timeStamp == 0 and out.chatMessages[2].color == ''");
    Holds("out.chatMessages[3].message == '' and out.chatMessages[3].isLocal == false");
    EXPECT_EQ(log.Count("Trying to create a ChatManagerSerializer::ChatMessage struct from a bad LuaObject : not a table",
                        "ERROR", "Quarrow.OFW"),
              1);

    // Unlike the messages, the tab list leaves out an entry that is no table: the 5 disappears and
    // 'Old' moves from place 3 to 2.
    Holds("#out.chatTabInfos == 2");
    Holds("out.chatTabInfos[1].defaultChannelId == 4 and out.chatTabInfos[1].maxHistorySize == 50");
    Holds("out.chatTabInfos[1].name == 'Main' and out.chatTabInfos[1].displayedName == 'General'");
    Holds("out.chatTabInfos[1].hasCloseButton and not out.chatTabInfos[1].isCustomTab");
    // Here the wrong entry is skipped and reading goes on: {1, 'x', 4} becomes {1, 4}. A tab
    // history would have ended at the 'x'.
    Holds("#out.chatTabInfos[1].displayedChannels == 2 and out.chatTabInfos[1].displayedChannels[2] == 4");
    Holds("out.chatTabInfos[1].blinkTabOnReceive.Zone == true and out.chatTabInfos[1].blinkTabOnReceive.Trade == false");
    Holds("out.chatTabInfos[1].blinkTabOnReceive.Odd == nil");
    // The state came in with "usedChannelsHistory" but is written as "usedChannelHistory", so the
    // reader has to accept both spellings.
    Holds("out.chatTabInfos[1].usedChannelsHistory == nil and #out.chatTabInfos[1].usedChannelHistory == 2");
    Holds("out.chatTabInfos[1].usedChannelHistory[1] == 1 and out.chatTabInfos[1].usedChannelHistory[2] == 2");
    // The key this table is written with is read too.
    Holds("out.chatTabInfos[2].name == 'Old' and out.chatTabInfos[2].usedChannelHistory[1] == 9");

    Holds("out.whisperDataManager.whisperDataCount == 2 and #out.whisperDataManager.whisperDataList == 2");
    Holds("out.whisperDataManager.whisperDataList[1].avatarId == 7");
    Holds("out.whisperDataManager.whisperDataList[1].recipientName == 'Bob'");
    Holds("out.whisperDataManager.whisperDataList[1].panelName == 'P'");
    Holds("out.whisperDataManager.whisperDataList[1].wasTabCreated");
    Holds("out.whisperDataManager.whisperDataList[2].avatarId == 0");
    EXPECT_EQ(log.Count("Trying to create a ChatManagerSerializer::WhisperData struct from a bad LuaObject : not a table",
                        "ERROR"),
              1);
    Holds("#out.cityDataSourceForGM == 2 and out.cityDataSourceForGM[1].name == 'CityA'");
    // The number 3 in the GM list becomes an entry with town 0 and an empty name, as wrong entries
    // among messages and whispers become default records.
    Holds("out.cityDataSourceForGM[2].townId == 0 and out.cityDataSourceForGM[2].name == ''");
}

TEST_F(ChatManagerSerializerTest, ListsEndAtTheFirstHole)
{
    // Reading goes up from index 1 and ends at the nil in place 2, so 'm3' is never reached.
    Build("{chatMessages = {{message = 'm1'}, nil, {message = 'm3'}}, cityDataSourceForGM = {}}");
    Out();
    Holds("#out.chatMessages == 1 and out.chatMessages[1].message == 'm1'");
    // An empty GM list is not written.
    Holds("out.cityDataSourceForGM == nil");
}

TEST_F(ChatManagerSerializerTest, ASecondRoundKeepsEverything)
{
    ASSERT_EQ(Run(kChatState), "");
    serializer.BuildFromLua(state->GetGlobal("state"));
    Out();
    ASSERT_EQ(Run("first = out"), "");
    // The input is now a table the serializer wrote itself, so this round reads the written key
    // spelling and layout.
    serializer.BuildFromLua(state->GetGlobal("first"));
    Out();
    // Compares in depth. The first loop finds values of a that differ or are missing in b; the
    // second finds keys that only b has, which the first cannot see.
    ASSERT_EQ(Run("function same(a, b)\n"
                  "  if type(a) ~= 'table' or type(b) ~= 'table' then return a == b end\n"
                  "  for k, v in pairs(a) do if not same(v, b[k]) then return false end end\n"
                  "  for k in pairs(b) do if a[k] == nil then return false end end\n"
                  "  return true\n"
                  "end"),
              "");
    Holds("same(first, out)");
    Holds("out.chatTabInfos[1].usedChannelHistory[2] == 2");
}

TEST_F(ChatManagerSerializerTest, WrongKindsKeepTheirDefaultsAndMissingTablesAreLogged)
{
    // Wrong kinds give defaults, while numbers are converted: -1 wraps to 4294967295 in an
    // unsigned 32-bit field and 4.9 loses its fraction.
    Build("{clubId = 'x', townId = -1, GMTownId = 4.9, enableWhisper = 1, currentTabName = 5}");
    Out();
    Holds("out.clubId == 0 and out.townId == 4294967295 and out.GMTownId == 4");
    Holds("out.enableWhisper == false and out.currentTabName == ''");
    // Three reports for the three values of a wrong kind: the text for clubId, the number for
    // enableWhisper and the number for currentTabName. The converted numbers report nothing.
    EXPECT_EQ(log.Count("Exception stack trace:", "ERROR"), 3);
    for (const char* line : {"No chatMessages table found in serialized data!", "No tabHistory table found in serialized data!",
                             "No scrollValuesList table found in serialized data!",
                             "No whisperDataManager table found in serialized data!"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(log.Count(line, "ERROR", "Quarrow.OFW"), 1);
    }
    EXPECT_TRUE(serializer.IsStored());
}

TEST_F(ChatManagerSerializerTest, ResetKeepsSliderPositionsAndTheTabName)
{
    Build("{currentTabName = 'Main', scrollValuesList = {Main = 3, Trade = 1}, clubId = 5, chatMessages = {{}}}");
    // After Reset() nothing counts as stored, so the table comes out empty although the slider
    // positions and the tab name are still held. They show again after the next build.
    serializer.Reset();
    EXPECT_FALSE(serializer.IsStored());
    Out();
    Holds("next(out) == nil");

    log.Clear();
    Build("{townId = 2}");
    // The missing list is logged as an error, yet the kept positions are not cleared by it.
    EXPECT_EQ(log.Count("No scrollValuesList table found in serialized data!", "ERROR"), 1);
    Out();
    Holds("out.scrollValuesList.Main == 3 and out.scrollValuesList.Trade == 1");
    // clubId was 5 and one message was held before the reset. Both are gone, which separates what
    // Reset() clears from what it keeps.
    Holds("out.currentTabName == 'Main' and out.clubId == 0 and out.townId == 2 and #out.chatMessages == 0");

    // A later build adds its sliders to the kept ones, the same name replaced.
    Build("{scrollValuesList = {Trade = 7, Zone = 2}}");
    Out();
    Holds("out.scrollValuesList.Main == 3 and out.scrollValuesList.Trade == 7 and out.scrollValuesList.Zone == 2");
}

} // namespace
