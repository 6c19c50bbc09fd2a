/*
 * Checks the avatar record along its three routes: to and from the wire, to and from Lua tables,
 * and from the avatar service's message. Most cases start from avatar 42 of the sample start-load,
 * change or convert it, and compare either single fields or the whole encoded form as hex text.
 * Lua results are published as the global "t" and then read back through expressions. The table
 * that names technique ids is shared static state, so a test installs it where needed and the
 * fixture clears it afterwards.
 */
#include "library/dev/src/nfw/AvatarCharacteristics.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/nfw/testing/BodyBuilder.h"
#include "library/dev/src/nfw/testing/TestSport.h"
#include "library/dev/src/nfw/tests/support/LuaTables.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using NFW::Common::AvatarCharacteristics;
using NFW::Common::HealthState;
using NFWTEST::BodyBuilder;

// Encodes the record and gives the bytes as hex, so one text comparison covers every field that is
// written and a mismatch is readable in the test output.
std::string Wire(const AvatarCharacteristics& avatar)
{
    NET::Serializer::OArchive ar;
    ar & avatar;
    return NFWTEST::ToHex(NET::Serializer::GetData(ar));
}

// Gives the text of the exception that stopped the read, or an empty text when the whole record
// was read. The avatar is passed in by reference and may be partly filled after a failure.
std::string ReadFailure(const NET::Data& body, AvatarCharacteristics& avatar)
{
    try {
        NET::Serializer::IArchive ar(body);
        ar & avatar;
    } catch (const NET::Serializer::Exception& exception) {
        return exception.what();
    }
    return "";
}

// A default avatar up to its buff count, then the given buff bytes.
BodyBuilder AvatarWithOneBuff()
{
    // The strings after the id are name, gender, head and hair. Level and sport level are 1, as in
    // a default record.
    BodyBuilder body;
    body.U32(42).String("").String("M").String("").String("").U32(0).F32(0).U32(1).U32(1).U32(0);
    // The last of these four is the inventory's count; a test below writes 1 there to put a slot
    // after it.
    body.U32(0).U32(0).U32(0).U32(0);
    // Current and maximum health, regeneration, health state and malus. The two F64 values are the
    // ones that need alignment.
    body.S32(0).S32(0).F64(0).S32(0).F64(0);
    body.U32(1);
    return body;
}

// Gives each test its own Lua state and log capture. The bimap is static and outlives the fixture
// object, so without the clearing in TearDown a test that expects no bimap would depend on which
// test ran before it.
class AvatarCharacteristicsTest : public ::testing::Test
{
protected:
    void TearDown() override { MESSAGE::AvatarCharacteristicsMessage::ClearBimap(); }

    static void InstallBimap()
    {
        // Only the third table is filled, with the technique names. Ids 1 and 2 are the bonus keys
        // on avatar 42's hat, so they resolve to Speed and Stamina; Power has no counterpart in
        // the sample.
        MESSAGE::AvatarCharacteristicsMessage::SetBimap(std::make_unique<MESSAGE::AvatarBiMap>(
            MESSAGE::AvatarBiMap::NameToId{}, MESSAGE::AvatarBiMap::NameToId{},
            MESSAGE::AvatarBiMap::NameToId{{"Speed", 1}, {"Stamina", 2}, {"Power", 3}}));
    }

    AvatarCharacteristics FromLua(const std::string& expression)
    {
        // Starts from a default record, so a field the expression leaves out shows its default.
        AvatarCharacteristics avatar;
        avatar.CreateFromLua(lua.Eval(expression));
        return avatar;
    }
    LuaPlus::LuaObject ToLua(const AvatarCharacteristics& avatar)
    {
        LuaPlus::LuaObject table = lua.NewTable();
        avatar.ToLua(table);
        // Published under "t", replacing the table of an earlier call, so expressions evaluated
        // afterwards see the latest conversion.
        lua.Publish("t", table);
        return table;
    }

    NFWTEST::LuaTables lua;
    TST::LogCapture log;
};

