// The soccer in-game status: the body as the match host writes it (CDR
// alignment from the body's first byte), its Lua form, and the host's
// mutators with their refusals.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "golara/src/common/IngameStatus.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/testing/BodyBuilder.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using Builder = NFWTEST::BodyBuilder;

// A vector is three bare 32-bit floats with no count ahead of them, so it takes twelve bytes and
// needs only 4-byte alignment.
void Vector3(Builder& b, float x, float y, float z)
{
    b.F32(x).F32(y).F32(z);
}

// Writes the nine avatar fields in wire order: pos, dir, card 2, the end time, counter 1, then
// four single bytes. The length depends on where it starts, because the U64 may need padding: 48
// bytes from offset 48, 44 from offset 44. The offside flag is a raw byte so that a test can send
// a value other than 0 or 1.
void DefaultAvatar(Builder& b, std::uint64_t cardEndTime, std::uint8_t offsideByte = 0)
{
    Vector3(b, 1, 2, 3);
    Vector3(b, 0, 0, 1);
    b.S32(2).U64(cardEndTime).U32(1).Bool(false).U8(offsideByte).Bool(true).Bool(true);
}

// A whole body: the main score's values, then the avatars part written by
// `avatars` (count included), the rest at the defaults.
Builder StatusBody(const std::vector<std::int32_t>& mainScore, const std::function<void(Builder&)>& avatars)
{
    Builder b;
    // The version word comes first and counts for alignment. The flag at offset 4 is one byte, so
    // the score count after it starts at 8, not 5.
    b.U32(0).Bool(true);
    b.U32(static_cast<std::uint32_t>(mainScore.size()));
    for (const std::int32_t goals : mainScore)
        b.S32(goals);
    // One period holding two scores: the outer count, then the inner count, then the values.
    b.U32(1).U32(2).S32(0).S32(0);
    b.S32(5);
    avatars(b);
    // These fields differ in width, so their order decides the padding. When the avatars part ends
    // at 96, the pause flag lands at 112 and the F64 moves up to 120.
    b.U32(2).U32(3).Bool(true).U32(45000).Bool(false).F64(0.5);
    Vector3(b, 10, 0, 20);
    b.U32(4).U32(5).U32(6);
    Vector3(b, 0, 0, 0);
    b.Bool(false).U32(1);
    // The shoot-out results are a count followed by one byte per kick, unlike the four-byte
    // scores.
    b.U32(2).Bool(true).U8(0);
    b.U32(7).U32(8).U16(2).U32(9);
    Vector3(b, 0, 0, 0);
    Vector3(b, 0, 0, 0);
    b.U32(10);
    Vector3(b, 0, 0, 0);
    Vector3(b, 0, 0, 0);
    // The team ids are 16 bits wide, so two bytes of padding follow the first one before the next
    // U32. Writing it as U32 would give the same length but not the same field type.
    b.U32(11).U16(1).U32(3).S32(0).U16(2).Bool(true).U32(12);
    Vector3(b, 0, 0, 0);
    Vector3(b, 0, 0, 0);
    b.U32(13);
    Vector3(b, 0, 0, 0);
    Vector3(b, 0, 0, 0);
    // The last U32 is matchTime. Tests check its 90000 after unusual input, since it comes out
    // right only if the fields before it consumed the right number of bytes.
    b.S32(4).U32(14).U32(15).U32(16).U32(17).U32(90000);
    return b;
}

// Decodes as a client would: the version is taken off the archive first, because the status reads
// on from that position and is handed the version as an argument. A failed read leaves as an
// exception.
Golara::IngameStatus Read(const NET::Data& body)
{
    Golara::IngameStatus status;
    NET::Serializer::IArchive ar(body);
    NET::Serializer::ReadVersion(ar);
    status.serialize(ar, ar.version);
    return status;
}

// Turns a decoding exception into its text, so that failures can be compared in a table. Only the
// serializer's own exception is caught; another type would escape and fail the test.
std::string ReadFailure(const NET::Data& body)
{
    try {
        Read(body);
    } catch (const NET::Serializer::Exception& exception) {
        return exception.what();
    }
    return "";
}

