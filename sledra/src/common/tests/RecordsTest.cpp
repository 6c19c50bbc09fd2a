// The bobsleigh records on the wire: fixed layouts, cut bodies, replay
// translation, the Lua faces and the status maintenance.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "sledra/src/common/Actions.h"
#include "sledra/src/common/IngameStatus.h"
#include "sledra/src/common/StartLoadMessage.h"
#include "library/dev/src/ghostandreplay/GhostAndReplayManager.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/testing/BodyBuilder.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using Sledra::Common::AvatarIngameStatus;
using Sledra::Common::GameResult;
using Sledra::Common::IngameStatus;
using Sledra::Common::MoveAction;
using Sledra::Common::SequenceAction;

// Copies the bytes out, so the offset needs no alignment in memory. The bounds are not checked
// here: a test asserts the body's size first, or knows it from the layout.
template <class T>
T At(const NET::Data& data, std::size_t offset)
{
    T value{};
    std::memcpy(&value, data.GetBytes() + offset, sizeof value);
    return value;
}

// The message of the exception raised by reading a move from the first `size` bytes of the body,
// or empty text when the read succeeds.
std::string ReadFailure(const NET::Data& body, std::size_t size)
{
    const NET::Data cut(static_cast<unsigned int>(size), body.GetBytes());
    MoveAction move;
    try {
        NET::Serializer::FromData(cut, move);
    } catch (const NET::Serializer::Exception& e) {
        return e.what();
    }
    return "";
}

class LuaRecordsTest : public testing::Test
{
protected:
    ~LuaRecordsTest() override { LuaPlus::LuaState::Destroy(lua); }

    // The table is set as a global so that Eval can name it. The returned handle means the same
    // table, so what ToLua writes afterwards is visible to the script.
    LuaPlus::LuaObject NewGlobalTable(const char* name)
    {
        LuaPlus::LuaObject table;
        table.AssignNewTable(lua);
        lua->GetGlobals().SetObject(name, table);
        return table;
    }
    // The value of a Lua expression, as text.
    std::string Eval(const std::string& expression)
    {
        // tostring turns nil and booleans into text as well, so a missing field can be expected as
        // "nil".
        EXPECT_EQ(0, lua->DoString(("result = tostring(" + expression + ")").c_str())) << expression;
        return lua->GetGlobal("result").GetString();
    }

    // Every test gets a state of its own, so globals such as `result` do not pass from one test to
    // the next.
    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    TST::LogCapture log;
};

TEST(SledraActionsTest, AMoveIs72BytesWithItsDefaultsAndItsLastFieldAt68)
{
    MoveAction move;
    NET::Data body;
    NET::Serializer::ToData(move, body);
    // The version takes 4 bytes, the id 4, the date 8 and the twelve floats 48, which puts the
    // inputs at 64. Three bytes of padding align the locator to 68, and 68 + 4 = 72.
    ASSERT_EQ(72u, body.GetSize());
    EXPECT_EQ(1u, At<std::uint8_t>(body, 64));
    // dirUp starts at 40, after the 16 byte head and two vectors of 12 bytes: 0, 1, 0. dirAt
    // follows at 52 and begins with 1.
    EXPECT_EQ(0.0f, At<float>(body, 40));
    EXPECT_EQ(1.0f, At<float>(body, 44));
    EXPECT_EQ(0.0f, At<float>(body, 48));
    EXPECT_EQ(1.0f, At<float>(body, 52));
    EXPECT_EQ(0.0f, At<float>(body, 56));

    move.SetAvatarId(12);
    // Eight different bytes, so a swapped half or a changed byte order would show.
    move.SetDate(0x1122334455667788ull);
    move.pos = {1.5f, -2.0f, 300.0f};
    move.speed = {4.0f, 5.0f, 6.0f};
    // The top bit is set here and in the locator below, so a signed reading on the way would show.
    move.inputs = 0x83;
    move.prevLocatorIndex = 0xABCDEF01u;
    // The body is used again: the offsets below hold only if this write replaces the earlier bytes
    // and does not append to them.
    NET::Serializer::ToData(move, body);
    EXPECT_EQ(12u, At<std::uint32_t>(body, 4));
    EXPECT_EQ(0x1122334455667788ull, At<std::uint64_t>(body, 8));
    EXPECT_EQ(1.5f, At<float>(body, 16));
    EXPECT_EQ(6.0f, At<float>(body, 36));
    EXPECT_EQ(0x83u, At<std::uint8_t>(body, 64));
    EXPECT_EQ(0xABCDEF01u, At<std::uint32_t>(body, 68));
    MoveAction back;
    NET::Serializer::FromData(body, back);
    EXPECT_TRUE(back == move);

    // Each cut ends in or just before another field: 71 leaves three of the locator's four bytes,
    // 64 stops before the inputs, 20 holds pos.x but not pos.y, 15 lacks the last byte of the
    // date, and 3 is too short for the version.
    EXPECT_EQ("Read Failed: U32", ReadFailure(body, 71));
    EXPECT_EQ("Read Failed: U8", ReadFailure(body, 64));
    EXPECT_EQ("Read Failed: float", ReadFailure(body, 20));
    EXPECT_EQ("Read Failed: U64", ReadFailure(body, 15));
    EXPECT_EQ("Read Failed: Version not found", ReadFailure(body, 3));
}

