/*
 * Checks how an initializer orders, starts and releases its components, which command line options
 * it takes, and which standard components and directory aliases it registers. Recording components
 * append their steps to a journal vector owned by the test, so comparing the journal with a
 * literal list proves both the steps and their order. The start tests fill the component list
 * through a register hook that runs inside Start, while the tests of the standard list and the
 * aliases call the registration methods directly and never start.
 */
#include "library/dev/src/gaf/GameInitializer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gaf/BaseInitializer.h"
#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/testsupport/LogCapture.h"

using GAFTest::RecordingComponent;
using GAFTest::TestInitializer;

namespace {

// Keeps the list order, so a single comparison checks membership and order together and prints
// readable names when it fails.
std::vector<std::string> Names(const std::vector<GAF::InitializableComponent*>& components)
{
    std::vector<std::string> names;
    for (const GAF::InitializableComponent* component : components)
        names.emplace_back(component->GetName());
    return names;
}

// The standard list without starting it.
class StandardListInitializer : public GAF::GameInitializer
{
public:
    // The tests that use this class stop after registration, so a null engine is enough.
    GAF::GameEngine* CreateGameEngine() override { return nullptr; }
};

} // namespace

TEST(GameInitializerTest, StartsByPriorityThenRegistrationAndReleasesInReverse)
{
    std::vector<std::string> journal;
    // The option carries the component's name as its prefix: A reports the value as "read A a",
    // while the others find nothing and report only their names.
    TestInitializer initializer({"brisk", "--A-option=a"});
    initializer.registerHook = [&journal](TestInitializer& self) {
        // A lower number starts earlier. C with 50 comes first, A and B tie at 100 and keep their
        // registration order, and D with 1000 comes last.
        self.RegisterComponent(new RecordingComponent("A", 100, journal));
        self.RegisterComponent(new RecordingComponent("B", 100, journal));
        self.RegisterComponent(new RecordingComponent("C", 50, journal));
        self.RegisterComponent(new RecordingComponent("D", 1000, journal));
    };
    ASSERT_TRUE(initializer.Start());
    // Each component reads its options right before it initializes.
    EXPECT_EQ(journal, (std::vector<std::string>{"read C", "init C", "read A a", "init A", "read B", "init B",
                                                 "read D", "init D"}));
    // Emptied so that the next comparison sees the release steps alone.
    journal.clear();
    initializer.ReleaseComponents();
    EXPECT_EQ(journal, (std::vector<std::string>{"release D", "release B", "release A", "release C"}));
}

TEST(GameInitializerTest, FailingComponentStopsTheStartButIsReleased)
{
    std::vector<std::string> journal;
    TestInitializer initializer;
    initializer.registerHook = [&journal](TestInitializer& self) {
        self.RegisterComponent(new RecordingComponent("A", 100, journal));
        // The trailing false makes this component's initialization fail. It sits between A and B
        // at the same priority, so one component comes before the failure and one after it.
        self.RegisterComponent(new RecordingComponent("X", 100, journal, false));
        self.RegisterComponent(new RecordingComponent("B", 100, journal));
    };
    TST::LogCapture capture;
    EXPECT_FALSE(initializer.Start());
    EXPECT_TRUE(capture.Contains("Could not initialize component X", "ERROR", "Quarrow.GAF")) << capture.Dump();
    EXPECT_FALSE(capture.Contains("Component X initialized"));
    EXPECT_TRUE(capture.Contains("Component A initialized", "DEBUG"));
    EXPECT_EQ(capture.Find("Could not initialize component X")->source, "GameInitializer");
    EXPECT_EQ(journal, (std::vector<std::string>{"read A", "init A", "read X", "init X"}));
    journal.clear();
    initializer.ReleaseComponents();
    // B was neither read nor initialized, yet it is released as well: the release walks the whole
    // registered list backwards, so a component must cope with a release that no initialization
    // preceded.
    EXPECT_EQ(journal, (std::vector<std::string>{"release B", "release X", "release A"}));
    EXPECT_TRUE(capture.Contains("Releasing X component", "DEBUG"));
}

