/*
 * Checks what a script sees of an element: its table, the methods behind it, the callbacks stored
 * through it and what is left once the element is deleted. Most tests run Lua against a fresh
 * state and check either with a Lua assert, which turns into a false result of the run, or from
 * C++ on the element itself. The state and the definition's table come first, then elements are
 * made, and entering one into "All" gives it a table that it keeps. An element that was never
 * entered has no kept table and takes other paths. Elements are locals of the tests, so they are
 * gone before the state is destroyed.
 */
#include "library/dev/src/lsd/ElementLua.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/lsd/AbstractModel.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/mdl/AbstractClip.h"
#include "library/dev/src/mdl/AnimationMixer.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using LSDTest::FakeModel;
using LSDTest::TestElement;
using SYS::Symbol;

// A clip that changes no pose. Its duration of 2 seconds is what the script reads back through the
// mixer.
class StillClip : public MDL::AbstractClip
{
public:
    AbstractClip* Clone() const override { return new StillClip; }
    void Apply() override {}
    float GetDuration() const override { return 2.0f; }
};

class ElementLuaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state = LuaPlus::LuaState::Create(true);
        // Elements get at the Lua state through this object, so it is filled in before any of them
        // is made.
        computations.state = state;
        // Creates the table that an element's "def" field shows. In a state where this was not
        // done, "def" is nil.
        world.definition.CreateLuaTable(state);
        ASSERT_EQ(state->DoString("All = {}"), 0);
        all = state->GetGlobal("All");
    }
    void TearDown() override
    {
        // The handle refers to the state and has to let go before the state is destroyed.
        // Metatables cached for this state are dropped too, since the next test creates another
        // one.
        all.Reset();
        LuaPlus::LuaState::Destroy(state);
        LUA::ResetMetatableCaches();
    }

    // Makes an element without a kept Lua table. It is built here and not by the world, because it
    // needs the fixture's computations, which carry the Lua state.
    std::unique_ptr<TestElement> Make(const std::string& name)
    {
        std::unique_ptr<TestElement> element(new TestElement(&world.parameters, &computations, &world.render));
        element->SetElementName(name);
        element->Initialize(world.definition);
        return element;
    }
    // Into "All", as a level does.
    std::unique_ptr<TestElement> Enter(const std::string& name)
    {
        std::unique_ptr<TestElement> element = Make(name);
        element->InitLuaObject(all);
        return element;
    }
    // DoString returns 0 on success, so a syntax error, a runtime error and a failed Lua assert
    // all come back as false.
    bool Run(const std::string& code) { return state->DoString(code.c_str()) == 0; }
    LuaPlus::LuaObject Global(const char* name) { return state->GetGlobal(name); }

    LSDTest::ElementWorld world;
    LSDTest::FakeComputations computations;
    LuaPlus::LuaState* state = nullptr;
    LuaPlus::LuaObject all;
};

