/*
 * Checks the physics side of elements directly in C++: geom masks, contacts, leaving and returning
 * to the world, body rotations, moves, and what agents do on loading and deletion. Tests build a
 * definition with sphere geoms, make an Object or Agent from it with Make and, where the world
 * matters, call Activate. A change of position reaches the body only through UpdateModelToPhysic,
 * so tests that depend on it call SetPos or SetAngle, then that, and then collide or rotate.
 * Elements are locals and die before TearDown releases the physics manager they work with.
 */
#include "library/dev/src/lsd/PhysicElement.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/lsd/ElementComponent.h"
#include "library/dev/src/lsd/Level.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/phy/Actor.h"
#include "library/dev/src/phy/ActorDef.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/phy/ElementDef.h"
#include "library/dev/src/phy/Geom.h"
#include "library/dev/src/phy/GeomDef.h"
#include "library/dev/src/phy/PhysicManager.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

namespace {

using LSDTest::FakeModel;
using SYS::Symbol;

// Compares each component on its own within 1e-4, so one run reports every component that is off.
void ExpectNearV3d(const SPM::V3d& expected, const SPM::V3d& actual)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Works on the matrix entries and not on angles, since different angle triples can describe the
// same rotation.
void ExpectNearRotation(const SPM::Mtx3& expected, const SPM::Mtx3& actual)
{
    for (int r = 0; r < 3; ++r)
        ExpectNearV3d(expected.Row(r), actual.Row(r));
}

// Needs no Lua state of its own; the one test that calls Lua creates and destroys a state itself.
class PhysicElementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = PHY::PhysicManager::GetInstance();
        manager->Init();
        // Clears services that an earlier test may have left in the shared set.
        LSD::GetElementEngineServices() = LSD::ElementEngineServices{};
    }
    void TearDown() override
    {
        // Collisions go first, then the world, and the manager instance last, because the first
        // two calls still need it.
        manager->ClearAllCollisions();
        manager->ReleaseWorld();
        PHY::PhysicManager::ReleaseInstance();
    }

    // A definition whose body has one actor "body" with the given spheres.
    std::unique_ptr<LSD::EltDef_ABC> MakeDefinition(const std::vector<std::string>& geoms, bool withPhysics = true)
    {
        // There are three cases: no physics at all, a body whose actor has no geoms (an empty
        // list), and a body with one sphere per name. The first two differ in GetBody but not in
        // HasPhysic.
        std::unique_ptr<LSD::EltDef_ABC> definition(new LSD::ObjectDef("Ball", "object"));
        if (withPhysics) {
            std::unique_ptr<PHY::ElementDef> physics(new PHY::ElementDef);
            PHY::ActorDef* actor = physics->CreateActor<PHY::ActiveActorDef>("body");
            for (const std::string& geom : geoms)
                actor->CreateGeom<PHY::Geoms::SphereDef>(geom)->Radius = 1.0f;
            definition->SetPhysicsDef(std::move(physics));
        }
        return definition;
    }

    // Makes an Object unless another kind is named. The element is initialised but not yet active;
    // that takes Activate. The name matters beyond lookup, as the warnings checked below quote it.
    template <class Kind = LSD::Object>
    std::unique_ptr<Kind> Make(const LSD::EltDef_ABC& definition, const std::string& name = "ball")
    {
        std::unique_ptr<Kind> element(new Kind(information, &computations, &render));
        element->SetElementName(name);
        element->Initialize(definition);
        return element;
    }

    // Into the world, with a model: active.
    template <class Kind>
    void Activate(Kind& element)
    {
        element.AddToPhysicWorld();
        element.SetModel(new FakeModel);
    }

    PHY::PhysicManager* manager = nullptr;
    LSDTest::TestLoaderInformation information;
    LSDTest::FakeComputations computations;
    LSDTest::FakeRender render;
};

