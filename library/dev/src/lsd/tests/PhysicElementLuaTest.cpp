/*
 * Checks the element methods that Lua scripts call, by running small Lua chunks against elements
 * entered in a global table All. A test builds a definition, turns it into an LSD::Object through
 * Enter and lets Lua asserts judge the answers; the C++ side then looks at the chunk's result and,
 * in places, at the log or an attribute. The fixture makes a new Lua state and initialises the
 * physics manager for each test. Elements are locals of the test body, so they are gone before
 * TearDown takes the state and the manager apart.
 */
#include "library/dev/src/lsd/PhysicElement.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/lsd/EltDef.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/phy/ActorDef.h"
#include "library/dev/src/phy/ElementDef.h"
#include "library/dev/src/phy/GeomDef.h"
#include "library/dev/src/phy/PhysicManager.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// The fakes are members so that they outlive the elements, which are constructed from them inside
// the test bodies.
class PhysicElementLuaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = PHY::PhysicManager::GetInstance();
        manager->Init();
        // The services are reached through a shared reference, so assigning an empty set keeps
        // anything installed by one test from reaching the next.
        LSD::GetElementEngineServices() = LSD::ElementEngineServices{};
        state = LuaPlus::LuaState::Create(true);
        // Both fakes get the state before Enter runs, because elements are constructed from them.
        computations.state = state;
        information.state = state;
        // A failure here is fatal: gtest skips the test body but still runs TearDown.
        ASSERT_EQ(state->DoString("All = {}"), 0);
        all = state->GetGlobal("All");
    }
    void TearDown() override
    {
        // The LuaObject refers into the state, so it has to let go before the state is destroyed.
        all.Reset();
        LuaPlus::LuaState::Destroy(state);
        // The next test creates its own state, so metatables cached for this one must not be
        // carried over to it.
        LUA::ResetMetatableCaches();
        manager->ClearAllCollisions();
        manager->ReleaseWorld();
        PHY::PhysicManager::ReleaseInstance();
    }

    // One actor "body": a sphere, a box "crate", a ray "eye" (length 5 along
    // z) and a capsule "limb"; or no physics at all.
    std::unique_ptr<LSD::EltDef_ABC> MakeDefinition(bool withPhysics = true)
    {
        std::unique_ptr<LSD::EltDef_ABC> definition(new LSD::ObjectDef("Ball", "object"));
        if (withPhysics) {
            std::unique_ptr<PHY::ElementDef> physics(new PHY::ElementDef);
            PHY::ActorDef* actor = physics->CreateActor<PHY::ActiveActorDef>("body");
            actor->CreateGeom<PHY::Geoms::SphereDef>("sphere")->Radius = 1.0f;
            // Three different sizes, so that a mix-up of width, height and depth shows in the box
            // checks.
            actor->CreateGeom<PHY::Geoms::BoxDef>("crate")->Size = SPM::V3d(1, 2, 3);
            auto* ray = actor->CreateGeom<PHY::Geoms::RayDef>("eye");
            ray->Direction = SPM::V3d(0, 0, 1);
            ray->Length = 5.0f;
            auto* limb = actor->CreateGeom<PHY::Geoms::CapsuleDef>("limb");
            limb->Rayon_ = 0.5f;
            limb->Length_ = 2.0f;
            // The definition takes over the physics here, so the raw actor and geom pointers above
            // are used only before this step.
            definition->SetPhysicsDef(std::move(physics));
        }
        return definition;
    }

    // Builds an element that scripts can find as All.<name>. The name is set first and the Lua
    // object made last, so the element is named and initialised by the time it appears in the
    // table. The fixture keeps no pointer: the caller holds the element and must drop it before
    // TearDown.
    std::unique_ptr<LSD::Object> Enter(const LSD::EltDef_ABC& definition, const std::string& name)
    {
        std::unique_ptr<LSD::Object> element(new LSD::Object(information, &computations, &render));
        element->SetElementName(name);
        element->Initialize(definition);
        element->InitLuaObject(all);
        return element;
    }
    // True only if the chunk compiles and runs to its end; a failed Lua assert makes DoString
    // return non-zero. Locals end with their chunk, which is why each one fetches its element from
    // All again, while globals stay for the whole test.
    bool Run(const std::string& code) { return state->DoString(code.c_str()) == 0; }

    PHY::PhysicManager* manager = nullptr;
    LSDTest::TestLoaderInformation information;
    LSDTest::FakeComputations computations;
    LSDTest::FakeRender render;
    LuaPlus::LuaState* state = nullptr;
    LuaPlus::LuaObject all;
};

