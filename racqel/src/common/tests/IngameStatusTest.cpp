// The tennis in-game status: its body both ways, the avatar records, the
// setters, and its Lua form.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "racqel/src/common/GameRules.h"
#include "racqel/src/common/IngameStatus.h"
#include "racqel/src/common/tests/LuaFixture.h"

namespace {

using NET::Serializer::OArchive;

// One avatar as it is laid out in a status body. Only x varies between records; StatusBody writes
// y and z as 2 and 3, which the Lua position checks rely on.
struct AvatarRecord
{
    std::uint32_t id;
    float x;
    std::int32_t state;
    bool ai;
};

// A status body as the server writes it: a fresh score, the records in the
// given order (duplicates included), the service fields.
NET::Data StatusBody(const std::vector<AvatarRecord>& records, std::uint64_t serviceDate = 0)
{
    // The fields are written one by one and not through IngameStatus, so the body can hold what a
    // status can't produce itself, such as two records with the same id. The order of the writes
    // is the wire format and must follow what FromData expects.
    OArchive ar;
    NET::Serializer::WriteVersion(0, ar);
    NET::Serializer::WriteBool(true, ar);
    Racqel::Score::Score().Write(ar);
    // The count covers the records as sent, duplicates included, so it can be larger than the
    // number of avatars the reader ends up with.
    NET::Serializer::WriteU32(static_cast<std::uint32_t>(records.size()), ar);
    for (const AvatarRecord& record : records) {
        NET::Serializer::WriteU32(record.id, ar);
        for (const float value : {record.x, 2.0f, 3.0f})
            NET::Serializer::WriteFloat(value, ar);
        NET::Serializer::WriteS32(record.state, ar);
        NET::Serializer::WriteBool(record.ai, ar);
    }
    NET::Serializer::WriteU32(5, ar);
    for (const float value : {1.0f, 2.0f, 3.0f})
        NET::Serializer::WriteFloat(value, ar);
    NET::Serializer::WriteU64(serviceDate, ar);
    NET::Serializer::WriteBool(true, ar);
    return NET::Serializer::GetData(ar);
}

std::string Bytes(const NET::Data& data)
{
    // The size is passed explicitly because a body contains zero bytes, and a string built from
    // the pointer alone would end at the first one.
    return std::string(data.GetBytes(), data.GetSize());
}

class IngameStatusTest : public RacqelTest::LuaFixture
{
};

TEST_F(IngameStatusTest, AnEmptyStatusIsSixtyFiveBytes)
{
    Racqel::IngameStatus status;
    NET::Data body;
    NET::Serializer::ToData(status, body);
    // The score ends at byte 36. After it come the avatar count with 4 bytes, the service id with
    // 4, its position with 12, the date with 8 and the served flag with 1: 36 + 4 + 4 + 12 + 8 + 1
    // = 65.
    EXPECT_EQ(body.GetSize(), 65u);
    Racqel::IngameStatus back;
    // The target starts with a flag and an avatar that the body lacks, so the checks show that
    // reading replaces the old content and doesn't merge with it.
    back.SetInAftermatch(true);
    back.AddAvatar(3);
    NET::Serializer::FromData(body, back);
    EXPECT_FALSE(back.IsInAftermatch());
    EXPECT_TRUE(back.GetAvatars().empty());
    NET::Data again;
    NET::Serializer::ToData(back, again);
    EXPECT_EQ(Bytes(again), Bytes(body));
}

TEST_F(IngameStatusTest, AFullStatusRoundTrips)
{
    Racqel::GameRules rules;
    rules.SetWinningGames(6);
    Racqel::IngameStatus status;
    status.SetInAftermatch(true);
    // The score keeps a pointer to the rules, which are declared before the status and so are
    // destroyed after it.
    status.GetScore().SetRules(&rules);
    for (int i = 0; i < 9; ++i)
        status.GetScore().AddPoint(i % 3 ? 0 : 1);
    // The higher id is added first, so the order found in the body at the end can't come from the
    // order of adding. Both avatars must exist before the setters below can change them.
    status.AddAvatar(40);
    status.AddAvatar(7);
    status.SetAvatarPos(7, SPM::V3d(1.5f, -2.0f, 300.0f));
    status.SetAvatarState(7, Racqel::AvatarIngameStatus::kReception);
    status.SetAvatarReplacedByAi(40, true);
    // The date has its highest and its lowest bit set. A detour through a signed type or a double
    // would damage one of them, so equality after reading shows that all 64 bits were carried.
    status.SetService(7, SPM::V3d(4.0f, 5.0f, 6.0f), 0x8000000000000001ull);
    status.SetHasServed(true);

    NET::Data body;
    NET::Serializer::ToData(status, body);
    Racqel::IngameStatus back;
    NET::Serializer::FromData(body, back);
    EXPECT_TRUE(back.IsInAftermatch());
    EXPECT_EQ(back.GetScore().GetPoints(), status.GetScore().GetPoints());
    // The rules pointer isn't part of the body, so whoever reads a status has to attach rules to
    // its score again.
    EXPECT_EQ(back.GetScore().GetRules(), nullptr);
    EXPECT_EQ(back.GetAvatars(), status.GetAvatars());
    EXPECT_EQ(back.GetServiceId(), 7u);
    EXPECT_EQ(back.GetServicePos().z, 6.0f);
    EXPECT_EQ(back.GetServiceDate(), 0x8000000000000001ull);
    EXPECT_TRUE(back.HasServed());
    // Records go in ascending id order: 7 first.
    std::uint32_t firstId = 0;
    // The first record starts at 40, behind the score that ends at 36 and the 4-byte count.
    std::memcpy(&firstId, body.GetBytes() + 40, 4);
    EXPECT_EQ(firstId, 7u);
}

TEST_F(IngameStatusTest, RecordsAsTheServerSendsThem)
{
    // Id 5 comes twice and ahead of the lower id 2. The first record for an id wins: x stays 10
    // and state 7, while the second one's 20 and 1 are dropped. The records needn't arrive in id
    // order.
    const NET::Data body = StatusBody({{5, 10.0f, 7, false}, {5, 20.0f, 1, true}, {2, 30.0f, 3, false}},
                                      (std::uint64_t(1) << 63) + 1);
    Racqel::IngameStatus status;
    NET::Serializer::FromData(body, status);
    ASSERT_EQ(status.GetAvatars().size(), 2u);
    const Racqel::AvatarIngameStatus& five = status.GetAvatars().at(5);
    EXPECT_EQ(five.GetPos().x, 10.0f);
    // A state without a name is stored as it came; only the Lua form below turns it into "none".
    EXPECT_EQ(five.GetState(), 7);
    EXPECT_FALSE(five.IsReplacedByAi());

    LuaPlus::LuaObject table = NewGlobalTable("s");
    status.ToLua(table);
    EXPECT_TRUE(Boolean("s.isInAftermatch"));
    Run("result = s.avatars[5].state");
    EXPECT_EQ(Global("result").ToString(), "none");
    Run("result = s.avatars[2].state");
    EXPECT_EQ(Global("result").ToString(), "exchange");
    EXPECT_EQ(Number("s.avatars[5].pos[1]"), 10.0);
    EXPECT_EQ(Number("s.avatars[5].pos[3]"), 3.0);
    EXPECT_FALSE(Boolean("s.avatars[5].isReplacedByAi"));
    EXPECT_EQ(Number("s.serviceId"), 5.0);
    EXPECT_EQ(Number("s.servicePos[2]"), 2.0);
    EXPECT_TRUE(Boolean("s.hasServed"));
    // 2^63 + 1 is about 9.22e18. Read as a signed number it would be negative, so this bound shows
    // that Lua gets the unsigned value, though a double can't hold the final 1.
    EXPECT_GT(Number("s.serviceDate"), 9.2e18);
    // The score table reads this status's own score.
    EXPECT_EQ(table["score"]["__object"].GetLightUserData(), &status.GetScore());
    EXPECT_EQ(Number("#s.score:GetScore().sets"), 1.0);
    EXPECT_FALSE(Boolean("s.score:IsInTieBreak()"));
    EXPECT_EQ(Number("s.score:GetOpponentId(1)"), 2.0);
}

TEST_F(IngameStatusTest, StatesInLua)
{
    struct Row
    {
        std::int32_t state;
        const char* text;
    };
    // Values 1 to 3 have names of their own; -1 and 4 lie just outside the range at either end and
    // read "none", just as 0 does.
    for (const Row row : {Row{0, "none"}, Row{1, "service"}, Row{2, "reception"}, Row{3, "exchange"},
                          Row{-1, "none"}, Row{4, "none"}}) {
        SCOPED_TRACE(row.state);
        Racqel::AvatarIngameStatus avatar;
        avatar.SetState(row.state);
        LuaPlus::LuaObject table = NewGlobalTable("a");
        avatar.ToLua(table);
        EXPECT_EQ(table["state"].ToString(), row.text);
    }
}

TEST_F(IngameStatusTest, CutBodiesKeepWhatWasRead)
{
    const NET::Data body = StatusBody({{5, 10.0f, 1, false}, {6, 20.0f, 2, true}});
    // Each size cuts the body inside or right before one field, and the error names the type whose
    // reading failed. A record's fields add up to 21 bytes, but the records start 24 apart, at 40
    // and 64. Cut 66 therefore falls into the second id, with one whole avatar already stored.
    struct Cut
    {
        unsigned size;
        const char* error;
        std::size_t avatars;
    };
    // Score ends at 36, the count at 40, records of 24 bytes from 40.
    for (const Cut cut : {Cut{38, "Read Failed: std::map", 0}, Cut{46, "Read Failed: float", 0},
                          Cut{58, "Read Failed: S32", 0}, Cut{60, "Read Failed: boolean", 0},
                          Cut{66, "Read Failed: U32", 1}, Cut{70, "Read Failed: float", 1}, Cut{96, "Read Failed: float", 2},
                          Cut{104, "Read Failed: U64", 2}, Cut{112, "Read Failed: boolean", 2}}) {
        SCOPED_TRACE(cut.size);
        Racqel::IngameStatus status;
        // This avatar is gone even when the count can't be read, as at cut 38: the old records are
        // cleared before the count. A failed read thus doesn't restore the earlier state.
        status.AddAvatar(99);
        try {
            NET::Serializer::FromData(NET::Data(cut.size, body.GetBytes()), status);
            // Reached only if FromData returned without throwing, which must not happen for a
            // shortened body.
            ADD_FAILURE() << "read a cut body";
        } catch (const NET::Serializer::Exception& exception) {
            EXPECT_STREQ(exception.what(), cut.error);
        }
        // A record counts only once it is complete. Cut 60 lacks just the last flag of the first
        // record, and no avatar is stored.
        EXPECT_EQ(status.GetAvatars().size(), cut.avatars);
    }
    Racqel::IngameStatus whole;
    NET::Serializer::FromData(body, whole);
    // This is the 65 bytes of an empty status plus two records of 24.
    EXPECT_EQ(body.GetSize(), 113u);
    EXPECT_EQ(whole.GetAvatars().size(), 2u);
}

TEST_F(IngameStatusTest, SettersOnUnknownAvatarsChangeNothing)
{
    Racqel::IngameStatus status;
    status.AddAvatar(3);
    status.SetAvatarPos(3, SPM::V3d(1, 2, 3));
    status.SetAvatarState(3, 2);
    log.Clear();
    status.SetAvatarPos(9, SPM::V3d(7, 7, 7));
    status.SetAvatarState(9, 1);
    status.SetAvatarReplacedByAi(9, true);
    // One error for each of the three setters. The log was cleared beforehand so that earlier
    // messages can't add to the count.
    EXPECT_EQ(log.Count("No ingame avatar status found with avatarId 9", "ERROR", "Quarrow.Racqel"), 3);
    // The setters must not create a record for id 9, and the null pointer below is how a caller
    // can ask whether an avatar exists.
    ASSERT_EQ(status.GetAvatars().size(), 1u);
    EXPECT_EQ(status.GetAvatars().at(3).GetPos().y, 2.0f);
    EXPECT_EQ(status.GetAvatarStatus(9), nullptr);
    // Adding again gives a fresh record.
    status.AddAvatar(3);
    EXPECT_EQ(status.GetAvatars().at(3).GetState(), 0);
    EXPECT_EQ(status.GetAvatars().at(3).GetPos().x, 0.0f);
}

} // namespace
