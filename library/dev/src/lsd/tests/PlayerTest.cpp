// The local player: highlighting, clicks through "PlayerClick", the click
// and listener components on the player's element.
#include "library/dev/src/lsd/Player.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/ipt/Command.h"
#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/ipt/CommandParser.h"
#include "library/dev/src/ipt/tests/support/TestInput.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/ElementLua.h"
#include "library/dev/src/lsd/PickingHandler.h"
#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/xml/Parser.h"

namespace {

using LSD::Key::IsHighlighted;

// Each test gets a fresh Lua state, an element world and a temporary directory as file search
// root. Tests declare their elements and picking handler before the player, so the player is
// destroyed first, while everything it points at still exists. Those locals are gone before
// TearDown destroys the Lua state.
class PlayerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { XML::Initialize(); }
    void SetUp() override
    {
        state = LUA::CreateGlobalState();
        computations.state = state;
        world.definition.CreateLuaTable(state);
        ASSERT_EQ(state->DoString("All = {} clicks = ''"), 0);
        all = state->GetGlobal("All");
        // Stands in for the click script. Each run appends "source>target " to the global clicks,
        // so one string shows who clicked what, how often and in which order, such as "avatar>door
        // ".
        dir.WriteFile("Scripts/OnClick.lua", "clicks = clicks .. srcElement:GetName() .. '>' .. dstElement:GetName() .. ' '\n");
        SYS::MultiFileSystem::Instance().AddSearchRoot(dir.Path());
        // Picking is on for all tests here; the click table overwrites the value row by row.
        world.parameters[LSD::Parameters::EnablePicking] = LSD::Parameters::Value::Of(true);
    }
    void TearDown() override
    {
        // The table reference goes before the state it belongs to is destroyed. The search roots,
        // the default file system and the metatable caches are process-wide, so they are put back
        // for the next test, which builds a new state.
        all.Reset();
        SYS::MultiFileSystem::Instance().Reset();
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
        LUA::DestroyGlobalState();
        LUA::ResetMetatableCaches();
    }
    // Builds an element on the shared world and hands it the All table. The definition's Lua table
    // must already exist, which SetUp sees to. The caller owns the result and has to drop it
    // before TearDown.
    std::unique_ptr<LSDTest::TestElement> Enter(const std::string& name)
    {
        std::unique_ptr<LSDTest::TestElement> element(
            new LSDTest::TestElement(&world.parameters, &computations, &world.render));
        element->SetElementName(name);
        element->Initialize(world.definition);
        element->InitLuaObject(all);
        return element;
    }
    // Reads the global afresh on each call, so it shows whatever the script has appended so far.
    std::string Clicks() { return state->GetGlobal("clicks").GetString(); }

    TST::TempDir dir;
    LSDTest::ElementWorld world;
    LSDTest::FakeComputations computations;
    LuaPlus::LuaState* state = nullptr;
    LuaPlus::LuaObject all;
};

TEST_F(PlayerTest, HighlightFollowsThePointerAndTheSwitch)
{
    std::unique_ptr<LSDTest::TestElement> crate = Enter("crate");
    std::unique_ptr<LSDTest::TestElement> door = Enter("door");
    LSD::PickingHandler picking;
    LSD::Player player(&world.parameters);
    player.RegisterWith(&picking);

    TST::LogCapture log;
    picking.SetPickedElement(crate.get());
    EXPECT_EQ(player.GetPointedElement(), crate.get());
    EXPECT_EQ(crate->GetAttribute(IsHighlighted), 1.0);
    char line[128];
    // The log line carries the address cut to unsigned, so the expected text is built with the
    // same cast. On a 64-bit platform that leaves the low 32 bits.
    std::snprintf(line, sizeof line, "Pointed element: crate (0x%x)",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(crate.get())));
    EXPECT_TRUE(log.Contains(line, "DEBUG")) << log.Dump();

    // Turned off while pointing: cleared at once, and nothing changes after.
    player.SetHighlightPointed(false);
    EXPECT_EQ(crate->GetAttribute(IsHighlighted), 0.0);
    // With the switch off the player still follows the pointer: door becomes the pointed element
    // but its highlight stays 0.
    picking.SetPickedElement(door.get());
    EXPECT_TRUE(log.Contains("No pointed element", "DEBUG"));
    EXPECT_EQ(player.GetPointedElement(), door.get());
    EXPECT_EQ(door->GetAttribute(IsHighlighted), 0.0);
    crate->SetAttribute(IsHighlighted, 1.0);
    picking.SetPickedElement(nullptr);
    EXPECT_EQ(player.GetPointedElement(), nullptr);
    EXPECT_EQ(crate->GetAttribute(IsHighlighted), 1.0);

    // Turned on while pointing: set at once; leaving clears it.
    picking.SetPickedElement(door.get());
    player.SetHighlightPointed(true);
    EXPECT_EQ(door->GetAttribute(IsHighlighted), 1.0);
    picking.ClearPickedElement();
    EXPECT_EQ(door->GetAttribute(IsHighlighted), 0.0);
    player.SetHighlightPointed(false);
    EXPECT_FALSE(player.IsHighlightPointed());
}