TEST_F(PhysicElementTest, WithoutPhysicsEverythingIsInert)
{
    TST::LogCapture log;
    const auto definition = MakeDefinition({}, false);
    auto element = Make(*definition);
    EXPECT_EQ(element->GetBody(), nullptr);
    EXPECT_FALSE(element->HasPhysic());
    EXPECT_EQ(element->GetPhysicElement(), nullptr);
    EXPECT_EQ(element->GetMass(), 0.0f);
    EXPECT_TRUE(element->GetPhysicPos().IsZero());
    EXPECT_TRUE(element->GetPhysicAngle().IsZero());
    EXPECT_EQ(element->GetCategoryBits(), 0u);
    EXPECT_FALSE(element->SetCollideBitsForGeoms("", 1, 1));
    // The list starts with a null entry to show that GetAllGeoms empties it before filling, even
    // when there is nothing to add.
    std::list<PHY::Geoms::Geom*> geoms{nullptr};
    element->GetAllGeoms(geoms);
    EXPECT_TRUE(geoms.empty());
    // These two calls have no result to check; they must simply get through without a body.
    element->LazyCollide();
    element->RotatePhysic(SPM::V3d(10, 20, 30));
    EXPECT_EQ(log.Count("No geom named '' found for element 'ball'.", "WARN"), 0);

    // Without a model MoveAlongBody does nothing; with one it places the
    // element from the identity.
    element->SetPos(SPM::V3d(7, 7, 7));
    // The position must stay at (7, 7, 7) here. With a model, the same call ends at (1, 2, 3) and
    // not at (8, 9, 10), because the old position is not the starting point.
    element->MoveAlongBody(1, 2, 3);
    ExpectNearV3d(SPM::V3d(7, 7, 7), element->GetWorldPosition());
    element->SetModel(new FakeModel);
    element->MoveAlongBody(1, 2, 3);
    ExpectNearV3d(SPM::V3d(1, 2, 3), element->GetWorldPosition());
    ExpectNearRotation(SPM::Mtx3::Identity(), element->GetTransform().GetLocalMatrix().GetRotation());

    // A body whose actors have no geoms is no physics either.
    const auto empty = MakeDefinition({});
    // Having a body is therefore not enough: code that needs geoms should ask HasPhysic and not
    // test GetBody for null.
    auto hollow = Make(*empty);
    EXPECT_NE(hollow->GetBody(), nullptr);
    EXPECT_FALSE(hollow->HasPhysic());
}

// The first mask argument is the collide bits and the second the category bits. The values differ
// in each call, so swapped arguments would show.
TEST_F(PhysicElementTest, GeomMasksByName)
{
    TST::LogCapture log;
    const auto definition = MakeDefinition({"leftFoot", "rightFoot", "head"});
    auto element = Make(*definition);
    ASSERT_TRUE(element->HasPhysic());
    // An element with physics answers with itself, where one without physics gave null above.
    EXPECT_EQ(element->GetPhysicElement(), element.get());
    element->SetAllGeomsCategoryBits(4);
    EXPECT_EQ(element->GetCategoryBits(), 4u);

    // Part of a name is enough: "Foot" reaches leftFoot and rightFoot, whose category becomes 8,
    // while head keeps the 4 set for all.
    EXPECT_TRUE(element->SetCollideBitsForGeoms("Foot", 2, 8));
    std::list<PHY::Geoms::Geom*> geoms;
    element->GetAllGeoms(geoms);
    ASSERT_EQ(geoms.size(), 3u);
    // The body keeps its actors in no fixed order: compare by name.
    std::map<std::string, uint32_t> categories;
    // The masks are read from ODE itself, so this checks what the collision code will use and not
    // a stored copy.
    for (PHY::Geoms::Geom* geom : geoms)
        categories[geom->GetName()] = uint32_t(dGeomGetCategoryBits(geom->GetOdeGeom()));
    EXPECT_EQ(categories, (std::map<std::string, uint32_t>{{"head", 4}, {"leftFoot", 8}, {"rightFoot", 8}}));

    EXPECT_TRUE(element->SetCollideBitsForGeoms("", 16, 32));
    for (PHY::Geoms::Geom* geom : geoms) {
        EXPECT_EQ(dGeomGetCollideBits(geom->GetOdeGeom()), 16u);
        EXPECT_EQ(dGeomGetCategoryBits(geom->GetOdeGeom()), 32u);
    }
    // The body's own masks stay.
    EXPECT_EQ(element->GetCategoryBits(), 4u);

    // A name that matches nothing is reported both ways, by the return value and by a warning that
    // names the geom and the element.
    EXPECT_FALSE(element->SetCollideBitsForGeoms("tail", 1, 1));
    EXPECT_TRUE(log.Contains("No geom named 'tail' found for element 'ball'.", "WARN"));

    // A lookup needs the right actor, the right geom name and the right shape; if one of them is
    // wrong, as for "wing" or for a ray called "head", the answer is null.
    EXPECT_NE(element->FindSphereGeom("body", "head"), nullptr);
    EXPECT_EQ(element->FindSphereGeom("wing", "head"), nullptr);
    EXPECT_EQ(element->FindRayGeom("body", "head"), nullptr);
    EXPECT_EQ(element->FindCapsuleGeom("body", "nothing"), nullptr);
}

