#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/msg/AvatarCreateMessage.h"
#include "library/dev/src/msg/ChannelKind.h"
#include "library/dev/src/msg/ClientServiceVersions.h"
#include "library/dev/src/msg/GameServerRecords.h"
#include "library/dev/src/msg/RequestMessage.h"
#include "library/dev/src/net/Serializer.h"

namespace {

std::string Bytes(const NET::Data& data)
{
    return std::string(data.GetBytes(), data.GetSize());
}

template <class T>
std::string Le(T value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// A match status as the only content of a body.
struct StatusBody
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & status;
    }
    MESSAGE::GameServerService::MatchStatus status;
};

TEST(RecordsTest, MatchStatusWritesProgressionThenTeamsWithTheirScores)
{
    StatusBody body;
    body.status.progression = -5;
    NET::Data empty;
    NET::Serializer::ToData(body, empty);
    EXPECT_EQ(Bytes(empty), Le<std::uint32_t>(0) + std::string(4, '\0') + Le<std::int64_t>(-5) + Le<std::uint32_t>(0));

    MESSAGE::GameServerService::TeamScore team;
    team.position = 2;
    team.score = {10, -1, 7};
    body.status.scores[4] = team;
    NET::Data full;
    NET::Serializer::ToData(body, full);
    EXPECT_EQ(Bytes(full), Le<std::uint32_t>(0) + std::string(4, '\0') + Le<std::int64_t>(-5) + Le<std::uint32_t>(1)
                               + Le<std::int32_t>(4) + Le<std::uint32_t>(2) + Le<std::uint32_t>(3)
                               + Le<std::int32_t>(10) + Le<std::int32_t>(-1) + Le<std::int32_t>(7));

    StatusBody back;
    back.status.scores[9] = team;
    NET::Serializer::FromData(full, back);
    ASSERT_EQ(back.status.scores.size(), 1u);
    EXPECT_EQ(back.status.scores.at(4).score, team.score);
    EXPECT_EQ(back.status.progression, -5);
}

TEST(RecordsTest, MatchStatusBecomesAScriptTableByTeamId)
{
    LuaPlus::LuaState* const state = LuaPlus::LuaState::Create(false, false);
    {
        MESSAGE::GameServerService::MatchStatus status;
        status.progression = 40;
        status.scores[3].position = 1;
        status.scores[3].score = {5, 6};
        LuaPlus::LuaObject table(state);
        table.AssignNewTable(state);
        status.ToLua(table);
        EXPECT_EQ(table["progression"].GetNumber(), 40);
        const LuaPlus::LuaObject team = table["score"][3];
        ASSERT_TRUE(team.IsTable());
        EXPECT_EQ(team["position"].GetNumber(), 1);
        EXPECT_EQ(team["score"][1].GetNumber(), 5);
        EXPECT_EQ(team["score"][2].GetNumber(), 6);
        EXPECT_TRUE(team["score"][3].IsNil());
    }
    LuaPlus::LuaState::Destroy(state);
}

TEST(RecordsTest, AvatarCreationCarriesTheBuildLastFromVersionEight)
{
    MESSAGE::AvatarCreateMessage message;
    message.name = "Ann";
    message.flag = true;
    message.build = 0.25;
    message.itemIds = {3};
    NET::Data body;
    NET::Serializer::ToData(message, body);
    const std::string bytes = Bytes(body);
    EXPECT_EQ(bytes.substr(0, 4), Le<std::uint32_t>(8));
    // The flag at 72, padding to 80, then the 8-byte build.
    ASSERT_EQ(bytes.size(), 88u);
    EXPECT_EQ(bytes[72], '\x01');
    EXPECT_EQ(bytes.substr(73, 7), std::string(7, '\0'));
    EXPECT_EQ(bytes.substr(80), Le<double>(0.25));

    MESSAGE::AvatarCreateMessage read;
    NET::Serializer::FromData(body, read);
    EXPECT_EQ(read.build, 0.25);
    EXPECT_TRUE(read.flag);
    EXPECT_EQ(read.itemIds, std::vector<std::int32_t>{3});

    const NET::Data older = MESSAGE::ToDataAtVersion(message, 7);
    EXPECT_EQ(older.GetSize(), 73u);
    MESSAGE::AvatarCreateMessage fromOlder;
    NET::Serializer::FromData(older, fromOlder);
    EXPECT_EQ(fromOlder.build, 0);
    EXPECT_EQ(fromOlder.name, "Ann");
    EXPECT_TRUE(fromOlder.flag);
}

