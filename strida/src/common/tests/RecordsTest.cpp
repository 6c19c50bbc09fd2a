// The athletics records: what the scripts fill and what travels.
#include <string>

#include <gtest/gtest.h>

#include "strida/src/common/Records.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Supplies a Lua state to build argument tables in and a capture for the warnings that
// CreateFromLua writes.
class StridaRecordsTest : public testing::Test
{
protected:
    ~StridaRecordsTest() override { LuaPlus::LuaState::Destroy(lua); }

    // Evaluates a table constructor through the Lua global "t", which the next call overwrites.
    LuaPlus::LuaObject Table(const std::string& code)
    {
        EXPECT_EQ(lua->DoString(("t = " + code).c_str()), 0) << code;
        return lua->GetGlobal("t");
    }

    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    TST::LogCapture log;
};

// Reads into a default-built T, so a field that did not travel shows up in the copy as its
// default.
template <class T>
T RoundTrip(const T& value)
{
    NET::Data body;
    NET::Serializer::ToData(value, body);
    T copy;
    NET::Serializer::FromData(body, copy);
    return copy;
}

TEST_F(StridaRecordsTest, AMoveTableWithoutPositionKeepsAZeroPositionAndWarns)
{
    Strida::Common::MoveAction move;
    // The position is missing and dirAt has only two numbers, so both keep their zero default,
    // while the good fields beside them are still taken.
    move.CreateFromLua(Table("{ speed = {1, 2, 3}, dirAt = {1, 0}, dirRight = {0, 0, 1}, inputs = 'LR' }"));
    EXPECT_EQ(move.GetPosition(), SPM::V3d());
    EXPECT_EQ(move.GetSpeed(), SPM::V3d(1, 2, 3));
    EXPECT_EQ(move.GetDirAt(), SPM::V3d());
    EXPECT_EQ(move.GetDirRight(), SPM::V3d(0, 0, 1));
    EXPECT_EQ(move.GetInputs(), "LR");
    EXPECT_EQ(log.Count("[MoveAction] position parameter should be a table of dimension 3, last position will be used",
                        "WARN", "Quarrow.Strida"),
              1);
    EXPECT_EQ(log.Count("[MoveAction] dirAt parameter should be a table of dimension 3, last dirAt will be used", "WARN"),
              1);
    // Has to be checked before the second record is filled: that table has no speed and adds this
    // very warning.
    EXPECT_EQ(log.Count("[MoveAction] speed parameter should be a table of dimension 3, last speed will be used"), 0);

    Strida::Common::MoveAction other;
    // Four numbers fail the exact count of three, and the number 5 is not accepted as a string.
    other.CreateFromLua(Table("{ position = {1, 2, 3, 4}, inputs = 5 }"));
    EXPECT_EQ(log.Count("[MoveAction] inputs parameter should be a string, last inputs will be used", "WARN"), 1);
    // The capture counts over the whole test: one warning from each record.
    EXPECT_EQ(log.Count("[MoveAction] position parameter should be a table of dimension 3, last position will be used"),
              2);
}

TEST_F(StridaRecordsTest, AMoveRoundTripsItsVectorsInOrder)
{
    Strida::Common::MoveAction move;
    move.CreateFromLua(Table("{ position = {1, 2, 3}, speed = {4, 5, 6}, dirAt = {7, 8, 9}, dirRight = {10, 11, 12}, "
                             "inputs = 'x' }"));
    move.SetAvatarId(5);
    // Needs more than 32 bits and has different halves, 1 and 2, so a cut or swapped time would
    // show.
    move.SetTime(0x100000002ull);
    EXPECT_EQ(move.GetPosition().x, 1.0f);
    EXPECT_EQ(move.GetPosition().y, 2.0f);
    EXPECT_EQ(move.GetPosition().z, 3.0f);
    const Strida::Common::MoveAction copy = RoundTrip(move);
    EXPECT_EQ(copy.GetAvatarId(), 5u);
    EXPECT_EQ(copy.GetTime(), 0x100000002ull);
    // The last of the four vectors: a component lost or added in an earlier one would shift these
    // values.
    EXPECT_EQ(copy.GetDirRight(), SPM::V3d(10, 11, 12));
    EXPECT_EQ(copy.GetInputs(), "x");
    NET::Data body;
    // Pins the wire size at 69 bytes. The twelve floats take 4 bytes each, 48 together, and the
    // text "x" adds one byte after its length.
    NET::Serializer::ToData(move, body);
    // version, id, pad, time, 12 floats, string length, one byte.
    EXPECT_EQ(body.GetSize(), 4u + 4u + 8u + 48u + 4u + 1u);
}

