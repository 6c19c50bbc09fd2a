/*
 * Checks how avatar records survive serialization, name lookup and Lua tables. The round-trip
 * tests build a record with Filled() and pass it through RoundTrip(), which writes it at a chosen
 * version and reads it back into a fresh record. Access by attribute name goes through a bimap
 * held statically by the message class, so it is shared state: the WithBimap fixture installs it
 * and clears it again, and the test for its absence clears it first. The Lua tests run tables
 * through FromLua() and ToLua(), including numbers that have to be refused.
 */
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"

#include "library/dev/src/msg/AvatarCreateMessage.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using MESSAGE::AvatarCharacteristicsMessage;

// Gives the checked fields values that differ from what a fresh record holds, for example level 12
// against the default 1, so a field lost on the way shows up as its default.
AvatarCharacteristicsMessage Filled()
{
    AvatarCharacteristicsMessage record(77);
    record.name = "Ann";
    record.attributes[4] = 1.5f;
    record.stringAttributes[9] = "x";
    record.level = 12;
    record.build = 0.5f;
    // The negative key checks that the sign of a pair's key survives the trip, not just that of
    // its value.
    record.numberPairs[-1] = 2;
    record.jailDuration = -3;
    record.titleCode = "T1";
    record.timeToRegenerate = 600;
    record.nationality = "FR";
    record.nationalityVisible = true;
    return record;
}

// Writes the record at the given version and reads it back. The reader is not told the version: it
// takes it from the body itself. When size is given, it receives the length of the whole body,
// which lets a test measure what a version adds.
AvatarCharacteristicsMessage RoundTrip(const AvatarCharacteristicsMessage& record, unsigned int version,
                                       std::size_t* size = nullptr)
{
    const NET::Data body = MESSAGE::ToDataAtVersion(record, version);
    if (size)
        *size = body.GetSize();
    // Starts from defaults, so a field that the version leaves out keeps its default instead of a
    // value from the source record.
    AvatarCharacteristicsMessage read;
    NET::Serializer::FromData(body, read);
    return read;
}

// Installs the name tables that the by-name methods need: one avatar type, one entry in the second
// table and four attributes. Tests rely on these ids, such as Strength 4, Hair 9, Head 10 and
// Motto 11.
class WithBimap : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AvatarCharacteristicsMessage::SetBimap(std::make_unique<MESSAGE::AvatarBiMap>(
            MESSAGE::AvatarBiMap::NameToId{{"Human", 2}}, MESSAGE::AvatarBiMap::NameToId{{"Run", 1}},
            MESSAGE::AvatarBiMap::NameToId{{"Strength", 4}, {"Hair", 9}, {"Head", 10}, {"Motto", 11}}));
    }
    // The bimap is static and would otherwise stay set for whichever test runs next in the
    // process.
    void TearDown() override { AvatarCharacteristicsMessage::ClearBimap(); }
};

