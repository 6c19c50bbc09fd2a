// The soccer start-load record: its place inside the common body, the map
// encoding, and the Lua form the scripts set up the match from.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "golara/src/common/GolaraStartLoadingMessage.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"

namespace {

std::vector<std::uint32_t> Words(const NET::Data& data)
{
    std::vector<std::uint32_t> words(data.GetSize() / 4);
    std::memcpy(words.data(), data.GetBytes(), words.size() * 4);
    return words;
}

// The record's own part alone, as its write hook puts it.
NET::Data OwnPart(const Golara::StartLoadingMessage& record)
{
    NET::Serializer::OArchive ar;
    record.SerializeDerived(ar, 0);
    return NET::Serializer::GetData(ar);
}

NET::Data Body(const Golara::StartLoadingMessage& record)
{
    NET::Serializer::OArchive ar;
    NET::Serializer::WriteVersion(0, ar);
    record.serialize(ar, 0);
    return NET::Serializer::GetData(ar);
}

Golara::StartLoadingMessage Read(const NET::Data& body)
{
    Golara::StartLoadingMessage record;
    NET::Serializer::IArchive ar(body);
    NET::Serializer::ReadVersion(ar);
    record.serialize(ar, ar.version);
    return record;
}

class SoccerStartLoadTest : public testing::Test
{
protected:
    ~SoccerStartLoadTest() override { LuaPlus::LuaState::Destroy(lua); }

    LuaPlus::LuaObject Export(const Golara::StartLoadingMessage& record)
    {
        LuaPlus::LuaObject table;
        table.AssignNewTable(lua);
        record.ToLua(table);
        lua->GetGlobals().SetObject("s", table);
        return table;
    }
    double Number(const std::string& expression)
    {
        const std::string code = "result = " + expression;
        EXPECT_EQ(lua->DoString(code.c_str()), 0) << code;
        return lua->GetGlobal("result").GetNumber();
    }

    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
};

TEST_F(SoccerStartLoadTest, AnEmptyRecordIsTwelveWordsWithTheGoalkeepersOn)
{
    Golara::StartLoadingMessage record;
    record.gameType = 4;
    record.dictionaryVersion = 0x80000001u;
    // gameType, two empty maps, then the nine options in order.
    EXPECT_EQ(Words(OwnPart(record)), (std::vector<std::uint32_t>{4, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0x80000001u}));

    Export(record);
    EXPECT_EQ(Number("s.gameOptions.useGoalKeeper"), 1.0);
    // Unsigned values stay positive.
    EXPECT_EQ(Number("s.gameOptions.dictionaryVersion"), 2147483649.0);
}

TEST_F(SoccerStartLoadTest, TheSoccerPartSitsBetweenTheAvatarsAndTheGameScore)
{
    Golara::StartLoadingMessage written;
    written.AddHumanPosition(9, -2);
    written.AddHumanPosition(3, 5);
    written.AddAIPosition(20, 7, 1);
    written.AddAIPosition(10, 7, 2);
    written.AddAIPosition(10, 8, 3);
    written.useGoalKeeper = 0;
    written.gameScore = 77;
    written.periodDuration = 300000;

    const Golara::StartLoadingMessage read = Read(Body(written));
    EXPECT_EQ(read.nbrPlayer, 5u);
    EXPECT_EQ(read.positionHumanAvatars_, written.positionHumanAvatars_);
    // Two managers bringing the same avatar keep both entries.
    EXPECT_EQ(read.positionAIAvatars_, written.positionAIAvatars_);
    EXPECT_EQ(read.gameScore, 77u);
    EXPECT_EQ(read.periodDuration, 300000u);

    Export(read);
    EXPECT_EQ(Number("s.gameOptions.useGoalKeeper"), 0.0);
    EXPECT_EQ(Number("s.nbrPlayer"), 5.0);
    // Arrays from index 0 in ascending ids; job positions keep their sign.
    EXPECT_EQ(Number("s.humanPositionList[0]._avatarId"), 3.0);
    EXPECT_EQ(Number("s.humanPositionList[0]._jobPosition"), 5.0);
    EXPECT_EQ(Number("s.humanPositionList[1]._jobPosition"), -2.0);
    EXPECT_EQ(Number("s.aiPositionList[0]._manager"), 10.0);
    EXPECT_EQ(Number("#s.aiPositionList[0]._aiPositions + 1"), 2.0);
    EXPECT_EQ(Number("s.aiPositionList[0]._aiPositions[1]._avatarId"), 8.0);
    EXPECT_EQ(Number("s.aiPositionList[1]._aiPositions[0]._avatarId"), 7.0);
    EXPECT_EQ(Number("s.gameOptions.periodDuration"), 300000.0);
}

TEST_F(SoccerStartLoadTest, ARepeatedAvatarKeepsItsFirstPositionAndATruncatedBodyThrows)
{
    // Version 0, no avatars, gameType 1, one human map of two entries for
    // the same avatar.
    const std::uint32_t words[] = {0, 0, 1, 2, 5, 11, 5, 22};
    Golara::StartLoadingMessage record;
    try {
        Read(NET::Data(sizeof words, reinterpret_cast<const char*>(words)));
        FAIL() << "a cut body must not decode";
    } catch (const NET::Serializer::Exception& exception) {
        EXPECT_STREQ(exception.what(), "Read Failed: std::map");
    }

    Golara::StartLoadingMessage full;
    full.positionHumanAvatars_ = {{5, 11}};
    NET::Data body = Body(full);
    std::vector<std::uint32_t> patched = Words(body);
    // version, avatars count, gameType, count 1 -> 2 with a second entry.
    patched[3] = 2;
    patched.insert(patched.begin() + 6, {5u, 22u});
    const Golara::StartLoadingMessage read =
        Read(NET::Data(static_cast<unsigned>(patched.size() * 4), reinterpret_cast<const char*>(patched.data())));
    EXPECT_EQ(read.positionHumanAvatars_.at(5), 11);

    // Only the version word: the avatars' map is the first field.
    const std::uint32_t version = 0;
    try {
        Read(NET::Data(4, reinterpret_cast<const char*>(&version)));
        FAIL();
    } catch (const NET::Serializer::Exception& exception) {
        EXPECT_STREQ(exception.what(), "Read Failed: std::map");
    }
}

} // namespace