TEST(ElementLuaMethodNames, FollowTheTablesInOrder)
{
    // The comparison covers the order as well as the names, so a method added to or moved in the
    // real table has to change here in the same place.
    const std::vector<std::string> element = {
    "MoveForward", "MoveBackward", "MoveLeft", "MoveRight", "GetCurrentSpeed", "LaunchScriptedMotionPath",
    "StopScriptedMotionPath", "LaunchSimpleMotionPath", "StopSimpleMotionPath", "GetMatrix", "SetMatrix",
    "GetPos", "SetPos", "GetAngle", "SetAngle", "SetScale", "SetBoneScale", "GetOrientation", "GetHotPoint",
    "GetHotPointMatrix", "GetHotPointLocalMatrix", "GetHotPointInTime", "GetHotPointNode",
    "GetBoundingVolume", "TransformWorldToLocalMatrix", "Distance", "SuperimposeOn", "AttachElement",
    "DetachElement", "SetComputeFunction", "GetComputeFunction", "SetOnAnimationEndsFunction",
    "SetOnModelLoadedFunction", "SetOnDeviceRecoveredFunction", "IsStillLoadingModel", "GetModel",
    "SetRenderColor", "SetOutlineColor", "StartTwinkle", "StopTwinkle", "SetRenderAsGhost",
    "GetAttributesTable", "SetAttributesTable", "PlayEffectOnHotPoint", "StopEffectOnHotPoint",
    "KillEffectOnHotPoint", "PlayEffect", "IsPlayingEffect", "StopEffect", "KillEffect", "StopAllEffects",
    "KillAllEffects", "PlaySound", "CreateSoundSource", "StopAllSounds", "AddKeywordGroup",
    "ClearKeywordsAnims", "PushAnimKeywords", "PopAnimKeywords", "GetKeywordsAnim", "GetAnimNameList",
    "GetCurrentAnimName", "EnableAnimation", "SetAnimProgression", "Animate", "GetAnimDuration",
    "GetAnimCustomEventTime", "GetAnimTime", "SetAnim", "SetMeshBlending", "PlayBlendAnim", "StopBlendAnim",
    "PauseBlendAnim", "AnimateBlendAnim", "IsValidBlendAnimName", "AnimateAllBlendAnims", "PlayAllBlendAnim",
    "StopAllBlendAnim", "PauseAllBlendAnim", "GetBlendAnimProgression", "SetBlendAnimProgression",
    "GetBlendAnimWeight", "SetBlendAnimWeight", "GetBlendAnimWeightOnChannel", "SetBlendAnimWeightOnChannel",
    "SetDefaultAnimTransitionTime", "GetAnimSpeed", "SetAnimSpeed", "GetBlendAnimTime", "SetBlendAnimTime",
    "GetBlendAnimDuration", "IsBlendAnimLoop", "SetBlendAnimMustRestartOnFadeIn", "GetBlendAnimTimeToSwitch",
    "AddAnimFadeIn", "AddAnimFadeOut", "SetAnimTransitionTime", "GetAnimTransitionTime",
    "CopyChannelAnimsToChannel", "GetActiveAnimsOnChannel", "ClearChannel", "ComputeBlendAnim",
    "SetMixerActive", "SetRootAndCleanSlots", "GetRootModelName", "ChangeShading", "ChangeSlotRenderColor",
    "ChangeModel", "ChangeModelShading", "GetUnionSlotShadingName", "ChangeAllTextures", "ChangeShader",
    "SetBoneStretch", "SetHeight", "GetName", "GetTitle", "GetRealName"};
    const std::vector<std::string> physic = {
        "UpdatePhysicToModel", "ClearCollisions", "GetContactsForGeoms", "GetContacts", "GetAllContacts",
        "GetAllContactsExept", "GetAllContactsSimpleExept", "HasPhysic", "GetMass", "Collide", "LazyCollide",
        "GetPhysicPos", "SetPhysicPos", "GetPhysicAngle", "SetPhysicAngle", "GetPhysicDirAt", "GetPhysicDirUp",
        "GetPhysicDirRight", "SetPhysicDirAtAndUp", "SetPhysicSpeedTurn", "GetPhysicMatrix", "SetPhysicMatrix",
        "GetPhysicSpeed", "SetPhysicSpeed", "SetODEPosition", "SetODERotation", "SetODELinearV", "SetODEAngularV",
        "GetODEPosition", "GetODERotation", "GetODELinearV", "GetODEAngularV", "SetODEBox", "GetODEBox",
        "SetODERay", "GetODERay", "SetODECapsule", "GetODECapsule", "GetODEGeoms", "SetODEGeom", "GetODEGeom",
        "SetAllODEGeomCollideBits", "SetAllODEGeomCategoryBits", "GetCategoryBits", "SetPhysicEnabled",
        "ConnectFunction", "SetCollideBitsForGeoms"};
    // Guards the expected lists themselves, so that an entry lost while editing them is noticed
    // before the comparison.
    ASSERT_EQ(element.size(), 117u);
    ASSERT_EQ(physic.size(), 47u);
    EXPECT_EQ(LSD::GetElementLuaMethodNames(), element);
    EXPECT_EQ(LSD::GetPhysicElementLuaMethodNames(), physic);
}

