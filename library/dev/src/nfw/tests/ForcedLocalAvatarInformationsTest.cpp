// The forced local avatar information: read from the scripts' table and
// sent as 46 by "ForceAvatarCharacs".
#include <string>

#include <gtest/gtest.h>

#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/nfw/ForcedLocalAvatarInformations.h"
#include "library/dev/src/nfw/testing/BoundClient.h"
#include "library/dev/src/sys/Option.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Reads forced information from Lua text in a state of its own. The state is destroyed in the
// fixture's destructor, after the locals of the test body, so a client bound to it there is gone
// first.
class ForcedInformationsTest : public ::testing::Test
{
protected:
    ~ForcedInformationsTest() override { LuaPlus::LuaState::Destroy(lua); }

    // Assigns the table text to the global "t" and reads the record from that. A script that fails
    // is reported with its text but does not stop the test, and each call replaces the "t" of the
    // one before.
    NFW::Common::ForcedLocalAvatarInformationsMessage Read(const std::string& table)
    {
        EXPECT_EQ(lua->DoString(("t = " + table).c_str()), 0) << table;
        NFW::Common::ForcedLocalAvatarInformationsMessage forced;
        forced.FromLua(lua->GetGlobal("t"));
        return forced;
    }

    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    TST::LogCapture log;
};

// Follows one table along two paths, through the scripts' call on a bound client and through the
// record read directly, and expects the same bytes from both.
TEST_F(ForcedInformationsTest, IdAndNameAloneGiveTheDefaultsAndAreSent)
{
    NET::Initialize();
    TST::TempDir dir;
    SYS_Option options;
    options.Load(dir.WriteFile("a.cfg", "[Other]\nA = 1\n"));
    NFWTEST::BoundClient client;
    client.Initialize(nullptr, 3, lua, options);
    ASSERT_EQ(lua->DoString("GameEngine.Network:ForceAvatarCharacs({ id = 77, Name = 'Ann' })"), 0);
    ASSERT_EQ(client.SentBodies(46).size(), 1u);

    // The same table as in the script call above, so the body written from it can be compared with
    // the one sent.
    const auto forced = Read("{ id = 77, Name = 'Ann' }");
    EXPECT_TRUE(forced.valid);
    EXPECT_EQ(forced.characteristics.avatarId, 77u);
    EXPECT_EQ(forced.characteristics.name, "Ann");
    EXPECT_TRUE(forced.characteristics.male);
    // Health defaults to 1000 of 1000 and state 0, unlike the values a Health table would give.
    EXPECT_EQ(forced.currentHealth, 1000);
    EXPECT_EQ(forced.maxHealth, 1000);
    EXPECT_EQ(forced.healthState, 0);
    EXPECT_EQ(forced.activityStatistics.level, 1u);
    EXPECT_TRUE(forced.trickSlots.empty());
    EXPECT_TRUE(forced.inventory.empty());
    const NET::Data body = forced.Write();
    EXPECT_EQ(std::string(body.GetBytes(), body.GetSize()), client.SentBodies(46)[0]);
    EXPECT_EQ(std::string(body.GetBytes(), 4), std::string(4, '\0'));

    // A name that is not a text is left empty instead of read blindly.
    EXPECT_EQ(Read("{ id = 1, Name = 5 }").characteristics.name, "");
    // Even an empty table gives a valid record. An argument that is no table makes the script fail
    // instead, and the count of sent messages stays at 1.
    EXPECT_TRUE(Read("{}").valid);
    EXPECT_NE(lua->DoString("GameEngine.Network:ForceAvatarCharacs(3)"), 0);
    EXPECT_EQ(client.SentBodies(46).size(), 1u);
}

