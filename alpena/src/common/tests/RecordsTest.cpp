// The ski records on the wire: fixed layouts, cut bodies and counts, the Lua
// faces, the status maintenance and the statistics names.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "alpena/src/common/Actions.h"
#include "alpena/src/common/IngameStatus.h"
#include "alpena/src/common/StatisticsConverter.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/testing/BodyBuilder.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using Alpena::Common::AvatarIngameStatus;
using Alpena::Common::FallAction;
using Alpena::Common::GameResult;
using Alpena::Common::GateAction;
using Alpena::Common::IngameStatus;
using Alpena::Common::MoveAction;

// Copies the bytes out, so the offset need not suit T's alignment. The caller keeps offset plus
// sizeof T within the body, as nothing here checks it.
template <class T>
T At(const NET::Data& data, std::size_t offset)
{
    T value{};
    std::memcpy(&value, data.GetBytes() + offset, sizeof value);
    return value;
}

template <class T>
NET::Data Written(const T& value)
{
    NET::Data body;
    NET::Serializer::ToData(value, body);
    return body;
}

// Gives the serializer's message, or an empty string when the body reads. Comparing with a message
// therefore proves both that the read failed and at which kind of value. Another exception type
// passes through and fails the test.
template <class T>
std::string ReadFailure(const NET::Data& body)
{
    T value;
    try {
        NET::Serializer::FromData(body, value);
    } catch (const NET::Serializer::Exception& e) {
        return e.what();
    }
    return "";
}

// Keeps the first size bytes, as if the message had been cut short. The size must not exceed the
// body's own.
NET::Data Cut(const NET::Data& body, std::size_t size)
{
    return NET::Data(static_cast<unsigned int>(size), body.GetBytes());
}

// The position and velocity components all differ, and up and forward have their 1 on different
// axes, so swapped fields or axes show up in the byte checks.
const SPM::V3d kPosition{100.0f, -20.5f, 3000.0f};
const SPM::V3d kVelocity{1.0f, 2.0f, 3.0f};
const SPM::V3d kUp{0.0f, 1.0f, 0.0f};
const SPM::V3d kForward{0.0f, 0.0f, 1.0f};

class LuaRecordsTest : public testing::Test
{
protected:
    // The tables made in a test are locals of its body, so they are gone before the fixture
    // destroys the state they belong to.
    ~LuaRecordsTest() override { LuaPlus::LuaState::Destroy(lua); }

    // The global and the returned object name the same Lua table. Tests can thus fill it through
    // ToLua afterwards and still see the keys from a script.
    LuaPlus::LuaObject NewGlobalTable(const char* name)
    {
        LuaPlus::LuaObject table;
        table.AssignNewTable(lua);
        lua->GetGlobals().SetObject(name, table);
        return table;
    }
    // Passes the value through tostring and the global "result", so numbers, booleans and nil all
    // compare as text: "42", "true", "nil". A script error is reported with the expression.
    std::string Eval(const std::string& expression)
    {
        EXPECT_EQ(0, lua->DoString(("result = tostring(" + expression + ")").c_str())) << expression;
        return lua->GetGlobal("result").GetString();
    }

    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    TST::LogCapture log;
};

