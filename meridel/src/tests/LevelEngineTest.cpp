// The city level engine over a fixture level on disk: collision categories,
// the scripts' NPC hook, the camera manager's link and the minimap slots;
// the mission serializer and the censorship component beside it.
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/lsd/Factory.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "platform/luaplus/LuaException.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/phy/PhysicManager.h"
#include "meridel/src/LevelEngine.h"
#include "meridel/src/MissionManagerSerializer.h"
#include "meridel/src/tests/support/AgentFixtures.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using TST::LogCapture;

const char* const kBody = "<physicmodel><actor name='a'><sphere name='s'/></actor></physicmodel>";

// Three definitions share the one-sphere body; Ghost has no physic model, so a level element of
// that class gives the collision setup nothing to work on and must not make loading fail.
std::string Definitions()
{
    return std::string("<defs><def type='object' name='Block'>") + kBody + "</def><def type='NPC' name='Walker'>" +
           kBody + "</def><def type='agent' name='Avatar'>" + kBody + "</def><def type='object' name='Ghost'/></defs>";
}

// The strings are pasted in without escaping, so names must not contain quotes or markup;
// attributes is expected to be markup already, as Attr returns it.
std::string Element(const std::string& name, const std::string& kind, const std::string& attributes)
{
    return "<element name='" + name + "' class='" + kind + "'><attributes>" + attributes + "</attributes></element>";
}

std::string Attr(const std::string& name, const std::string& value = "1")
{
    return "<attr name='" + name + "' value='" + value + "'/>";
}

// The elements cover the category rules and their precedence. The gate is both an exit and a
// checkpoint, and the wall blocks camera and agents, so their results show which flag wins.
std::string CityLevel()
{
    return "<level format='3'>" +
           Element("gate", "Block", Attr("IsTrigger") + Attr("DestinationLevel", "7") + Attr("IsCheckPoint")) +
           Element("flag", "Block", Attr("IsTrigger") + Attr("IsCheckPoint")) +
           Element("trap", "Block", Attr("IsTrigger") + Attr("CameraCollide")) +
           Element("wall", "Block", Attr("CameraCollide") + Attr("AgentCollide")) +
           Element("fence", "Block", Attr("AgentCollide")) + Element("plain", "Block", "") +
           Element("ghost", "Ghost", Attr("CameraCollide")) + Element("npc", "Walker", Attr("IsNPC")) +
           Element("hero", "Avatar", "") + "</level>";
}

// Owns its factory, so definitions read by one test do not carry over to the next.
class CityInformation : public MeridelTest::AgentLoaderInformation
{
public:
    LSD::Factory* GetFactory() override { return &factory; }
    LSD::Factory factory;
};

class CityLevelEngineTest : public ::testing::Test
{
protected:
    // Members are initialized in the order of their declaration, so dir exists before cwd enters
    // it. The relative Levels root and the file names below depend on that current directory.
    CityLevelEngineTest() : cwd(dir.Path()), physics(PHY::PhysicManager::GetInstance())
    {
        physics->Init();
        information.state = LuaPlus::LuaState::Create(true);
        information.roots["Levels"] = "Levels";
        dir.WriteFile("Levels/Definitions.def", Definitions());
        dir.WriteFile("Levels/City.lvl", CityLevel());
        // These services are global and must point at this fixture's scene before elements are
        // created. The destructor puts them back so that no pointer to a destroyed scene remains.
        LSD::GetElementEngineServices() = LSD::ElementEngineServices{&scene, nullptr, 0};
        engine = std::make_unique<Meridel::LevelEngine>(information, &computations, &render, nullptr);
        engine->CreateLuaObject(information.state);
    }
    ~CityLevelEngineTest() override
    {
        // The engine has to go first. Left to its member destructor it would be destroyed after
        // this body, when the Lua state and the physics manager it works with have been released.
        engine.reset();
        LSD::GetElementEngineServices() = LSD::ElementEngineServices{};
        LuaPlus::LuaState::Destroy(information.state);
        PHY::PhysicManager::ReleaseInstance();
    }

    // Kept out of the constructor so that a test can write Scripts/InitGame.lua first.
    void Load() { engine->InitializeLevelEngine("City", information.roots, information.state, nullptr); }

    // Looks among the elements first and then among the agents, so names such as npc and hero work
    // too. The name must belong to an element that has a body.
    PHY::Element& Body(const std::string& name)
    {
        LSD::Element* element = engine->FindElement(name);
        if (!element)
            element = engine->FindAgent(name);
        auto* const physic = dynamic_cast<LSD::PhysicElement*>(element);
        EXPECT_NE(physic, nullptr) << name;
        EXPECT_NE(physic ? physic->GetBody() : nullptr, nullptr) << name;
        return *physic->GetBody();
    }