TEST(GameInitializerTest, FirstTimeInitStartsNoComponent)
{
    std::vector<std::string> journal;
    TestInitializer initializer({"brisk", "--firsttimeinit"});
    initializer.registerHook = [&journal](TestInitializer& self) {
        self.RegisterComponent(new RecordingComponent("A", 100, journal));
    };
    EXPECT_TRUE(initializer.Start());
    EXPECT_TRUE(journal.empty());
    // The list itself is empty, not just the journal: A was not left registered for a later
    // release either.
    EXPECT_TRUE(initializer.GetComponents().empty());
}

TEST(GameInitializerTest, CommandLineOptionsOfTheInitializer)
{
    TestInitializer defaults;
    ASSERT_TRUE(defaults.Start());
    EXPECT_EQ(defaults.GetConfigFileName(), "brisk.cfg");
    EXPECT_EQ(defaults.GetDataDirectory(), ".");

    // Here the values follow as separate arguments. The backslashes of the configuration path come
    // back as forward slashes.
    TestInitializer given({"brisk", "--briskcfg", "configs\\test\\my.cfg", "--datadir", "../data"});
    ASSERT_TRUE(given.Start());
    EXPECT_EQ(given.GetConfigFileName(), "configs/test/my.cfg");
    EXPECT_EQ(given.GetDataDirectory(), "../data");
}

TEST(GameInitializerTest, UnregisteringAMissingComponentChangesNothing)
{
    std::vector<std::string> journal;
    TestInitializer initializer;
    // Never registered, so the removal has to find nothing, log the component's name and leave A
    // in place.
    RecordingComponent stray("Stray", 100, journal);
    initializer.RegisterComponent(new RecordingComponent("A", 100, journal));
    TST::LogCapture capture;
    initializer.UnRegisterComponent(&stray);
    EXPECT_TRUE(capture.Contains("Trying to remove missing component : Stray", "ERROR", "Quarrow.GAF"));
    EXPECT_EQ(Names(initializer.GetComponents()), (std::vector<std::string>{"A"}));
}

TEST(GameInitializerTest, StandardComponentsInTheirOrder)
{
    StandardListInitializer initializer;
    initializer.RegisterComponents();
    const std::vector<std::string> expected{
        "SYS", "Config file", "Base", "User path", "XML", "Geolocation", "LUA", "Localization", "FileDownloader",
        "QAL", "ServerConfig", "DPY", "VFX", "MDL", "IPT", "SND", "DTL", "GUI", "Window icon", "GameEngine",
        "Post init Lua"};
    EXPECT_EQ(Names(initializer.GetComponents()), expected);
    // Indexes 19 and 20 are the last two entries, "GameEngine" and "Post init Lua". Their
    // priorities of 1000 and 1001 keep them behind components of priority 100.
    EXPECT_EQ(initializer.GetComponents()[19]->GetPriority(), 1000u);
    EXPECT_EQ(initializer.GetComponents()[20]->GetPriority(), 1001u);
    ASSERT_NE(initializer.GetBaseComponent(), nullptr);
    EXPECT_STREQ(initializer.GetBaseComponent()->GetName(), "Base");

    // A module's own component of the default priority lands before the engine.
    std::vector<std::string> journal;
    initializer.RegisterComponent(new RecordingComponent("Module", 100, journal));
    // Index 19 belonged to the engine before. The new component goes behind the others of its
    // priority and pushes the engine to index 20.
    EXPECT_EQ(Names(initializer.GetComponents())[19], "Module");
}

TEST(GameInitializerTest, DirectoryAliases)
{
    StandardListInitializer initializer;
    initializer.RegisterDirectories();
    EXPECT_EQ(initializer.GetDirectory("ModelsTextures"), "Models/Textures");
    EXPECT_EQ(initializer.GetDirectory("EffectsMaps"), "Effects/Src/Texture");
    EXPECT_EQ(initializer.GetDirectory("Cursors"), "Interface/Cursors");
    EXPECT_EQ(initializer.GetDirectories().size(), 11u);
    // The external root is a known alias that stays empty until a program sets it. The setter also
    // turns backslashes into forward slashes.
    EXPECT_EQ(initializer.GetDirectory("ExternalRoot"), "");
    initializer.SetDirectory("ExternalRoot", "..\\Shared\\Data");
    EXPECT_EQ(initializer.GetDirectory("ExternalRoot"), "../Shared/Data");
}