TEST_F(StridaRecordsTest, AnEnduranceActionCarriesItsTextsUnchangedAndItsTimeTwice)
{
    Strida::Common::EnduranceAction action;
    // The number 3 becomes the text "3", while "1.50" is already text and keeps its trailing zero.
    // The table given for speed is neither string nor number, so that field stays empty.
    action.CreateFromLua(Table("{ kind = 'fast', lane = 3, distance = 'x', speedStep = '1.50', speed = {}, time = '12' }"));
    action.SetAvatarId(9);
    const Strida::Common::EnduranceAction copy = RoundTrip(action);
    EXPECT_EQ(copy.GetKind(), "fast");
    EXPECT_EQ(copy.GetLane(), "3");
    EXPECT_EQ(copy.GetDistance(), "x");
    EXPECT_EQ(copy.GetSpeedStep(), "1.50");
    EXPECT_EQ(copy.GetSpeed(), "");
    EXPECT_EQ(copy.GetTime(), "12");

    // The second copy of the time is the one kept.
    NET::Serializer::OArchive ar;
    // Builds the body by hand in the order serialize reads it: id, time, five texts, time again.
    // Only this way can the two times differ.
    NET::Serializer::WriteVersion(0, ar);
    ar & std::uint32_t(9) & std::string("first");
    // Stands for kind, lane, distance, speedStep and speed.
    for (int i = 0; i < 5; ++i)
        ar & std::string("v");
    ar & std::string("second");
    Strida::Common::EnduranceAction read;
    NET::Serializer::FromData(NET::Serializer::GetData(ar), read);
    EXPECT_EQ(read.GetTime(), "second");
    EXPECT_EQ(read.GetKind(), "v");
}

TEST_F(StridaRecordsTest, InputParametersAndVersionsAsTheyCome)
{
    Strida::Common::InputAction input;
    // 2.5 is taken as text. The table leaves secondParameter empty, which its text getter reports
    // as null, and the string "x" is no number, so the order is 0.
    input.CreateFromLua(Table("{ input = 'jump', firstParameter = 2.5, secondParameter = {}, sortingOrder = 'x' }"));
    EXPECT_EQ(input.GetInput(), "jump");
    EXPECT_STREQ(input.GetFirstParameterText(), "2.5");
    EXPECT_EQ(input.GetSecondParameterText(), nullptr);
    EXPECT_EQ(input.GetSortingOrder(), 0);
    input.CreateFromLua(Table("{ sortingOrder = -4.7 }"));
    // The fraction is cut toward zero: -4.7 gives -4, not -5.
    EXPECT_EQ(input.GetSortingOrder(), -4);

    // A body of version 7 reads like one of version 0.
    Strida::Common::GameResult result(7, 12.75);
    NET::Serializer::OArchive ar;
    NET::Serializer::WriteVersion(7, ar);
    // Called directly because the version is already written by hand above.
    result.serialize(ar, 7);
    Strida::Common::GameResult read;
    NET::Serializer::FromData(NET::Serializer::GetData(ar), read);
    // This 7 is the avatar id, which merely equals the version number used above.
    EXPECT_EQ(read.GetAvatarId(), 7u);
    EXPECT_EQ(read.GetResult(), 12.75);

    Strida::Common::GameResult missing;
    try {
        // An empty body lacks even the version, so reading has to throw before any field is
        // touched.
        NET::Serializer::FromData(NET::Data(), missing);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Read Failed: Version not found");
    }
}

} // namespace