TEST(RecordsTest, TruncatedStringsFailWithTheirOwnTexts)
{
    MESSAGE::AvatarCreateMessage message;
    message.name = "Somebody";
    NET::Data body;
    NET::Serializer::ToData(message, body);
    const std::string bytes = Bytes(body);
    // version, correlator, number, then the name's length at 12.
    const std::vector<std::pair<std::size_t, std::string>> rows = {
        {18, "Read Failed: std::string (wrong size)"},
        {14, "Read Failed: std::string"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        const std::string cut = bytes.substr(0, row.first);
        MESSAGE::AvatarCreateMessage read;
        try {
            NET::Serializer::FromData(NET::Data(static_cast<unsigned int>(cut.size()), cut.data()), read);
            ADD_FAILURE() << "no failure";
        } catch (const NET::Serializer::Exception& error) {
            EXPECT_EQ(std::string(error.what()), row.second);
        }
    }
}

TEST(RecordsTest, TheClientDeclaresSeventeenServiceVersions)
{
    EXPECT_EQ(MESSAGE::ClientServiceVersions.size(), 17u);
    EXPECT_EQ(MESSAGE::ClientServiceVersions.at("INV"), 1u);
    EXPECT_EQ(MESSAGE::ClientServiceVersions.count("VEH"), 0u);
    for (const auto& entry : MESSAGE::ClientServiceVersions)
        EXPECT_EQ(entry.second, 1u) << entry.first;
}

TEST(RecordsTest, ChannelNamesAndIdsConvertBothWays)
{
    const std::vector<std::pair<std::string, unsigned int>> rows = {
        {"Whisper", 3}, {"whisper", 0}, {"Team", 12}, {"Invalid", 0}, {"Trade", 1}, {"", 0}};
    for (const auto& row : rows)
        EXPECT_EQ(MESSAGE::ChannelKindFromName(row.first), row.second) << row.first;
    for (unsigned int i = 0; i < 13; ++i)
        EXPECT_EQ(MESSAGE::ChannelKindFromName(MESSAGE::ChannelKindName(i)), i);
    EXPECT_STREQ(MESSAGE::ChannelKindName(13), "");
    EXPECT_STREQ(MESSAGE::ChannelKindName(0xFFFFFFFFu), "");
    EXPECT_EQ(MESSAGE::ChannelKindNames[13], nullptr);
}

TEST(RecordsTest, LoginNamesAreNormalizedAndHashedOverTheNormalForm)
{
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"jOHN_doE", "John_doe"}, {"1ABC", "1abc"}, {"", ""}, {"\xC3\x89LAN", "\xC3\x89lan"}};
    for (const auto& row : rows)
        EXPECT_EQ(MESSAGE::NormalizeNameCase(row.first), row.second) << row.first;

    EXPECT_EQ(MESSAGE::NormalizedNameHash("ab", 1000), static_cast<unsigned int>(('A' * 5 + 'b') % 1000));
    EXPECT_EQ(MESSAGE::NormalizedNameHash("aB", 1000), MESSAGE::NormalizedNameHash("Ab", 1000));
    // Bytes above 127 count as negative.
    EXPECT_EQ(MESSAGE::NormalizedNameHash("\xFF", 0xFFFFFFFFu), 0xFFFFFFFFu % 0xFFFFFFFFu);
    EXPECT_EQ(MESSAGE::NormalizedNameHash("x\xFF", 7), (5u * 'X' + 0xFFFFFFFFu) % 7);
    EXPECT_EQ(MESSAGE::NormalizedNameHash("anything", 0), 0u);
}

} // namespace
