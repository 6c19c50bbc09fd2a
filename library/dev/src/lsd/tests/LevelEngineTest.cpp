// The level engine over fixture files on disk: initialisation, loading and
// clearing, deferred work, preloaded agents, run-time elements and the
// "universe" script table.
#include <algorithm>
#include <atomic>
#include <thread>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/ipt/CommandManager.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/Factory.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/DynamicContent.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/LevelInitializer.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lsd/PickingHandler.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/renderer/RenderEngine.h"
#include "library/dev/src/vfx/EffectDefinitionHandler.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using TST::LogCapture;
using TST::ScopedCurrentDir;
using TST::TempDir;

// Crate is an object and Bob an NPC. That type decides whether an element made from the definition
// lands among the level's objects or its agents.
const char* const kDefinitions = "<defs><def type='object' name='Crate'/><def type='NPC' name='Bob'/></defs>";

// The format number becomes the level's version. The last element has no name and does not show up
// in the counts below, so the level ends up with two objects and one agent.
const char* const kLevel = "<level format='3'><attributes><attr name='Gravity' value='2'/></attributes>"
                           "<element name='crate1' class='Crate'/><element name='crate2' class='Crate'/>"
                           "<element name='bob' class='Bob'/><element class='Crate'/></level>";

// Counts its own runs in a global, so a test can tell how often the reset script was executed.
const char* const kResetScript = "resets = (resets or 0) + 1\n";

// Gives the engine a working factory that lives as long as the fixture.
class FactoryInformation : public LSDTest::TestLoaderInformation
{
public:
    LSD::Factory* GetFactory() override { return &factory; }
    LSD::Factory factory;
};

// Puts a level engine over a temporary directory that is also the current directory, so relative
// names such as Levels/Forest.lvl resolve inside it. The members depend on their order: cwd is
// built from dir and has to be undone before dir goes.
class LevelEngineTest : public ::testing::Test
{
protected:
    LevelEngineTest() : cwd(dir.Path())
    {
        information.state = LuaPlus::LuaState::Create(true);
        information.roots["Levels"] = "Levels";
        information.roots["Interface"] = "Interface";
        dir.WriteFile("Levels/Definitions.def", kDefinitions);
        dir.WriteFile("Levels/Forest.lvl", kLevel);
        dir.WriteFile("Scripts/Levels/Reset.lua", kResetScript);
        // These services are global and point at this fixture's scene, so they are set before the
        // engine is built and emptied again in the destructor.
        LSD::GetElementEngineServices() = LSD::ElementEngineServices{&scene, nullptr, 0};
        Engine();
    }
    // The order matters. The engine goes first, while the services and the Lua state it works with
    // still exist; the state goes last, after everything that may hold Lua objects.
    ~LevelEngineTest() override
    {
        engine.reset();
        LSD::GetElementEngineServices() = LSD::ElementEngineServices{};
        LuaPlus::LuaState::Destroy(information.state);
    }

    // Builds the engine on the first call, which the constructor makes, and returns that same one
    // afterwards. The "universe" table is created here too, so a test can install script hooks
    // before Initialize.
    LSD::LevelEngine& Engine()
    {
        if (!engine) {
            LSD::LevelEngineLinks links;
            links.pickingHandler = &picking;
            // Only notes the name. No loading state runs here, so a request does not change the
            // level by itself.
            links.startLoading = [this](const std::string& name) { loadingRequests.push_back(name); };
            engine = std::make_unique<LSD::LevelEngine>(information, &computations, &render, nullptr, links);
            engine->CreateLuaObject(information.state);
        }
        return *engine;
    }

    // An empty name does the whole set-up but loads no level, which leaves the engine without a
    // current one until ClearLevel or LoadLevel is called.
    void Initialize(const std::string& level)
    {
        Engine().InitializeLevelEngine(level, information.roots, information.state, nullptr);
    }

    // Runs a chunk and gives back its result as text, or "error: " and the message when it raises.
    // Only strings and numbers come through; nil, booleans and tables give an empty string, which
    // is why the tests wrap such values in tostring.
    std::string RunLua(const std::string& chunk)
    {
        lua_State* const L = information.state->GetCState();
        if (luaL_dostring(L, chunk.c_str()) != 0) {
            // Copied before the stack is cleared, because Lua owns the text only as long as the
            // value is on the stack.
            const std::string error = lua_tostring(L, -1);
            lua_settop(L, 0);
            return "error: " + error;
        }
        const std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        // Empties the whole stack and not just the result, so this must not be called while
        // something else keeps values there.
        lua_settop(L, 0);
        return result;
    }

    TempDir dir;
    ScopedCurrentDir cwd;
    FactoryInformation information;
    LSDTest::FakeComputations computations;
    LSDTest::FakeRender render;
    LSDTest::TestSceneGraph scene;
    std::vector<std::string> loadingRequests;
    LSD::PickingHandler picking;
    std::unique_ptr<LSD::LevelEngine> engine;
};

