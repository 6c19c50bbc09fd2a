/*
 * Tests the physics manager: its starting values, stepping, live geoms, spaces, log hooks and the
 * Lua table that reaches it. State is read back from ODE where possible, so a setter that changed
 * only the manager would be noticed. Tests that release the manager fetch it again into the
 * fixture's pointer, because the fixture's teardown goes on using that pointer. The script tests
 * add a Lua state, register the manager in it and run short chunks, with failures brought back
 * through a global.
 */
#include "library/dev/src/phy/PhysicManager.h"

#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/phy/Actor.h"
#include "library/dev/src/phy/Body.h"
#include "library/dev/src/phy/Geom.h"
#include "library/dev/src/phy/GeomDef.h"
#include "library/dev/src/phy/OdeMath.h"
#include "library/dev/src/phy/Space.h"
#include "library/dev/src/phy/tests/support/PhysicsFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using PHYTEST::ExpectNear;
using SPM::V3d;

class ManagerTest : public PHYTEST::PhysicsFixture
{
};

// Returns the bit pattern, so that a comparison is exact to the last bit. memcpy is the defined
// way to read a float's bytes as an integer.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Asks ODE's world and not the manager, so the manager needs a world when this is called.
V3d Gravity(const PHY::PhysicManager& manager)
{
    dVector3 gravity;
    dWorldGetGravity(manager.GetWorld()->GetOdeWorld(), gravity);
    return PHY::V3dFromOde(gravity);
}

// The hooks take a va_list, as ODE hands it to them, and this turns ordinary arguments into one.
// The list must be ended after the hook has used it.
void LogThroughHook(void (*hook)(int, const char*, va_list), const char* format, ...)
{
    va_list args;
    va_start(args, format);
    hook(0, format, args);
    va_end(args);
}

} // namespace

TEST_F(ManagerTest, StartsWithItsStepGravityAndSolverOff)
{
    // 0x3B23D70A is the float nearest to 0.0025, the step that the integration test below reckons
    // with.
    EXPECT_EQ(Bits(manager->GetStepLength()), 0x3B23D70Au);
    EXPECT_EQ(manager->GetIterations(), 10);
    EXPECT_FALSE(manager->IsSolverActive());
    EXPECT_EQ(Gravity(*manager), V3d(0.0f, -900.8f, 0.0f));
    ASSERT_NE(manager->GetSpace(), nullptr);
    EXPECT_EQ(manager->GetSpace()->GetContactGroup(), manager->GetContactGroup());
    EXPECT_EQ(manager->GetContactGroup()->GetWorld(), manager->GetWorld());
}

TEST_F(ManagerTest, InitLogsTheOdeConfiguration)
{
    // The fixture's manager was set up before any capture existed. It is let go and made anew
    // under the capture, world first, so that the line logged by Init can be seen. A reference
    // count of 1 shows that this is a fresh instance.
    manager->ReleaseWorld();
    PHY::PhysicManager::ReleaseInstance();
    TST::LogCapture capture;
    manager = PHY::PhysicManager::GetInstance();
    EXPECT_EQ(manager->GetReferenceCount(), 1);
    manager->Init();
    const std::string expected = std::string("ODE configuration: ") + dGetConfiguration();
    EXPECT_TRUE(capture.Contains(expected, "INFO", "Quarrow.PHY")) << capture.Dump();
    EXPECT_NE(expected.find("ODE_double_precision"), std::string::npos);
    EXPECT_EQ(capture.Count("ODE is built without ODE_double_precision"), 0);
}

TEST_F(ManagerTest, TimeStepChangesByAFifthAndBack)
{
    const float start = manager->GetStepLength();
    manager->IncTimeStep();
    // A fifth up is times 1.2 and the way back is a division by 1.2. Times 0.8 would end at 0.96
    // of the start. The round trip may be off in the last bits, hence the tolerant comparison.
    EXPECT_FLOAT_EQ(manager->GetStepLength(), start * 1.2f);
    manager->DecTimeStep();
    EXPECT_FLOAT_EQ(manager->GetStepLength(), start);
    manager->SetStepInSeconds(0.01f);
    EXPECT_EQ(manager->GetStepLength(), 0.01f);
}