TEST_F(ElementLuaTest, KeysNamesAndAnonymousElements)
{
    // The key in "All" and the name differ when a name is taken. The first element gets Ball, the
    // second finds it in use and gets Ball0, and the third has a UniqueId of 3 and gets Ball3. The
    // name field stays Ball in all three tables.
    auto first = Enter("Ball");
    auto second = Enter("Ball");
    auto third = Make("Ball");
    // The key is chosen on entry, so the id has to be set before that.
    third->SetAttribute(Symbol::FromCString("UniqueId"), 3);
    third->InitLuaObject(all);
    EXPECT_TRUE(Run("assert(All.Ball.name == 'Ball' and All.Ball0.name == 'Ball' and All.Ball3.name == 'Ball')"));
    EXPECT_TRUE(Run("assert(All.Ball ~= All.Ball0 and All.Ball0 ~= All.Ball3)"));
    EXPECT_EQ(first->GetName(), "Ball");

    // Process-wide numbering: each unnamed element takes the next number.
    auto unnamed = Enter("");
    auto next = Enter("");
    const std::string prefix = "anonymous_";
    ASSERT_EQ(unnamed->GetName().compare(0, prefix.size(), prefix), 0);
    // The number is read and not assumed, because elements of other tests in the same process may
    // have used some already.
    const int number = std::stoi(unnamed->GetName().substr(prefix.size()));
    EXPECT_EQ(next->GetName(), prefix + std::to_string(number + 1));
    EXPECT_FALSE(all.GetByName(next->GetName().c_str()).IsNil());

    // A second entry of the same element puts the kept table under a new key.
    LuaPlus::LuaObject other;
    other.AssignNewTable(state);
    first->InitLuaObject(other);
    // This compares identity: both keys lead to the same table, not to a copy.
    EXPECT_TRUE(other.GetByName("Ball") == first->GetLuaObject());
}

TEST_F(ElementLuaTest, TableFieldsAndSharedMethodTables)
{
    auto crate = Enter("crate");
    auto box = Enter("box");
    // The attribute is set from C++ after the table was made and still shows in Lua, and the Lua
    // write below reaches the element. The table therefore works as a live view in both
    // directions.
    crate->SetAttribute(Symbol::FromCString("Speed"), 2.5);
    EXPECT_TRUE(Run("assert(All.crate.attributes.Speed == 2.5)"));
    EXPECT_TRUE(Run("All.crate.attributes.Speed = 4"));
    EXPECT_EQ(crate->GetAttribute(Symbol::FromCString("Speed")), 4.0);
    EXPECT_TRUE(Run("assert(All.crate.def.name == 'Crate' and All.crate.def.type == 'object')"));
    EXPECT_TRUE(Run("assert(type(All.crate.__object) == 'userdata' and All.crate.name == 'crate')"));
    crate->SetStringAttribute("Motto", "heave ho");
    EXPECT_TRUE(Run("assert(All.crate.stringAttributes.Motto == 'heave ho')"));
    // One method table for the type, reached through a per-element metatable.
    EXPECT_TRUE(Run("local shared = LSD.ElementMetatables.object\n"
                    "assert(getmetatable(All.crate).__index == shared)\n"
                    "assert(getmetatable(All.box).__index == shared)\n"
                    "assert(getmetatable(All.crate) ~= getmetatable(All.box))\n"
                    "assert(All.box:GetName() == 'box')"));
}

