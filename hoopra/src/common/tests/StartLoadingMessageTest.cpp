// The basketball start-load record: ten words for an empty part, and the
// basketball options in its Lua form.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "hoopra/src/common/HoopraStartLoadingMessage.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"

namespace {

// The fields are written directly, without a version word in front, so the words checked are the
// record's own. The quarter duration 6 is the one nonzero value and marks its place as the seventh
// word.
TEST(BasketballStartLoadTest, AnEmptyRecordIsTenWordsAndItsOptionsHaveNoGoalkeeper)
{
    Hoopra::StartLoadingMessage record;
    record.quarterDuration = 600000;
    // The first argument comes back as the manager and the last as the job position, where -1 must
    // keep its sign.
    record.AddAIPosition(4, 2, -1);
    NET::Serializer::OArchive ar;
    Hoopra::StartLoadingMessage empty;
    empty.quarterDuration = 6;
    empty.SerializeDerived(ar, 0);
    const NET::Data data = NET::Serializer::GetData(ar);
    std::vector<std::uint32_t> words(data.GetSize() / 4);
    std::memcpy(words.data(), data.GetBytes(), words.size() * 4);
    EXPECT_EQ(words, (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 0, 6, 0, 0, 0}));

    LuaPlus::LuaState* const lua = LuaPlus::LuaState::Create(true, false);
    LuaPlus::LuaObject table;
    table.AssignNewTable(lua);
    record.ToLua(table);
    const LuaPlus::LuaObject options = table.GetByName("gameOptions");
    EXPECT_EQ(options.GetByName("quarterDuration").GetNumber(), 600000.0);
    // These options must be absent from the table, not present and false: a script can tell nil
    // from false.
    EXPECT_TRUE(options.GetByName("useGoalKeeper").IsNil());
    EXPECT_TRUE(options.GetByName("isTeamManagerMode").IsNil());
    EXPECT_TRUE(options.GetByName("periodDuration").IsNil());
    EXPECT_EQ(table.GetByName("nbrPlayer").GetNumber(), 1.0);
    // Both the list and its inner positions are indexed from 0.
    const LuaPlus::LuaObject ai = table.GetByName("aiPositionList").GetByIndex(0);
    EXPECT_EQ(ai.GetByName("_manager").GetNumber(), 4.0);
    EXPECT_EQ(ai.GetByName("_aiPositions").GetByIndex(0).GetByName("_jobPosition").GetNumber(), -1.0);
    LuaPlus::LuaState::Destroy(lua);
}

} // namespace