// Gives each test its own Lua state, so globals set by one test can't reach the next. Export
// publishes a status as the global s, and Number and Truth then evaluate expressions against it,
// so Export has to run first.
class SoccerIngameStatusTest : public testing::Test
{
protected:
    // Runs after the test body has ended, when the Lua objects local to it are already gone.
    ~SoccerIngameStatusTest() override { LuaPlus::LuaState::Destroy(lua); }

    LuaPlus::LuaObject Export(const Golara::IngameStatus& status)
    {
        LuaPlus::LuaObject table;
        table.AssignNewTable(lua);
        status.ToLua(table);
        lua->GetGlobals().SetObject("s", table);
        return table;
    }
    // Assigns the expression to the global v and reads it back. A chunk that doesn't compile or
    // run is reported together with its text, and the test carries on.
    double Number(const char* expression)
    {
        EXPECT_EQ(lua->DoString((std::string("v = ") + expression).c_str()), 0) << expression;
        return lua->GetGlobals()["v"].GetNumber();
    }
    bool Truth(const char* expression)
    {
        EXPECT_EQ(lua->DoString((std::string("v = ") + expression).c_str()), 0) << expression;
        return lua->GetGlobals()["v"].GetBoolean();
    }

    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
};

TEST_F(SoccerIngameStatusTest, ADefaultRecordExportsThePausedGameAndTheEmptyScores)
{
    Export(Golara::IngameStatus());
    EXPECT_TRUE(Truth("s.isGamePaused"));
    EXPECT_FALSE(Truth("s.isInAftermatch"));
    EXPECT_EQ(Number("s.ballOutSequenceType"), -1.0);
    EXPECT_TRUE(Truth("s.mainScore[1] == 0 and s.mainScore[2] == 0 and s.mainScore[3] == nil"));
    // The list of periods starts at index 0 in Lua, while the two team scores inside an entry
    // start at 1.
    EXPECT_TRUE(Truth("s.scoresByPeriod[0][1] == 0 and s.scoresByPeriod[0][2] == 0 and s.scoresByPeriod[1] == nil"));
    EXPECT_TRUE(Truth("next(s.avatars) == nil and next(s.penaltyShootoutResults) == nil"));
    EXPECT_TRUE(Truth("getmetatable(s.ballPos) == Vector_metatable and s.ballPos[3] == 0"));
    EXPECT_EQ(Number("s.matchTime"), 0.0);
}