TEST_F(LevelEngineTest, EmptyLevelNameStillReadsDefinitionsRunsInitGameAndPreloadsAgents)
{
    dir.WriteFile("Scripts/InitGame.lua", "initGameRan = true\n");
    // The second file does not exist. It must not keep the agent of the first from being loaded.
    dir.WriteFile("Levels/Agents.xml", "<agents><agent file='Levels/Npc.xml'/><agent file='Levels/Gone.xml'/></agents>");
    dir.WriteFile("Levels/Npc.xml", "<agents><element type='NPC' name='Ann' class='Bob'/>"
                                    "<element type='Object' name='NotAnAgent' class='Bob'/></agents>");
    LogCapture log;
    Initialize("");

    EXPECT_NE(Engine().GetElementDefinition("Crate"), nullptr);
    EXPECT_NE(Engine().GetElementDefinition("Bob"), nullptr);
    EXPECT_EQ(RunLua("return tostring(initGameRan)"), "true");
    EXPECT_EQ(Engine().GetCurrentLevel(), nullptr);
    // Only Ann counts. NotAnAgent has an NPC class, but its entry has the type Object, and the
    // entry's type decides.
    ASSERT_EQ(Engine().GetPreloadedAgents().size(), 1u);
    LSD::Element* const ann = Engine().GetPreloadedAgent("Ann");
    ASSERT_NE(ann, nullptr);
    // A preloaded agent belongs to no level yet, so it starts out hidden.
    EXPECT_TRUE(ann->HasAttribute(SYS::Symbol::FromCString("IsInvisible")));
    EXPECT_TRUE(ann->GetLuaObject().IsTable());
    EXPECT_TRUE(log.Contains("LSD::LevelEngine::InitializeLevelEngine BEGIN", "INFO"));
    EXPECT_TRUE(log.Contains("LSD::LevelEngine::InitializeLevelEngine Run Scripts/InitGame.lua", "INFO"));
    EXPECT_TRUE(log.Contains("LSD::LevelEngine::InitializeLevelEngine END", "INFO"));
}

TEST_F(LevelEngineTest, PreloadingWarnsOnSecondNameAndSkipsUnknownClasses)
{
    // The bad entries stand in the middle and Cid comes last, so finding Cid proves that neither
    // the unknown class nor the repeated name ends the reading.
    dir.WriteFile("Levels/Npc.xml", "<agents><element type='NPC' name='Ann' class='Bob'/>"
                                    "<element type='NPC' name='Ghost' class='Nobody'/>"
                                    "<element type='NPC' name='Ann' class='Bob'/>"
                                    "<element type='NPC' name='Cid' class='Bob'/></agents>");
    Initialize("");
    // Starts after Initialize, so the lines checked come from the direct call below.
    LogCapture log;
    Engine().PreloadAgent("Levels/Npc.xml");
    EXPECT_TRUE(log.Contains("Agent 'Ann' already preloaded, it will be ignored", "WARN"));
    EXPECT_TRUE(log.Contains("Preload agent failed on file Levels/Npc.xml", "ERROR"));
    EXPECT_NE(Engine().GetPreloadedAgent("Ann"), nullptr);
    EXPECT_NE(Engine().GetPreloadedAgent("Cid"), nullptr);
    EXPECT_EQ(Engine().GetPreloadedAgent("Ghost"), nullptr);
}

TEST_F(LevelEngineTest, FixtureLevelFillsAllAndCallsTheScriptHooks)
{
    // The hooks can be defined before the level exists, because the engine looks them up on the
    // universe table when it needs them.
    RunLua("posted = {} computed = 0\n"
           "function universe:OnPostLoadedElement(element) table.insert(posted, element.name) end\n"
           "function universe:Compute() computed = computed + 1 end\n");
    LogCapture log;
    Initialize("Forest");

    LSD::Level* const level = Engine().GetCurrentLevel();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetName(), "Forest");
    EXPECT_FLOAT_EQ(level->GetVersion(), 3.0f);
    EXPECT_EQ(level->GetAttribute(SYS::Symbol::FromCString("Gravity")), 2.0);
    EXPECT_EQ(level->GetObjects().size(), 2u);
    EXPECT_EQ(level->GetAgents().size(), 1u);
    // The hook is called in document order, and not for the element without a name.
    EXPECT_EQ(RunLua("return table.concat(posted, ',')"), "crate1,crate2,bob");
    EXPECT_EQ(RunLua("local n = 0 for k in pairs(universe.Level.All) do n = n + 1 end return tostring(n)"), "3");
    EXPECT_EQ(RunLua("return universe.Level.All.bob.name"), "bob");
    EXPECT_EQ(RunLua("return tostring(universe.Level.attributes.Gravity)"), "2");
    EXPECT_EQ(RunLua("return tostring(resets)"), "1");
    EXPECT_TRUE(log.Contains("No player agent defined", "WARN"));

    Engine().Compute();
    Engine().Compute();
    // One call of the script hook for each Compute.
    EXPECT_EQ(RunLua("return tostring(computed)"), "2");
}

