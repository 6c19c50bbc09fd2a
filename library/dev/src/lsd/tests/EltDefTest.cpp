// Element definitions as ".def" files give them: type words, defaults, model,
// mixer and physics blocks, the registry's refusals and the file search.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "library/dev/src/lsd/DefinitionXmlLoader.h"
#include "library/dev/src/lsd/EltDef.h"
#include "library/dev/src/lsd/EltDefManager.h"
#include "library/dev/src/lsd/ModelDef.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/phy/ActorDef.h"
#include "library/dev/src/phy/ElementDef.h"
#include "library/dev/src/phy/GeomDef.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

namespace {

// Reads an attribute by its text name. Tests that must tell an absent attribute from a stored
// value use FindAttribute or HasAttribute instead.
double Attr(const LSD::AttributeHolder& holder, const char* name)
{
    return holder.GetAttribute(SYS::Symbol::FromCString(name));
}

// Runs definition text through the real loader into a registry, both working on one
// TestLoaderInformation and its Lua state. Definitions stay registered between loads within a
// test, so each new one needs a fresh name unless the clash is the point.
class EltDefTest : public ::testing::Test
{
protected:
    EltDefTest() : registry(information, nullptr, nullptr), loader(&information, nullptr, nullptr)
    {
        information.state = LuaPlus::LuaState::Create(true);
    }
    ~EltDefTest() override { LuaPlus::LuaState::Destroy(information.state); }

    // Returns the full path so that a test can hand it to the loader or look for it in a log
    // message. Directories in the relative path must exist already, since opening a stream doesn't
    // create them.
    std::string Write(const std::string& relative, const std::string& text)
    {
        const std::string path = dir.Join(relative);
        std::ofstream(path) << text;
        return path;
    }
    // One file, its last registered definition.
    LSD::EltDef_ABC* Load(const std::string& defs)
    {
        // Each call overwrites the same test.def. The result describes only the end of the file:
        // definitions before the last one have to be fetched from the registry by name.
        return LSD::LoadDefinitionFile(loader, registry, Write("test.def", "<defs>" + defs + "</defs>"), false);
    }
    // Runs a chunk and gives its last result as text. A failure comes back as text starting with
    // "error: ", so tests can compare or search the message without a separate error path.
    std::string RunLua(const char* chunk)
    {
        lua_State* const L = information.state->GetCState();
        if (luaL_dostring(L, chunk) != 0)
            return std::string("error: ") + lua_tostring(L, -1);
        // lua_isstring accepts numbers as well as strings; other values, such as tables and
        // booleans, become an empty string, which is why chunks wrap them in tostring. The text is
        // copied before the stack is cleared, as Lua may free it afterwards.
        const std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_settop(L, 0);
        return result;
    }