TEST_F(ElementLuaTest, ComponentTablesAreMadeOnFirstRead)
{
    auto crate = Enter("crate");
    // rawget bypasses the metatable, so it tells what is really stored. Asking for an unknown
    // component stores nothing, while the first read of a real one stores its table and later
    // reads return that same one.
    EXPECT_TRUE(Run("assert(All.crate.components.Nothing == nil)\n"
                    "assert(rawget(All.crate.components, 'Nothing') == nil)\n"
                    "local first = All.crate.components.Billboard\n"
                    "assert(type(first) == 'table' and first == All.crate.components.Billboard)\n"
                    "assert(rawget(All.crate.components, 'Billboard') == first)"));
    const LuaPlus::LuaObject billboard = crate->GetLuaObject().GetByName("components").GetByName("Billboard");
    // The component's table holds the bare address as light userdata, which does not keep the
    // component alive.
    EXPECT_EQ(billboard.GetByName("__object").GetLightUserData(),
              static_cast<void*>(crate->GetComponent("Billboard")));
}

TEST_F(ElementLuaTest, MethodsThroughTheTable)
{
    auto crate = Enter("crate");
    // Angles go through a matrix or similar trigonometry only approximately, hence the tolerance,
    // while 1, 2 and 3 are exact as floats and can be compared directly.
    EXPECT_TRUE(Run("All.crate:SetAngle(0, 90, 0)\n"
                    "local a = All.crate:GetAngle()\n"
                    "assert(math.abs(a[1]) < 1e-3 and math.abs(a[2] - 90) < 1e-3 and math.abs(a[3]) < 1e-3)\n"
                    "All.crate:SetPos({1, 2, 3})\n"
                    "local p = All.crate:GetPos()\n"
                    "assert(p[1] == 1 and p[2] == 2 and p[3] == 3)"));

    // No model, then the null model: still loading; a loaded one is not.
    EXPECT_TRUE(Run("assert(All.crate:IsStillLoadingModel() == true)"));
    crate->SetModel(new LSD::NullModel);
    EXPECT_TRUE(Run("assert(All.crate:IsStillLoadingModel() == true)"));
    auto* model = new FakeModel;
    crate->SetModel(model);
    EXPECT_TRUE(Run("assert(All.crate:IsStillLoadingModel() == false)"));

    // Clip questions: nil without mixer, the mixer's 0 for an unknown clip.
    EXPECT_TRUE(Run("assert(All.crate:GetBlendAnimTime('Walk') == nil and All.crate:GetAnimSpeed('Walk') == nil)\n"
                    "assert(All.crate:GetBlendAnimWeight('Walk') == nil and All.crate:IsBlendAnimLoop('Walk') == nil)"));
    MDL::AnimationMixer mixer;
    const StillClip clip;
    mixer.AddTrack(Symbol::FromCString("Walk"), &clip);
    // The model just points to a mixer on the test's stack.
    model->mixer = &mixer;
    // An unknown clip answers 0 once there is a mixer, where the same question gave nil without
    // one. Stopping the clip also takes its time from 0.5 back to 0.
    EXPECT_TRUE(Run("assert(All.crate:GetBlendAnimTime('Fly') == 0)\n"
                    "assert(All.crate:GetBlendAnimDuration('Walk') == 2)\n"
                    "All.crate:PlayBlendAnim('Walk')\n"
                    "All.crate:SetBlendAnimTime('Walk', 0.5)\n"
                    "assert(All.crate:GetBlendAnimTime('Walk') == 0.5)\n"
                    "All.crate:StopBlendAnim('Walk')\n"
                    "assert(All.crate:GetBlendAnimTime('Walk') == 0)"));
    // The crate was declared before the mixer and so is destroyed after it. Clearing the pointer
    // keeps the model from holding a dead mixer until then.
    model->mixer = nullptr;

    // Keywords by text or by symbol index; nil and unknown indexes push nothing.
    const Symbol jump = Symbol::FromCString("Jump");
    EXPECT_TRUE(Run("All.crate:PushAnimKeywords(nil)"));
    EXPECT_EQ(crate->GetKeywordHolder().GetManager().GetSize(), 0u);
    // The index arrives as a Lua number and must lead back to the same symbol.
    EXPECT_TRUE(Run("All.crate:PushAnimKeywords(" + std::to_string(jump.GetIndex()) + ", 2)"));
    ASSERT_EQ(crate->GetKeywordHolder().GetManager().GetSize(), 1u);
    EXPECT_EQ(crate->GetKeywordHolder().GetCurrentKeywords(), LSD::KeywordSet{jump});
    // The number fits an unsigned 32-bit index but lies far beyond the symbols in use, so the size
    // stays at 1.
    EXPECT_TRUE(Run("All.crate:PushAnimKeywords(4294967000)"));
    EXPECT_EQ(crate->GetKeywordHolder().GetManager().GetSize(), 1u);
    EXPECT_TRUE(Run("All.crate:PushAnimKeywords('Wave')"));
    // The keywords pushed last are the current ones: Wave now, and no longer Jump.
    EXPECT_EQ(crate->GetKeywordHolder().GetCurrentKeywords(), LSD::KeywordSet{Symbol::FromCString("Wave")});

    // Dispatch errors reach the script.
    EXPECT_TRUE(Run("local ok, err = pcall(function() All.crate:SetScale('wide', 1, 1) end)\n"
                    "assert(not ok and err:find('bad argument'))\n"
                    "ok, err = pcall(function() All.crate.GetName({}) end)\n"
                    "assert(not ok and err:find('__object'))"));
    EXPECT_TRUE(Run("All.crate:SetRenderAsGhost(true)"));
    // The shift leaves the top byte of the 32-bit colour. 0x80 is 128 of 255, about half.
    EXPECT_EQ(crate->GetRenderColor() >> 24, 0x80u);
}