TEST_F(LevelEngineTest, LevelWithoutFilesRunsNoPostLoadAndStillDropsTheOldestLevel)
{
    // Two loads and two clears fill both slots for earlier levels: the first Forest ends up before
    // the previous one. That gives the failing load below something to drop.
    Initialize("Forest");
    Engine().ClearLevel();
    Engine().LoadLevel("Forest");
    Engine().ClearLevel();
    ASSERT_NE(Engine().GetLevelBeforePrevious(), nullptr);
    LogCapture log;
    Engine().LoadLevel("Nowhere");
    EXPECT_TRUE(log.Contains("Unable to load level 'Nowhere', check for missing directory in the path !", "ERROR"));
    // The 2 comes from the two Forest loads. A load that finds no files does not run the reset
    // script.
    EXPECT_EQ(RunLua("return tostring(resets)"), "2");
    EXPECT_EQ(Engine().GetLevelBeforePrevious(), nullptr);
    // The level is still created and takes the name, only without content.
    EXPECT_EQ(Engine().GetCurrentLevel()->GetName(), "Nowhere");
    EXPECT_TRUE(Engine().GetCurrentLevel()->GetObjects().empty());
}

// A script may keep a level's attributes table past the level: once the
// level is gone, reading or writing it is a script error, never the freed
// level's memory.
TEST_F(LevelEngineTest, AttributesKeptPastTheirLevelAreAScriptError)
{
    Initialize("Forest");
    RunLua("kept = universe.Level.attributes");
    // Shows first that the table works while its level is alive, so the later errors can only come
    // from the level being gone.
    EXPECT_EQ(RunLua("return tostring(kept.Gravity)"), "2");
    // The first clear makes Forest the previous level, the second the one before that, and the
    // third deletes it.
    for (int i = 0; i < 3; ++i)
        Engine().ClearLevel();
    EXPECT_NE(RunLua("return tostring(kept.Gravity)").find("error: "), std::string::npos);
    EXPECT_NE(RunLua("kept.Gravity = 4").find("error: "), std::string::npos);
    // A level loaded again has a table of its own.
    Engine().LoadLevel("Forest");
    EXPECT_EQ(RunLua("return tostring(universe.Level.attributes.Gravity)"), "2");
}

// The same when a load drops the oldest of the levels kept, not a clear.
TEST_F(LevelEngineTest, AttributesKeptPastALevelThatALoadDropsAreAScriptError)
{
    Initialize("Forest");
    RunLua("kept, keptLevel = universe.Level.attributes, universe.Level");
    // In the first round Forest becomes the previous level. In the second the clear moves it one
    // slot further and the load then deletes it, so two rounds are enough.
    for (int i = 0; i < 2; ++i) {
        Engine().ClearLevel();
        Engine().LoadLevel("Forest");
    }
    ASSERT_EQ(Engine().GetLevelBeforePrevious(), nullptr);
    EXPECT_NE(RunLua("return tostring(kept.Gravity)").find("error: "), std::string::npos);
    EXPECT_NE(RunLua("kept.Gravity = 4").find("error: "), std::string::npos);
    // rawget goes past any metatable, so this checks that the entry itself was removed and not
    // just hidden by a lookup.
    EXPECT_EQ(RunLua("return tostring(rawget(keptLevel, '__object'))"), "nil");
    EXPECT_EQ(RunLua("return tostring(universe.Level.attributes.Gravity)"), "2");
}

TEST_F(LevelEngineTest, LazyCallbacksRunOnePerFrameOldestFirstAndDieWithTheirLevel)
{
    Initialize("");
    std::vector<int> ran;
    // There is no current level yet, so the callback is turned away and does not wait for a later
    // one.
    Engine().AddLazyComputeCallback([&ran] { ran.push_back(-1); });
    Engine().ComputeDeferredWork();
    EXPECT_TRUE(ran.empty()) << "nothing runs before the first level";

    // Clearing also creates the new empty level that the callbacks are queued for.
    Engine().ClearLevel();
    for (int i = 0; i < 10; ++i)
        Engine().AddLazyComputeCallback([&ran, i] { ran.push_back(i); });
    for (int frame = 0; frame < 10; ++frame) {
        Engine().ComputeDeferredWork();
        // Exactly one more after each frame: the queue is never emptied in one go, which spreads
        // the work out.
        EXPECT_EQ(ran.size(), size_t(frame + 1));
    }
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    ran.clear();
    Engine().AddLazyComputeCallback([&ran] { ran.push_back(100); });
    // The callback that adds 100 was queued for the level being cleared and goes with it.
    Engine().ClearLevel();
    Engine().AddLazyComputeCallback([&ran] { ran.push_back(200); });
    Engine().ComputeDeferredWork();
    // A second frame, because a leftover callback would only show up after the first one.
    Engine().ComputeDeferredWork();
    EXPECT_EQ(ran, (std::vector<int>{200}));
}