    TST::TempDir dir;
    // Must stay declared before the registry and the loader: members are built in declaration
    // order and both of these are constructed from it.
    LSDTest::TestLoaderInformation information;
    LSD::EltDefManager registry;
    LSD::DefinitionXmlLoader loader;
};

TEST_F(EltDefTest, TypeWordsChooseClassAndDefaults)
{
    struct Case
    {
        const char* word;
        const char* typeName;
        // The complete set of defaults for the word, not a sample, because the test also compares
        // the number of attributes.
        std::vector<std::pair<const char*, double>> attributes;
    };
    const Case cases[] = {
        {"ChangeLevel", "object", {{"AnimSpeed", 1}, {"IsTrigger", 1}, {"IsChangeLevel", 1}}},
        {"Obstacle", "object", {{"AnimSpeed", 1}}},
        {"SkyBox", "object", {{"AnimSpeed", 1}, {"IsAlwaysVisible", 1}, {"IsSkyBox", 1}, {"NoPicking", 1}}},
        {"CheckPoint", "object", {{"AnimSpeed", 1}, {"IsCheckPoint", 1}, {"IsTrigger", 1}}},
        {"Sound", "object", {{"AnimSpeed", 1}, {"HasAmbientSound", 1}}},
        {"NPC", "agent", {{"AnimSpeed", 1}, {"IsHuman", 1}, {"CanWalk", 1}, {"CurrentSpeed", 200}, {"RotationSpeed", 90}, {"IsNPC", 1}}},
        {"Agent", "agent", {{"AnimSpeed", 1}, {"IsHuman", 1}, {"CanWalk", 1}, {"CurrentSpeed", 200}, {"RotationSpeed", 90}}},
    };
    int index = 0;
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.word);
        // Names run from Def0 to Def6 in table order, which keeps the registry from refusing a row
        // as a duplicate.
        const std::string name = "Def" + std::to_string(index++);
        LSD::EltDef_ABC* const definition = Load("<def type='" + std::string(entry.word) + "' name='" + name + "'/>");
        ASSERT_NE(definition, nullptr);
        EXPECT_EQ(definition->GetTypeName(), entry.typeName);
        // GetType keeps the word from the file, while GetTypeName gives the broader kind: "SkyBox"
        // and "object" for the third row.
        EXPECT_EQ(definition->GetType(), entry.word);
        ASSERT_NE(definition->GetOwnMap(), nullptr);
        // The size check catches a default that was added by mistake; the loop below it would only
        // notice a missing or wrong one.
        EXPECT_EQ(definition->GetOwnMap()->size(), entry.attributes.size());
        for (const auto& attribute : entry.attributes)
            EXPECT_EQ(Attr(*definition, attribute.first), attribute.second) << attribute.first;
        EXPECT_EQ(registry.GetElementDefinition(name), definition);
        const LuaPlus::LuaObject& table = definition->GetLuaTable();
        // Scripts see the broader kind under "type", not the word used in the file.
        EXPECT_STREQ(table["type"].GetString(), entry.typeName);
        EXPECT_STREQ(table["name"].GetString(), name.c_str());
    }
    // Def5 is the NPC row and Def0 the ChangeLevel row, so reordering the table means changing
    // these names too.
    EXPECT_NE(dynamic_cast<LSD::AgentDef*>(registry.GetElementDefinition("Def5")), nullptr);
    EXPECT_NE(dynamic_cast<LSD::ObjectDef*>(registry.GetElementDefinition("Def0")), nullptr);
}

TEST_F(EltDefTest, UnknownOrMissingTypeIsSkipped)
{
    TST::LogCapture log;
    EXPECT_EQ(Load("<def type='Spaceship' name='a'/>"), nullptr);
    EXPECT_TRUE(log.Contains("Unknown real definition type : 'Spaceship'", "WARN"));
    log.Clear();
    // The last one made answers, even after skipped entries.
    LSD::EltDef_ABC* const kept = Load("<def type='object' name='b'/><def name='c'/><def type='' name='d'/>"
                                       "<def type='Bogus' name='e'/><other type='object' name='f'/>");
    // Only "b" qualifies: "c" has no type, "d" an empty one, "e" an unknown one, and "f" sits in
    // an element that isn't called def.
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetName(), "b");
    EXPECT_EQ(registry.GetCount(), 1u);
    EXPECT_EQ(log.Count("Unknown real definition type : 'Bogus'", "WARN"), 1);
}

TEST_F(EltDefTest, AttributeBlocksOverrideDefaults)
{
    // Defaults are applied before the blocks are read, so a file can override them, and both
    // attributes blocks count.
    LSD::EltDef_ABC* const definition =
        Load("<def type='object' name='still'><attributes><attr name='AnimSpeed' value='0'/>"
             "<attr name='Mass' value='2.5'/></attributes><attributes><attr name='Size' value='3'/></attributes></def>");
    ASSERT_NE(definition, nullptr);
    // Writing 0 removes an attribute instead of storing a zero: AnimSpeed starts at 1 by default
    // and is gone after the block.
    EXPECT_EQ(definition->FindAttribute(SYS::Symbol::FromCString("AnimSpeed")), nullptr);
    EXPECT_EQ(Attr(*definition, "Mass"), 2.5);
    EXPECT_EQ(Attr(*definition, "Size"), 3);
}