TEST_F(ElementLuaTest, StoredCallbacks)
{
    TST::LogCapture log;
    auto crate = Enter("crate");
    // Before the table exists, nothing is called.
    auto early = Make("early");
    // The function is stored although the element has no table yet. A call would need that table
    // as its self argument.
    early->SetComputeFunction(Global("print"));
    early->Compute();

    // The three callbacks live in different places: the compute function is stored through a
    // method, HandleGraphicChanges is a field of the element's own table, and CallCustomEvent is a
    // global that gets the table and the event name.
    ASSERT_TRUE(Run("seen = {}\n"
                    "All.crate:SetComputeFunction(function(self) seen[#seen + 1] = self.name end)\n"
                    "All.crate.HandleGraphicChanges = function(self) handled = self.name end\n"
                    "function CallCustomEvent(self, event) custom = self.name .. ':' .. event end"));
    crate->Compute();
    crate->Compute();
    EXPECT_TRUE(Run("assert(#seen == 2 and seen[1] == 'crate')"));
    EXPECT_TRUE(Run("assert(All.crate:GetComputeFunction() ~= nil)"));
    crate->HandleGraphicChanges();
    EXPECT_TRUE(Run("assert(handled == 'crate')"));
    crate->CallCustomEvent("Step");
    EXPECT_TRUE(Run("assert(custom == 'crate:Step')"));
    ASSERT_TRUE(Run("CallCustomEvent = nil"));
    // Without the global function the event is logged as an error, and nothing is thrown at the
    // caller.
    crate->CallCustomEvent("Step");
    EXPECT_TRUE(log.Contains("Element 'crate' receive a CustomEvent 'Step' but there is no CallCustomEvent function "
                             "defined",
                             "ERROR"));

    // Model loaded: at once on a loaded model, else once it has loaded.
    auto* model = new FakeModel;
    crate->SetModel(model);
    // Setting the model may leave calls waiting. They are run off here so that they cannot mix
    // with those the script asks for below.
    while (crate->RunOneDeferredCall()) {
    }
    EXPECT_TRUE(Run("loaded = 0\n"
                    "All.crate:SetOnModelLoadedFunction(function() loaded = loaded + 1 end)\n"
                    "assert(loaded == 1)"));
    // From here the model reports that it is not ready, so the next function has to wait and the
    // count stays at 1.
    model->ready = false;
    EXPECT_TRUE(Run("All.crate:SetOnModelLoadedFunction(function() loaded = loaded + 10 end)\n"
                    "assert(loaded == 1)"));
    while (crate->RunOneDeferredCall()) {
    }
    // The first function adds 1 and the second 10, so 11 shows that each ran once. Had the first
    // run again, the result would be 12.
    EXPECT_EQ(Global("loaded").GetInteger(), 11);

    // Device recovery: the function, then the table's handler.
    EXPECT_TRUE(Run("handled = nil recovered = false\n"
                    "All.crate:SetOnDeviceRecoveredFunction(function() recovered = true end)"));
    EXPECT_TRUE(crate->HasDeviceRecovery());
    // The script set handled back to nil just before, so the value from the earlier graphic change
    // cannot satisfy the check that follows.
    crate->OnDeviceRecovered();
    EXPECT_TRUE(Run("assert(recovered and handled == 'crate')"));
}

