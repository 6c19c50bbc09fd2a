/*
 * Exercises the RaceStatus template through a small sport, LapRacer and LapResult, that adds
 * fields of its own. Statuses are filled through their setters, serialized, and compared with
 * bytes built by hand in LapRacerBytes, then read back and shown to Lua. The other tests read over
 * a status that already has content and call the setters with an id that was never added.
 */
#include "library/dev/src/nfw/RaceStatus.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/NFWLog.h"
#include "library/dev/src/nfw/testing/BodyBuilder.h"
#include "library/dev/src/nfw/tests/support/LuaTables.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using NFWTEST::BodyBuilder;

// A sport with a field of its own between the head and the dates.
class LapRacer : public NFW::Common::RacerStatus
{
public:
    void ToLua(LuaPlus::LuaObject& table) const override
    {
        // The base fills the shared keys; without this call the table would hold only the lap.
        RacerStatus::ToLua(table);
        table.SetNumber("lap", lap);
    }

    // The order of these calls is the wire order, and LapRacerBytes must match it. The base offers
    // head and dates separately so that a sport's field can sit between them.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        SerializeHead(ar);
        ar & lap;
        SerializeDates(ar);
        ar & isInRun;
    }

    std::uint16_t lap = 0;
};

class LapResult : public NFW::Common::ResultBase
{
public:
    LapResult() = default;
    LapResult(std::uint32_t avatarId, float time) : ResultBase(avatarId), time(time) {}

    void ToLua(LuaPlus::LuaObject& table) const
    {
        table.SetNumber("avatarId", avatarId);
        table.SetNumber("time", time);
    }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // Writes the inherited id itself, so a result is eight bytes: the id, then the time.
        ar & avatarId & time;
    }

    float time = 0.0f;
};

using LapStatus = NFW::Common::RaceStatus<LapRacer, LapResult, &NFW::GetLogger>;

// Two statuses are compared through these bytes, which covers all serialized fields at once.
NET::Data LapWritten(const LapStatus& status)
{
    NET::Data body;
    NET::Serializer::ToData(status, body);
    return body;
}

// One racer's bytes in wire order: moved to (1, 2, 3) at (4, 5, 6), or at
// rest where a fresh racer stands; the axes are the fresh ones.
void LapRacerBytes(BodyBuilder& body, std::uint32_t id, bool discarded, bool withdrawn, bool moved,
                   std::uint16_t lap, std::uint64_t physicDate, std::uint64_t runStart, bool inRun)
{
    body.U32(id).Bool(discarded).Bool(withdrawn);
    for (const float value : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f})
        body.F32(moved ? value : 0.0f);
    // The test hands SetPhysic these same axes, so one line serves both moved and resting racers.
    for (const float value : {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f})
        body.F32(value);
    body.U16(lap).U64(physicDate).U64(runStart).Bool(inRun);
}

class RaceStatusTest : public ::testing::Test
{
protected:
    NFWTEST::LuaTables lua;
    TST::LogCapture log;
};