TEST_F(EltDefTest, ModelBlockChoosesModelDefinition)
{
    struct Case
    {
        const char* model;
        // "null model" stands for a NullModelDef object and "none" for a null pointer. A missing
        // or empty block, or one saying none, gives the former; a block that names a kind of model
        // without a usable source gives the latter.
        const char* expected; // "null model", "none", or a class
    };
    const Case cases[] = {
        {"", "null model"},
        {"<model/>", "null model"},
        {"<model><none/></model>", "null model"},
        {"<model><single/></model>", "none"},
        {"<model><cube model='x'/></model>", "none"},
        {"<model><dolldef/></model>", "none"},
        {"<model><single model='crate'/></model>", "single"},
        {"<model><dolldef fileName='hero.dol'/></model>", "doll"},
        {"<model><composite><single model='a'/><part model='b'/><single/></composite></model>", "composite"},
    };
    int index = 0;
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.model);
        LSD::EltDef_ABC* const definition =
            Load("<def type='object' name='m" + std::to_string(index++) + "'>" + entry.model + "</def>");
        ASSERT_NE(definition, nullptr);
        const LSD::AbstractModelDef* const model = definition->GetModelDef();
        // Held as a std::string so that the comparisons below compare text and not pointers.
        const std::string expected = entry.expected;
        if (expected == "none") {
            EXPECT_EQ(model, nullptr);
            // With no model definition there is nothing to build from, and creation answers null.
            EXPECT_EQ(definition->CreateModel(), nullptr);
        } else if (expected == "null model") {
            EXPECT_NE(dynamic_cast<const LSD::NullModelDef*>(model), nullptr);
        } else if (expected == "single") {
            ASSERT_NE(dynamic_cast<const LSD::ModelDef*>(model), nullptr);
            EXPECT_EQ(model->GetName(), "crate");
        } else if (expected == "doll") {
            ASSERT_NE(dynamic_cast<const LSD::ModelDollDef*>(model), nullptr);
            EXPECT_EQ(model->GetName(), "hero.dol");
        } else {
            const auto* const composite = dynamic_cast<const LSD::CompositeModelDef*>(model);
            ASSERT_NE(composite, nullptr);
            // Every sibling from the first "single" on, whatever its name, with a "model".
            ASSERT_EQ(composite->GetModelDefs().size(), 2u);
            // Of the three children, "a" and "b" are kept and the last single is dropped for lack
            // of a model, so index 1 is the part element.
            EXPECT_EQ(composite->GetModelDefs()[1]->GetName(), "b");
        }
    }
}