// The length adds up as version 4, avatar id 4, date 8, four vectors of 12 each, two floats of 4
// and one byte of flags: 16 + 48 + 8 + 1 = 73.
TEST(AlpenaActionsTest, AMoveIs73BytesAndReadsBackWithAllFlags)
{
    const MoveAction move(77, 1700000000123ull, kPosition, kVelocity, kUp, kForward, 0.25f, 0.75f, 255);
    const NET::Data body = Written(move);
    ASSERT_EQ(73u, body.GetSize());
    EXPECT_EQ(0u, At<std::uint32_t>(body, 0));
    EXPECT_EQ(77u, At<std::uint32_t>(body, 4));
    EXPECT_EQ(1700000000123ull, At<std::uint64_t>(body, 8));
    EXPECT_EQ(100.0f, At<float>(body, 16));
    EXPECT_EQ(3000.0f, At<float>(body, 24));
    EXPECT_EQ(1.0f, At<float>(body, 28));
    // Up starts at 40 and forward at 52, so their 1s lie at 44 (y) and 60 (z).
    EXPECT_EQ(1.0f, At<float>(body, 44));
    EXPECT_EQ(1.0f, At<float>(body, 60));
    EXPECT_EQ(0.25f, At<float>(body, 64));
    EXPECT_EQ(0.75f, At<float>(body, 68));
    EXPECT_EQ(255u, At<std::uint8_t>(body, 72));

    MoveAction read;
    NET::Serializer::FromData(body, read);
    EXPECT_TRUE(read == move);
    EXPECT_EQ(read.flags, 255u);
    EXPECT_EQ(read.GetAvatarId(), 77u);
    // At 72 bytes only the flags are missing; at 3 even the four-byte version is incomplete, which
    // has its own message.
    EXPECT_EQ(ReadFailure<MoveAction>(Cut(body, 72)), "Read Failed: U8");
    EXPECT_EQ(ReadFailure<MoveAction>(Cut(body, 3)), "Read Failed: Version not found");
}

// The first 64 bytes are laid out as in a move, then comes the kind as a float. Reasons are
// matched by exact case, so "gate" falls to 0 just as the unknown "x" does.
TEST(AlpenaActionsTest, FallsCarryTheirKindAsAFloatIn68Bytes)
{
    const struct
    {
        const char* reason;
        float kind;
    } rows[] = {{"Gate", 1.0f}, {"Barrier", 2.0f}, {"x", 0.0f}, {"gate", 0.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reason);
        const FallAction fall(5, 9, kPosition, kVelocity, kUp, kForward,
                              static_cast<float>(FallAction::KindOfReason(row.reason)));
        const NET::Data body = Written(fall);
        ASSERT_EQ(68u, body.GetSize());
        EXPECT_EQ(row.kind, At<float>(body, 64));
        FallAction read;
        NET::Serializer::FromData(body, read);
        EXPECT_TRUE(read == fall);
    }
    // 67 bytes leave three of the last float's four.
    EXPECT_EQ(ReadFailure<FallAction>(Cut(Written(FallAction()), 67)), "Read Failed: float");
}

// Reading starts from a default-made record, so no field may begin with an indeterminate value.
TEST(AlpenaActionsTest, ARecordMadeForReadingIsAllZero)
{
    const FallAction fall;
    EXPECT_EQ(fall.GetAvatarId(), 0u);
    EXPECT_EQ(fall.GetDate(), 0u);
    for (const SPM::V3d& v : {fall.position, fall.velocity, fall.up, fall.forward}) {
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_EQ(v.z, 0.0f);
    }
    EXPECT_EQ(fall.fallKind, 0.0f);
    const MoveAction move;
    EXPECT_EQ(move.armsPowerRatio, 0.0f);
    EXPECT_EQ(move.flags, 0u);
}

// The gate id follows the 16 bytes of version, avatar id and date, and the flag takes the last
// byte. A cut at 20 loses just that flag.
TEST(AlpenaActionsTest, AGateBodyIs21BytesWithItsIdAndFlag)
{
    const NET::Data body = Written(GateAction(12, 34, 7, true));
    ASSERT_EQ(21u, body.GetSize());
    EXPECT_EQ(7u, At<std::uint32_t>(body, 16));
    EXPECT_EQ(1u, At<std::uint8_t>(body, 20));
    GateAction read;
    NET::Serializer::FromData(body, read);
    EXPECT_EQ(read.gateId, 7u);
    EXPECT_TRUE(read.isGatePassed);
    EXPECT_EQ(read.GetAvatarId(), 12u);
    EXPECT_EQ(ReadFailure<GateAction>(Cut(body, 20)), "Read Failed: boolean");
}