// One thread keeps queueing while the main thread runs and clears levels. Adding, running and
// clearing therefore have to exclude each other, and a callback must end up either with a living
// level or nowhere.
TEST_F(LevelEngineTest, CallbacksQueuedFromAnotherThreadNeverRunForAClearedLevel)
{
    Initialize("");
    Engine().ClearLevel();
    std::atomic<bool> adding{true};
    std::atomic<int> ran{0};
    std::thread producer([&] {
        while (adding)
            Engine().AddLazyComputeCallback([&ran] { ++ran; });
    });
    for (int round = 0; round < 200; ++round) {
        Engine().ComputeDeferredWork();
        Engine().ClearLevel();
    }
    adding = false;
    // The thread uses locals of this test by reference, so it has to end before they do. After
    // this nobody can add to the queue.
    producer.join();
    // Drops what was queued between the last round and the join. From here on the counter must
    // stand still.
    Engine().ClearLevel();
    const int before = ran;
    for (int frame = 0; frame < 5; ++frame)
        Engine().ComputeDeferredWork();
    EXPECT_EQ(ran, before);
    EXPECT_EQ(Engine().GetLazyComputeCallbackCount(), 0u);
}

TEST_F(LevelEngineTest, WorkIsRefusedWhileTheLevelIsCleaning)
{
    Initialize("");
    LogCapture log;
    // Refused because no level exists at all. The second case below has a level, but one that has
    // been told not to accept work. Both give the same warning.
    Engine().AddLazyComputeCallback([] {});
    EXPECT_TRUE(log.Contains("Could not add LazyComputeCallback (level should be cleaning)", "WARN"));
    Engine().ClearLevel();
    Engine().GetCurrentLevel()->SetAccepting(false);
    log.Clear();
    Engine().AddLazyComputeCallback([] {});
    EXPECT_EQ(Engine().GetLazyComputeCallbackCount(), 0u);
    EXPECT_TRUE(log.Contains("Could not add LazyComputeCallback (level should be cleaning)", "WARN"));
    // A refused request comes back as the very same table; == compares identity here, so a copy
    // would give false.
    EXPECT_EQ(RunLua("local request = {url = 'http://127.0.0.1:1/x'}\n"
                     "return tostring(universe:AddDownload(request) == request)"),
              "true");
    EXPECT_TRUE(log.Contains("Could not add UrlToDownload (level should be cleaning)", "WARN"));
}

TEST_F(LevelEngineTest, ElementsOfAnEarlierLevelAreNotDeleted)
{
    Initialize("Forest");
    LSD::Element* const crate = Engine().FindElement("crate1");
    ASSERT_NE(crate, nullptr);
    Engine().ClearLevel();
    // The element survives the clear and moves along with its old level, so the pointer is still
    // good to use here.
    ASSERT_EQ(crate->GetLevel(), Engine().GetPreviousLevel()) << "kept on clear by default";
    LogCapture log;
    Engine().DeleteElement(crate);
    EXPECT_TRUE(log.Contains("Design/CodePath : Deleting an element that is not in current level", "WARN"));
    EXPECT_TRUE(log.Contains("Check for ReadLevel/ClearLevel before your DeleteElement( crate1 )", "WARN"));
    // The delete only warned: the element is still registered in the level it belongs to.
    EXPECT_EQ(Engine().GetPreviousLevel()->FindElement("crate1"), crate);
}

TEST_F(LevelEngineTest, DeletingAnElementClearsItsEntryInAll)
{
    Initialize("Forest");
    LSD::Element* const crate = Engine().FindElement("crate2");
    ASSERT_NE(crate, nullptr);
    Engine().DeleteElement(crate);
    EXPECT_EQ(Engine().FindElement("crate2"), nullptr);
    // The script table must drop the entry together with the native list, or scripts would keep a
    // table for an element that is gone.
    EXPECT_EQ(RunLua("return tostring(universe.Level.All.crate2)"), "nil");
    EXPECT_EQ(RunLua("return universe.Level.All.crate1.name"), "crate1");
}

TEST_F(LevelEngineTest, LevelRequestsGoToTheLoadingStateOnTheNextFrame)
{
    Initialize("");
    // An empty name means no request, so the next Compute starts nothing.
    Engine().SetLevelToLoad("");
    Engine().Compute();
    EXPECT_TRUE(loadingRequests.empty());
    EXPECT_EQ(Engine().GetLevelToLoad(), "");
    RunLua("universe:SetLevelToLoad('Forest')");
    Engine().Compute();
    EXPECT_EQ(loadingRequests, std::vector<std::string>{"Forest"});
    // The request is emptied once it has been handed over; otherwise each following frame would
    // ask for the same level again.
    EXPECT_EQ(Engine().GetLevelToLoad(), "");
}