TEST(SledraActionsTest, ASequenceActionIs20BytesAndReadsBackEqual)
{
    const SequenceAction action(7, 1000, 0.5f);
    NET::Data body;
    NET::Serializer::ToData(action, body);
    // Version 4, id 4, date 8 and value 4 bytes, so the value stands at 16.
    ASSERT_EQ(20u, body.GetSize());
    EXPECT_EQ(0.5f, At<float>(body, 16));
    SequenceAction back;
    NET::Serializer::FromData(body, back);
    EXPECT_TRUE(back == action);
    EXPECT_EQ(7u, back.GetAvatarId());
    EXPECT_EQ(1000u, back.GetDate());
}

TEST(SledraActionsTest, AReplayedMoveTakesItsGhostIdAndShiftedDate)
{
    MoveAction move;
    move.SetAvatarId(12);
    move.SetDate(1000);
    // Ids other than 12 map to 0, so 40 shows that the recorded id was passed in. The date moves
    // by the offset: 1000 + 500 = 1500.
    move.RemapReplayed([](std::uint32_t id) { return id == 12 ? 40u : 0u; }, 500);
    EXPECT_EQ(40u, move.GetAvatarId());
    EXPECT_EQ(1500u, move.GetDate());
}

TEST(SledraResultTest, AResultRoundTripsAndItsReplayMapsBothIds)
{
    const GameResult result(3, 61.5, 7);
    NET::Data body;
    NET::Serializer::ToData(result, body);
    // Version and avatar fill 8 bytes, so the double needs no padding at 8, and the pilot follows
    // at 16.
    ASSERT_EQ(20u, body.GetSize());
    EXPECT_EQ(61.5, At<double>(body, 8));
    EXPECT_EQ(7u, At<std::uint32_t>(body, 16));
    GameResult back;
    NET::Serializer::FromData(body, back);
    EXPECT_TRUE(back == result);
    EXPECT_EQ(61.5, back.endTime);
    EXPECT_EQ(7u, back.pilotId);

    // Avatar 3 and pilot 7 differ, so mapping one id into both fields would show.
    back.RemapReplayedIds([](std::uint32_t id) { return id + 100; });
    EXPECT_EQ(103u, back.GetAvatarId());
    EXPECT_EQ(107u, back.pilotId);
}

TEST_F(LuaRecordsTest, AResultShowsItsThreeFieldsInLua)
{
    LuaPlus::LuaObject table = NewGlobalTable("r");
    GameResult(3, 61.5, 7).ToLua(table);
    EXPECT_EQ("3 7 61.5", Eval("r.avatarId .. ' ' .. r.pilotId .. ' ' .. r.endTime"));
}