// The third value sits at offset 20 on the wire and survives the round trip, yet its key must be
// nil for the scripts. Version and avatar id fill the first 8 bytes, which also aligns the double.
TEST_F(LuaRecordsTest, AResultTravelsWholeAndShowsThreeFields)
{
    const NET::Data body = Written(GameResult(42, 83.25, 12, 1));
    ASSERT_EQ(24u, body.GetSize());
    EXPECT_EQ(83.25, At<double>(body, 8));
    EXPECT_EQ(12u, At<std::uint32_t>(body, 16));
    EXPECT_EQ(1u, At<std::uint32_t>(body, 20));
    GameResult read;
    NET::Serializer::FromData(body, read);
    EXPECT_TRUE(read == GameResult(42, 83.25, 12, 1));

    LuaPlus::LuaObject table = NewGlobalTable("r");
    read.ToLua(table);
    EXPECT_EQ(Eval("r.avatarId"), "42");
    EXPECT_EQ(Eval("r.timeInSecs"), "83.25");
    EXPECT_EQ(Eval("r.nbGatesPassed"), "12");
    EXPECT_EQ(Eval("r.finishExtra"), "nil");
}

// The 20 bytes are the version, the flag padded to four, and three counts of four: avatars, final
// results and time-trial results.
TEST_F(LuaRecordsTest, AnEmptyStatusIs20BytesAndEmptyTables)
{
    const NET::Data body = Written(IngameStatus());
    ASSERT_EQ(20u, body.GetSize());
    const unsigned char expected[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Bytes 4 to 7, the flag and its padding, are left out of both comparisons; the flag gets its
    // own check below.
    EXPECT_EQ(0, std::memcmp(body.GetBytes(), expected, 4));
    EXPECT_EQ(0, std::memcmp(body.GetBytes() + 8, expected, 12));

    // The aftermatch flag set: the same length, the flag at 4.
    IngameStatus after;
    after.SetInAftermatch(true);
    const NET::Data flagged = Written(after);
    ASSERT_EQ(20u, flagged.GetSize());
    EXPECT_EQ(1u, At<std::uint8_t>(flagged, 4));

    IngameStatus status;
    NET::Serializer::FromData(flagged, status);
    LuaPlus::LuaObject table = NewGlobalTable("s");
    status.ToLua(table);
    EXPECT_EQ(Eval("s.isInAftermatch"), "true");
    // The avatars are keyed by id, so emptiness is tested with next; the length operator suits
    // only the two result lists.
    EXPECT_EQ(Eval("next(s.avatars)"), "nil");
    EXPECT_EQ(Eval("#s.finalResults + #s.timeTrialResults"), "0");
}

TEST_F(LuaRecordsTest, AvatarStatusesExportTheirFieldsAndLargeDatesStayPositive)
{
    IngameStatus status;
    status.AddAvatar(3);
    status.AddAvatar(9);
    // This date is 2^63 + 2048 and the one given to UpdatePhysic is 2^64 - 2048. A double holds
    // both exactly, but a conversion by way of a signed 64-bit integer would turn them negative,
    // the second into -2048.
    status.StartRun(9, 0x8000000000000800ull);
    status.SetGatesCount(9, 4, 2);
    status.UpdatePhysic(9, 18446744073709549568ull, kPosition, kVelocity, kUp, kForward);
    status.AddFinalResult(GameResult(3, 90.5, 10, 0));
    // A withdrawal does two things: it marks the avatar and appends its result to the final ones.
    // Hence two final results below, the second for avatar 9. It does not end the run, so isInRun
    // stays true.
    status.AddWithdrawal(GameResult(9, 0.0, 0, 0));
    status.AddTimeTrialResult(GameResult(3, 88.0, 11, 5));

    IngameStatus read;
    NET::Serializer::FromData(Written(status), read);
    LuaPlus::LuaObject table = NewGlobalTable("s");
    read.ToLua(table);
    // A fresh avatar.
    EXPECT_EQ(Eval("s.avatars[3].dirUp[1]..' '..s.avatars[3].dirUp[2]..' '..s.avatars[3].dirUp[3]"), "0 1 0");
    EXPECT_EQ(Eval("s.avatars[3].dirAt[1]..' '..s.avatars[3].dirAt[2]..' '..s.avatars[3].dirAt[3]"), "1 0 0");
    EXPECT_EQ(Eval("s.avatars[3].lastPhysicUpdateDate + s.avatars[3].runStartDate"), "0");
    EXPECT_EQ(Eval("s.avatars[3].numGatesPassed + s.avatars[3].numGatesMissed"), "0");
    EXPECT_EQ(Eval("tostring(s.avatars[3].isDiscarded)..tostring(s.avatars[3].isWithdrawal)..tostring(s.avatars[3].isInRun)"),
              "falsefalsefalse");
    // The other, with dates above 2^63.
    EXPECT_EQ(Eval("s.avatars[9].runStartDate > 0 and s.avatars[9].lastPhysicUpdateDate > 2^63"), "true");
    EXPECT_EQ(Eval("s.avatars[9].numGatesPassed..' '..s.avatars[9].numGatesMissed"), "4 2");
    EXPECT_EQ(Eval("s.avatars[9].isInRun and s.avatars[9].isWithdrawal"), "true");
    // Lua counts from 1, so pos[3] is z.
    EXPECT_EQ(Eval("s.avatars[9].pos[3]"), "3000");
    EXPECT_EQ(Eval("#s.finalResults..' '..s.finalResults[2].avatarId..' '..s.finalResults[1].timeInSecs"),
              "2 9 90.5");
    EXPECT_EQ(Eval("s.timeTrialResults[1].nbGatesPassed..' '..tostring(s.timeTrialResults[1].finishExtra)"),
              "11 nil");
}

// A read into a used status must leave nothing of the earlier one, whether it succeeds or throws.
// Within one body, the first entry for an id wins.
TEST(AlpenaStatusTest, ReadingReplacesAndARepeatedAvatarKeepsTheFirst)
{
    IngameStatus first;
    first.AddAvatar(1);
    first.AddAvatar(2);
    first.AddFinalResult(GameResult(1, 1.0, 1, 1));
    first.AddTimeTrialResult(GameResult(2, 3.0, 3, 3));
    IngameStatus second;
    second.AddAvatar(5);
    second.AddTimeTrialResult(GameResult(5, 2.0, 2, 2));

    IngameStatus read;
    NET::Serializer::FromData(Written(first), read);
    NET::Serializer::FromData(Written(second), read);
    ASSERT_EQ(read.GetAvatars().size(), 1u);
    EXPECT_EQ(read.GetAvatars().begin()->first, 5u);
    EXPECT_TRUE(read.GetFinalResults().empty());
    ASSERT_EQ(read.GetTimeTrialResults().size(), 1u);
    EXPECT_EQ(read.GetTimeTrialResults()[0].GetAvatarId(), 5u);
    // A body cut in its avatars still empties what was read before.
    NET::Serializer::FromData(Written(first), read);
    // Twenty bytes end after the first avatar's id, two flags and padding, before its vectors.
    // Both result lists must come out empty although the reader never gets to them.
    EXPECT_THROW(NET::Serializer::FromData(Cut(Written(first), 20), read), NET::Serializer::Exception);
    EXPECT_TRUE(read.GetAvatars().empty());
    EXPECT_TRUE(read.GetFinalResults().empty());
    EXPECT_TRUE(read.GetTimeTrialResults().empty());

    // Two entries under id 4: count 2, then (4, discarded) and (4, not).
    IngameStatus one;
    one.AddAvatar(4);
    one.SetDiscarded(4);
    // The body is 108 bytes: 12 of head, one avatar entry and two empty result counts of four
    // bytes each, which is why the entry ends 8 before the end.
    const NET::Data body = Written(one);
    std::string bytes(body.GetBytes(), body.GetSize());
    // version, flag + padding, count, id, status (2 bools, 4 vectors, ...).
    const std::size_t entryStart = 12;
    const std::size_t entryEnd = bytes.size() - 8;
    // The entry runs from 12 to 100 with its trailing padding. Its 88 bytes are a multiple of
    // eight, so a second copy placed right after it keeps the alignment of its 64-bit dates.
    std::string entry = bytes.substr(entryStart, entryEnd - entryStart);
    std::string other = entry;
    // Byte 4 of the entry, right after the id, is isDiscarded. Clearing it makes the two entries
    // differ, so the last check can tell which was kept.
    other[4] = 0;
    std::string twice = bytes.substr(0, entryStart) + entry + other + bytes.substr(entryEnd);
    // Offset 8 is the low byte of the avatar count, raised from 1 to 2 to match the added entry.
    twice[8] = 2;
    IngameStatus repeated;
    NET::Serializer::FromData(NET::Data(static_cast<unsigned int>(twice.size()), twice.data()), repeated);
    ASSERT_EQ(repeated.GetAvatars().size(), 1u);
    EXPECT_TRUE(repeated.GetAvatars().at(4).isDiscarded);
}

TEST(AlpenaStatusTest, CutCountsAndCountsBeyondTheBytesFail)
{
    IngameStatus status;
    status.AddAvatar(1);
    const NET::Data body = Written(status);
    // Ten bytes leave two of the four in the avatar count at offset 8. Cutting 5 from the end of
    // the 108 leaves three of the four in the final results' count at 100. A cut count is reported
    // under its container's name.
    EXPECT_EQ(ReadFailure<IngameStatus>(Cut(body, 10)), "Read Failed: std::map");
    EXPECT_EQ(ReadFailure<IngameStatus>(Cut(body, body.GetSize() - 5)), "Read Failed: std::vector");
    // A huge avatar count over no bytes fails at its first entry.
    std::string bytes(12, '\0');
    bytes[8] = bytes[9] = bytes[10] = bytes[11] = '\xff';
    // The message names a U32, the first entry's id: the count of 0xffffffff is accepted and
    // reading stops where the bytes do.
    EXPECT_EQ(ReadFailure<IngameStatus>(NET::Data(12, bytes.data())), "Read Failed: U32");
}

// An unknown id gives a null status and a log line, and the calls for it create no avatar. A
// withdrawal still adds its result to the final list.
TEST(AlpenaStatusTest, MaintenanceOfAnUnknownAvatarLogsAndDoesNothing)
{
    TST::LogCapture log;
    IngameStatus status;
    EXPECT_EQ(status.GetAvatarStatus(3), nullptr);
    EXPECT_TRUE(log.Contains("No ingame avatar status found with avatarId 3"));
    status.StartRun(3, 5);
    status.AddWithdrawal(GameResult(3, 1.0, 0, 0));
    EXPECT_TRUE(status.GetAvatars().empty());
    EXPECT_EQ(status.GetFinalResults().size(), 1u);

    status.AddAvatar(3);
    // Gates are counted before the run starts, so that StartRun has something to reset.
    status.SetGatesCount(3, 5, 6);
    status.StartRun(3, 100);
    // Refers to the stored status itself, so the change made by EndRun below is seen through it.
    // No avatar is added or removed meanwhile.
    const AvatarIngameStatus& avatar = *status.GetAvatarStatus(3);
    EXPECT_EQ(avatar.runStartDate, 100u);
    EXPECT_EQ(avatar.numGatesPassed, 0u);
    EXPECT_TRUE(avatar.isInRun);
    status.EndRun(3);
    EXPECT_FALSE(avatar.isInRun);
}

// Every byte of a filled status, so a change of form cannot move one, and
// every key the scripts can read from it.
TEST_F(LuaRecordsTest, AFilledStatusKeepsItsBytesAndItsKeys)
{
    IngameStatus status;
    status.SetInAftermatch(true);
    // Added as 7 then 2, but expected as 2 then 7: avatars go out in the order of their ids.
    // Results keep the order in which they were added, so 7 comes first there.
    status.AddAvatar(7);
    status.AddAvatar(2);
    status.SetDiscarded(7);
    // Each byte of the two dates and of the missed count is different, so a swapped byte order or
    // exchanged fields would show.
    status.StartRun(7, 0x1112131415161718ull);
    status.UpdatePhysic(7, 0x0102030405060708ull, kPosition, kVelocity, kUp, kForward);
    status.SetGatesCount(7, 3, 0x01020304u);
    status.AddFinalResult(GameResult(7, 83.25, 12, 1));
    status.AddWithdrawal(GameResult(2, 0.0, 0, 0));
    status.AddTimeTrialResult(GameResult(2, 61.5, 9, 4));
    const NET::Data body = Written(status);
    // The peer's bytes, field by field; the builder aligns each value to its
    // size from the body's start.
    NFWTEST::BodyBuilder expected;
    expected.U32(0).Bool(true).U32(2);
    // Avatar 2, fresh but for its withdrawal.
    expected.U32(2).Bool(false).Bool(true);
    // Position and speed are zero, then come the default directions: up 0 1 0 and forward 1 0 0.
    for (const float value : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f})
        expected.F32(value);
    expected.U64(0).U64(0).U32(0).U32(0).Bool(false);
    // Avatar 7: discarded, in its run, moved.
    expected.U32(7).Bool(true).Bool(false);
    for (const SPM::V3d& v : {kPosition, kVelocity, kUp, kForward})
        expected.F32(v.x).F32(v.y).F32(v.z);
    // The date of the last physic update goes before the run's start, though StartRun was called
    // first.
    expected.U64(0x0102030405060708ull).U64(0x1112131415161718ull).U32(3).U32(0x01020304u).Bool(true);
    // Final results, then time-trial results.
    expected.U32(2).U32(7).F64(83.25).U32(12).U32(1).U32(2).F64(0.0).U32(0).U32(0);
    expected.U32(1).U32(2).F64(61.5).U32(9).U32(4);
    EXPECT_EQ(NFWTEST::ToHex(body), NFWTEST::ToHex(expected.Build()));
    // The head takes 12 bytes and the two avatars 88 each, up to 188. The final results end at
    // 240, with four bytes of padding before the second one's time, and the time-trial list takes
    // the last 24.
    EXPECT_EQ(264u, body.GetSize());

    IngameStatus read;
    NET::Serializer::FromData(body, read);
    // Comparing the rewritten bytes covers every field on the wire without naming them one by one.
    EXPECT_EQ(NFWTEST::ToHex(Written(read)), NFWTEST::ToHex(body));
    LuaPlus::LuaObject table = NewGlobalTable("s");
    read.ToLua(table);
    // The keys are sorted because pairs promises no order, and turned to text so that numeric ids
    // can be sorted and joined too.
    ASSERT_EQ(0, lua->DoString("function Keys(t) local k = {} for key in pairs(t) do k[#k + 1] = tostring(key) end "
                               "table.sort(k) return table.concat(k, ' ') end"));
    EXPECT_EQ(Eval("Keys(s)"), "avatars finalResults isInAftermatch timeTrialResults");
    EXPECT_EQ(Eval("Keys(s.avatars)"), "2 7");
    EXPECT_EQ(Eval("Keys(s.avatars[7])"), "dirAt dirUp isDiscarded isInRun isWithdrawal lastPhysicUpdateDate "
                                          "numGatesMissed numGatesPassed pos runStartDate speed");
    EXPECT_EQ(Eval("Keys(s.finalResults)..' / '..Keys(s.timeTrialResults)"), "1 2 / 1");
    EXPECT_EQ(Eval("Keys(s.finalResults[1])..' / '..Keys(s.timeTrialResults[1])"),
              "avatarId nbGatesPassed timeInSecs / avatarId nbGatesPassed timeInSecs");
}

TEST(AlpenaStatisticsTest, TheFourNamesInWireOrder)
{
    Alpena::Common::StatisticsConverter converter;
    // The four values differ, so a value filed under the wrong name would be noticed.
    const auto map = converter.ConvertStatsVectorToMap({1.5f, 2.0f, 80.25f, 97.0f});
    // Stops here unless there are four names, since the checks below index them.
    ASSERT_EQ(converter.GetNames().size(), 4u);
    EXPECT_EQ(converter.GetNames()[1], "NumberOfFalls");
    EXPECT_EQ(converter.GetNames()[0], "SchussTimeInSecs");
    EXPECT_EQ(converter.GetNames()[2], "RaceTimeInSecs");
    EXPECT_EQ(converter.GetNames()[3], "MaxSpeedKMH");
    EXPECT_EQ(map.at("NumberOfFalls"), 2.0f);
    EXPECT_EQ(map.at("MaxSpeedKMH"), 97.0f);
}

} // namespace