TEST_F(ManagerTest, ComputeIntegratesOnlyWhileTheSolverRuns)
{
    std::unique_ptr<PHY::ActiveActor> actor(new PHY::ActiveActor);
    const dBodyID body = actor->GetBody()->GetOdeBody();
    actor->SetLinearVelocity(V3d(100.0f, 0.0f, 0.0f));

    // With the solver off, the body stays at the origin in spite of its velocity.
    manager->Compute();
    ExpectNear(V3d(), PHY::V3dFromOde(dBodyGetPosition(body)));

    manager->SetSolverActive(true);
    manager->Compute();
    // One step of 0.0025 seconds: gravity adds -900.8 * 0.0025 = -2.252 to y, and x moves by 100 *
    // 0.0025 = 0.25. A Compute that took more than one step would miss both numbers.
    const V3d velocity = actor->GetLinearVelocity();
    EXPECT_NEAR(velocity.x, 100.0f, 1e-3f);
    EXPECT_NEAR(velocity.y, -900.8f * 0.0025f, 1e-3f);
    EXPECT_NEAR(PHY::V3dFromOde(dBodyGetPosition(body)).x, 100.0f * 0.0025f, 1e-4f);
}

TEST_F(ManagerTest, KnowsEveryLiveGeomOnceInAddressOrder)
{
    auto* a = new PHY::Geoms::Sphere(1.0f);
    auto* b = new PHY::Geoms::Box(1.0f, 1.0f, 1.0f);
    auto* c = new PHY::Geoms::Ray(2.0f);
    // The box is already known from its construction; adding it again must not list it twice.
    manager->AddGeom(b);
    // A reference to the manager's own list, so the later checks see the deletions without asking
    // again.
    const auto& geoms = manager->GetGeoms();
    ASSERT_EQ(geoms.size(), 3u);
    EXPECT_TRUE(std::is_sorted(geoms.begin(), geoms.end()));
    delete b;
    ASSERT_EQ(geoms.size(), 2u);
    EXPECT_EQ(std::count(geoms.begin(), geoms.end(), b), 0);
    delete a;
    delete c;
    EXPECT_TRUE(geoms.empty());
}

TEST_F(ManagerTest, QuadTreeSpaceTakesEveryGeom)
{
    std::unique_ptr<PHY::Geoms::Geom> sphere(new PHY::Geoms::Sphere(1.0f));
    std::unique_ptr<PHY::Geoms::Geom> box(new PHY::Geoms::Box(1.0f, 1.0f, 1.0f));
    // Only the sphere is in a space before the change. The box is in none, yet the quadtree space
    // takes both.
    sphere->AddToSpace(manager->GetSpace());
    manager->UseQuadTreeSpace(V3d(0, 0, 0), V3d(1000, 1000, 1000));
    PHY::Space* const space = manager->GetSpace();
    EXPECT_NE(dynamic_cast<PHY::QuadTreeSpace*>(space), nullptr);
    EXPECT_EQ(sphere->GetSpace(), space);
    EXPECT_EQ(box->GetSpace(), space);
    EXPECT_EQ(space->GetContactGroup(), manager->GetContactGroup());

    // ODE cannot split a box of negative or undefined size.
    TST::LogCapture capture;
    manager->UseQuadTreeSpace(V3d(0, 0, 0), V3d(-1, 1, 1));
    // The same pointer as before: a refused request must not have replaced the space.
    EXPECT_EQ(manager->GetSpace(), space);
    EXPECT_EQ(capture.Count("Quadtree space of extents (-1, 1, 1): the space is kept", "ERROR", "Quarrow.PHY"), 1);

    // Unlike the change to a quadtree, a plain CreateSpace does not carry the geoms over, so the
    // sphere is left without a space.
    manager->CreateSpace();
    EXPECT_EQ(sphere->GetSpace(), nullptr);
}

TEST_F(ManagerTest, OdeHooksLogOnThePhysicsLogger)
{
    TST::LogCapture capture;
    LogThroughHook(&PHY::message_function, "message %d", 1);
    LogThroughHook(&PHY::error_function, "error %s", "two");
    const TST::LogEntry* message = capture.Find("message 1");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->level, "DEBUG");
    EXPECT_EQ(message->logger, "Quarrow.PHY");
    EXPECT_EQ(message->source, "MWorld");
    const TST::LogEntry* error = capture.Find("error two");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->level, "ERROR");

    // A message beyond the buffer is cut, not overrun.
    const std::string longText(10000, 'x');
    LogThroughHook(&PHY::error_function, "%s", longText.c_str());
    const std::vector<TST::LogEntry> entries = capture.Entries();
    ASSERT_FALSE(entries.empty());
    const std::string& cut = entries.back().message;
    EXPECT_FALSE(cut.empty());
    // At most 4095 of the 10000 characters may survive. The check for anything other than x makes
    // sure that the cut text ends cleanly, without stray bytes.
    EXPECT_LE(cut.size(), 4095u);
    EXPECT_EQ(cut.find_first_not_of('x'), std::string::npos);
}