TEST_F(SoccerIngameStatusTest, AHostBodyDecodesEveryFieldInOrder)
{
    const Builder body = StatusBody({2, 1}, [](Builder& b) {
        // The id is above 2147483647, so reading it as signed would give a negative key and the
        // lookups below would miss. The end time has bits set in both 32-bit halves, so losing
        // either half shows.
        b.U32(1).U32(4000000000u);
        DefaultAvatar(b, 0x100000001ull, 7);
    });
    const Golara::IngameStatus status = Read(body.Build());
    EXPECT_TRUE(status.IsInAftermatch());
    EXPECT_EQ(status.mainScore, (Golara::IngameStatus::Score{2, 1}));
    EXPECT_EQ(status.state, 5);
    EXPECT_EQ(status.periodTotalDuration, 45000u);
    EXPECT_FALSE(status.isGamePaused);
    EXPECT_EQ(status.penaltyShootoutResults, (std::vector<bool>{true, false}));
    EXPECT_EQ(status.penaltyShootoutFirstTeamId, 2u);
    EXPECT_EQ(status.ballOutSequenceType, 4);
    EXPECT_EQ(status.matchTime, 90000u);
    ASSERT_EQ(status.avatars.count(4000000000u), 1u);
    const Golara::AvatarIngameStatus& avatar = status.avatars.at(4000000000u);
    EXPECT_EQ(avatar.cardEndTime, 0x100000001ull);
    EXPECT_TRUE(avatar.offsideLineGhostId);

    Export(status);
    // This flag is exported as the number 1, where its neighbours are Lua booleans. The byte sent
    // was 7, so the value is already normalised here.
    EXPECT_EQ(Number("s.avatars[4000000000].offsideLineGhostId"), 1.0);
    EXPECT_EQ(Number("s.avatars[4000000000].cardEndTime"), 4294967297.0);
    EXPECT_EQ(Number("s.avatars[4000000000].card"), 2.0);
    EXPECT_TRUE(Truth("s.avatars[4000000000].hasBeenPlaced and s.avatars[4000000000].pos[2] == 2"));
    EXPECT_TRUE(Truth("s.penaltyShootoutResults[1] == true and s.penaltyShootoutResults[2] == false"));
    EXPECT_TRUE(Truth("s.mainScore[1] == 2 and s.mainScore[2] == 1 and s.isInAftermatch"));
    EXPECT_EQ(Number("s.timeOutTransition"), 0.5);
    EXPECT_EQ(Number("s.ballPos[3]"), 20.0);

    // The host's writer gives back the same bytes, the flag as 1.
    NET::Serializer::OArchive ar;
    NET::Serializer::WriteVersion(0, ar);
    status.serialize(ar, 0);
    // The expected bytes repeat the input except for the offside byte, 1 in place of 7, because
    // the status keeps just a bool. The rest must match to the byte, padding included.
    const Builder written = StatusBody({2, 1}, [](Builder& b) {
        b.U32(1).U32(4000000000u);
        DefaultAvatar(b, 0x100000001ull, 1);
    });
    EXPECT_EQ(NFWTEST::ToHex(NET::Serializer::GetData(ar)), NFWTEST::ToHex(written.Build()));
}

TEST_F(SoccerIngameStatusTest, TheCardEndTimeIsAlignedToEightWhereverTheAvatarBodyStarts)
{
    // With two goals values the avatar body starts at 48 and its U64 needs
    // four bytes of padding; with one it starts at 44 and needs none.
    for (const std::vector<std::int32_t>& score : {std::vector<std::int32_t>{1, 2}, std::vector<std::int32_t>{1}}) {
        SCOPED_TRACE(score.size());
        std::size_t avatarStart = 0;
        const Builder body = StatusBody(score, [&](Builder& b) {
            b.U32(1).U32(9);
            // Taken after the avatar's id has been written. The first field is a float and the
            // offset is already a multiple of four, so this is the exact start of the avatar body.
            avatarStart = b.Size();
            DefaultAvatar(b, 123456789012ull);
        });
        EXPECT_EQ(avatarStart, score.size() == 2 ? 48u : 44u);
        const Golara::IngameStatus status = Read(body.Build());
        ASSERT_EQ(status.avatars.count(9), 1u);
        EXPECT_EQ(status.avatars.at(9).cardEndTime, 123456789012ull);
        EXPECT_EQ(status.avatars.at(9).cardCounter, 1u);
        EXPECT_EQ(status.matchTime, 90000u);
    }
}

// The second status is still read in full and then dropped. Its 48-bit-independent proof is
// matchTime: skipping those bytes instead would shift every later field.
TEST_F(SoccerIngameStatusTest, AnAvatarIdTwiceKeepsTheStatusReadFirst)
{
    const Builder body = StatusBody({0, 0}, [](Builder& b) {
        b.U32(2).U32(9);
        DefaultAvatar(b, 1);
        b.U32(9);
        DefaultAvatar(b, 2);
    });
    const Golara::IngameStatus status = Read(body.Build());
    ASSERT_EQ(status.avatars.size(), 1u);
    EXPECT_EQ(status.avatars.at(9).cardEndTime, 1u);
    EXPECT_EQ(status.matchTime, 90000u);
}