TEST_F(PhysicElementTest, ContactsAreTracedOnlyBetweenActiveElements)
{
    const auto definition = MakeDefinition({"sphere"});
    auto first = Make(*definition, "first");
    auto second = Make(*definition, "second");
    for (LSD::Object* element : {first.get(), second.get()}) {
        Activate(*element);
        element->SetAllGeomsCategoryBits(1);
        element->SetAllGeomsCollideBits(1);
    }
    // The auto return type makes this return a copy of the contacts. The records kept below
    // therefore survive ClearCollisions and can be traced again at the end. Taking the front geom
    // relies on the definition having exactly one sphere.
    auto contactsOf = [](LSD::PhysicElement& element) {
        std::list<PHY::Geoms::Geom*> geoms;
        element.GetAllGeoms(geoms);
        return geoms.front()->GetContacts();
    };

    // Both rest at the identity: the first lazy collision finds no motion.
    first->LazyCollide();
    // The two spheres lie exactly on each other, so the empty result comes from the missing motion
    // and not from distance.
    EXPECT_TRUE(contactsOf(*first).empty());

    first->SetPos(SPM::V3d(0.5f, 0, 0));
    // Carries the new position over to the body; LazyCollide looks for motion there.
    first->UpdateModelToPhysic();
    first->LazyCollide();
    const std::vector<PHY::ContactRecord> contacts = contactsOf(*first);
    ASSERT_FALSE(contacts.empty());
    LSD::TracedContact traced;
    // The same record is read from both sides: whichever element traces it becomes the source and
    // the other the destination, whatever order the collision stored them in.
    ASSERT_TRUE(second->TraceContact(contacts.front(), traced));
    EXPECT_EQ(traced.source, second.get());
    EXPECT_EQ(traced.destination, first.get());
    ASSERT_TRUE(first->TraceContact(contacts.front(), traced));
    EXPECT_EQ(traced.source, first.get());

    // No motion since: the second lazy collision collides nothing.
    first->ClearCollisions();
    // Both elements are cleared, so contacts found after this point could only come from the next
    // call.
    second->ClearCollisions();
    first->LazyCollide();
    EXPECT_TRUE(contactsOf(*first).empty());

    // An inactive element's contacts are left out.
    second->RemoveFromWorld();
    // This is the same record that first traced successfully above; only the state of second has
    // changed, so being active is checked at tracing time and for both ends.
    EXPECT_FALSE(second->IsPhysicActive());
    EXPECT_FALSE(first->TraceContact(contacts.front(), traced));
}

// Reset takes the body out of its space and ReturnToWorld puts it back, but the masks do not
// return: the 3 set before is 0 afterwards. Callers that want collisions again must set the masks
// once more.
TEST_F(PhysicElementTest, ResetThenReturnIsActiveWithMasksZero)
{
    const auto definition = MakeDefinition({"sphere"});
    auto element = Make(*definition);
    EXPECT_FALSE(element->IsPhysicActive());
    Activate(*element);
    EXPECT_TRUE(element->IsPhysicActive());
    element->SetAllGeomsCategoryBits(3);
    element->SetAllGeomsCollideBits(3);
    element->Reset();
    EXPECT_EQ(element->GetBody()->GetSpace(), nullptr);
    element->ReturnToWorld();
    EXPECT_TRUE(element->IsPhysicActive());
    EXPECT_EQ(element->GetCategoryBits(), 0u);
    EXPECT_EQ(element->GetBody()->GetCollideBits(), 0u);
    // Zero counts as a mask that was set, which is different from one that was never given.
    EXPECT_TRUE(element->GetBody()->AreCollideBitsSet());
}