TEST_F(LuaRecordsTest, AFreshAvatarStatusExportsItsInitialValues)
{
    IngameStatus status;
    status.AddAvatar(5);
    status.AddFinalResult(GameResult(5, 61.5, 7));
    // The status goes over the wire first, so the values checked in Lua are the ones that were
    // read back.
    NET::Data body;
    NET::Serializer::ToData(status, body);
    IngameStatus back;
    NET::Serializer::FromData(body, back);
    ASSERT_EQ(1u, back.GetAvatars().size());
    LuaPlus::LuaObject table = NewGlobalTable("s");
    back.ToLua(table);
    EXPECT_EQ("false", Eval("s.isInAftermatch"));
    EXPECT_EQ("1 0", Eval("s.avatars[5].inputs .. ' ' .. s.avatars[5].prevLocatorIndex"));
    // The vectors arrive as arrays from 1 to 3, which is what lets table.concat join them.
    EXPECT_EQ("0 1 0 1 0 0", Eval("table.concat(s.avatars[5].dirUp, ' ') .. ' ' .. table.concat(s.avatars[5].dirAt, ' ')"));
    EXPECT_EQ("0 0 0 0 0 0", Eval("table.concat(s.avatars[5].pos, ' ') .. ' ' .. table.concat(s.avatars[5].speed, ' ')"));
    EXPECT_EQ("0 0", Eval("s.avatars[5].lastPhysicUpdateDate .. ' ' .. s.avatars[5].runStartDate"));
    EXPECT_EQ("false false false",
              Eval("tostring(s.avatars[5].isDiscarded) .. ' ' .. tostring(s.avatars[5].isWithdrawal) .. ' ' .."
                   " tostring(s.avatars[5].isInRun)"));
    EXPECT_EQ("5 7 61.5", Eval("s.finalResults[1].avatarId .. ' ' .. s.finalResults[1].pilotId .. ' ' .."
                               " s.finalResults[1].endTime"));
}

TEST_F(LuaRecordsTest, TheMaintenanceOperationsAndAnUnknownAvatar)
{
    IngameStatus status;
    status.AddAvatar(4);
    MoveAction move;
    move.pos = {1, 2, 3};
    move.inputs = 9;
    move.prevLocatorIndex = 6;
    status.UpdatePhysic(4, 777, move);
    status.StartRun(4, 500);
    status.SetDiscarded(4);
    // A withdrawal does two things: it marks the avatar and adds its result to the final ones,
    // which is why one final result is counted below.
    status.AddWithdrawal(GameResult(4, 0, 4));
    const AvatarIngameStatus& avatar = status.GetAvatars().at(4);
    EXPECT_EQ(2.0f, avatar.pos.y);
    EXPECT_EQ(9u, avatar.inputs);
    EXPECT_EQ(6u, avatar.prevLocatorIndex);
    EXPECT_EQ(777u, avatar.lastPhysicUpdateDate);
    EXPECT_EQ(500u, avatar.runStartDate);
    EXPECT_TRUE(avatar.isInRun && avatar.isDiscarded && avatar.isWithdrawal);
    status.EndRun(4);
    EXPECT_FALSE(status.GetAvatars().at(4).isInRun);
    EXPECT_EQ(1u, status.GetFinalResults().size());

    // Asking for an unknown avatar gives null and logs an error under the module's logger.
    EXPECT_EQ(nullptr, status.GetAvatarStatus(3));
    EXPECT_TRUE(log.Contains("No ingame avatar status found with avatarId 3", "ERROR", "Quarrow.Sledra"));
    // Starting a run for it is ignored too: the count stays 1, so no entry was made in passing.
    status.StartRun(3, 1);
    EXPECT_EQ(1u, status.GetAvatars().size());
}

TEST(SledraStatusTest, ARepeatedAvatarKeepsItsFirstStatusAndCountsBeyondTheBytesFail)
{
    IngameStatus status;
    status.AddAvatar(1);
    status.AddAvatar(2);
    // Different start dates tell the two entries apart once their keys are the same.
    status.StartRun(1, 11);
    status.StartRun(2, 22);
    NET::Data body;
    NET::Serializer::ToData(status, body);
    // Version, flag and count, then the first entry at 12 (its status from
    // 16 to 97); the second key, at 100, is rewritten to the first.
    std::string bytes(body.GetBytes(), body.GetSize());
    const std::uint32_t one = 1;
    const std::size_t second = 100;
    // Confirms that the second key really is at this offset before it is overwritten; a changed
    // layout stops the test here.
    ASSERT_EQ(2u, At<std::uint32_t>(body, second));
    std::memcpy(&bytes[second], &one, 4);
    IngameStatus back;
    NET::Serializer::FromData(NET::Data(static_cast<unsigned int>(bytes.size()), bytes.data()), back);
    // Both entries now carry key 1. The first one stays with its start date of 11, and the second,
    // with 22, is read and dropped.
    ASSERT_EQ(1u, back.GetAvatars().size());
    EXPECT_EQ(11u, back.GetAvatars().at(1).runStartDate);

    const std::uint32_t many = 1000000;
    // The count of avatars stands at 8, after the version and the padded flag.
    std::memcpy(&bytes[8], &many, 4);
    try {
        NET::Serializer::FromData(NET::Data(static_cast<unsigned int>(bytes.size()), bytes.data()), back);
        ADD_FAILURE();
    } catch (const NET::Serializer::Exception& e) {
        // Reading runs past the two real entries: the four zero bytes at 188, the count of
        // results, are taken for a third key, and the body ends at 192 where that entry's first
        // flag should be.
        EXPECT_STREQ("Read Failed: boolean", e.what());
    }
    // Nine bytes hold the version, the flag with its padding and one byte of the count, so the map
    // fails at its size.
    const NET::Data cut(9, body.GetBytes());
    try {
        NET::Serializer::FromData(cut, back);
        ADD_FAILURE();
    } catch (const NET::Serializer::Exception& e) {
        EXPECT_STREQ("Read Failed: std::map", e.what());
    }
}