TEST_F(AvatarCharacteristicsTest, WireFormKeepsEveryFieldAndItsPadding)
{
    // Copied by value: the start-load is a temporary that ends with this statement, and a
    // reference into its map would dangle.
    const AvatarCharacteristics written = NFWTEST::TwoAvatarStartLoad().avatars.at(42);
    NET::Serializer::OArchive out;
    out & written;
    AvatarCharacteristics read;
    NET::Serializer::IArchive in(NET::Serializer::GetData(out));
    in & read;
    EXPECT_EQ(Wire(read), Wire(written));
    // Equal encodings speak only for what the archive writes, so two fields are also compared
    // directly.
    EXPECT_EQ(read.tricks, written.tricks);
    EXPECT_EQ(read.regeneration, 1.5);

    // A default record as the peer writes it: regeneration and the malus
    // each start at a multiple of 8.
    const std::string expected = NFWTEST::ToHex(AvatarWithOneBuff().Build());
    AvatarCharacteristics plain;
    plain.id = 42;
    const std::string wire = Wire(plain);
    // Both texts end in the four-byte buff count, 1 in the built body and 0 in the default record,
    // so the tail is left out. Four bytes as hex pairs with single separators take 4 * 2 + 3 = 11
    // characters.
    EXPECT_EQ(wire.substr(0, wire.size() - 11), expected.substr(0, expected.size() - 11));
}