TEST_F(LevelEngineTest, RestartKeepsThePlayerAgentAndRerunsReset)
{
    Initialize("Forest");
    LSD::Element* const bob = Engine().FindAgent("bob");
    ASSERT_NE(bob, nullptr);
    Engine().SetPlayerAgent(bob);
    Engine().RestartLevel();
    // The same pointer as before: a restart keeps the element and does not build a new one.
    EXPECT_EQ(Engine().GetPlayerAgent(), bob);
    EXPECT_EQ(Engine().GetFollowedElement(), bob);
    // Once for the load and once for the restart.
    EXPECT_EQ(RunLua("return tostring(resets)"), "2");
}

TEST_F(LevelEngineTest, ClearingReleasesThePlayerAgentBeforeTheLevelDeletesIt)
{
    Initialize("Forest");
    LSD::Element* const bob = Engine().FindAgent("bob");
    ASSERT_NE(bob, nullptr);
    // Elements outlive a clear by default. With the flag removed the level deletes bob, so the
    // engine has to let go of him first or be left with a dangling pointer.
    bob->ClearKeepOnLevelClear();
    Engine().SetPlayerAgent(bob);
    Engine().ClearLevel();
    EXPECT_EQ(Engine().GetPlayerAgent(), nullptr);
    EXPECT_EQ(Engine().GetFollowedElement(), nullptr);
    // Scripts have to see the change as well, not only the native getters.
    EXPECT_EQ(RunLua("return tostring(universe:GetPlayerAgent())"), "nil");
}

TEST_F(LevelEngineTest, CommandTablesAreBuiltOnceEach)
{
    IPT::CommandManager manager;
    Engine().RegisterCommands(manager);
    ASSERT_NE(Engine().GetEngineCategory(), nullptr);
    EXPECT_EQ(Engine().GetEngineCategory()->GetName(), "ENGINE");
    EXPECT_EQ(Engine().GetDebugCategory()->GetName(), "DEBUG");
    EXPECT_EQ(manager.GetBinaryCommands().count("MiniGameResetCinematic"), 1u);
    EXPECT_EQ(manager.GetBinaryCommands().count("SwitchObjectAnimNames"), 1u);
    // Registering again must not build a second set of tables. One UnregisterCommands is then
    // enough to remove them.
    Engine().RegisterCommands(manager);
    Engine().UnregisterCommands();
    EXPECT_EQ(Engine().GetDebugCategory(), nullptr);
}

TEST_F(LevelEngineTest, DownloadedSublevelsOfTheCurrentLevelAppearAtOnce)
{
    Initialize("Forest");
    dir.WriteFile("Levels/Extra.xml", "<sublevels><sublevel file='Barn'/></sublevels>");
    dir.WriteFile("Levels/Barn.lvl", "<level><element name='hay' class='Crate'/></level>");
    // The list is stored under the name of another level, so nothing appears in Forest.
    LSD::DynamicContentManager::SetDynamicSublevels("Meadow", "Levels/Extra.xml", &Engine());
    EXPECT_EQ(Engine().FindElement("hay"), nullptr) << "another level's list waits for that level";
    LSD::DynamicContentManager::SetDynamicSublevels("Forest", "Levels/Extra.xml", &Engine());
    EXPECT_NE(Engine().FindElement("hay"), nullptr);
    // The lists are cleared by a static call and do not belong to one engine. Left in place, they
    // would add the barn to Forest in later tests.
    LSD::LevelEngine::ClearDynamicSublevels();
}

TEST_F(LevelEngineTest, LevelFilesAreCollectedOutsideSvnDirectories)
{
    // Only the two .lvl files outside .svn may be found: c.wld has the wrong extension and d.lvl
    // lies in the skipped directory.
    dir.WriteFile("Tree/a.lvl", "<level/>");
    dir.WriteFile("Tree/sub/b.lvl", "<level/>");
    dir.WriteFile("Tree/sub/c.wld", "<world/>");
    dir.WriteFile("Tree/.svn/d.lvl", "<level/>");
    std::vector<std::string> files;
    Engine().CollectLevelFiles(dir.Join("Tree"), files);
    // The order in which a directory is listed is not fixed.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{dir.Join("Tree/a.lvl"), dir.Join("Tree/sub/b.lvl")}));
}