// Without a body the answers differ in kind: zeros for mass, position and angle, the identity for
// the matrix, empty tables for contacts, and nil for geoms and rays. Scripts can therefore index a
// position or count contacts without asking HasPhysic first, but must test a geom for nil.
TEST_F(PhysicElementLuaTest, WithoutABodyEveryMethodAnswersItsEmptyCase)
{
    const auto definition = MakeDefinition(false);
    auto ball = Enter(*definition, "ball");
    TST::LogCapture log;
    // The count pins the object metatable at 117 + 47 = 164 entries, so adding or removing a
    // script method means changing this sum.
    EXPECT_TRUE(Run("local b = All.ball\n"
                    "local count = 0\n"
                    "for _, f in pairs(LSD.ElementMetatables.object) do count = count + 1 end\n"
                    "assert(count == 117 + 47)\n"
                    "assert(b:HasPhysic() == false and b:GetMass() == 0 and b:GetCategoryBits() == 0)\n"
                    "local p, a = b:GetPhysicPos(), b:GetPhysicAngle()\n"
                    "assert(p[1] == 0 and p[2] == 0 and p[3] == 0 and a[1] == 0 and a[2] == 0 and a[3] == 0)\n"
                    "local m = b:GetPhysicMatrix()\n"
                    "assert(m.right[1] == 1 and m.up[2] == 1 and m.at[3] == 1 and m.pos[1] == 0)\n"
                    "assert(#b:GetContacts('sphere') == 0 and #b:GetAllContacts() == 0)\n"
                    "assert(b:GetODEGeoms('') == nil and b:GetODEGeom('body', 'sphere') == nil)\n"
                    "assert(b:SetCollideBitsForGeoms('sphere', 1, 1) == false)\n"
                    "assert(b:GetODERay('body', 'eye') == nil)"));
    // SetCollideBitsForGeoms returned false above, yet without a body it does so silently; the "No
    // geom named" warning is kept for elements that have geoms to search.
    EXPECT_EQ(log.Count("No geom named 'sphere' found for element 'ball'."), 0);
}

// Setters that take a table change only what it holds: a capsule given just radius 0.25 keeps its
// length of 2, and a box table without a name changes nothing, so the width stays 4 and not 9. A
// size that is not a number raises a Lua error instead. Asking for a sphere as a capsule returns
// no value at all, which select('#') tells apart from a returned nil.
TEST_F(PhysicElementLuaTest, MasksFlagsAndGeomDescriptions)
{
    const auto definition = MakeDefinition();
    auto ball = Enter(*definition, "ball");
    // Masks are cut to whole numbers, so 3.9 becomes 3; -1 raises an error, and 4294967295 (all 32
    // bits set) comes back unchanged. A wrong type is treated in two ways: as a direct argument
    // 'x' raises "bad argument", but as a table field it is skipped, so categoryBits keeps its old
    // value while enabled and collideBits from the same table are applied.
    EXPECT_TRUE(Run("local b = All.ball\n"
                    "assert(b:HasPhysic())\n"
                    "b:SetAllODEGeomCollideBits(3.9)\n"
                    "assert(b:GetODEGeom('body', 'sphere').collideBits == 3)\n"
                    "assert(not pcall(b.SetAllODEGeomCategoryBits, b, -1))\n"
                    "b:SetAllODEGeomCategoryBits(4294967295)\n"
                    "assert(b:GetCategoryBits() == 4294967295)\n"
                    "b:SetPhysicEnabled(0.5)\n"
                    "assert(b:GetODEGeom('body', 'sphere').enabled == false)\n"
                    "b:SetODEGeom('', { name = 'sphere', enabled = true, collideBits = 5, categoryBits = 'x' })\n"
                    "local g = b:GetODEGeom('body', 'sphere')\n"
                    "assert(g.enabled == true and g.collideBits == 5 and g.categoryBits == 4294967295)\n"
                    "assert(g.name == 'sphere' and g.bodyName == 'body')\n"
                    "assert(b:GetODEGeom('nobody', 'sphere') == nil)\n"
                    "local ok, err = pcall(function() b:SetAllODEGeomCollideBits('x') end)\n"
                    "assert(not ok and err:find('bad argument'))"));

    // Boxes: only a box answers, only in the named actor.
    EXPECT_TRUE(Run("local b = All.ball\n"
                    "assert(b:GetODEBox('body', 'sphere') == nil and b:GetODEBox('other', 'crate') == nil)\n"
                    "local box = b:GetODEBox('body', 'crate')\n"
                    "assert(box.size.width == 1 and box.size.height == 2 and box.size.depth == 3)\n"
                    "b:SetODEBox('body', { name = 'crate', size = { width = 4, height = 5, depth = 6 } })\n"
                    "assert(b:GetODEBox('body', 'crate').size.depth == 6)\n"
                    "local ok = pcall(function() b:SetODEBox('body', { name = 'crate', size = { width = 'wide' } }) end)\n"
                    "assert(not ok)\n"
                    "b:SetODEBox('body', { size = { width = 9, height = 9, depth = 9 } })\n"
                    "assert(b:GetODEBox('body', 'crate').size.width == 4)"));

    // Capsules, and geoms by part of their name.
    EXPECT_TRUE(Run("local b = All.ball\n"
                    "b:SetODECapsule('body', { name = 'limb', radius = 0.25 })\n"
                    "local c = b:GetODECapsule('body', 'limb')\n"
                    "assert(c.radius == 0.25 and c.length == 2)\n"
                    "assert(select('#', b:GetODECapsule('body', 'sphere')) == 0)\n"
                    "local geoms = b:GetODEGeoms('cr')\n"
                    "assert(#geoms == 1 and geoms[1].name == 'crate')\n"
                    "assert(#b:GetODEGeoms('') == 4)"));
}