TEST_F(ManagerTest, ReleaseWorldLeavesNoWorldOrSpace)
{
    // The geom outlives both world and space, so releasing them has to clear its link to the
    // space.
    std::unique_ptr<PHY::Geoms::Geom> sphere(new PHY::Geoms::Sphere(1.0f));
    sphere->AddToSpace(manager->GetSpace());
    manager->ReleaseWorld();
    EXPECT_EQ(manager->GetWorld(), nullptr);
    EXPECT_EQ(manager->GetSpace(), nullptr);
    EXPECT_EQ(sphere->GetSpace(), nullptr);
    // Without a world and a space the step and the collisions do nothing.
    manager->SetSolverActive(true);
    manager->Compute();
    manager->CollideWorld();
    manager->CollideGeomWithWorld(sphere.get());
    manager->SetGravity(0, 0, 0);
}

// Gives each test its own Lua state with the manager registered in it as the global PHY.
class ManagerScriptTest : public PHYTEST::PhysicsFixture
{
protected:
    void SetUp() override
    {
        // The base comes first because it provides the manager that is registered below.
        PhysicsFixture::SetUp();
        // The argument loads Lua's standard library, which the chunks need for pcall, tostring and
        // assert.
        state = LuaPlus::LuaState::Create(true);
        manager->RegisterLua(state);
    }
    void TearDown() override
    {
        // The state goes before the base teardown because its table holds a bare pointer to the
        // manager.
        LuaPlus::LuaState::Destroy(state);
        PhysicsFixture::TearDown();
    }

    // Returns 0 when the chunk compiled and ran; other values mean that it failed.
    int Run(const char* code) { return state->DoString(code); }
    // The error of a call made through pcall; empty when it succeeded.
    std::string Error(const std::string& call)
    {
        // The text given is pcall's argument list: the function, then its arguments. On success,
        // not ok is false and the expression falls through to the empty string; otherwise it gives
        // the error text. The result goes into a global because C++ cannot reach the chunk's
        // locals.
        const std::string code = "local ok, e = pcall(" + call + ") failure = (not ok) and tostring(e) or ''";
        EXPECT_EQ(Run(code.c_str()), 0);
        return state->GetGlobal("failure").ToString();
    }

    LuaPlus::LuaState* state = nullptr;
};

TEST_F(ManagerScriptTest, MethodsReachTheManager)
{
    ASSERT_EQ(Run("PHY:SetStepInSeconds(0.01) PHY:SetSolverActive(true) PHY:IncTimeStep() PHY:SwitchRender()"
                  "PHY:SetGravity(1, 2, 3) PHY:SetCFM(0.5) PHY:SetERP(0.25) PHY:Compute() PHY:CollideWorld()"
                  "PHY:ClearAllCollisions() PHY:SetDumpActive(true)"),
              0);
    // The step was set to 0.01 and then raised once: 0.01 * 1.2 = 0.012.
    EXPECT_FLOAT_EQ(manager->GetStepLength(), 0.012f);
    EXPECT_TRUE(manager->IsSolverActive());
    EXPECT_EQ(Gravity(*manager), V3d(1, 2, 3));
    EXPECT_FLOAT_EQ(float(dWorldGetCFM(manager->GetWorld()->GetOdeWorld())), 0.5f);
    EXPECT_FLOAT_EQ(float(dWorldGetERP(manager->GetWorld()->GetOdeWorld())), 0.25f);
    EXPECT_TRUE(PHY::Space::IsDumpActive());
    // The dump switch belongs to the Space class and not to the manager, so it is turned off again
    // to keep it from reaching later tests.
    ASSERT_EQ(Run("PHY:SetDumpActive(false) PHY:DecTimeStep()"), 0);
    EXPECT_FALSE(PHY::Space::IsDumpActive());
    // The table keeps the manager as a light userdata, a plain pointer that Lua neither owns nor
    // collects.
    EXPECT_EQ(state->GetGlobal("PHY")["__object"].GetLightUserData(), manager);
}