TEST_F(ElementLuaTest, KeptTableOfADeletedElementIsAShell)
{
    auto crate = Enter("crate");
    // These globals keep the Lua tables alive after the element is gone. Hello is a function of
    // the script's own, stored in the element's table.
    ASSERT_TRUE(Run("kept = All.crate\n"
                    "keptComponents = All.crate.components\n"
                    "kept.Hello = function() return 'hi' end"));
    TST::LogCapture log;
    // Deleting the element takes the __object out of the kept table but leaves its name, which the
    // log messages use. The capture starts just before, so it sees what the later accesses write.
    crate.reset();
    // Its components table stood for it too.
    EXPECT_TRUE(Run("assert(rawget(keptComponents, '__object') == nil)\n"
                    "assert(not pcall(function() return keptComponents.Billboard end) or keptComponents.Billboard == nil)"));
    // Reading a missing field of the shell gives 0 and not a method, so kept:GetPos() fails in Lua
    // itself by trying to call a number. That is why the error text speaks of a call.
    EXPECT_TRUE(Run("assert(rawget(kept, '__object') == nil and kept.name == 'crate')\n"
                    "local ok, err = pcall(function() return kept:GetPos() end)\n"
                    "assert(not ok and err:find('call'))"));
    EXPECT_TRUE(log.Contains("Trying to get an attribute from a deleted element", "ERROR"));
    EXPECT_TRUE(log.Contains("Deleted element was named crate", "ERROR"));
    // The call stack follows the name, on the same logger.
    bool stackAfterName = false;
    // The entries are walked in order. A stack line counts only once the name has been seen, and
    // only if it comes from the expected logger.
    bool nameSeen = false;
    for (const TST::LogEntry& entry : log.Entries()) {
        if (entry.message == "Deleted element was named crate")
            nameSeen = true;
        else if (nameSeen && entry.logger == "Quarrow.LSD" && entry.message.find(": main") != std::string::npos)
            stackAfterName = true;
    }
    EXPECT_TRUE(stackAfterName);
    // The script's own function would have returned 'hi'. On the shell it is no longer run, and
    // the call logs an error and gives nil.
    EXPECT_TRUE(Run("assert(kept.Hello() == nil)"));
    EXPECT_TRUE(log.Contains("Trying to call a method from a deleted element", "ERROR"));
    // Reads answer 0 and writes are dropped. rawget confirms that nothing was stored behind the
    // metatable.
    EXPECT_TRUE(Run("assert(kept.attributes.Speed == 0 and kept.anything == 0)\n"
                    "kept.attributes.Speed = 3\n"
                    "kept.fresh = 1\n"
                    "assert(rawget(kept, 'fresh') == nil and rawget(kept.attributes, 'Speed') == nil)"));
    EXPECT_TRUE(log.Contains("Trying to set an attribute to a deleted element", "ERROR"));
    // The components table still names the element: the lookup is guarded.
    EXPECT_TRUE(Run("assert(kept.components.Billboard == nil)"));
}