// Scripts see a ray's direction and length as one vector: the definition's unit z with length 5
// reads back as 5 in the third component. Writing { 0, 3, 4 } gives a length of 5 (9 + 16 = 25)
// and reads back as 3 and 4, up to rounding. The second chunk relies on that ray being left in
// place by the first.
TEST_F(PhysicElementLuaTest, RaysFromScriptDescriptions)
{
    const auto definition = MakeDefinition();
    auto ball = Enter(*definition, "ball");
    TST::LogCapture log;
    // No "direction": the direction stays, the length becomes 1.
    EXPECT_TRUE(Run("local b = All.ball\n"
                    "local r = b:GetODERay('body', 'eye')\n"
                    "assert(math.abs(r.direction[3] - 5) < 1e-5)\n"
                    "b:SetODERay('body', { name = 'eye', origin = { 1, 2, 3 } })\n"
                    "r = b:GetODERay('body', 'eye')\n"
                    "assert(math.abs(r.direction[3] - 1) < 1e-5 and r.origin[1] == 1 and r.origin[3] == 3)\n"
                    "b:SetODERay('body', { name = 'eye', direction = { 0, 3, 4 } })\n"
                    "r = b:GetODERay('body', 'eye')\n"
                    "assert(math.abs(r.direction[2] - 3) < 1e-5 and math.abs(r.direction[3] - 4) < 1e-5)"));
    // A zero direction: warned, the origin of the same call kept.
    EXPECT_TRUE(Run("local b = All.ball\n"
                    "b:SetODERay('body', { name = 'eye', origin = { 7, 0, 0 }, direction = { 0, 0, 0 } })\n"
                    "local r = b:GetODERay('body', 'eye')\n"
                    "assert(r.origin[1] == 7 and math.abs(r.direction[2] - 3) < 1e-5)\n"
                    "assert(select('#', b:GetODERay('body', 'sphere')) == 0)"));
    EXPECT_TRUE(log.Contains("FillRayFromLUA can't compute Ray because given direction is NULL", "WARN"));
}