TEST_F(RaceStatusTest, AFilledStatusTravelsInIdOrderAndShowsEveryKey)
{
    LapStatus status;
    status.SetInAftermatch(true);
    // Added in the order 8, 3 on purpose: racers are written by ascending id, whereas results keep
    // the order in which they were added, 8 then 3.
    status.AddAvatar(8);
    status.AddAvatar(3);
    status.SetDiscarded(8);
    status.StartRun(8, 0x1112131415161718ull);
    status.GetAvatarStatus(8)->SetPhysic(0x0102030405060708ull, {1, 2, 3}, {4, 5, 6}, {0, 1, 0}, {1, 0, 0});
    // Two different bytes expose a swapped byte order. In Lua the value reads 2 * 256 + 1 = 513.
    status.GetAvatarStatus(8)->lap = 0x0201;
    status.AddFinalResult(LapResult(8, 12.5f));
    // Does two things: it marks racer 3 as withdrawn and appends the result, which is why two
    // results are expected below.
    status.AddWithdrawal(LapResult(3, 0.0f));

    BodyBuilder expected;
    expected.U32(0).Bool(true).U32(2);
    LapRacerBytes(expected, 3, false, true, false, 0, 0, 0, false);
    LapRacerBytes(expected, 8, true, false, true, 0x0201, 0x0102030405060708ull, 0x1112131415161718ull, true);
    expected.U32(2).U32(8).F32(12.5f).U32(3).F32(0.0f);
    const NET::Data body = LapWritten(status);
    EXPECT_EQ(NFWTEST::ToHex(body), NFWTEST::ToHex(expected.Build()));

    LapStatus read;
    NET::Serializer::FromData(body, read);
    EXPECT_EQ(NFWTEST::ToHex(LapWritten(read)), NFWTEST::ToHex(body));
    LuaPlus::LuaObject table = lua.NewTable();
    read.ToLua(table);
    lua.Publish("s", table);
    // Lua's pairs has no fixed order, so the keys are turned into strings and sorted before
    // joining.
    ASSERT_EQ(0, lua.state->DoString("function Keys(t) local k = {} for key in pairs(t) do k[#k + 1] = tostring(key) "
                                     "end table.sort(k) return table.concat(k, ' ') end"));
    EXPECT_STREQ(lua.Eval("Keys(s)").GetString(), "avatars finalResults isInAftermatch");
    EXPECT_STREQ(lua.Eval("Keys(s.avatars)").GetString(), "3 8");
    EXPECT_STREQ(lua.Eval("Keys(s.avatars[8])").GetString(),
                 "dirAt dirUp isDiscarded isInRun isWithdrawal lap lastPhysicUpdateDate pos runStartDate speed");
    // Lua arrays start at 1, so pos[3] is the third component of the position.
    EXPECT_STREQ(lua.Eval("s.avatars[8].pos[3] .. ' ' .. s.avatars[8].lap .. ' ' .. tostring(s.avatars[3].isWithdrawal)")
                     .GetString(),
                 "3 513 true");
    EXPECT_STREQ(lua.Eval("#s.finalResults .. ' ' .. s.finalResults[1].avatarId .. ' ' .. s.finalResults[1].time")
                     .GetString(),
                 "2 8 12.5");

    // Ending a run clears only the flag; the start date stays readable.
    status.EndRun(8);
    EXPECT_FALSE(status.GetAvatars().at(8).isInRun);
    EXPECT_EQ(status.GetAvatars().at(8).runStartDate, 0x1112131415161718ull);
}

TEST_F(RaceStatusTest, ReadingEmptiesFirstAndKeepsTheFirstOfARepeatedId)
{
    LapStatus status;
    status.AddAvatar(1);
    status.AddFinalResult(LapResult(1, 1.0f));

    BodyBuilder twice;
    twice.U32(0).Bool(false).U32(2);
    // Both racers have id 5 but differ in lap and discarded flag, so the values that remain tell
    // which one was kept.
    LapRacerBytes(twice, 5, true, false, false, 1, 0, 0, false);
    LapRacerBytes(twice, 5, false, false, false, 2, 0, 0, false);
    twice.U32(0);
    NET::Serializer::FromData(twice.Build(), status);
    ASSERT_EQ(status.GetAvatars().size(), 1u);
    EXPECT_TRUE(status.GetAvatars().at(5).isDiscarded);
    EXPECT_EQ(status.GetAvatars().at(5).lap, 1u);
    EXPECT_TRUE(status.GetFinalResults().empty());

    // Cut inside the first racer: what was there before is gone all the same.
    status.AddFinalResult(LapResult(5, 2.0f));
    try {
        // With padding, version, flag, count, id and the two booleans fill bytes 0 to 19. The
        // first position float would start at 20, hence the float error.
        NET::Serializer::FromData(twice.BuildCut(20), status);
        ADD_FAILURE() << "a cut body was read";
    } catch (const NET::Serializer::Exception& e) {
        EXPECT_STREQ(e.what(), "Read Failed: float");
    }
    EXPECT_TRUE(status.GetAvatars().empty());
    EXPECT_TRUE(status.GetFinalResults().empty());
}

TEST_F(RaceStatusTest, AnUnknownAvatarIsLoggedOnTheSportsLoggerAndLeftOut)
{
    LapStatus status;
    // Looking up a missing id gives null and logs an error; it does not create a racer.
    EXPECT_EQ(status.GetAvatarStatus(4), nullptr);
    EXPECT_TRUE(log.Contains("No ingame avatar status found with avatarId 4", "ERROR", "Quarrow.NFW"));
    status.SetDiscarded(4);
    status.StartRun(4, 9);
    status.EndRun(4);
    // The result is kept although no racer has this id; only the withdrawn mark has nowhere to go.
    status.AddWithdrawal(LapResult(4, 3.0f));
    EXPECT_TRUE(status.GetAvatars().empty());
    ASSERT_EQ(status.GetFinalResults().size(), 1u);

    // A racer added again starts afresh.
    status.AddAvatar(4);
    status.StartRun(4, 9);
    // Adding an id that is already present replaces its racer, so the run started just before is
    // lost.
    status.AddAvatar(4);
    EXPECT_FALSE(status.GetAvatars().at(4).isInRun);
    EXPECT_EQ(status.GetAvatars().at(4).runStartDate, 0u);
}

} // namespace