TEST_F(LevelEngineTest, MissingDynamicSublevelFileIsReported)
{
    Initialize("Forest");
    LogCapture log;
    RunLua("universe:AppendDynamicSublevels('Levels/Extra.xml')");
    EXPECT_TRUE(log.Contains("Dynamic SubLevel does not exist : Levels/Extra.xml", "ERROR"));

    // The sublevel is named without folder or extension: Barn is read from Levels/Barn.lvl, next
    // to the list.
    dir.WriteFile("Levels/Extra.xml", "<sublevels><sublevel file='Barn'/></sublevels>");
    dir.WriteFile("Levels/Barn.lvl", "<level><element name='hay' class='Crate'/></level>");
    RunLua("universe:AppendDynamicSublevels('Levels/Extra.xml')");
    EXPECT_NE(Engine().FindElement("hay"), nullptr);
    EXPECT_EQ(RunLua("return universe.Level.All.hay.name"), "hay");

    // A downloaded list names nothing outside its own folder.
    dir.WriteFile("Outside.lvl", "<level><element name='escaped' class='Crate'/></level>");
    // Three ways out of the folder: a parent step, an absolute path and a parent step with a
    // backslash. Outside.lvl does exist, so the element is absent because the names are refused
    // and not because the file is missing.
    dir.WriteFile("Levels/Bad.xml", "<sublevels><sublevel file='../Outside'/><sublevel file='" +
                                        dir.Join("Outside") + "'/><sublevel file='..\\Outside'/></sublevels>");
    RunLua("universe:AppendDynamicSublevels('Levels/Bad.xml')");
    EXPECT_EQ(Engine().FindElement("escaped"), nullptr);
    int refused = 0;
    for (const auto& line : log.Entries())
        refused += line.level == "ERROR" && line.message.find("Dynamic SubLevel file refused") == 0;
    // One refusal for each entry, so the reading goes on after the first. The find above has to
    // return 0, which means the message starts with that text.
    EXPECT_EQ(refused, 3) << log.Dump();
}

TEST_F(LevelEngineTest, OnTheNullRendererTheLevelGetsItsWorldAndItsEffectsAreCleared)
{
    auto* const display = new DPY::NullRenderer;
    DPY::Core::GetInstance()->SetRenderer(display);
    DPY::Screen screen;
    display->Initialize(nullptr, screen);
    // Creates the shared handler before the engines below need it. The loop at the end of the test
    // releases it again.
    VFX::EffectDefinitionHandler::GetInstance();
    {
        // Declared before the level engine that points to it, so it is destroyed after it.
        Renderer::RenderEngine renderEngine;
        LSD::LevelEngineLinks links;
        links.renderEngine = &renderEngine;
        LSD::LevelEngine withRenderer(information, &computations, &render, nullptr, links);
        // Takes over the global "universe" in the shared Lua state. The hook and the calls below
        // therefore reach this engine and not the fixture's.
        withRenderer.CreateLuaObject(information.state);
        RunLua("count = 0 function universe:OnPostLoadedElement(e) count = count + 1 end");
        withRenderer.InitializeLevelEngine("Forest", information.roots, information.state, nullptr);
        // Loading a level gives the scene graph its partition.
        EXPECT_NE(renderEngine.Renderer::SceneGraph::GetPartition(), nullptr);
        EXPECT_EQ(RunLua("return tostring(count)"), "3");
        EXPECT_EQ(RunLua("return universe.Level.All.crate1.name"), "crate1");
        // 0.25 is exact in binary, so the text that comes back is not changed by rounding.
        RunLua("universe:SetFogDensity(0.25)");
        EXPECT_EQ(RunLua("return tostring(universe:GetFogDensity())"), "0.25");
        EXPECT_EQ(RunLua("return tostring(universe:PreloadEffect('NoSuchEffect'))"), "false");
        withRenderer.ClearLevel();
        EXPECT_TRUE(renderEngine.GetEffects().empty());
    }
    // The handler counts its users and more than one may have asked for it. It is released until
    // none is left, before the renderer goes.
    while (VFX::EffectDefinitionHandler::PeekInstance())
        VFX::EffectDefinitionHandler::ReleaseInstance();
    DPY::Core::ReleaseInstance();
    // The engine that owned the global table is gone, so the fixture's engine publishes its own
    // again.
    Engine().CreateLuaObject(information.state);
}

// The "universe" methods.

TEST_F(LevelEngineTest, UniverseCreatesVisibleLuaElementsAndReadsLevelNames)
{
    Initialize("Forest");
    EXPECT_EQ(RunLua("return universe:GetPreviousLevelName()"), "");
    EXPECT_EQ(RunLua("return universe:LevelName()"), "Forest");
    // Without a name the element gets its class name with _LUA added.
    EXPECT_EQ(RunLua("return universe:CreateElement('Crate').name"), "Crate_LUA");
    LSD::Element* const created = Engine().FindElement("Crate_LUA");
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->IsVisibleFlagSet());
    EXPECT_EQ(RunLua("return universe.Level.All.Crate_LUA.name"), "Crate_LUA");
    EXPECT_EQ(RunLua("return tostring(universe:CreateElement('Unknown'))"), "nil");
    // The third argument is the visibility, which is on when left out, as the first element shows.
    EXPECT_EQ(RunLua("universe:CreateElement('Crate', 'hidden', false) return ''"), "");
    EXPECT_FALSE(Engine().FindElement("hidden")->IsVisibleFlagSet());

    // The objects are crate1, crate2, Crate_LUA and hidden; the only agent is bob.
    EXPECT_EQ(RunLua("return tostring(#universe:GetObjects()) .. ' ' .. tostring(#universe:GetAgents())"), "4 1");
    EXPECT_EQ(RunLua("return tostring(universe:CountElementsByAttribute('IsNPC'))"), "1");
    // The list holds names, not element tables: a table would come back from RunLua as an empty
    // string.
    EXPECT_EQ(RunLua("return universe:GetElementsByAttribute('IsNPC')[1]"), "bob");
    EXPECT_EQ(RunLua("return tostring(next(universe:GetLevelNames()))"), "nil");
    EXPECT_EQ(RunLua("return tostring(universe:LoadDebugWidget(1))"), "nil");

    Engine().ClearLevel();
    EXPECT_EQ(RunLua("return universe:GetPreviousLevelName()"), "Forest");
}

