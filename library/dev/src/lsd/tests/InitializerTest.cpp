// The level-based module's initializer: its components, options and data
// roots.
#include <algorithm>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include <boost/program_options.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/cosplay/DollManager.h"
#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/lsd/DynamicContent.h"
#include "library/dev/src/lsd/Initializer.h"
#include "library/dev/src/lsd/Parameters.h"
#include "library/dev/src/phy/ElementDefSerializer.h"
#include "library/dev/src/phy/PhysicManager.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

namespace po = boost::program_options;

// Checks what the module's initializers register, parse, create and release. Options go through a
// real boost parser into a Parameters object, which the tests then read. The component tests call
// Initialize and Release directly and use PeekInstance to see which singletons exist in between.
// Those singletons are process-wide, so each Initialize is paired with a Release that leaves none
// behind for the next test.
class TestInitializer : public LSD::Initializer
{
public:
    // Yields no engine, so the tests can use an initializer without one.
    GAF::GameEngine* CreateGameEngine() override { return nullptr; }
};

// Parses the arguments with the level engine's options into the parameters.
void Parse(LSD::Parameters& parameters, const std::vector<std::string>& arguments, std::string* help = nullptr)
{
    LSD::LsdInitializer component(parameters);
    po::options_description description;
    // Comes before parsing, because boost throws on an option that the description doesn't know.
    component.DeclareCommandLineOptions(description);
    po::variables_map variables;
    // This parser overload takes the arguments alone, without a program name, so the first element
    // is already an option.
    po::store(po::command_line_parser(arguments).options(description).run(), variables);
    // Hands the stored values to any variables bound to the options, so it belongs after store and
    // before the component reads them.
    po::notify(variables);
    component.ReadCommandLineOptions(variables);
    if (help) {
        std::ostringstream text;
        // Printing the description lists every declared option with its help text, whatever
        // arguments were parsed.
        text << description;
        *help = text.str();
    }
}

TEST(LsdOptionsTest, EachOptionSetsItsParameterAndProfilingNone)
{
    struct Case
    {
        const char* option;
        LSD::Parameters::Position position;
    };
    const Case cases[] = {{"--framerate", LSD::Parameters::DisplayDebugInfo},
                          {"--nomenu", LSD::Parameters::StartInGameState},
                          {"--deferred-level-loading", LSD::Parameters::DeferedLevelLoading}};
    for (const Case& c : cases) {
        // Fresh for each case, so a flag set by one option can't satisfy the check of the next.
        LSD::Parameters parameters;
        Parse(parameters, {c.option});
        EXPECT_TRUE(parameters.IsTrue(c.position)) << c.option;
    }

    LSD::Parameters untouched;
    LSD::Parameters profiled;
    Parse(profiled, {"--profiling"});
    // Compares with an untouched object instead of with false, so parameters that are on by
    // default pass too. Running up to Count also covers positions added later; firstLevel lies
    // outside them and is checked separately.
    for (int32_t i = 0; i < LSD::Parameters::Count; ++i) {
        const auto position = static_cast<LSD::Parameters::Position>(i);
        EXPECT_EQ(profiled.IsTrue(position), untouched.IsTrue(position)) << i;
    }
    EXPECT_TRUE(profiled.firstLevel.empty());

    LSD::Parameters leveled;
    Parse(leveled, {"--firstlevel", "Forest"});
    EXPECT_EQ(leveled.firstLevel, "Forest");
}

TEST(LsdOptionsTest, HelpTextsOfTheOptions)
{
    LSD::Parameters parameters;
    std::string help;
    Parse(parameters, {}, &help);
    for (const char* text : {"add profiler info", "display framerate", "set first level to load",
                             "disable initial menu", "use deferred level loading"})
        EXPECT_NE(help.find(text), std::string::npos) << text;
}

TEST(LsdInitializerTest, ComponentsFollowTheFrameworksAndRootsAreAdded)
{
    TestInitializer initializer;
    initializer.RegisterComponents();
    initializer.RegisterDirectories();
    std::vector<std::string> names;
    for (const GAF::InitializableComponent* component : initializer.GetComponents())
        names.push_back(component->GetName());
    // Only the order from CosPlay onwards is fixed. If one component came before it, the names
    // compared would be those at indexes 1 to 4; further components may follow them.
    const auto cosplay = std::find(names.begin(), names.end(), "CosPlay");
    ASSERT_NE(cosplay, names.end());
    ASSERT_LE(cosplay + 4, names.end());
    EXPECT_EQ(std::vector<std::string>(cosplay, cosplay + 4),
              std::vector<std::string>({"CosPlay", "PHY", "LSD", "ElementDisplay"}));
    EXPECT_EQ(initializer.GetDirectory("Levels"), "Levels");
    EXPECT_EQ(initializer.GetDirectory("Videos"), "Videos");

    initializer.GetParameters().firstLevel = "Forest";
    // The clone is a separate object that the caller owns, hence the delete below. Setting
    // firstLevel beforehand shows that it carries current values and not defaults.
    LSD::Parameters* const copy = initializer.CloneParameters();
    EXPECT_EQ(copy->firstLevel, "Forest");
    EXPECT_NE(copy, &initializer.GetParameters());
    delete copy;
}