TEST_F(EltDefTest, MixerBlocksFillBlendAnimsAndChannels)
{
    TST::LogCapture log;
    LSD::EltDef_ABC* const single = Load(
        "<def type='object' name='s'><model><single model='m'>"
        "<mixerblendanims><anims><anim name='Walk' attr='IsWalking'/><anim name='lost'/></anims></mixerblendanims>"
        "</single></model><attributes><attr name='Other' value='1'/></attributes></def>");
    ASSERT_NE(single, nullptr);
    const auto* const model = dynamic_cast<const LSD::ModelDef*>(single->GetModelDef());
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->HasBlendAnims());
    // The anim called "lost" has no attr, so no attribute could select it and it is left out.
    ASSERT_EQ(model->GetBlendAnims().size(), 1u);
    EXPECT_EQ(model->GetBlendAnimForAttribute(SYS::Symbol::FromCString("IsWalking")).ToString(), "Walk");
    // Tying an anim to IsWalking only records the link in the model; it doesn't give the
    // definition that attribute.
    EXPECT_FALSE(single->HasAttribute(SYS::Symbol::FromCString("IsWalking")));

    // This mixer block has channels but no anims. It also mixes good and bad entries: a bone whose
    // weight isn't a number, a bone without a name and a channel without a name.
    LSD::EltDef_ABC* const doll = Load(
        "<def type='NPC' name='d'><model><dolldef fileName='f'><mixerblendanims>"
        "<channels><channel name='Upper'><bone name='Spine' weight='0.5'/><bone name='Neck' weight='heavy'/>"
        "<bone weight='1'/></channel><channel/></channels>"
        "</mixerblendanims></dolldef></model></def>");
    ASSERT_NE(doll, nullptr);
    // The missing anims are reported as an error, yet loading goes on and the channels are still
    // read.
    EXPECT_EQ(log.Count(" No anims to load !! ", "ERROR"), 1);
    const auto* const dollModel = dynamic_cast<const LSD::ModelDollDef*>(doll->GetModelDef());
    ASSERT_NE(dollModel, nullptr);
    // True although no anim was loaded, so a caller can't take it as proof that the list has
    // entries.
    EXPECT_TRUE(dollModel->HasBlendAnims());
    EXPECT_TRUE(dollModel->HasChannels());
    ASSERT_EQ(dollModel->GetChannels().size(), 1u);
    const auto& bones = dollModel->GetChannels().begin()->second;
    // Of the three bones only Spine survives, as "heavy" doesn't parse as a weight and the last
    // bone has no name. The nameless channel is dropped in the same way.
    ASSERT_EQ(bones.size(), 1u);
    EXPECT_FLOAT_EQ(bones.at(SYS::Symbol::FromCString("Spine")), 0.5f);

    // Cleared so that the count below concerns only the direct calls to LoadDollAnimsMixer.
    log.Clear();
    const std::string text = "<dolldef><mixerblendanims><anims><anim name='Run' attr='IsRunning'/></anims>"
                             "</mixerblendanims></dolldef>";
    const std::unique_ptr<XML::Document> document(XML::LoadXmlBuffer(text.data(), text.size()));
    ASSERT_TRUE(document && document->GetRoot());
    // A null doll is reported and the call returns without touching the mixer data.
    single->LoadDollAnimsMixer(*document->GetRoot(), nullptr);
    EXPECT_EQ(log.Count("LoadDollAnimsMixer(): NULL Doll ! Can't load mixer", "ERROR"), 1);
    // A doll that belongs to no definition: the anims must end up in the doll passed as argument,
    // not in the model of the definition the method is called on.
    LSD::ModelDollDef other("g", nullptr);
    single->LoadDollAnimsMixer(*document->GetRoot(), &other);
    EXPECT_EQ(other.GetBlendAnimForAttribute(SYS::Symbol::FromCString("IsRunning")).ToString(), "Run");
    EXPECT_FALSE(other.HasChannels());
    document->Release();
}