TEST_F(ManagerScriptTest, WrongArgumentTypesAreBadArguments)
{
    // Called as fields, so that Lua does not renumber the arguments of a method.
    const struct
    {
        const char* call;
        const char* position;
    } rows[] = {
        {"PHY.SetStepInSeconds, PHY, 'fast'", "#2"},
        {"PHY.SetSolverActive, PHY, 1", "#2"},
        {"PHY.SetGravity, PHY, 0, nil, 0", "#3"},
        {"PHY.SetDumpActive, PHY", "#2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        const std::string error = Error(row.call);
        EXPECT_NE(error.find(std::string("bad argument ") + row.position), std::string::npos) << error;
    }
    // The refused call must not have touched the step, which still has its starting bits.
    EXPECT_EQ(Bits(manager->GetStepLength()), 0x3B23D70Au);
}

TEST_F(ManagerScriptTest, SecondRegistrationKeepsTheFirstTable)
{
    // The mark would be lost if registering again replaced or refilled the table.
    ASSERT_EQ(Run("first = PHY PHY.mark = 7"), 0);
    manager->RegisterLua(state);
    EXPECT_EQ(Error("function() assert(PHY == first and PHY.mark == 7) end"), "");
}

TEST_F(ManagerScriptTest, TableOfAGoneManagerNoLongerReachesIt)
{
    manager->ReleaseWorld();
    PHY::ElementDefSerializer::ReleaseInstance();
    PHY::PhysicManager::ReleaseInstance();
    // The Lua state is still alive and still has its table, but the call must end in a Lua error
    // that names the field, not follow a pointer to the released manager.
    EXPECT_NE(Error("PHY.Compute, PHY").find("__object"), std::string::npos);
    // The fixture's own release finds a fresh manager.
    manager = PHY::PhysicManager::GetInstance();
    manager->Init();
    // The serializer was released along with the manager, so the fixture's pointer to it has to be
    // renewed as well.
    serializer = PHY::ElementDefSerializer::GetInstance();
}

TEST_F(ManagerTest, ComputeHandsMeshesTheirLastPlacement)
{
    PHY::Geoms::TriMeshDef mesh;
    // Four corners of a unit square at y = 0, three numbers each; the indices below split it into
    // two triangles.
    mesh.VerticesVector = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
    mesh.IndicesVector = {0, 2, 1, 1, 2, 3};
    PHY::Geoms::TriMesh geom(mesh);
    geom.SetMatrix(SPM::Mtx4x3(SPM::Mtx3::RotZ(90.0f), V3d(4, 5, 6)));
    // The solver was not switched on, so the placement must be handed over even when nothing is
    // integrated.
    manager->Compute();
    // ODE 0.16 keeps the three upper rows only (its mesh-mesh collider does
    // not read them): ODE's rotation transposed, then a zero column.
    const dReal* last = dGeomTriMeshGetLastTransform(geom.GetOdeGeom());
    const dReal* rotation = dGeomGetRotation(geom.GetOdeGeom());
    // Both arrays have rows of four numbers. Entry (0, 1) of the placement is last[1] and must
    // equal rotation[4], which is entry (1, 0) of the rotation.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(last[row * 4 + column], rotation[column * 4 + row]) << row << column;
        EXPECT_EQ(last[row * 4 + 3], 0.0);
    }
    // With a symmetric rotation the loop would pass even if the transposing were left out.
    EXPECT_NE(rotation[1], rotation[4]); // a rotation that is not its own transpose
}

TEST_F(ManagerTest, ClearingReachesEveryGeomThatRecordedContacts)
{
    PHY::ContactRecord record;
    std::unique_ptr<PHY::Geoms::Geom> kept(new PHY::Geoms::Sphere(1.0f));
    std::unique_ptr<PHY::Geoms::Geom> gone(new PHY::Geoms::Sphere(1.0f));
    // The arguments are a pointer range, here one record long.
    kept->AddContacts(&record, &record + 1);
    gone->AddContacts(&record, &record + 1);
    gone.reset(); // a geom that goes before the clearing is forgotten
    manager->ClearAllCollisions();
    EXPECT_TRUE(kept->GetContacts().empty());
    // Cleared on its own in between, the geom is cleared again afterwards.
    kept->AddContacts(&record, &record + 1);
    // Clearing a geom on its own must not stop it from being noted again by the next AddContacts;
    // otherwise ClearAllCollisions would pass over it.
    kept->ClearContacts();
    kept->AddContacts(&record, &record + 1);
    manager->ClearAllCollisions();
    EXPECT_TRUE(kept->GetContacts().empty());
}

TEST_F(ManagerTest, UndefinedWorldParametersAndStepsAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TST::LogCapture capture;
    manager->SetGravity(0, nan, 0);
    manager->SetERP(nan);
    manager->SetCFM(std::numeric_limits<float>::infinity());
    // Neither the NaN nor anything else reached ODE: gravity still has its starting value.
    EXPECT_EQ(Gravity(*manager), V3d(0.0f, -900.8f, 0.0f));
    EXPECT_EQ(capture.Count("CFM inf ignored", "ERROR", "Quarrow.PHY"), 1);
    std::unique_ptr<PHY::ActiveActor> actor(new PHY::ActiveActor);
    manager->SetSolverActive(true);
    for (const float step : {0.0f, -0.01f, nan}) {
        manager->SetStepInSeconds(step);
        manager->Compute();
    }
    EXPECT_EQ(capture.Count("Step of 0 seconds: the world is not integrated", "ERROR"), 1);
    EXPECT_EQ(capture.Count("Step of -0.01 seconds: the world is not integrated", "ERROR"), 1);
    // A step of -0.01 seconds would have left a y velocity of -900.8 * -0.01 = 9.008, and a NaN
    // step a velocity of NaN. Exactly zero means that none of the three steps was integrated.
    EXPECT_EQ(actor->GetLinearVelocity(), V3d());
}