// Every byte of a filled status, so a change of form cannot move one, and
// every key the scripts can read from it.
TEST_F(LuaRecordsTest, AFilledSledStatusKeepsItsBytesAndItsKeys)
{
    IngameStatus status;
    status.SetInAftermatch(true);
    // Added as 9 and then 4, but written and expected in rising order of id.
    status.AddAvatar(9);
    status.AddAvatar(4);
    MoveAction move;
    move.pos = {1.5f, -2.0f, 300.0f};
    move.speed = {4.0f, 5.0f, 6.0f};
    move.dirUp = {0.0f, 0.0f, 1.0f};
    move.dirAt = {0.0f, -1.0f, 0.0f};
    move.inputs = 0x83;
    move.prevLocatorIndex = 0xABCDEF01u;
    status.StartRun(9, 0x1112131415161718ull);
    status.UpdatePhysic(9, 0x0102030405060708ull, move);
    status.SetDiscarded(9);
    status.AddFinalResult(GameResult(9, 61.5, 4));
    status.AddWithdrawal(GameResult(4, 0.0, 4));
    NET::Data body;
    NET::Serializer::ToData(status, body);

    // The peer's bytes, field by field; the builder aligns each value to its
    // size from the body's start.
    NFWTEST::BodyBuilder expected;
    expected.U32(0).Bool(true).U32(2);
    // Avatar 4, fresh but for its withdrawal.
    expected.U32(4).Bool(false).Bool(true);
    // Position and speed are zero, then come the default directions 0, 1, 0 and 1, 0, 0.
    for (const float value : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f})
        expected.F32(value);
    expected.U8(1).U32(0).U64(0).U64(0).Bool(false);
    // Avatar 9: discarded, in its run, moved.
    expected.U32(9).Bool(true).Bool(false);
    for (const SPM::V3d& v : {move.pos, move.speed, move.dirUp, move.dirAt})
        expected.F32(v.x).F32(v.y).F32(v.z);
    // The date of the last move goes before the start of the run, whichever was set first.
    expected.U8(0x83).U32(0xABCDEF01u).U64(0x0102030405060708ull).U64(0x1112131415161718ull).Bool(true);
    // The final results.
    expected.U32(2).U32(9).F64(61.5).U32(4).U32(4).F64(0.0).U32(4);
    // As hex text, a failure prints both bodies and the place where they part can be seen.
    EXPECT_EQ(NFWTEST::ToHex(body), NFWTEST::ToHex(expected.Build()));
    // The avatars end at 185, so the count of results is at 188. The first result starts at 192
    // and its double is moved from 196 to 200; the second starts at 212 and its double is aligned
    // at 216, which ends the body at 224 + 4 = 228.
    EXPECT_EQ(228u, body.GetSize());

    IngameStatus read;
    NET::Serializer::FromData(body, read);
    NET::Data again;
    NET::Serializer::ToData(read, again);
    // Writing what was read gives the same bytes, so no field is lost in either direction.
    EXPECT_EQ(NFWTEST::ToHex(again), NFWTEST::ToHex(body));
    LuaPlus::LuaObject table = NewGlobalTable("s");
    read.ToLua(table);
    // The keys are sorted because pairs() has no fixed order, and made text first so that numbers
    // and strings can be joined alike.
    ASSERT_EQ(0, lua->DoString("function Keys(t) local k = {} for key in pairs(t) do k[#k + 1] = tostring(key) end "
                               "table.sort(k) return table.concat(k, ' ') end"));
    EXPECT_EQ("avatars finalResults isInAftermatch", Eval("Keys(s)"));
    // Avatars are keyed by their id, the final results by their place from 1.
    EXPECT_EQ("4 9", Eval("Keys(s.avatars)"));
    EXPECT_EQ("dirAt dirUp inputs isDiscarded isInRun isWithdrawal lastPhysicUpdateDate pos prevLocatorIndex "
              "runStartDate speed",
              Eval("Keys(s.avatars[9])"));
    EXPECT_EQ("1 2 / avatarId endTime pilotId", Eval("Keys(s.finalResults) .. ' / ' .. Keys(s.finalResults[1])"));
}