TEST_F(LevelEngineTest, UniverseRefusesWrongArgumentTypes)
{
    Initialize("");
    // Sets a request beforehand, to show that the refused call leaves it unchanged.
    Engine().SetLevelToLoad("Kept");
    const std::string error = RunLua("universe:SetLevelToLoad(5)");
    EXPECT_NE(error.find("bad argument"), std::string::npos) << error;
    EXPECT_EQ(Engine().GetLevelToLoad(), "Kept");
    EXPECT_NE(RunLua("universe:FollowWithCamera(5)").find("bad argument"), std::string::npos);
    // nil is a valid argument here and no type error.
    EXPECT_EQ(RunLua("universe:FollowWithCamera(nil) return 'ok'"), "ok");
    EXPECT_NE(RunLua("universe:CreateElement({})").find("bad argument"), std::string::npos);
    // A table that stands for no element is accepted and ignored, without raising.
    EXPECT_EQ(RunLua("universe:DeleteElement({__object = 0}) return 'ok'"), "ok");
    EXPECT_NE(RunLua("universe:DisplayDialog(1, 'Main')").find("bad argument"), std::string::npos);
    EXPECT_NE(RunLua("universe:LoadWidget('Hud', {})").find("bad argument"), std::string::npos);
    // The types are right this time, so a widget that cannot be loaded gives nil and not a script
    // error.
    EXPECT_EQ(RunLua("return tostring(universe:LoadWidget('Hud', 'Main'))"), "nil");
}

// The fixture writes no interface description, so the lookup has to end in an error line and null.
TEST_F(LevelEngineTest, InterfaceElementsNeedTheirDescription)
{
    Initialize("");
    LogCapture log;
    EXPECT_EQ(Engine().LoadInterfaceElement("Compass"), nullptr);
    EXPECT_TRUE(log.Contains(
        "LoadInterfaceElement: Unable to load widget 'Compass', _interfaceElementsXML is NULL !!!", "ERROR"));
}

TEST_F(LevelEngineTest, ThePointedElementIsHighlightedWhileTheSwitchIsOn)
{
    Initialize("Forest");
    const SYS::Symbol highlighted = SYS::Symbol::FromCString("IsHighlighted");
    LSD::Element* const crate = Engine().FindElement("crate1");
    picking.SetPickedElement(crate);
    EXPECT_EQ(RunLua("return universe:GetElementUnderMouse().name"), "crate1");
    EXPECT_EQ(crate->GetAttribute(highlighted), 1.0);
    // Acts at once on the element already under the mouse, without waiting for a new pick;
    // switching it on again does the same.
    RunLua("universe:DisableHighlight()");
    EXPECT_EQ(crate->GetAttribute(highlighted), 0.0);
    RunLua("universe:EnableHighlight()");
    EXPECT_EQ(crate->GetAttribute(highlighted), 1.0);
    Engine().DeleteElement(crate);
    // Deleting the element must also clear the pick, or the handler would point to freed memory.
    EXPECT_EQ(picking.GetPickedElement(), nullptr);
    EXPECT_EQ(RunLua("return tostring(universe:GetElementUnderMouse())"), "nil");
}

TEST_F(LevelEngineTest, ScriptInitializersMatchTheWholeLevelName)
{
    // 'For' is only the start of Forest and must not match, while 'For.*' covers the whole name.
    // The initializer that raises must not stop the one after it, and the last line passes a
    // number where a function belongs.
    RunLua("called = {}\n"
           "universe:AddLevelInitializer('For', function(name) table.insert(called, 'prefix') end)\n"
           "universe:AddLevelInitializer('For.*', function(name) table.insert(called, name) end)\n"
           "universe:AddLevelInitializer('.*', function(name) error('broken') end)\n"
           "universe:AddLevelInitializer('.*', function(name) table.insert(called, 'after') end)\n"
           "universe:AddLevelInitializer('.*', 5)\n");
    Initialize("Forest");
    // Matching initializers run in the order they were added.
    EXPECT_EQ(RunLua("return table.concat(called, ',')"), "Forest,after");
}