TEST_F(PhysicElementTest, RotationsOfTheBody)
{
    const auto definition = MakeDefinition({"sphere"});
    auto element = Make(*definition);
    Activate(*element);
    element->SetAngle(SPM::V3d(10, 20, 30));
    element->UpdateModelToPhysic();
    // The body matrix is refreshed from the root actor before it is read, so that start holds the
    // rotation just passed down.
    element->GetBody()->UpdateMatrixFromRootActor();
    const SPM::Mtx3 start = element->GetBody()->GetMatrix().GetRotation();

    // A zero turn and a blend with factor 0 must both leave the rotation alone, even though the
    // blend is given a quite different target.
    element->RotatePhysic(SPM::V3d(0, 0, 0));
    ExpectNearRotation(start, element->GetBody()->GetMatrix().GetRotation());
    element->BlendPhysicAngle(SPM::V3d(1, 0, 0), SPM::V3d(0, 1, 0), 0.0f);
    ExpectNearRotation(start, element->GetBody()->GetMatrix().GetRotation());

    // Factor 1 goes all the way to the target. The vectors have lengths 2 and 3 while the expected
    // matrix is built from unit vectors, so length must not affect the result.
    element->BlendPhysicAngle(SPM::V3d(2, 0, 0), SPM::V3d(0, 3, 0), 1.0f);
    SPM::Mtx3 target;
    target.SetFromAtAndUp(SPM::V3d(1, 0, 0), SPM::V3d(0, 1, 0));
    ExpectNearRotation(target, element->GetBody()->GetMatrix().GetRotation());

    // From the identity a turn about y is that rotation; the angle getter
    // answers in degrees.
    element->GetBody()->SetMatrix(SPM::Mtx4x3::Identity());
    // Starting from the identity leaves no earlier rotation to combine with, so the result can be
    // compared with RotY(40) directly.
    element->RotatePhysic(SPM::V3d(0, 40, 0));
    ExpectNearRotation(SPM::Mtx3::RotY(40), element->GetBody()->GetMatrix().GetRotation());
    EXPECT_NEAR(element->GetPhysicAngle().y, 40.0f, 1e-3f);
}

TEST_F(PhysicElementTest, MoveForwardCallsTheConnectedFunctionOrRequestsAMove)
{
    const auto definition = MakeDefinition({"sphere"});
    auto agent = Make<LSD::Agent>(*definition, "walker");
    const Symbol counter = Symbol::FromCString("AnimCounterDone");
    // Raises the counter to 2 first, so that the 0 read after MoveForward shows a reset and not a
    // starting value.
    agent->IncreaseAnimCounterDone(2);
    agent->MoveForward(16);
    EXPECT_TRUE(agent->IsMoveRequested());
    EXPECT_EQ(agent->GetAttribute(counter), 0.0);

    // Counting goes on from 0 to 1, and withdrawing the move request leaves it there; it is
    // MoveForward that resets it.
    agent->IncreaseAnimCounterDone(1);
    agent->SetMoveRequested(false);
    EXPECT_FALSE(agent->IsMoveRequested());
    EXPECT_EQ(agent->GetAttribute(counter), 1.0);

    LuaPlus::LuaState* state = LuaPlus::LuaState::Create(true);
    ASSERT_EQ(state->DoString("moves = 0 function back(self) moves = moves + 1 end"), 0);
    // With a function connected, the move is handed to Lua: it runs once and no move is requested.
    agent->ConnectFunction("MoveBackward", state->GetGlobals().GetByName("back"));
    agent->MoveBackward(16);
    EXPECT_FALSE(agent->IsMoveRequested());
    EXPECT_EQ(state->GetGlobals().GetByName("moves").GetInteger(), 1);
    // The agent holds a function that lives in this state, so it has to go before the state is
    // destroyed.
    agent.reset();
    LuaPlus::LuaState::Destroy(state);
}