// One member for each id, with positions counted from 0; an id of 0 makes an empty place.
Sledra::StartLoadMessage::Crew CrewOf(std::initializer_list<std::uint32_t> ids)
{
    Sledra::StartLoadMessage::Crew crew;
    std::uint16_t position = 0;
    for (const std::uint32_t id : ids)
        crew.members.push_back({id, position++, false});
    return crew;
}

TEST_F(LuaRecordsTest, TeamsAreNumberedWithoutEmptyCrewsAndPlacesKeepTheirNumbers)
{
    Sledra::StartLoadMessage message;
    // The middle crew has no pilot. It still travels in the body, so three crews are read back,
    // but the Lua table shows two.
    message.teams = {CrewOf({12, 0, 14}), CrewOf({0, 0}), CrewOf({21})};
    message.aiList = {14, 21};
    NET::Data body;
    NET::Serializer::ToData(message, body);
    Sledra::StartLoadMessage back;
    NET::Serializer::FromData(body, back);
    ASSERT_EQ(3u, back.teams.size());
    LuaPlus::LuaObject table = NewGlobalTable("m");
    back.ToLua(table);
    EXPECT_EQ("2", Eval("#m.Teams"));
    // Place 2 of the first crew is nil while 14 stays at place 3, and the crew of 21 moves up to
    // number 2.
    EXPECT_EQ("12 nil 14 21 nil", Eval("m.Teams[1][1] .. ' ' .. tostring(m.Teams[1][2]) .. ' ' .. m.Teams[1][3]"
                                       " .. ' ' .. m.Teams[2][1] .. ' ' .. tostring(m.Teams[3])"));
    EXPECT_EQ("14 21", Eval("m.AiList[1] .. ' ' .. m.AiList[2]"));
}

TEST(SledraStartLoadTest, AGhostsCrewsFollowThePresentOnesUnlessCleared)
{
    // The manager has to exist before the merge, which adds nothing without one.
    auto* const manager = GhostAndReplay::GhostAndReplayManager::GetInstance();
    const std::uint32_t ghost = GhostAndReplay::GhostAndReplayManager::kFirstGhostAvatarId;
    Sledra::StartLoadMessage recorded;
    recorded.teams = {CrewOf({12, 0})};
    recorded.aiList = {13};
    // Both rounds use the same manager and expect the same ghost ids, so a recorded id keeps the
    // one it was first given.
    for (const bool clear : {false, true}) {
        Sledra::StartLoadMessage live;
        live.teams = {CrewOf({5})};
        live.aiList = {6};
        live.MergeStartLoadMessage(recorded, clear);
        ASSERT_EQ(clear ? 1u : 2u, live.teams.size()) << clear;
        const auto& merged = live.teams.back().members;
        ASSERT_EQ(2u, merged.size());
        // Crews are mapped before the computer-driven avatars, so 12 gets the first ghost id and
        // 13 the next. The empty place uses none and stays 0.
        EXPECT_EQ(ghost, merged[0].avatarId);
        EXPECT_EQ(0u, merged[1].avatarId);
        EXPECT_EQ(ghost + 1, live.aiList.back());
        EXPECT_EQ(clear ? 1u : 2u, live.aiList.size());
        if (!clear)
            EXPECT_EQ(5u, live.teams.front().members[0].avatarId);
    }
    // The manager is shared by the whole process; releasing it keeps these ghost ids out of later
    // tests.
    GhostAndReplay::GhostAndReplayManager::ReleaseInstance();
}

} // namespace