TEST_F(LevelEngineTest, NativeInitializersAddComponentsPublishedInLevel)
{
    class Weather : public LSD::LevelComponent
    {
    public:
        using LevelComponent::LevelComponent;
        // The name serves both the native lookup and the key under universe.Level.Components.
        std::string GetName() const override { return "Weather"; }
        void PublishToLua(LuaPlus::LuaObject& table) override { table.SetNumber("rain", 7); }
    };
    // The first function decides by level, the second builds the component. Both are registered
    // before Initialize, since they are consulted when the level is loaded.
    Engine().AddLevelInitializer([](const LSD::Level& level) { return level.GetName() == "Forest"; },
                                 [](LSD::Level& level) { return new Weather(level); });
    Initialize("Forest");
    EXPECT_NE(Engine().GetCurrentLevel()->GetComponent("Weather"), nullptr);
    EXPECT_EQ(RunLua("return tostring(universe.Level.Components.Weather.rain)"), "7");
}

TEST_F(LevelEngineTest, RendezVousCompleteOnceAndCanBeCancelled)
{
    Initialize("");
    // The first meeting completes with AllParticipantsDeclared, as its only participant is already
    // ready. The callback gets 5, so met goes from 0 to 5; without a value it would have added 10.
    // The second is cancelled before its participants are declared, so its 100 is not added.
    RunLua("met = 0\n"
           "local r = universe:CreateUnlimitedRendezVous(1, function(p) met = met + (p or 10) end)\n"
           "r:DeclareNewParticipant() r:SetMeetingParameters(1, 0, 5) r:NotifyParticipantReady()\n"
           "r:AllParticipantsDeclared()\n"
           "completedCall = pcall(r.NotifyParticipantReady, r)\n"
           "local c = universe:CreateUnlimitedRendezVous(0, function() met = met + 100 end)\n"
           "universe:CancelAllRendezVous() c:AllParticipantsDeclared()\n");
    EXPECT_EQ(RunLua("return tostring(met)"), "5");
    // Once a meeting is complete, a further report raises a script error, which pcall turns into
    // false.
    EXPECT_EQ(RunLua("return tostring(completedCall)"), "false");
    // Completed and cancelled meetings both leave the engine's list.
    EXPECT_EQ(Engine().GetRendezVousCount(), 0u);
    EXPECT_EQ(RunLua("return tostring(universe:CreateUnlimitedRendezVous(-1, nil))"), "nil");
    // More parameters than a callback can be called with, or no count at all.
    for (const char* count : {"8001", "2^31", "1e300", "0/0", "-1/0"})
        EXPECT_EQ(RunLua(std::string("return tostring(universe:CreateUnlimitedRendezVous(") + count + ", nil))"), "nil")
            << count;
}

// The fuzz seeds: each loads what it can or is refused with a log line.

std::vector<std::string> SeedFiles(const char* target)
{
    std::vector<std::string> seeds;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(LUMEN_TEST_DATA_DIR) + "/../../fuzz/corpus/" + target))
        seeds.push_back(entry.path().string());
    // Without this an empty folder would let the loops over the seeds pass with nothing tested.
    EXPECT_FALSE(seeds.empty()) << target;
    return seeds;
}

TEST_F(LevelEngineTest, AgentSeedsPreloadOrAreRefused)
{
    Initialize("");
    dir.MakeDir("Seed");
    for (const std::string& seed : SeedFiles("AgentsFuzz")) {
        SCOPED_TRACE(seed);
        // The seeds all take the same file name in turn, hence the overwriting.
        std::filesystem::copy_file(seed, dir.Join("Seed/Agents.xml").c_str(),
                                   std::filesystem::copy_options::overwrite_existing);
        // Reads the same content by two routes: as the list found in a folder, and below directly
        // as a file of agents.
        Engine().PreloadAllAgents("Seed");
        Engine().PreloadAgent("Seed/Agents.xml");
    }
    // Checked after all seeds because preloaded agents add up, so the order in which the files are
    // listed does not matter.
    EXPECT_NE(Engine().GetPreloadedAgent("Ann"), nullptr);
    EXPECT_EQ(Engine().GetPreloadedAgent("Ghost"), nullptr);
}

TEST_F(LevelEngineTest, LevelSeedsLoadOrAreRefused)
{
    Initialize("");
    dir.MakeDir("Levels");
    for (const std::string& seed : SeedFiles("LevelFuzz")) {
        SCOPED_TRACE(seed);
        std::filesystem::copy_file(seed, dir.Join("Levels/input.lvl").c_str(),
                                   std::filesystem::copy_options::overwrite_existing);
        LogCapture log;
        // Each seed starts from a fresh level, and clearing also exercises the removal of whatever
        // the previous seed left.
        Engine().ClearLevel();
        Engine().LoadLevel("input");
        // Feeds the same file to the sublevel reader too, which expects a different layout and has
        // to cope with it.
        Engine().AppendDynamicSublevels("Levels/input.lvl");
        // Only this seed has known content. For the others it is enough that loading comes back.
        if (seed.find("Level.lvl") != std::string::npos) {
            EXPECT_NE(Engine().FindElement("crate1"), nullptr);
            EXPECT_FLOAT_EQ(Engine().GetCurrentLevel()->GetVersion(), 2.5f);
        }
    }
    // Clears the level of the last seed as well, which the loop itself does not do.
    Engine().ClearLevel();
}

} // namespace