TEST_F(EltDefTest, PhysicsBlockMasksAndFiles)
{
    LSD::EltDef_ABC* const plain = Load("<def type='object' name='p'><physicmodel isSpace='1'>"
                                        "<actor name='a'><sphere name='ball'/><box name='crate'/></actor>"
                                        "</physicmodel></def>");
    ASSERT_NE(plain, nullptr);
    ASSERT_TRUE(plain->HasPhysics());
    const PHY::ElementDef* const description = plain->GetPhysicsDef();
    ASSERT_NE(description, nullptr);
    // The value comes from isSpace='1' in the block.
    EXPECT_TRUE(description->ownSpace);
    ASSERT_EQ(description->ActorDefMap.size(), 1u);
    const PHY::ActorDef* const actor = description->ActorDefMap.begin()->second;
    ASSERT_EQ(actor->GeomDefMap.size(), 2u);
    // Without category and collide on the block, both masks stay 0 on each geom.
    for (const auto& geom : actor->GeomDefMap) {
        EXPECT_EQ(geom.second->categoryBits, 0) << geom.first;
        EXPECT_EQ(geom.second->collideBits, 0) << geom.first;
    }

    TST::LogCapture log;
    // One good mask and one that isn't a number: "many" becomes 0 and is named in the log, while
    // category='3' beside it is still used.
    LSD::EltDef_ABC* const masked = Load("<def type='object' name='q'><physicmodel category='3' collide='many'>"
                                         "<actor name='a'><sphere name='ball'/></actor></physicmodel></def>");
    ASSERT_NE(masked, nullptr);
    EXPECT_EQ(masked->GetPhysicsDef()->GetCategory(), 3);
    EXPECT_EQ(masked->GetPhysicsDef()->GetCollide(), 0);
    // The block's category is handed down through the actor to its geom, which carries the 3
    // itself.
    EXPECT_EQ(masked->GetPhysicsDef()->ActorDefMap.begin()->second->GeomDefMap.begin()->second->categoryBits, 3);
    EXPECT_NE(log.Dump().find("many"), std::string::npos);

    // Two definitions in one file: "r" points to a shape file that doesn't exist and "n" has no
    // physics block at all. Load returns the later one, "n".
    LSD::EltDef_ABC* const missing =
        Load("<def type='object' name='r'><physicmodel model='NoSuchShape'/></def><def type='object' name='n'/>");
    ASSERT_NE(missing, nullptr);
    // "r" isn't the last definition in the file, so it has to be fetched by name.
    const LSD::EltDef_ABC* const fromFile = registry.GetElementDefinition("r");
    ASSERT_NE(fromFile, nullptr);
    EXPECT_TRUE(fromFile->HasPhysics());
    ASSERT_NE(fromFile->GetPhysicsDef(), nullptr);
    // A shape that can't be loaded leaves an empty physics definition behind, not a null one, so
    // HasPhysics doesn't promise that there are actors.
    EXPECT_TRUE(fromFile->GetPhysicsDef()->ActorDefMap.empty());
    EXPECT_FALSE(missing->HasPhysics());
    // With no physics block there is no definition to create from, and the result is null.
    EXPECT_EQ(missing->CreatePhysics(), nullptr);
}

TEST_F(EltDefTest, DuplicateNamesAreRefused)
{
    TST::LogCapture log;
    // The result is null because the last entry was refused, even though the first Box was
    // registered. That differs from an entry with an unknown type, which leaves the previous
    // result standing.
    EXPECT_EQ(Load("<def type='object' name='Box'><attributes><attr name='Mass' value='1'/></attributes></def>"
                   "<def type='object' name='Box'/>"),
              nullptr);
    EXPECT_TRUE(log.Contains("The object definition already exists: Box", "WARN"));
    ASSERT_NE(registry.GetElementDefinition("Box"), nullptr);
    // The first definition wins; a Mass of 1 shows that the second, which has no attributes,
    // neither replaced nor altered it.
    EXPECT_EQ(Attr(*registry.GetElementDefinition("Box"), "Mass"), 1);

    // Objects and agents share one name space, so an agent can't take an object's name.
    EXPECT_EQ(Load("<def type='NPC' name='Box'/>"), nullptr);
    EXPECT_TRUE(log.Contains("The element definition already exists: Box", "WARN"));
    // Two agents of one name are caught by the agents' own check, which has a message of its own.
    EXPECT_EQ(Load("<def type='NPC' name='Bob'/><def type='NPC' name='Bob'/>"), nullptr);
    EXPECT_TRUE(log.Contains("The agent definition already exists: Bob", "WARN"));
    // Both reports, and the map of all definitions refuses it.
    EXPECT_EQ(Load("<def type='object' name='Bob'/>"), nullptr);
    EXPECT_TRUE(log.Contains("The object definition has already been defined as an agent: Bob", "WARN"));
    EXPECT_TRUE(log.Contains("The element definition already exists: Bob", "WARN"));
    EXPECT_NE(dynamic_cast<LSD::AgentDef*>(registry.GetElementDefinition("Bob")), nullptr);
    // Only the object Box and the agent Bob were accepted out of six attempts.
    EXPECT_EQ(registry.GetCount(), 2u);
}