TEST_F(ElementLuaTest, ThrowAwayTablesOfADeletedElementCallNothing)
{
    auto live = Enter("live");
    // Made but never entered, so this element keeps no table that could be turned into a shell
    // when it goes.
    auto gone = Make("gone");
    // No kept table: a fresh one each time.
    LuaPlus::LuaObject first = gone->GetLuaObject(nullptr);
    EXPECT_FALSE(first == gone->GetLuaObject(nullptr));
    state->GetGlobals().SetObject("junk", first);
    // The copy has the same __object but no metatable, so the deletion has to be noticed through
    // the object itself and not through the table around it.
    ASSERT_TRUE(Run("copy = { __object = junk.__object }"));
    TST::LogCapture log;
    gone.reset();
    // The deleted element turns up as self, as an argument, and as a copied object passed to a
    // live element's method. Each call returns nil or false and raises no Lua error.
    EXPECT_TRUE(Run("assert(junk:GetName() == nil)\n"
                    "assert(All.live:Distance(junk) == nil)\n"
                    "assert(All.live.GetName(copy) == nil)\n"
                    "assert(All.live:AttachElement(junk, '') == false)\n"
                    "assert(junk.attributes.Speed == 0)\n"
                    "junk.attributes.Speed = 2"));
    EXPECT_TRUE(log.Contains("Trying to get an attribute from a deleted element", "ERROR"));
    EXPECT_TRUE(log.Contains("Trying to set an attribute to a deleted element", "ERROR"));
    // Four method calls above involve the deleted element: two of GetName, one of Distance and one
    // of AttachElement. The attribute accesses log messages of their own.
    EXPECT_GE(log.Count("Trying to call a method from a deleted element", "ERROR"), 4);
    EXPECT_TRUE(log.Contains("Deleted element was named gone", "ERROR"));
    // The live element is untouched.
    EXPECT_TRUE(Run("assert(All.live:GetName() == 'live')"));
    // An element with a kept table returns that one even when no state is given, unlike the fresh
    // tables above.
    EXPECT_TRUE(live->GetLuaObject(nullptr) == live->GetLuaObject());
}

TEST_F(ElementLuaTest, WithoutAKeptTableTheLevelsEntryIsFound)
{
    auto roamer = Make("roamer");
    ASSERT_TRUE(Run("universe = { Level = { All = { roamer = { stringAttributes = {} } } } }"));
    // The element has no table of its own, so it is looked up by name along universe.Level.All.
    // The entry here is a plain script table, not one the element made.
    const LuaPlus::LuaObject entry = state->GetGlobal("universe").GetByName("Level").GetByName("All").GetByName("roamer");
    EXPECT_TRUE(roamer->GetLuaObject(nullptr) == entry);
    // The write goes through to the entry that was found, so a script reading the level's table
    // sees it.
    roamer->SetStringAttribute("Hat", "red");
    EXPECT_TRUE(Run("assert(universe.Level.All.roamer.stringAttributes.Hat == 'red')"));
    // Another state: a table of its own, with its own method tables.
    LuaPlus::LuaState* other = LuaPlus::LuaState::Create(true);
    {
        // The inner scope makes this handle let go before its state is destroyed.
        const LuaPlus::LuaObject there = roamer->GetLuaObject(other);
        EXPECT_TRUE(there.GetState() == other);
        EXPECT_EQ(there.GetByName("name").ToString(), "roamer");
        // The definition's table was created in the fixture's state and not in this one, so there
        // is nothing for "def" to show.
        EXPECT_TRUE(there.GetByName("def").IsNil());
        EXPECT_TRUE(other->GetGlobal("LSD").GetByName("ElementMetatables").GetByName("object").IsTable());
        // Building the table and the method tables must leave the Lua stack as it was.
        EXPECT_EQ(other->GetTop(), 0);
    }
    LuaPlus::LuaState::Destroy(other);
    // Building a table in the second state may have filled the caches for it. They are cleared
    // here because that state is gone while the test's own state lives on.
    LUA::ResetMetatableCaches();
}

} // namespace