// Writes down when it is told of a deletion and when it is destroyed itself, so that the order can
// be compared. It keeps a reference to the log and a bare pointer to the tag, so both must outlive
// it; the test passes string literals as tags.
class OrderObserver : public SYS::DeleteObserver
{
public:
    OrderObserver(std::vector<std::string>& log, const char* tag) : log(log), tag(tag) {}
    ~OrderObserver() override { log.push_back(std::string(tag) + " destroyed"); }
    void OnDeleted(SYS::DeleteObservable& observed) override
    {
        // The cast to a reference throws std::bad_cast if the Agent part is already destroyed, so
        // the notice has to come while the object is still an Agent.
        auto& agent = dynamic_cast<LSD::Agent&>(observed);
        log.push_back(std::string(tag) + (agent.GetBody() ? " told, body there" : " told, no body"));
    }

private:
    std::vector<std::string>& log;
    const char* tag;
};

TEST_F(PhysicElementTest, AgentsLoadSlotsOnceAndTellObserversBeforeTheBodyGoes)
{
    const auto definition = MakeDefinition({"sphere"});
    // This attribute decides whether reading the slots adds an AgentLoader; the agent made from
    // the plain definition reads the same XML and gets none.
    definition->SetAttribute(Symbol::FromCString("IsNPC"), 1);
    const std::string text = "<agent name=\"npc\"><slots/></agent>";
    const std::unique_ptr<XML::Document> document(XML::LoadXmlBuffer(text.data(), text.size()));
    ASSERT_TRUE(document && document->GetRoot());
    auto countLoaders = [](const LSD::Element& element) {
        int n = 0;
        for (const LSD::ElementComponent* component : element.GetComponents())
            n += component->GetName() == "AgentLoader";
        return n;
    };

    auto agent = Make<LSD::Agent>(*definition, "npc");
    // Reading twice must not add a second loader, so the count stays at 1.
    agent->ReadFromXml(*document->GetRoot());
    agent->ReadFromXml(*document->GetRoot());
    EXPECT_EQ(countLoaders(*agent), 1);

    auto quiet = Make<LSD::Agent>(*definition, "quiet");
    // Has to be called before the read; it then stops the loader even though the definition
    // carries the attribute.
    quiet->DisableComponentsOnRead();
    quiet->ReadFromXml(*document->GetRoot());
    EXPECT_EQ(countLoaders(*quiet), 0);

    const auto plain = MakeDefinition({"sphere"});
    auto citizen = Make<LSD::Agent>(*plain, "citizen");
    citizen->ReadFromXml(*document->GetRoot());
    EXPECT_EQ(countLoaders(*citizen), 0);

    // Objects and agents go to their own lists of the level.
    LSD::Level level;
    auto object = Make(*plain, "crate");
    // Adding is not guarded against repeats: the same object is listed twice, which gives the size
    // of 2.
    object->AddToLevel(level);
    object->AddToLevel(level);
    agent->AddToLevel(level);
    EXPECT_EQ(level.GetObjects().size(), 2u);
    EXPECT_EQ(level.GetAgents(), std::vector<LSD::Agent*>{agent.get()});
    // The level owns what it lists: these stay with the test.
    EXPECT_TRUE(level.RemoveElement(object.get()));
    // Each removal takes out one entry, so the object needs two calls, while a second call for the
    // agent finds nothing and returns false. An entry left behind would be deleted by the level as
    // well as by the unique_ptr.
    EXPECT_TRUE(level.RemoveElement(object.get()));
    EXPECT_TRUE(level.RemoveElement(agent.get()));
    EXPECT_FALSE(level.RemoveElement(agent.get()));

    std::vector<std::string> log;
    // The agent takes over these observers and deletes them itself.
    agent->AddDeleteObserver(new OrderObserver(log, "a"));
    agent->AddDeleteObserver(new OrderObserver(log, "b"));
    // Deleted by hand while log still exists; at the end of the test log would go first, being
    // declared later. The expected order shows each observer told and destroyed before the next
    // one is told, in the order they were added.
    agent.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"a told, body there", "a destroyed", "b told, body there", "b destroyed"}));
}

} // namespace