// Title code travels from version 8, regeneration time from 9 and the two nationality fields from
// 12. The rows sit on both sides of each step, so a limit moved by one version fails here.
TEST(AvatarCharacteristicsMessageTest, LaterFieldsTravelOnlyFromTheirVersions)
{
    const AvatarCharacteristicsMessage record = Filled();
    struct Row
    {
        unsigned int version;
        bool title;
        bool regeneration;
        bool nationality;
    };
    const std::vector<Row> rows = {{0, false, false, false},  {7, false, false, false}, {8, true, false, false},
                                   {9, true, true, false},    {11, true, true, false},  {12, true, true, true},
                                   {13, true, true, true}};
    std::size_t previous = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        std::size_t size = 0;
        const AvatarCharacteristicsMessage read = RoundTrip(record, row.version, &size);
        // A later version may add fields but must not shrink the body; the rows are therefore in
        // ascending version order.
        EXPECT_GE(size, previous);
        previous = size;
        EXPECT_EQ(read.avatarId, 77u);
        EXPECT_EQ(read.name, "Ann");
        EXPECT_EQ(read.attributes.at(4), 1.5f);
        EXPECT_EQ(read.stringAttributes.at(9), "x");
        EXPECT_EQ(read.level, 12u);
        EXPECT_EQ(read.build, 0.5f);
        EXPECT_EQ(read.numberPairs.at(-1), 2);
        EXPECT_EQ(read.jailDuration, -3);
        EXPECT_EQ(read.titleCode, row.title ? "T1" : "");
        EXPECT_EQ(read.timeToRegenerate, row.regeneration ? 600u : 0u);
        EXPECT_EQ(read.nationality, row.nationality ? "FR" : "");
        EXPECT_EQ(read.nationalityVisible, row.nationality);
    }
    std::size_t v7 = 0, v8 = 0, v11 = 0, v12 = 0;
    RoundTrip(record, 7, &v7);
    RoundTrip(record, 8, &v8);
    RoundTrip(record, 11, &v11);
    RoundTrip(record, 12, &v12);
    // "T1" is a length and two bytes; the time a word after them.
    EXPECT_EQ(v8, v7 + 6);
    // Nationality costs seven bytes: a four-byte length, the two letters of "FR" and one byte for
    // the visible flag.
    EXPECT_EQ(v12, v11 + 4 + 2 + 1);
}

// Empty strings and maps must survive as empty even at version 13, where the later fields travel
// too. Level is the default that is not zero: it reads back as 1.
TEST(AvatarCharacteristicsMessageTest, AnEmptyRecordReadsBackWithItsDefaults)
{
    const AvatarCharacteristicsMessage read = RoundTrip(AvatarCharacteristicsMessage(), 13);
    EXPECT_EQ(read.level, 1u);
    EXPECT_EQ(read.build, 0.0f);
    EXPECT_TRUE(read.name.empty());
    EXPECT_TRUE(read.hair.empty());
    EXPECT_TRUE(read.nationality.empty());
    EXPECT_TRUE(read.attributes.empty());
    EXPECT_FALSE(read.genderSet);
}

// The 16 zero bytes are four words, which use up everything before the attribute map. Reading the
// map's count then hits the end of the body, and the error has to name the container rather than
// the plain integer.
TEST(AvatarCharacteristicsMessageTest, AnUnreadableAttributeCountNamesTheMap)
{
    // version, correlator, id, empty name: the count is missing.
    const std::string bytes(16, '\0');
    AvatarCharacteristicsMessage read;
    try {
        NET::Serializer::FromData(NET::Data(16, bytes.data()), read);
        ADD_FAILURE() << "no failure";
    } catch (const NET::Serializer::Exception& error) {
        EXPECT_EQ(std::string(error.what()), "Read Failed: std::hash_map");
    }
}