TEST_F(SoccerIngameStatusTest, AShortBodyNamesTheFieldItCouldNotRead)
{
    const Builder body = StatusBody({0, 0}, [](Builder& b) {
        b.U32(1).U32(9);
        DefaultAvatar(b, 1);
    });
    // Each row keeps the first `size` bytes of the body and gives the error expected from the
    // field that is cut.
    struct Row
    {
        std::size_t size;
        const char* failure;
    };
    // Offsets of the body above: version, flag, score count, a score value,
    // the avatar's U64 and the last field.
    for (const Row& row : {Row{2, "Read Failed: Version not found"}, Row{4, "Read Failed: boolean"},
                           Row{6, "Read Failed: std::vector"}, Row{14, "Read Failed: S32"},
                           Row{38, "Read Failed: S32"}, Row{42, "Read Failed: std::map"}, Row{84, "Read Failed: U64"},
                           Row{body.Size() - 1, "Read Failed: U32"}}) {
        SCOPED_TRACE(row.size);
        EXPECT_EQ(ReadFailure(body.BuildCut(row.size)), row.failure);
    }
    EXPECT_EQ(ReadFailure(body.Build()), "");
}

TEST_F(SoccerIngameStatusTest, ShortScoresExportAsTwoNumbers)
{
    Golara::IngameStatus status;
    status.mainScore = {4};
    // An empty entry is filled up with zeros, and the third value of a long one is left out, so
    // scripts find two numbers per period.
    status.scoresByPeriod = {{}, {1, 2, 3}};
    Export(status);
    EXPECT_TRUE(Truth("s.mainScore[1] == 4 and s.mainScore[2] == 0"));
    EXPECT_TRUE(Truth("s.scoresByPeriod[0][1] == 0 and s.scoresByPeriod[0][2] == 0"));
    EXPECT_TRUE(Truth("s.scoresByPeriod[1][2] == 2 and s.scoresByPeriod[1][3] == nil"));
}

TEST_F(SoccerIngameStatusTest, PeriodScoresUpdateTheLastPeriodOrRestartTheList)
{
    TST::LogCapture log;
    Golara::IngameStatus status;
    // State 0 would refuse the updates below.
    status.state = 1;
    using Periods = Zandor::PeriodScores;
    status.UpdatePeriodScore(1, 2, 3);
    EXPECT_EQ(status.scoresByPeriod, (Periods{{0, 3}}));
    // Points are added, not set. Period 3 with one period held first appends an empty entry for
    // period 2, then its own. The next call adds 2 to the 1 already there and gives 3.
    status.UpdatePeriodScore(3, 1, 1);
    EXPECT_EQ(status.scoresByPeriod, (Periods{{0, 3}, {}, {1, 0}}));
    status.UpdatePeriodScore(3, 1, 2);
    EXPECT_EQ(status.scoresByPeriod, (Periods{{0, 3}, {}, {3, 0}}));
    // Period 1 is no longer the last of three, so periods 1 to 3 are discarded and it restarts
    // from zero: the result is {1, 0}, not {1, 3}.
    status.UpdatePeriodScore(1, 1, 1);
    EXPECT_EQ(status.scoresByPeriod, (Periods{{1, 0}}));
    // Outside the periods and teams: refused, nothing changed.
    status.UpdatePeriodScore(0, 1, 1);
    status.UpdatePeriodScore(1, 3, 1);
    status.UpdatePeriodScore(1, 0, 1);
    EXPECT_EQ(status.scoresByPeriod, (Periods{{1, 0}}));
    EXPECT_EQ(log.Count("UpdatePeriodScore: period 0 or team 1 out of range", "ERROR", "Quarrow.NFW"), 1);
    EXPECT_EQ(log.Count("UpdatePeriodScore: period 1 or team 3 out of range", "ERROR", "Quarrow.NFW"), 1);
    // A host's short last entry is completed with zeros.
    status.scoresByPeriod = {{}};
    status.UpdatePeriodScore(1, 2, 1);
    EXPECT_EQ(status.scoresByPeriod, (Periods{{0, 1}}));
    // Points wrap as the wire's 32-bit values do.
    status.scoresByPeriod = {{2147483647, 0}};
    // Adding 4294967295 is the same as subtracting 1 modulo 2^32, so 2147483647 becomes
    // 2147483646.
    status.UpdatePeriodScore(1, 1, 4294967295u);
    EXPECT_EQ(status.scoresByPeriod, (Periods{{2147483646, 0}}));
}