TEST_F(PhysicElementLuaTest, ContactsReachScriptsAsTables)
{
    const auto definition = MakeDefinition();
    auto first = Enter(*definition, "first");
    auto second = Enter(*definition, "second");
    // Both elements need a world and a model before contacts are traced. All masks go to zero
    // first and the spheres get their bit last; in the other order the zeroing would wipe it. The
    // crates, rays and capsules, which also overlap, then stay out of the result.
    for (LSD::Object* element : {first.get(), second.get()}) {
        element->AddToPhysicWorld();
        element->SetModel(new LSDTest::FakeModel);
        element->SetAllGeomsCollideBits(0);
        element->SetAllGeomsCategoryBits(0);
        element->SetCollideBitsForGeoms("sphere", 1, 1);
    }
    // The centres end up 0.5 apart while the radii add up to 2, so the spheres still overlap. The
    // move itself matters too, since LazyCollide does nothing for a body that has not moved.
    first->SetPos(SPM::V3d(0.5f, 0, 0));
    first->UpdateModelToPhysic();
    first->LazyCollide();
    // GetContactsForGeoms does not filter repeated names: 'sphere' listed twice yields its
    // contacts twice, and 'nothing' adds none, hence 2 * #all. A number in the list raises an
    // error and is not turned into a name. GetAllContactsExept leaves out geoms by part of their
    // name, so 'sph' is enough to drop the sphere.
    EXPECT_TRUE(Run("local f = All.first\n"
                    "local all = f:GetAllContacts()\n"
                    "assert(#all > 0)\n"
                    "local c = all[1]\n"
                    "assert(c.eltSrc == All.first and c.eltDest == All.second)\n"
                    "assert(c.geomSrcName == 'sphere' and c.geomDestName == 'sphere')\n"
                    "assert(type(c.depth) == 'number' and #c.pos == 3 and #c.normal == 3)\n"
                    "assert(#f:GetAllContactsExept('') == #all and #f:GetAllContactsExept('sph') == 0)\n"
                    "assert(#f:GetContacts('sphere') == #all and #f:GetContacts('nothing') == 0)\n"
                    "assert(#f:GetContactsForGeoms({ 'sphere', 'nothing', 'sphere' }) == 2 * #all)\n"
                    "assert(not pcall(function() f:GetContactsForGeoms({ 1 }) end))\n"
                    "local pairs = f:GetAllContactsSimpleExept('')\n"
                    "assert(#pairs == 1 and pairs[1].eltSrc == All.first and pairs[1].eltDest == All.second)"));
}

TEST_F(PhysicElementLuaTest, BodyPlacementAndConnectedFunctions)
{
    const auto definition = MakeDefinition();
    auto ball = Enter(*definition, "ball");
    // SetPhysicPos keeps the rotation, but SetPhysicMatrix with only a pos resets it: after the 90
    // degree turn about y, right[1] would be about 0, and it reads 1. The first function connected
    // to a name stays, so the second one never adds to moved, and connecting a string raises no
    // error. The connected function receives the element as self.
    EXPECT_TRUE(Run("local b = All.ball\n"
                    "b:SetPhysicAngle({ 0, 90, 0 })\n"
                    "local a = b:GetPhysicAngle()\n"
                    "assert(math.abs(a[2] - 90) < 1e-3)\n"
                    "b:SetPhysicPos({ 1, 2, 3 })\n"
                    "local p = b:GetPhysicPos()\n"
                    "assert(p[1] == 1 and p[2] == 2 and p[3] == 3)\n"
                    "a = b:GetPhysicAngle()\n"
                    "assert(math.abs(a[2] - 90) < 1e-3)\n"
                    "b:SetPhysicMatrix({ pos = { 4, 5, 6 } })\n"
                    "local m = b:GetPhysicMatrix()\n"
                    "assert(m.pos[1] == 4 and m.right[1] == 1)\n"
                    "b:SetPhysicSpeed({ 0, 0, 2 })\n"
                    "assert(b:GetPhysicSpeed()[3] == 2)\n"
                    "moved = ''\n"
                    "b:ConnectFunction('MoveForward', function(self) moved = moved .. 'first:' .. self.name end)\n"
                    "b:ConnectFunction('MoveForward', function() moved = moved .. 'second' end)\n"
                    "b:ConnectFunction('MoveBackward', 'not a function')\n"
                    "b:MoveForward()\n"
                    "assert(moved == 'first:ball')"));
    // The walking attribute is set even though a connected function handled the move.
    EXPECT_EQ(ball->GetAttribute(SYS::Symbol::FromCString("IsWalkingForward")), 1.0);
}

} // namespace