// The first letter counts 67600, the second 2600 and the two digits 1, with A as 0. So AB-12 is 0
// + 2600 + 12 = 2612, and ZZ-99 is 25 * 67600 + 25 * 2600 + 99 = 1755099. A float holds whole
// numbers of this size exactly, so comparing with EXPECT_EQ is sound.
TEST(AvatarCharacteristicsMessageTest, StyleNamesConvertToNumbersAndBack)
{
    const std::vector<std::pair<std::string, float>> rows = {
        {"Hair-AB-12", 2612}, {"Head-BA-00", 67600}, {"Hair-ZZ-99", 1755099}, {"Hair-AA-00", 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        // The key is the four letters before the first dash, "Hair" or "Head". It is not part of
        // the number, so the way back needs it to rebuild the name.
        const std::string key = row.first.substr(0, 4);
        float value = -1;
        ASSERT_TRUE(MESSAGE::StringAttributeToReal(row.first, key, value));
        EXPECT_EQ(value, row.second);
        std::string back;
        ASSERT_TRUE(MESSAGE::RealToStringAttribute(key, value, back));
        EXPECT_EQ(back, row.first);
    }
}

// A failed conversion in either direction returns false and leaves the output argument as it was.
// The sentinels -1 and "kept" make an unwanted write visible.
TEST(AvatarCharacteristicsMessageTest, ValuesOutsideTheRuleDoNotConvert)
{
    TST::LogCapture capture;
    // Each value breaks the pattern in one way: lower-case letters, one digit, another key, three
    // digits, or text before the key. The last two show that the whole string has to match, not
    // just a part of it.
    for (const std::string value : {"Hair-ab-12", "Hair-AB-1", "Torso-AB-12", "Hair-AB-123", "xHair-AB-12"}) {
        SCOPED_TRACE(value);
        float out = -1;
        EXPECT_FALSE(MESSAGE::StringAttributeToReal(value, "Hair", out));
        EXPECT_EQ(out, -1);
        EXPECT_EQ(capture.Count("Cannot convert '" + value + "' to real", "WARN", "Quarrow.NET"), 1);
    }
    float out = -1;
    // Here value and key agree, but the key itself is not supported, which gives a different
    // warning from that of a malformed value.
    EXPECT_FALSE(MESSAGE::StringAttributeToReal("Torso-AB-12", "Torso", out));
    EXPECT_TRUE(capture.Contains("StringAttributeToReal : unsupported key : Torso", "WARN"));

    // 1755100 is one above ZZ-99, the largest style number. NaN compares false with everything, so
    // a range check written as "too small or too large" would let it through.
    const std::vector<float> outside = {-1.0f, 1755100.0f, 4.0e9f, std::numeric_limits<float>::quiet_NaN(),
                                        std::numeric_limits<float>::infinity()};
    for (const float value : outside) {
        SCOPED_TRACE(value);
        std::string text = "kept";
        EXPECT_FALSE(MESSAGE::RealToStringAttribute("Hair", value, text));
        EXPECT_EQ(text, "kept");
    }
    std::string text = "kept";
    EXPECT_FALSE(MESSAGE::RealToStringAttribute("Torso", 5, text));
    EXPECT_EQ(text, "kept");
}

// Without a bimap, setters by name return false and store nothing, while getters return 0, an
// empty map or an empty string. Access by id needs no names and goes on working.
TEST(AvatarCharacteristicsMessageTest, NameAccessWithoutBimapFails)
{
    TST::LogCapture capture;
    // Makes the precondition explicit, because the bimap outlives any single record.
    AvatarCharacteristicsMessage::ClearBimap();
    AvatarCharacteristicsMessage record;
    EXPECT_FALSE(record.SetAttributeValue("Strength", 3));
    EXPECT_EQ(capture.Count("No avatar bimap set, attribute Strength will not be set", "ERROR", "Quarrow.NET"), 1);
    EXPECT_FALSE(record.SetStringAttributeValue("Motto", "m"));
    EXPECT_EQ(record.GetAttributeValue("Strength"), 0);
    EXPECT_TRUE(record.GetAttributes().empty());
    EXPECT_EQ(record.GetAvatarTypeName(), "");
    EXPECT_TRUE(record.attributes.empty());
    EXPECT_TRUE(record.SetAttributeValueById(4, 2));
    EXPECT_EQ(record.attributes.at(4), 2);
}

// A known name writes under its id. An unknown one returns false and adds no entry, so the map
// still has size 1 after "Charm".
TEST_F(WithBimap, NamesMapToIdsAndUnknownNamesChangeNothing)
{
    AvatarCharacteristicsMessage record;
    EXPECT_TRUE(record.SetAttributeValue("Strength", 3));
    EXPECT_EQ(record.attributes.at(4), 3);
    EXPECT_FALSE(record.SetAttributeValue("Charm", 1));
    EXPECT_EQ(record.attributes.size(), 1u);
    // Id 99 has no name in the bimap. It may stay in the record, but GetAttributes() leaves it out
    // of the map by name.
    record.attributes[99] = 1;
    EXPECT_EQ(record.GetAttributes(), (std::map<std::string, float>{{"Strength", 3}}));
    EXPECT_TRUE(record.SetStringAttributeValue("Motto", "go"));
    EXPECT_TRUE(record.HasStringAttribute("Motto"));
    EXPECT_EQ(record.GetStringAttributeValue("Motto"), "go");
    record.SetAvatarType("Human");
    EXPECT_EQ(record.avatarType, 2);
    EXPECT_EQ(record.GetAvatarTypeName(), "Human");

    // Hair and head exist both as fields of their own and as string attributes. StoreHairAndHead()
    // copies the fields under ids 9 and 10; clearing them first proves that ExtractHairAndHead()
    // fills them from the map.
    record.hair = "Hair-AB-01";
    record.head = "Head-AA-02";
    record.StoreHairAndHead();
    EXPECT_EQ(record.stringAttributes.at(9), "Hair-AB-01");
    record.hair.clear();
    record.head.clear();
    record.ExtractHairAndHead();
    EXPECT_EQ(record.hair, "Hair-AB-01");
    EXPECT_EQ(record.head, "Head-AA-02");
    // The Motto set earlier under id 11 is gone as well, so this pair of calls does not preserve
    // other string attributes.
    EXPECT_TRUE(record.stringAttributes.empty());
}

// With a bimap, an unknown kind name resets the id to 0. Without one, nothing can be looked up, so
// the id stays at 2 and its name reads as empty.
TEST_F(WithBimap, TheCreationKindIsSetAndReadByItsAvatarTypeName)
{
    MESSAGE::AvatarCreateMessage message;
    message.SetKindName("Human");
    EXPECT_EQ(message.kindId, 2);
    EXPECT_EQ(message.GetKindName(), "Human");
    message.SetKindName("Robot");
    EXPECT_EQ(message.kindId, 0);

    message.kindId = 2;
    AvatarCharacteristicsMessage::ClearBimap();
    message.SetKindName("Robot");
    EXPECT_EQ(message.kindId, 2);
    EXPECT_EQ(message.GetKindName(), "");
}

// Covers reading gender first, then a full table read by FromLua() and written back by ToLua().
TEST_F(WithBimap, ScriptTablesConvertBothWaysAndOnlyAnFIsFemale)
{
    LuaPlus::LuaState* const state = LuaPlus::LuaState::Create(false, false);
    {
        struct Row
        {
            const char* gender;  // null: no gender field
            bool male;
        };
        // "F" and "Female" give female; a lower-case "f", "M" and a missing field give male.
        // genderSet becomes true even when the table has no gender.
        for (const Row& row : {Row{"F", false}, Row{"Female", false}, Row{"f", true}, Row{"M", true},
                               Row{nullptr, true}}) {
            SCOPED_TRACE(row.gender ? row.gender : "(none)");
            LuaPlus::LuaObject table(state);
            table.AssignNewTable(state);
            if (row.gender)
                table.SetString("gender", row.gender);
            AvatarCharacteristicsMessage record;
            record.FromLua(table);
            EXPECT_TRUE(record.genderSet);
            EXPECT_EQ(record.male, row.male);
        }

        LuaPlus::LuaObject table(state);
        table.AssignNewTable(state);
        table.SetNumber("id", 42);
        table.SetString("name", "Bo");
        LuaPlus::LuaObject numbers = table.CreateTable("attributes");
        // Height, Weight and Build are missing from the bimap, yet land in the record's own
        // fields; Strength goes through the bimap to id 4. Height and weight are cut to whole
        // numbers, 180.7 to 180 and 70.2 to 70, while build keeps its fraction.
        numbers.SetNumber("Height", 180.7);
        numbers.SetNumber("Weight", 70.2);
        numbers.SetNumber("Build", 0.25);
        numbers.SetNumber("Strength", 8);
        LuaPlus::LuaObject texts = table.CreateTable("stringAttributes");
        texts.SetString("Hair", "Hair-AB-01");
        texts.SetString("Motto", "go");
        AvatarCharacteristicsMessage record;
        record.FromLua(table);
        EXPECT_EQ(record.avatarId, 42u);
        // The table has no inventory id, so the avatar's id fills both fields.
        EXPECT_EQ(record.inventoryId, 42u);
        EXPECT_EQ(record.name, "Bo");
        EXPECT_EQ(record.height, 180u);
        EXPECT_EQ(record.weight, 70u);
        EXPECT_EQ(record.build, 0.25f);
        EXPECT_EQ(record.GetAttributeValue("Strength"), 8);
        EXPECT_EQ(record.hair, "Hair-AB-01");
        EXPECT_EQ(record.GetStringAttributeValue("Motto"), "go");

        LuaPlus::LuaObject out(state);
        out.AssignNewTable(state);
        record.ToLua(out);
        EXPECT_STREQ(out["name"].GetString(), "Bo");
        EXPECT_EQ(out["id"].GetNumber(), 42);
        EXPECT_STREQ(out["gender"].GetString(), "M");
        EXPECT_EQ(out["level"].GetNumber(), 1);
        EXPECT_EQ(out["attributes"]["Strength"].GetNumber(), 8);
        EXPECT_EQ(out["attributes"]["Height"].GetNumber(), 180);
        EXPECT_STREQ(out["stringAttributes"]["Motto"].GetString(), "go");
        // Hair was read from stringAttributes but is written as a field at the top level of the
        // table.
        EXPECT_STREQ(out["hair"].GetString(), "Hair-AB-01");
        EXPECT_EQ(out["weight"].GetNumber(), 70);

        AvatarCharacteristicsMessage unknown;
        LuaPlus::LuaObject fresh(state);
        fresh.AssignNewTable(state);
        unknown.ToLua(fresh);
        EXPECT_STREQ(fresh["gender"].GetString(), "M");
    }
    // Comes after the inner block because the LuaObjects refer to this state and have to be
    // destroyed before it.
    LuaPlus::LuaState::Destroy(state);
}

// A number its field cannot hold is refused whole: a height of -5 was
// 4294967291, NaN undefined.
TEST(AvatarCharacteristicsMessageTest, ANumberItsFieldCannotHoldChangesNothing)
{
    LuaPlus::LuaState* const state = LuaPlus::LuaState::Create(true, false);
    struct Row
    {
        const char* table;
        const char* error;
    };
    // 2^32 is one more than a 32-bit unsigned field can hold, 0/0 is NaN and -1/0 is negative
    // infinity. Numbers inside the attributes table are checked as well, and the message names the
    // key as the table spells it.
    for (const Row& row : {Row{"{name = 'Cy', id = -1}", "id: number out of range"},
                           Row{"{name = 'Cy', id = 2^32}", "id: number out of range"},
                           Row{"{name = 'Cy', height = 0/0}", "height: number out of range"},
                           Row{"{name = 'Cy', weight = -5}", "weight: number out of range"},
                           Row{"{name = 'Cy', attributes = {Height = 1e300}}", "Height: number out of range"},
                           Row{"{name = 'Cy', attributes = {Weight = -1/0}}", "Weight: number out of range"}}) {
        SCOPED_TRACE(row.table);
        ASSERT_EQ(state->DoString((std::string("t = ") + row.table).c_str()), 0);
        AvatarCharacteristicsMessage record;
        // These values differ from those in the tables. Every table also carries the valid name
        // 'Cy', so a name still "Bo" after the exception shows that nothing was stored before the
        // bad number was found.
        record.avatarId = 7;
        record.name = "Bo";
        record.height = 180;
        try {
            record.FromLua(state->GetGlobal("t"));
            ADD_FAILURE() << "read";
        } catch (const LuaPlus::LuaException& e) {
            EXPECT_STREQ(e.what(), row.error);
        }
        EXPECT_EQ(record.avatarId, 7u);
        EXPECT_EQ(record.name, "Bo");
        EXPECT_EQ(record.height, 180u);
        EXPECT_EQ(record.weight, 0u);
    }
    LuaPlus::LuaState::Destroy(state);
}

} // namespace