    // Returns the chunk's last value if it is a string or number, and an empty string for other
    // values. A failed chunk gives text starting with "error: ", so comparing with an empty string
    // also checks that it ran.
    std::string RunLua(const std::string& chunk)
    {
        lua_State* const L = information.state->GetCState();
        if (luaL_dostring(L, chunk.c_str()) != 0) {
            // The text is copied before the stack is cleared, because Lua's pointer is valid just
            // while the value is on the stack.
            const std::string error = lua_tostring(L, -1);
            lua_settop(L, 0);
            return "error: " + error;
        }
        const std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_settop(L, 0);
        return result;
    }

    TST::TempDir dir;
    TST::ScopedCurrentDir cwd;
    PHY::PhysicManager* physics;
    CityInformation information;
    MeridelTest::CityComputations computations;
    MeridelTest::CityRender render;
    MeridelTest::CitySceneGraph scene;
    std::unique_ptr<Meridel::LevelEngine> engine;
};

TEST_F(CityLevelEngineTest, LoadingGivesTheCitysCollisionCategories)
{
    dir.WriteFile("Scripts/InitGame.lua", "function InitNPCOnMaps(name) npcLevel = name end\n");
    LogCapture log;
    Load();
    ASSERT_NE(engine->GetCurrentLevel(), nullptr);
    EXPECT_EQ(RunLua("return npcLevel"), "City");
    EXPECT_EQ(log.Count("Using the built-in InitCityElements", "INFO", "Quarrow.Meridel"), 1);

    // The plain block has no flags, so its bits serve as the baseline for bodies the setup leaves
    // alone.
    const uint32_t untouched = Body("plain").GetCategoryBits();
    struct Row
    {
        const char* name;
        uint32_t category;
        uint32_t collide;
    };
    const uint32_t plainCollide = Body("plain").GetCollideBits();
    // The gate gets 16 and not the checkpoint's 32, so a destination wins over a checkpoint; the
    // wall gets 1 and not the fence's 2, so the camera flag wins over the agent flag. The agents'
    // 3 is 1 + 2: they collide with walls and fences.
    const Row rows[] = {
        {"gate", 16, 0},   {"flag", 32, 0},
        {"trap", untouched, plainCollide}, // a trigger: the blocker flags are not read
        {"wall", 1, 0},    {"fence", 2, 0},
        {"npc", 64, 3},    {"hero", untouched, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Body(row.name).GetCategoryBits(), row.category);
        EXPECT_EQ(Body(row.name).GetCollideBits(), row.collide);
    }

    // The player's values win over the agents' and every run logs again.
    engine->SetPlayerAgent(engine->FindAgent("hero"));
    EXPECT_EQ(RunLua("universe:InitCityElements()"), "");
    EXPECT_EQ(Body("hero").GetCategoryBits(), 8u);
    EXPECT_EQ(Body("hero").GetCollideBits(), 51u);
    EXPECT_EQ(log.Count("Using the built-in InitCityElements", "INFO", "Quarrow.Meridel"), 2);
}

TEST_F(CityLevelEngineTest, AMissingOrFailingNpcHookPropagates)
{
    // No InitGame.lua was written, so the hook is undefined when loading calls it. The exception
    // reaches the caller, but the level stays current.
    EXPECT_THROW(Load(), LuaPlus::LuaException);
    ASSERT_NE(engine->GetCurrentLevel(), nullptr);
    // The categories were set before the hook ran.
    EXPECT_EQ(Body("wall").GetCategoryBits(), 1u);

    ASSERT_EQ(RunLua("function InitNPCOnMaps(name) error('no npc for ' .. name) end"), "");
    // A catch block is used because the message has to be read. Lua puts the chunk position in
    // front of error texts, so the test searches for its part and does not compare the whole.
    try {
        engine->LoadLevel("City");
        ADD_FAILURE() << "no exception";
    } catch (const LuaPlus::LuaException& error) {
        EXPECT_NE(std::string(error.GetErrorMessage()).find("no npc for City"), std::string::npos);
    }
}

TEST_F(CityLevelEngineTest, TheCameraManagerFindsLevelObjectsAndMovesThePlayersView)
{
    // An empty hook is enough to let Load finish without an exception.
    dir.WriteFile("Scripts/InitGame.lua", "function InitNPCOnMaps() end\n");
    Load();
    EXPECT_EQ(engine->GetCameraManager().GetCameraRate(), 0.1f);
    EXPECT_EQ(engine->FindLevelElement("wall"), engine->FindElement("wall"));
    EXPECT_EQ(engine->FindLevelElement("npc"), nullptr); // agents are not looked at
    EXPECT_EQ(engine->FindLevelElement("CameraViewer_LUA"), nullptr);

    ASSERT_EQ(RunLua("mgr = {}; universe:RegisterCameraManager(mgr)"), "");
    EXPECT_EQ(engine->GetCameraManager().GetLuaObject(), LuaPlus::LuaObject(information.state->GetGlobal("mgr")));
    engine->SetPlayerViewElement(engine->FindElement("wall"));
    EXPECT_EQ(engine->GetFollowedElement(), engine->FindElement("wall"));
}