// The failure names the type whose read ran out of bytes, so each cut shows which field the reader
// had reached. A change in the order or width of the fields changes these texts.
TEST_F(AvatarCharacteristicsTest, ABuffCutShortFailsAsTheFieldItEndsIn)
{
    struct Row
    {
        const char* name;
        std::function<void(BodyBuilder&)> buff;
        const char* failure;
    };
    // The first row ends where the avatar id is due, the second leaves two of the origin's four
    // bytes, and the third stops where the last 64-bit value should start.
    const Row rows[] = {
        {"cut after typeCode", [](BodyBuilder& b) { b.S64(1).S64(2).String("XP"); }, "Read Failed: S32"},
        {"cut inside the origin", [](BodyBuilder& b) { b.S64(1).S64(2).String("XP").S32(42).U16(3); },
         "Read Failed: S32"},
        {"cut before the date",
         [](BodyBuilder& b) {
             b.S64(1).S64(2).String("XP").S32(42).S32(3).String("G").S32(1).S32(2).S32(3).S32(4).S32(5).S32(6).S32(7);
         },
         "Read Failed: S64"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BodyBuilder body = AvatarWithOneBuff();
        row.buff(body);
        AvatarCharacteristics avatar;
        EXPECT_EQ(ReadFailure(body.Build(), avatar), row.failure);
    }
    // An item that ends inside its binding behaviour.
    BodyBuilder slot;
    slot.U32(42).String("").String("M").String("").String("").U32(0).F32(0).U32(1).U32(1).U32(0);
    slot.U32(0).U32(0).U32(0).U32(1);
    // The closing U16 gives the binding behaviour two of its four bytes.
    slot.S32(1).S32(2).String("Hat").Bool(true).S32(0).S64(5).S32(1).Bool(true).S32(0).S32(0).S64(0).S64(0)
        .U32(0).S64(77).Bool(false).Bool(false).U16(2);
    AvatarCharacteristics avatar;
    EXPECT_EQ(ReadFailure(slot.Build(), avatar), "Read Failed: S32");
    // Here two bytes stand where the count of a map is due, and the failure names the container
    // instead of a number type.
    EXPECT_EQ(ReadFailure(BodyBuilder().U32(1).String("").String("").String("").String("").U32(0).F32(0).U32(1)
                              .U32(1).U32(0).U16(1).Build(),
                          avatar),
              "Read Failed: std::map");
}

// A record without a slot number shows 9 in Lua, while a set number such as 4 passes through as it
// is.
TEST_F(AvatarCharacteristicsTest, TrickSlotsShowNineWhenUnset)
{
    AvatarCharacteristics avatar;
    ToLua(avatar);
    EXPECT_EQ(lua.Eval("t.NumberOfTrickSlots").GetNumber(), 9);
    avatar.numberOfTrickSlots = 4;
    ToLua(avatar);
    EXPECT_EQ(lua.Eval("t.NumberOfTrickSlots").GetNumber(), 4);
}

// Mixes usable entries with ones that must be dropped: the buff 'x', the Shoes whose typeId is a
// text, the inventory key 3 and the trick key x. What remains is one buff, one slot and two
// tricks.
TEST_F(AvatarCharacteristicsTest, LuaTablesFillTheRecord)
{
    const AvatarCharacteristics avatar = FromLua(
        "{ id = 42.7, Name = 'Bo', Gender = 'F', Head = 'h', Hair = 'r', Height = 180, Build = 0.25, Level = 7, "
        "SportLevel = 3, NumberOfTrickSlots = 5, Techniques = { Speed = 3 }, "
        "Health = { healthState = 'TIRED_3', healthMalus = 0.5, currentHealth = 60, maxHealth = 90 }, "
        "Buffs = { { AvatarId = 42, BuffOrigin = 2, GoodTypeCode = 'XP_BOOST', XpPercentageGain = 20, "
        "DurationLeft = 60 }, 'x' }, "
        "Inventory = { Hat = { typeId = 5 }, Shoes = { typeId = 'x' }, [3] = { typeId = 6 } }, "
        "Tricks = { [1] = 2, [3] = 4, x = 5 } }");
    // The fraction is cut off: 42.7 gives 42.
    EXPECT_EQ(avatar.id, 42u);
    EXPECT_EQ(avatar.gender, "F");
    EXPECT_EQ(avatar.height, 180u);
    EXPECT_EQ(avatar.build, 0.25f);
    EXPECT_EQ(avatar.numberOfTrickSlots, 5u);
    // Techniques in the table are not taken over, although Speed is given.
    EXPECT_TRUE(avatar.techniques.empty());
    EXPECT_EQ(avatar.healthState, HealthState::TIRED_3);
    EXPECT_EQ(static_cast<int>(avatar.healthState), 4);
    EXPECT_EQ(avatar.currentHealth, 60);
    // Regeneration is not among the Health keys given, so it stays 0.
    EXPECT_EQ(avatar.regeneration, 0.0);
    ASSERT_EQ(avatar.buffs.size(), 1u);
    // The Lua key GoodTypeCode fills TypeCode; the record's own GoodTypeCode stays empty. Written
    // back to Lua, the value therefore appears under TypeCode.
    EXPECT_EQ(avatar.buffs[0].TypeCode, "XP_BOOST");
    EXPECT_EQ(avatar.buffs[0].GoodTypeCode, "");
    EXPECT_EQ(static_cast<int>(avatar.buffs[0].BuffOrigin), 2);
    ASSERT_EQ(avatar.inventory.size(), 1u);
    EXPECT_EQ(avatar.inventory[0].type, "Hat");
    // The table gives only a typeId; the slot's flag and the item's installed mark are set by the
    // reading itself.
    EXPECT_TRUE(avatar.inventory[0].flag);
    EXPECT_TRUE(avatar.inventory[0].equippedItem.installed);
    EXPECT_EQ(avatar.inventory[0].equippedItem.typeId, 5);
    EXPECT_EQ(avatar.tricks, (std::map<std::uint32_t, std::uint32_t>{{1, 2}, {3, 4}}));

    ToLua(avatar);
    EXPECT_EQ(lua.Eval("t.Buffs[1].TypeCode").ToString(), "XP_BOOST");
    EXPECT_EQ(lua.Eval("t.Buffs[1].GoodTypeCode").ToString(), "");
    EXPECT_EQ(lua.Eval("t.Buffs[1].BuffOriginString").ToString(), "BUFF_CERTIFICATE");
    EXPECT_EQ(lua.Eval("t.Health.healthState").ToString(), "TIRED_3");
    EXPECT_EQ(lua.Eval("t.Inventory.Hat.typeId").GetNumber(), 5);
    EXPECT_EQ(lua.Eval("t.Tricks[3]").GetNumber(), 4);
}

TEST_F(AvatarCharacteristicsTest, AnInventoryEntryThatIsNoTableIsLoggedAndSkipped)
{
    const AvatarCharacteristics avatar = FromLua("{ Inventory = { Hat = 5 } }");
    EXPECT_TRUE(avatar.inventory.empty());
    EXPECT_TRUE(log.Contains("Item unknown on slot Hat is not found, it wont be used.", "ERROR", "Quarrow.NFW"));
}

// Starts from a filled record, so a wrongly typed key that reset a field to its default would
// show. The number 1 is not accepted as a name, nor the text '5' as a typeId, although Lua itself
// can convert both.
TEST_F(AvatarCharacteristicsTest, KeysOfTheWrongTypeChangeNothing)
{
    const AvatarCharacteristics reference = NFWTEST::TwoAvatarStartLoad().avatars.at(42);
    AvatarCharacteristics avatar = reference;
    avatar.CreateFromLua(lua.Eval(
        "{ id = 'x', Name = 1, Gender = 2, Head = {}, Hair = true, Height = 'h', Build = 'b', Level = {}, "
        "SportLevel = 'l', NumberOfTrickSlots = 'n', "
        "Health = { healthState = 'WEARY', healthMalus = 'm', currentHealth = 'c', maxHealth = false }, "
        "Buffs = { 1, 'b' }, Inventory = { [1] = { typeId = 3 }, Hat = { typeId = '5' } }, "
        "Tricks = { x = 1, [2] = 'y' } }"));
    EXPECT_EQ(Wire(avatar), Wire(reference));
    // A whole section that is no table is passed over, and the buffs, inventory and tricks already
    // there remain.
    avatar.CreateFromLua(lua.Eval("{ Health = 1, Buffs = 2, Inventory = 3, Tricks = 4 }"));
    EXPECT_EQ(Wire(avatar), Wire(reference));
}

// State 8 and origin 7 have no name. The origin still reaches Lua as a number and only its text is
// nil; a slot without an item gets no entry at all.
TEST_F(AvatarCharacteristicsTest, ValuesWithoutANameReachLuaAsNil)
{
    AvatarCharacteristics avatar;
    avatar.healthState = static_cast<HealthState>(8);
    JavaNET::BuffService::Buff buff;
    buff.BuffOrigin = static_cast<JavaNET::BuffService::BuffOriginKind>(7);
    avatar.AddBuff(buff);
    JavaNET::InventoryService::Slot empty;
    empty.type = "Gloves";
    avatar.inventory.push_back(empty);
    ToLua(avatar);
    EXPECT_TRUE(lua.Eval("t.Health.healthState").IsNil());
    EXPECT_EQ(lua.Eval("t.Buffs[1].BuffOrigin").GetNumber(), 7);
    EXPECT_TRUE(lua.Eval("t.Buffs[1].BuffOriginString").IsNil());
    EXPECT_TRUE(lua.Eval("t.Inventory.Gloves").IsNil());
}

TEST_F(AvatarCharacteristicsTest, BonusesAreNamedThroughTheBimap)
{
    AvatarCharacteristics avatar = NFWTEST::TwoAvatarStartLoad().avatars.at(42);
    // Id 99 is not in the bimap; the named bonuses beside it must still come through.
    avatar.inventory[0].equippedItem.bonuses[99] = 4;
    ToLua(avatar);
    // Without a bimap the bonuses table is there but empty; indexing into a missing one would
    // raise a Lua error here.
    EXPECT_TRUE(lua.Eval("next(t.Inventory.Hat.bonuses) == nil").GetBoolean());
    InstallBimap();
    ToLua(avatar);
    EXPECT_EQ(lua.Eval("t.Inventory.Hat.bonuses.Speed").GetNumber(), 10);
    EXPECT_EQ(lua.Eval("t.Inventory.Hat.bonuses.Stamina").GetNumber(), -3);
    EXPECT_EQ(lua.Eval("t.Inventory.Hat.typeId").GetNumber(), 77);
}

// Three slots are set up in order: Gloves without an item but with a bonus, then the Hat, then
// Shoes holding a copy of the Hat's item. The order matters, since the first slot that holds an
// item gets the value.
TEST_F(AvatarCharacteristicsTest, TechniqueBonusesGoToTheFirstSlotWithAnItem)
{
    AvatarCharacteristics avatar = NFWTEST::TwoAvatarStartLoad().avatars.at(42);
    JavaNET::InventoryService::Slot empty;
    empty.type = "Gloves";
    empty.equippedItem.bonuses = {{3, 8}};
    avatar.inventory.insert(avatar.inventory.begin(), empty);
    JavaNET::InventoryService::Slot second = avatar.inventory[1];
    second.type = "Shoes";
    avatar.inventory.push_back(second);

    const AvatarCharacteristics before = avatar;
    // Called before the bimap is installed: the record must stay byte for byte the same and a
    // warning must be logged.
    avatar.SetTechniqueBonuses(6);
    EXPECT_EQ(Wire(avatar), Wire(before));
    EXPECT_TRUE(log.Contains("No avatar bimap found: the technique bonuses of avatar 42 are left as they were", "WARN",
                             "Quarrow.NFW"));

    InstallBimap();
    avatar.SetTechniqueBonuses(6);
    // The Gloves keep {3: 8} because they hold no item. The Hat's bonuses, 10 and -3, both become
    // 6, and those of the Shoes become 0, so the value counts once.
    EXPECT_EQ(avatar.inventory[0].equippedItem.bonuses, (std::map<std::int32_t, std::int32_t>{{3, 8}}));
    EXPECT_EQ(avatar.inventory[1].equippedItem.bonuses, (std::map<std::int32_t, std::int32_t>{{1, 6}, {2, 6}}));
    EXPECT_EQ(avatar.inventory[2].equippedItem.bonuses, (std::map<std::int32_t, std::int32_t>{{1, 0}, {2, 0}}));

    avatar.SetAllTechniques(11);
    // Only techniques the avatar already has are set; Power is in the bimap but is not added.
    EXPECT_EQ(avatar.techniques, (std::map<std::string, std::uint32_t>{{"Speed", 11}, {"Stamina", 11}}));
}

TEST_F(AvatarCharacteristicsTest, BuffAndHealthOperations)
{
    AvatarCharacteristics avatar;
    JavaNET::BuffService::Buff buff;
    // The same buff object is changed and added three times, so the 5 goes into all three.
    buff.CharacsPercentageGain = 5;
    buff.TypeCode = "characs only";
    avatar.AddBuff(buff);
    buff.TypeCode = "xp";
    buff.XpPercentageGain = 1;
    avatar.AddBuff(buff);
    buff.TypeCode = "gold";
    // Set back to 0 so that the third buff can be kept for its gold gain alone.
    buff.XpPercentageGain = 0;
    buff.GoldPercentageGain = 2;
    avatar.AddBuff(buff);
    avatar.KeepGainBuffs();
    ASSERT_EQ(avatar.buffs.size(), 2u);
    EXPECT_EQ(avatar.buffs[0].TypeCode, "xp");
    EXPECT_EQ(avatar.buffs[1].TypeCode, "gold");
    // A kept buff loses its characteristics gain: the 5 it was added with is now 0.
    EXPECT_EQ(avatar.buffs[1].CharacsPercentageGain, 0);

    avatar.maxHealth = 90;
    avatar.currentHealth = 10;
    avatar.healthMalus = 0.5;
    avatar.healthState = HealthState::TIRED_6;
    // Fills health up to the avatar's own maximum, from 10 to 90, and clears both the malus and
    // the tired state.
    avatar.RestoreFullHealth();
    EXPECT_EQ(avatar.currentHealth, 90);
    EXPECT_EQ(avatar.healthMalus, 0.0);
    EXPECT_EQ(avatar.healthState, HealthState::HEALTHY);
}

TEST_F(AvatarCharacteristicsTest, TheAvatarServiceRecordGivesIdentityAndLooks)
{
    MESSAGE::AvatarCharacteristicsMessage message(42);
    message.name = "Bo";
    message.head = "h";
    message.hair = "r";
    message.height = 180;
    message.build = 0.75f;
    message.level = 9;
    // False stands for female in the message and becomes "F" in the record.
    message.SetGender(false);
    const AvatarCharacteristics avatar(message);
    EXPECT_EQ(avatar.id, 42u);
    EXPECT_EQ(avatar.name, "Bo");
    EXPECT_EQ(avatar.gender, "F");
    EXPECT_EQ(avatar.head, "h");
    EXPECT_EQ(avatar.height, 180u);
    EXPECT_EQ(avatar.build, 0.75f);
    EXPECT_EQ(avatar.level, 9u);
    // The sport level keeps its default of 1; the message's level 9 goes to level only.
    EXPECT_EQ(avatar.sportLevel, 1u);
}

} // namespace