TEST_F(EltDefTest, CorruptFileKeepsEarlierDefinitions)
{
    ASSERT_NE(Load("<def type='object' name='early'/>"), nullptr);
    TST::LogCapture log;
    // The inner def is never closed, so the closing defs tag doesn't match and the document as a
    // whole fails to parse. "late" is therefore not registered, although its own opening tag is
    // complete.
    const std::string path = Write("broken.def", "<defs><def type='object' name='late'></defs>");
    EXPECT_EQ(LSD::LoadDefinitionFile(loader, registry, path, false), nullptr);
    bool reported = false;
    // Only the start of the message is compared, since what follows is the XML parser's own
    // wording.
    for (const auto& line : log.Entries())
        reported = reported || line.message.find("The file does not exist or is corrupt : " + path +
                                                 "\nError message : ") == 0;
    EXPECT_TRUE(reported) << log.Dump();
    EXPECT_NE(registry.GetElementDefinition("early"), nullptr);
    EXPECT_EQ(registry.GetElementDefinition("late"), nullptr);
    // A file that doesn't exist gives null just as a corrupt one does.
    EXPECT_EQ(LSD::LoadDefinitionFile(loader, registry, dir.Join("absent.def"), false), nullptr);
}

TEST_F(EltDefTest, DefinitionsAreSearchedInFourPlacesInOrder)
{
    // Each file defines an object named after the file's own path, so the name of the definition
    // found tells which place it came from.
    auto entry = [](const char* name) { return std::string("<defs><def type='object' name='") + name + "'/></defs>"; };
    const std::string models = dir.Join("models/Levels/Definitions.def");
    // The external root holds the first place's whole path.
    const std::string external = dir.Join("external") + models;
    const std::string dynamic = dir.Join("dynamic/Levels/Definitions.def");
    // Kept without its extension because the search below is given the bare name and must add
    // ".def" itself.
    const std::string local = dir.Join("Levels/Definitions");
    for (const std::string& path : {models, external, dynamic, local + ".def"}) {
        // Opening a stream doesn't create directories, so each place needs its own made first.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << entry(path.c_str());
    }
    information.roots["ModelsDefinitions"] = dir.Join("models");
    information.roots["ExternalRoot"] = dir.Join("external");
    LSD::SetDynamicDefinitionsDirectory(dir.Join("dynamic"));

    // Each pass deletes the file it found, so the next search falls through to the following
    // place. The order of this list is the order being tested.
    for (const std::string& expected : {models, external, dynamic}) {
        SCOPED_TRACE(expected);
        // A relative name: the last place is the working directory, so the
        // local file is reached through the same name only below.
        LSD::EltDef_ABC* const found = LSD::LoadDefinitions(loader, registry, "Levels/./Definitions", false);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetName(), expected);
        std::filesystem::remove(expected);
    }
    // The three rooted files are gone and the working directory has no such relative path, so the
    // search comes up empty.
    EXPECT_EQ(LSD::LoadDefinitions(loader, registry, "Levels/Definitions", false), nullptr);
    information.roots.clear();
    // This directory is set through a free function and not held by the fixture, so it is emptied
    // again here before later tests run.
    LSD::SetDynamicDefinitionsDirectory("");
    // With no roots left, the full path of the local file reaches the last place.
    LSD::EltDef_ABC* const found = LSD::LoadDefinitions(loader, registry, local, false);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetName(), local + ".def");
}