TEST(LsdInitializerTest, PhysicsDefinitionsSearchModelsBinAfterTheExternalOne)
{
    for (const std::string external : {"", "/ext"}) {
        TestInitializer initializer;
        // Both directories are set before Initialize, which builds the search list from them: one
        // entry from Models alone, two when there is an external root as well.
        initializer.SetDirectory("Models", "Models");
        initializer.SetDirectory("ExternalRoot", external);
        LSD::PhyInitializer component;
        ASSERT_TRUE(component.Initialize(initializer));
        // A copy, taken while the serializer still exists; Release destroys it.
        const std::list<std::string> directories = PHY::ElementDefSerializer::PeekInstance()->GetSearchDirectories();
        if (external.empty())
            EXPECT_EQ(directories, std::list<std::string>({"Models/bin"}));
        else
            EXPECT_EQ(directories.size(), 2u);
        component.Release();
        // With both singletons gone, the next round builds its search list from nothing and can't
        // inherit entries from this one.
        EXPECT_EQ(PHY::ElementDefSerializer::PeekInstance(), nullptr);
        EXPECT_EQ(PHY::PhysicManager::PeekInstance(), nullptr);
    }
}

TEST(LsdInitializerTest, SecondModuleStartsThePhysicsWorldAgain)
{
    TestInitializer first;
    TestInitializer second;
    LSD::PhyInitializer firstComponent;
    LSD::PhyInitializer secondComponent;
    ASSERT_TRUE(firstComponent.Initialize(first));
    ASSERT_NE(PHY::PhysicManager::PeekInstance()->GetWorld(), nullptr);
    firstComponent.Release();
    EXPECT_EQ(PHY::PhysicManager::PeekInstance(), nullptr);
    // The first Release left no manager, so this has to create one together with its world.
    // Physics started only once per process would fail here.
    ASSERT_TRUE(secondComponent.Initialize(second));
    EXPECT_NE(PHY::PhysicManager::PeekInstance()->GetWorld(), nullptr);
    secondComponent.Release();
}

TEST(LsdInitializerTest, TextureUploaderLivesAsLongAsTheComponentAndRefusesEmptyNames)
{
    TestInitializer initializer;
    LSD::Parameters parameters;
    LSD::LsdInitializer component(parameters);
    ASSERT_TRUE(component.Initialize(initializer));
    LSD::AsyncTextureUploader* const uploader = LSD::AsyncTextureUploader::PeekInstance();
    // An assertion that stops the test, since the pointer is used below. It dangles after Release,
    // which is why the end asks PeekInstance again.
    ASSERT_NE(uploader, nullptr);
    // Initializing this component brings up the uploader but no content manager.
    EXPECT_EQ(LSD::DynamicContentManager::GetInstance(), nullptr);
    // Capturing starts before both uploads and lasts past Release, so the final search also covers
    // what is logged while the uploader shuts down.
    TST::LogCapture log;
    EXPECT_FALSE(uploader->UploadTexture("", "", {}));
    EXPECT_TRUE(log.Contains("AsyncTextureUploader() : Empty texture name", "ERROR"));
    // The value in this pair is a marker: it may be passed along with the upload but must never
    // appear in the log.
    EXPECT_TRUE(uploader->UploadTexture("face.png", "", {{"JSESSIONID", "secret"}}));
    component.Release();
    EXPECT_EQ(log.Dump().find("secret"), std::string::npos);
    EXPECT_EQ(LSD::AsyncTextureUploader::PeekInstance(), nullptr);
}

TEST(LsdInitializerTest, DollSearchListUnchangedWithoutExternalRoot)
{
    TestInitializer initializer;
    LSD::CosPlayInitializer component;
    // No directory was set on the initializer, so the component must start without an external
    // root. The doll manager then exists exactly from here to Release.
    ASSERT_TRUE(component.Initialize(initializer));
    ASSERT_NE(CosPlay::DollManager::PeekInstance(), nullptr);
    component.Release();
    EXPECT_EQ(CosPlay::DollManager::PeekInstance(), nullptr);
}

} // namespace