TEST_F(ForcedInformationsTest, GenderTricksHealthAndLevel)
{
    // Only the exact spelling 'Female' counts; in lower case it falls back to male.
    EXPECT_FALSE(Read("{ Name = 'a', Gender = 'Female' }").characteristics.male);
    EXPECT_TRUE(Read("{ Name = 'a', Gender = 'female' }").characteristics.male);

    // The list is as long as NumberOfTrickSlots says. With 2 slots, trick 1 fills the first, the
    // second stays {0, ""}, and trick 3 lies beyond the end and is dropped.
    const auto tricks = Read("{ Name = 'a', id = 5, NumberOfTrickSlots = 2, Tricks = { [1] = { typeId = 11, typeCode = "
                             "'FLIP' }, [3] = { typeId = 12, typeCode = 'SPIN' } } }");
    ASSERT_EQ(tricks.trickSlots.size(), 2u);
    EXPECT_EQ(tricks.trickSlots[0].first, 11);
    EXPECT_EQ(tricks.trickSlots[0].second, "FLIP");
    EXPECT_EQ(tricks.trickSlots[1].first, 0);
    EXPECT_EQ(tricks.trickSlots[1].second, "");
    EXPECT_EQ(tricks.activityStatistics.numberOfTrickSlots, 2u);
    // The statistics carry the avatar's id as their correlator.
    EXPECT_EQ(tricks.activityStatistics.correlator, 5u);
    // Without NumberOfTrickSlots there are no slots, so the trick given is not kept.
    EXPECT_TRUE(Read("{ Name = 'a', Tricks = { [1] = { typeId = 11, typeCode = 'F' } } }").trickSlots.empty());

    // The first %s is unquoted and so becomes a Lua number, while the second is a state name
    // inside quotes.
    const char* const health = "{ Name = 'a', Health = { currentHealth = %s, maxHealth = 900, regeneration = 1.5, "
                               "healthMalus = 0.25, healthState = '%s' } }";
    char text[256];
    std::snprintf(text, sizeof text, health, "50.5", "TIRED_2");
    const auto fractional = Read(text);
    // A current health with a fraction voids the rest of the table too: the maximum stays 1000
    // instead of 900 and regeneration 0 instead of 1.5.
    EXPECT_EQ(fractional.currentHealth, 1000);
    EXPECT_EQ(fractional.maxHealth, 1000);
    EXPECT_EQ(fractional.regeneration, 0.0);
    std::snprintf(text, sizeof text, health, "50", "TIRED_2");
    const auto tired = Read(text);
    EXPECT_EQ(tired.currentHealth, 50);
    EXPECT_EQ(tired.maxHealth, 900);
    EXPECT_EQ(tired.regeneration, 1.5);
    EXPECT_EQ(tired.healthMalus, 0.25);
    // The name TIRED_2 is stored as its number, 3; a name that is not known gives 8.
    EXPECT_EQ(tired.healthState, 3);
    std::snprintf(text, sizeof text, health, "50", "SLEEPY");
    EXPECT_EQ(Read(text).healthState, 8);

    // SportLevel wins over Level and loses its fraction, 7.9 becoming 7. Level is used only when
    // SportLevel is absent.
    EXPECT_EQ(Read("{ Name = 'a', SportLevel = 7.9, Level = 3 }").activityStatistics.level, 7u);
    EXPECT_EQ(Read("{ Name = 'a', Level = 3 }").activityStatistics.level, 3u);
    // The technique entries have a fraction, a numeric key and a text value. No expectation reads
    // them; they must only leave the looks beside them intact.
    const auto looks = Read("{ Name = 'a', Height = 180.7, Weight = 70, Build = 0.5, Hair = 'h', "
                            "Techniques = { Lob = 2.5, [3] = 1, Smash = 'x' } }");
    EXPECT_EQ(looks.characteristics.height, 180u);
    EXPECT_EQ(looks.characteristics.weight, 70u);
    EXPECT_FLOAT_EQ(looks.characteristics.build, 0.5f);
}

// Of four entries only the Racket has a table with a numeric typeId and is kept. 4294967297 is
// 2^32 + 1, so its low 32 bits give 1.
TEST_F(ForcedInformationsTest, InventoryEntries)
{
    const auto forced = Read("{ Name = 'a', id = 9, Inventory = { Racket = { typeId = 4294967297 }, Shoes = 'SHOE_1', "
                             "Hat = 12, Bag = { typeId = 'x' } } }");
    ASSERT_EQ(forced.inventory.size(), 1u);
    EXPECT_EQ(forced.inventory[0].type, "Racket");
    EXPECT_TRUE(forced.inventory[0].flag);
    EXPECT_EQ(forced.inventory[0].equippedItem.typeId, 1); // the low 32 bits
    EXPECT_TRUE(forced.inventory[0].equippedItem.installed);
    // The two refusals differ: a text in place of a table gives two errors, one naming the item
    // and one the slot, while a number gives the slot error alone.
    EXPECT_EQ(log.Count(" item SHOE_1 on slot Shoes is not Item V2 compatible, it wont be used...", "ERROR"), 1);
    EXPECT_EQ(log.Count(" Avatar 9 item unknown on slot Shoes is not found, it wont be used...", "ERROR"), 1);
    EXPECT_EQ(log.Count(" Avatar 9 item unknown on slot Hat is not found, it wont be used...", "ERROR"), 1);
    int lines = 0;
    for (const TST::LogEntry& entry : log.Entries())
        lines += entry.level == "ERROR";
    // Two errors for the Shoes and one for the Hat make three, so the Bag, a table with an
    // unusable typeId, is dropped without an error.
    EXPECT_EQ(lines, 3);
}

} // namespace