TEST_F(SoccerIngameStatusTest, TheGameBeginStateRefusesTheMutatorsButNotTheShootOut)
{
    TST::LogCapture log;
    Golara::IngameStatus status;
    // AddAvatar works in state 0 too; the lookup of avatar 9 below depends on it.
    status.AddAvatar(9);
    status.SetMainScore(1, 2);
    status.UpdatePeriodScore(1, 1, 1);
    status.SetAvatarCard(9, 3);
    EXPECT_EQ(status.mainScore, (Golara::IngameStatus::Score{0, 0}));
    EXPECT_EQ(status.avatars.at(9).card, 0);
    EXPECT_TRUE(log.Contains("SetMainScore called on game begin state", "ERROR", "Quarrow.NFW"));
    EXPECT_TRUE(log.Contains("UpdatePeriodScore called on game begin state", "ERROR", "Quarrow.NFW"));
    EXPECT_TRUE(log.Contains("SetAvatarCard called on game begin state", "ERROR", "Quarrow.NFW"));

    status.SetPenaltyShootoutResult(0, 1);
    status.SetPenaltyShootoutResult(1, 0);
    EXPECT_EQ(log.Count("Invalid penaltyIndex : 0, number of penalties registered = 2"), 0);
    // Index 0 is below the two results held, so the call is logged, yet its result is still
    // appended as a third entry and the first one stays as it was.
    status.SetPenaltyShootoutResult(0, 1);
    EXPECT_EQ(log.Count("Invalid penaltyIndex : 0, number of penalties registered = 2", "ERROR", "Quarrow.Golara"),
              1);
    EXPECT_EQ(status.penaltyShootoutResults, (std::vector<bool>{true, false, true}));

    status.state = 2;
    status.SetMainScore(1, 2);
    EXPECT_EQ(status.mainScore, (Golara::IngameStatus::Score{1, 2}));
}

TEST_F(SoccerIngameStatusTest, TheAvatarMutatorsFindTheirAvatarFirst)
{
    TST::LogCapture log;
    Golara::IngameStatus status;
    status.state = 1;
    status.AddAvatar(3);
    status.SetAvatarPosAndDir(3, SPM::V3d(1, 2, 3), SPM::V3d(0, 0, 1));
    status.SetAvatarCardEndTime(3, 1ull << 40);
    status.SetAvatarCardCounter(3, 2);
    status.SetAvatarIsAskingForBall(3, true);
    // The ghost id 77 is reduced to whether it is nonzero; the number itself is not kept.
    status.SetAvatarIsInOffsideOffense(3, true, 77);
    const Golara::AvatarIngameStatus& avatar = status.avatars.at(3);
    EXPECT_TRUE(avatar.hasBeenPlaced);
    EXPECT_EQ(avatar.pos.y, 2.0f);
    EXPECT_EQ(avatar.cardEndTime, 1ull << 40);
    EXPECT_TRUE(avatar.isAskingForBall);
    EXPECT_TRUE(avatar.isInOffsideOffense);
    EXPECT_TRUE(avatar.offsideLineGhostId);
    status.SetAvatarIsInOffsideOffense(3, false, 0);
    EXPECT_FALSE(status.avatars.at(3).offsideLineGhostId);
    EXPECT_EQ(status.GetAvatarCardCounter(3), 2u);

    EXPECT_EQ(status.GetAvatarStatus(9), nullptr);
    EXPECT_EQ(status.GetAvatarCardCounter(9), 0u);
    status.SetAvatarCard(9, 1);
    // One line each from GetAvatarStatus, GetAvatarCardCounter and SetAvatarCard. The counter
    // falls back to 0 for an unknown id, and the setter does not create the avatar.
    EXPECT_EQ(log.Count("No ingame avatar status found with avatarId 9", "ERROR", "Quarrow.NFW"), 3);
    // A second AddAvatar starts the avatar afresh.
    status.AddAvatar(3);
    EXPECT_FALSE(status.avatars.at(3).hasBeenPlaced);
}

} // namespace