TEST_F(EltDefTest, LuaTableReadsAndWritesAttributes)
{
    LSD::EltDef_ABC* const definition =
        Load("<def type='Trigger' name='Gate'><attributes><attr name='Mass' value='4'/></attributes></def>");
    ASSERT_NE(definition, nullptr);
    information.state->GetGlobals().SetObject("gate", definition->GetLuaTable());
    // Mass is read straight from the table and IsTrigger through its attributes field. A name the
    // definition doesn't have reads as 0, not nil, hence "4 1 0".
    EXPECT_EQ(RunLua("return tostring(gate.Mass) .. ' ' .. tostring(gate.attributes.IsTrigger) .. ' ' .. "
                     "tostring(gate.Unknown)"),
              "4 1 0");
    // Both ways of writing reach the C++ definition, and the rule for zero holds from Lua too:
    // setting Mass to 0 removes it.
    EXPECT_EQ(RunLua("gate.Speed = 2; gate.attributes.Mass = 0; return 'ok'"), "ok");
    EXPECT_EQ(Attr(*definition, "Speed"), 2);
    EXPECT_EQ(definition->FindAttribute(SYS::Symbol::FromCString("Mass")), nullptr);
    // GetAttributesTable returns only what is present, so the removed Mass is nil here, unlike the
    // 0 that a read through the definition's table gives.
    EXPECT_EQ(RunLua("local t = gate:GetAttributesTable(); return tostring(t.Speed) .. tostring(t.Mass)"), "2nil");
    EXPECT_EQ(RunLua("return tostring(gate.__object ~= nil)"), "true");
}

// A script keeps a definition's function past the definitions: calling it
// is an error instead of a read of the freed definition.
TEST_F(EltDefTest, ADefinitionsFunctionKeptPastItIsRefused)
{
    {
        // The registry and loader live only in this block, while the Lua state belongs to the
        // fixture and outlives them. That leaves the script holding a table whose definition is
        // gone.
        LSD::EltDefManager shortLived(information, nullptr, nullptr);
        LSD::DefinitionXmlLoader shortLoader(&information, nullptr, nullptr);
        LSD::EltDef_ABC* const definition = LSD::LoadDefinitionFile(
            shortLoader, shortLived,
            Write("kept.def", "<defs><def type='Trigger' name='Kept'><attributes><attr name='Mass' value='4'/>"
                              "</attributes></def></defs>"),
            false);
        ASSERT_NE(definition, nullptr);
        information.state->GetGlobals().SetObject("kept", definition->GetLuaTable());
        // The method is stored as a plain global function, so it can still be called once the
        // block has ended; "kept" is passed explicitly as its object.
        EXPECT_EQ(RunLua("attributesOf = kept.GetAttributesTable; return tostring(attributesOf(kept).Mass)"), "4");
    }
    // RunLua turns the Lua error into text, and the search skips the position that Lua may put in
    // front of the message.
    EXPECT_NE(RunLua("return attributesOf(kept)").find("released LSD::AttributeHolder: its object is gone"),
              std::string::npos);
    // rawget bypasses the metatable, so this shows that the field itself was cleared and not
    // merely hidden.
    EXPECT_EQ(RunLua("return tostring(rawget(kept, '__object'))"), "nil");
}

TEST_F(EltDefTest, RegistryMakesFileLessDefinitions)
{
    // No file is written for "Plain": the registry makes the definition itself, with a null model
    // and the default AnimSpeed.
    LSD::EltDef_ABC* const made = registry.InitializeWithoutFile("Plain");
    ASSERT_NE(made, nullptr);
    // A repeated request returns the existing definition instead of making a second one or
    // refusing the name as a duplicate.
    EXPECT_EQ(registry.InitializeWithoutFile("Plain"), made);
    EXPECT_EQ(made->GetName(), "Plain");
    EXPECT_NE(dynamic_cast<const LSD::NullModelDef*>(made->GetModelDef()), nullptr);
    EXPECT_EQ(Attr(*made, "AnimSpeed"), 1);
    // The Lua table is filled in for these definitions too, so scripts can use them like loaded
    // ones.
    EXPECT_STREQ(made->GetLuaTable()["name"].GetString(), "Plain");
}

} // namespace