TEST_F(CityLevelEngineTest, MinimapsAreRegisteredInTwoSlots)
{
    // The name chooses the slot: 'race' goes to the main minimap, as 'city' does below, and 'mega'
    // to the second. The tables for 'mega' and 'city' are both empty, so their contents cannot be
    // what decides.
    ASSERT_EQ(RunLua("city = {_type = 'small'}; universe:RegisterMinimap('race', city)"), "");
    EXPECT_EQ(engine->GetMainMinimap().GetLuaObject(), information.state->GetGlobal("city"));
    // Registering also puts the native functions into the script's table.
    EXPECT_EQ(RunLua("return type(city.InitC)"), "function");
    ASSERT_EQ(RunLua("other = {}; universe:RegisterMinimap('mega', other)"), "");
    EXPECT_EQ(engine->GetSecondMinimap().GetLuaObject(), information.state->GetGlobal("other"));
    EXPECT_EQ(engine->GetMainMinimap().GetLuaObject(), information.state->GetGlobal("city"));

    // A second registration under the same name resets and rebinds that slot.
    dir.WriteFile("Scripts/InitGame.lua", "function InitNPCOnMaps() end\n");
    // The level is loaded here because AddObject needs a real element to follow.
    Load();
    GUI::Frame marker;
    ASSERT_TRUE(engine->GetMainMinimap().AddObject("wall", engine->FindElement("wall"), &marker, "g", false, true));
    engine->GetMainMinimap().RegisterWidgets(&marker, nullptr, nullptr);
    // The reset has to drop both the object and the map widget, since both refer to the local
    // marker frame.
    ASSERT_EQ(RunLua("again = {}; universe:RegisterMinimap('city', again)"), "");
    EXPECT_EQ(engine->GetMainMinimap().GetLuaObject(), information.state->GetGlobal("again"));
    EXPECT_EQ(engine->GetMainMinimap().FindObject("wall"), nullptr);
    EXPECT_EQ(engine->GetMainMinimap().GetMapWidget(), nullptr);
    // A number is refused as a name although Lua could convert it to a string, and the refused
    // call leaves the slot bound to its earlier table.
    EXPECT_NE(RunLua("universe:RegisterMinimap(3, {})").find("bad argument"), std::string::npos);
    EXPECT_EQ(engine->GetMainMinimap().GetLuaObject(), information.state->GetGlobal("again"));
}

TEST(MissionManagerSerializerTest, KeepsNumbersForItsOwnerOnly)
{
    MeridelTest::LuaFixture lua;
    Meridel::MissionManagerSerializer serializer;
    // Numbers are cut towards zero, so 3.9 becomes 3 and -2.5 becomes -2. The string and the
    // boolean are skipped, and a list that is not a table is read as empty.
    serializer.ReadFromLua(lua.Table("{missionsInProgress = {3.9, 'x', -2.5, true, 4}, objectivesValidated = 5}"), 12);
    EXPECT_EQ(serializer.GetMissionsInProgress(), (std::vector<int32_t>{3, -2, 4}));
    EXPECT_TRUE(serializer.GetObjectivesValidated().empty());
    EXPECT_TRUE(serializer.HasData(12));
    EXPECT_FALSE(serializer.HasData(13));

    LuaPlus::LuaObject mine = serializer.WriteToLua(lua.state, 12);
    ASSERT_TRUE(mine["missionsInProgress"].IsTable());
    // Skipped entries leave no holes: three numbers are written back in their order, so index 2
    // holds -2.
    EXPECT_EQ(mine["missionsInProgress"].GetN(), 3u);
    EXPECT_EQ(mine["missionsInProgress"][2].GetNumber(), -2.0);
    // A list that was not in the input is still written for the owner, as an empty table. Another
    // owner gets a table without the lists.
    EXPECT_TRUE(mine["missionsValidated"].IsTable());
    LuaPlus::LuaObject theirs = serializer.WriteToLua(lua.state, 13);
    ASSERT_TRUE(theirs.IsTable());
    EXPECT_TRUE(theirs["missionsInProgress"].IsNil());

    // A new read replaces the old data, even from a non-table.
    serializer.ReadFromLua(LuaPlus::LuaObject(), 13);
    EXPECT_TRUE(serializer.HasData(13));
    EXPECT_TRUE(serializer.GetMissionsInProgress().empty());
    serializer.Reset();
    // After a reset not even id 0 counts as the owner.
    EXPECT_FALSE(serializer.HasData(0));
}

} // namespace