TEST_F(PlayerTest, RegistrationHearsThePointedElementAndDestructionLeaves)
{
    std::unique_ptr<LSDTest::TestElement> crate = Enter("crate");
    LSD::PickingHandler picking;
    // The element is picked before the player exists, so the player can learn of it only from the
    // catch-up call made on registration.
    picking.SetPickedElement(crate.get());
    {
        // The inner scope destroys the player while the handler and the element live on. Had the
        // destructor not left the observer list, the calls after the scope would reach a dead
        // object.
        LSD::Player player(&world.parameters);
        player.RegisterWith(&picking);
        EXPECT_EQ(player.GetPointedElement(), crate.get());
        EXPECT_EQ(crate->GetAttribute(IsHighlighted), 1.0);
    }
    // The destroyed player is no longer told.
    picking.ClearPickedElement();
    picking.SetPickedElement(crate.get());
    picking.SelectPickedElement();
}

// The first row meets every condition and clicks. Each further row takes away exactly one, so a
// failing row names the condition that was ignored.
TEST_F(PlayerTest, ClickSelectsOnlyWhenEverythingHolds)
{
    TST::TestInput input;
    IPT::CommandParser parser;
    ASSERT_TRUE(parser.LoadFile(std::string(LUMEN_TEST_DATA_DIR) + "/PlayerCommands.xml"));
    const int32_t kSpace = 57;

    const struct
    {
        const char* what;
        bool hasPlayer, pointing, picking, pressed, bound;
        bool clicked;
    } cases[] = {
        {"all", true, true, true, true, true, true},
        {"no player element", false, true, true, true, true, false},
        {"nothing pointed", true, false, true, true, true, false},
        {"picking off", true, true, false, true, true, false},
        {"not pressed", true, true, true, false, true, false},
        {"commands not bound", true, true, true, true, false, false},
    };
    // The time runs on over the rows, 1016, 1032 and so forth, because one input object serves
    // them all and must not see time stand still.
    uint32_t now = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clicks of the row before are wiped, otherwise a row that expects none would still read
        // "avatar>door ".
        ASSERT_EQ(state->DoString("clicks = ''"), 0);
        std::unique_ptr<LSDTest::TestElement> avatar = Enter("avatar");
        std::unique_ptr<LSDTest::TestElement> door = Enter("door");
        world.parameters[LSD::Parameters::EnablePicking] = LSD::Parameters::Value::Of(c.picking);
        LSD::PickingHandler picking;
        LSD::Player player(&world.parameters);
        player.RegisterWith(&picking);
        // Each row has its own player, so a row that skips this leaves a player with no commands
        // at all, even though the parser has been loaded.
        if (c.bound)
            player.BindCommands(parser);
        if (c.hasPlayer)
            player.SetPlayerElement(avatar.get());
        if (c.pointing)
            picking.SetPickedElement(door.get());
        // The key state is set before the frame begins and the player is updated inside the frame,
        // so Update sees the key as this row wants it.
        input.Hold(kSpace, c.pressed);
        input.BeginFrame(now += 16);
        player.Update();
        input.EndFrame();
        EXPECT_EQ(Clicks(), c.clicked ? "avatar>door " : "");
        // Detaches the element while it is still alive, before the row's locals are destroyed.
        player.SetPlayerElement(nullptr);
    }
    // The last row holds the key down, so it is let go before the input object ends.
    input.Hold(kSpace, false);
}

TEST_F(PlayerTest, CommandsComeFromThePlayerCategory)
{
    TST::TestInput input;
    IPT::CommandParser parser;
    ASSERT_TRUE(parser.LoadFile(std::string(LUMEN_TEST_DATA_DIR) + "/PlayerCommands.xml"));
    LSD::Player player(&world.parameters);
    player.BindCommands(parser);
    ASSERT_NE(player.GetCategory(), nullptr);
    EXPECT_EQ(player.GetCategory()->GetName(), "PLAYER");
    EXPECT_TRUE(player.GetCategory()->HasBinaryCommand("PlayerClick"));
    EXPECT_FALSE(player.GetCategory()->HasBinaryCommand("Jump"));
    // Binding again over an existing binding is allowed and is not counted: a single release still
    // leaves no category.
    player.BindCommands(parser);
    player.ReleaseCommands();
    EXPECT_EQ(player.GetCategory(), nullptr);
}

TEST_F(PlayerTest, ThePlayerElementCarriesTheClickAndListenerComponents)
{
    std::unique_ptr<LSDTest::TestElement> first = Enter("first");
    std::unique_ptr<LSDTest::TestElement> second = Enter("second");
    LSD::Player player(&world.parameters);
    player.SetPlayerElement(first.get());
    EXPECT_NE(first->GetComponent("CanClickElement"), nullptr);
    // The click component comes with being the player element; the listener component needs its
    // own switch as well.
    EXPECT_EQ(first->GetComponent("SoundListenerFollow"), nullptr);

    player.SetSoundListenerFollowsPlayer(true);
    EXPECT_NE(first->GetComponent("SoundListenerFollow"), nullptr);
    // Changing the player element moves both components: they leave the first element and appear
    // on the second, with the listener switch still on.
    player.SetPlayerElement(second.get());
    for (const char* name : {"CanClickElement", "SoundListenerFollow"}) {
        EXPECT_EQ(first->GetComponent(name), nullptr) << name;
        EXPECT_NE(second->GetComponent(name), nullptr) << name;
    }
    // Turning the switch off removes the listener component at once and must leave the click
    // component in place.
    player.SetSoundListenerFollowsPlayer(false);
    EXPECT_EQ(second->GetComponent("SoundListenerFollow"), nullptr);
    EXPECT_NE(second->GetComponent("CanClickElement"), nullptr);

    // A selection reaches the click script without any input.
    player.OnElementSelected(first.get());
    // A selection also makes the element the pointed one, although this player was never
    // registered with a picking handler.
    EXPECT_EQ(player.GetPointedElement(), first.get());
    EXPECT_EQ(Clicks(), "second>first ");
    player.SetPlayerElement(nullptr);
    EXPECT_EQ(second->GetComponent("CanClickElement"), nullptr);
    // Without a player element there is no source for a click, so the text stays as it was.
    player.OnElementSelected(first.get());
    EXPECT_EQ(Clicks(), "second>first ");
}

TEST_F(PlayerTest, MovementFlagsReadZeroInAFrameWithoutMovement)
{
    std::unique_ptr<LSDTest::TestElement> avatar = Enter("avatar");
    LSD::Player player(&world.parameters);
    player.Update(); // no player element: nothing to clear
    player.SetPlayerElement(avatar.get());
    const SYS::Symbol flags[] = {LSD::Key::IsWalkingForward, LSD::Key::IsWalkingBackward, LSD::Key::IsRotatingRight,
                                 LSD::Key::IsRotatingLeft, LSD::Key::IsWalking};
    // All flags are raised by hand. No commands are bound and no movement is asked for, so a
    // single Update has to bring every one of them back to 0.
    for (const SYS::Symbol& flag : flags)
        avatar->SetAttribute(flag, 1.0);
    player.Update();
    for (const SYS::Symbol& flag : flags)
        EXPECT_EQ(avatar->GetAttribute(flag), 0.0) << flag.ToString();
}

} // namespace
