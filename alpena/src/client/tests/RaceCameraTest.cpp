// The race camera controller and the three race cameras over the city
// camera classes, a Lua state and hand-placed elements.
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "alpena/src/client/AlpenaLuaAccessor.h"
#include "alpena/src/client/RaceCameraController.h"
#include "alpena/src/client/RaceCameras.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Compares by component, so a failure names the axis that differs. gtest reports the line in this
// helper, not the caller's.
void ExpectNear(const SPM::V3d& actual, const SPM::V3d& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The level's elements by name.
class Elements : public Meridel::CameraManagerLevel
{
public:
    LSD::Element* FindLevelElement(const std::string& name) override
    {
        // An unknown name gives null. Using find instead of the index operator avoids adding an
        // empty entry on lookup.
        const auto found = byName.find(name);
        return found == byName.end() ? nullptr : found->second;
    }
    void SetPlayerViewElement(LSD::Element*) override {}

    // Borrowed pointers: the fixture owns the elements and has to keep them alive while they are
    // listed.
    std::map<std::string, LSD::Element*> byName;
};

double Attribute(LSD::Element& element, const char* key)
{
    return element.GetAttribute(SYS::Symbol::FromCString(key));
}

// Builds a skier element, a Lua state and settings filled in by hand. Tests of the controller call
// MakeController and create cameras through the script object mgr; the others construct a camera
// directly and give it the settings through a lambda. Both ways read the same design field, so a
// test can change a setting in the middle.
class RaceCameraTest : public ::testing::Test
{
protected:
    RaceCameraTest() : definition("Skier", "object")
    {
        // The engine services are global and are set before the first element is made. The scene
        // they point to is a member, so it already exists when this body runs.
        LSD::GetElementEngineServices() = LSD::ElementEngineServices{&scene, nullptr, 0};
        skier = MakeObject<LSD::Agent>("Player");
        // The value 0.5 puts the chase camera's look target midway between the skier's own forward
        // axis and the horizontal direction.
        design.coefAjustCameraAt = 0.5f;
        design.finishCloseUp = 0.0f;
        PushElement("skier", skier.get());
    }
    ~RaceCameraTest() override
    {
        // The controller goes first, while the elements its cameras refer to and the Lua state
        // still exist. The services are cleared last, after the elements destroyed here.
        controller.reset();
        collider.reset();
        skier.reset();
        LuaPlus::LuaState::Destroy(lua);
        LSD::GetElementEngineServices() = LSD::ElementEngineServices{};
    }

    template <class T = LSD::Object> std::unique_ptr<T> MakeObject(const std::string& name)
    {
        // The element receives references to fixture members, so it must not outlive the fixture.
        std::unique_ptr<T> element(new T(information, &computations, &render));
        element->SetElementName(name);
        element->Initialize(definition);
        return element;
    }
    void PushElement(const char* global, LSD::Element* element)
    {
        LuaPlus::LuaObject table;
        table.AssignNewTable(lua);
        // Ties the element to a Lua table, so that a script can pass the global skier to the
        // camera functions like any other value.
        LuaPlus::BindObject(table, element);
        lua->GetGlobals().SetObject(global, table);
    }
    void MakeController()
    {
        // The controller takes this table as its configuration, and the scripts then call
        // CreateCameraFromConfig on it under the name mgr.
        LuaPlus::LuaObject configuration = lua->GetGlobals().CreateTable("mgr");
        controller = std::make_unique<Alpena::RaceCameraController>(
            elements, configuration, [this]() -> const Alpena::AlpenaLuaAccessor& { return design; });
    }
    void Run(const std::string& chunk) { ASSERT_EQ(0, lua->DoString(chunk.c_str())) << chunk; }
    template <class T> T* CameraOf(const char* global)
    {
        // Gives null both for a global that holds no camera and for a camera of another class, so
        // a null check tests the type as well.
        return dynamic_cast<T*>(Meridel::Camera::FromLua(lua->GetGlobals()[global]));
    }
    // The skier facing down a slope: forward (0, -0.6, 0.8).
    void FaceDownhill(const SPM::V3d& position = SPM::V3d(0.0f, 0.0f, 0.0f))
    {
        // The axes are orthonormal: 0.8 * -0.6 + 0.6 * 0.8 = 0 and 0.36 + 0.64 = 1. Expected
        // directions can therefore be worked out by hand.
        SPM::Mtx3 axes;
        axes.right = SPM::V3d(1.0f, 0.0f, 0.0f);
        axes.up = SPM::V3d(0.0f, 0.8f, 0.6f);
        axes.at = SPM::V3d(0.0f, -0.6f, 0.8f);
        skier->SetMatrix(SPM::Mtx4x3(axes, position));
    }

    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    LSDTest::TestLoaderInformation information;
    LSDTest::FakeComputations computations;
    LSDTest::FakeRender render;
    LSDTest::TestSceneGraph scene;
    LSD::ObjectDef definition;
    std::unique_ptr<LSD::Agent> skier;
    std::unique_ptr<LSD::Object> collider;
    Elements elements;
    Alpena::AlpenaLuaAccessor design;
    std::unique_ptr<Alpena::RaceCameraController> controller;
};

TEST_F(RaceCameraTest, ConfigurationsMakeTheRaceCamerasAndLeaveTheRestToTheCityManager)
{
    MakeController();
    EXPECT_EQ(controller->GetCameraRate(), 1.0f);
    TST::LogCapture log;
    Run("chase = mgr:CreateCameraFromConfig({ name = 'chase', class = 'PlayerThirdPerson' }, skier)"
        "n = select('#', mgr:CreateCameraFromConfig({ name = 'second', class = 'PlayerThirdPerson' }, skier))"
        "head = mgr:CreateCameraFromConfig({ name = 'head', class = 'PlayerEmbeddedCamera' }, skier)"
        "finish = mgr:CreateCameraFromConfig({ name = 'end', class = 'EndTrackCamera', position = { 1, 2, 3 } }, skier)"
        "static = mgr:CreateCameraFromConfig({ name = 'still', class = 'StaticCamera', position = { 4, 5, 6 } })"
        "none = mgr:CreateCameraFromConfig({ name = 'x', class = 'Nothing' })");
    EXPECT_EQ(lua->GetGlobals()["n"].GetInteger(), 1);
    auto* const chase = CameraOf<Alpena::PlayerThirdPersonCamera>("chase");
    ASSERT_NE(chase, nullptr);
    EXPECT_EQ(chase->GetName(), "chase");
    EXPECT_EQ(chase->GetElement(), skier.get());
    EXPECT_EQ(chase->GetManager(), controller.get());
    // The object the camera keeps is the same one the script received, so both sides refer to one
    // camera.
    EXPECT_EQ(chase->GetKeptLuaObject(), lua->GetGlobals()["chase"]);
    ASSERT_NE(CameraOf<Alpena::PlayerEmbeddedCamera>("head"), nullptr);
    EXPECT_EQ(CameraOf<Alpena::PlayerEmbeddedCamera>("head")->GetElement(), skier.get());
    auto* const finish = CameraOf<Alpena::EndTrackCamera>("finish");
    ASSERT_NE(finish, nullptr);
    ExpectNear(finish->GetAnchor(), SPM::V3d(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(finish->GetSkier(), skier.get());
    // The city's own class, made as the city manager makes it.
    auto* const still = CameraOf<Meridel::StaticCamera>("static");
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(dynamic_cast<Alpena::EndTrackCamera*>(still), nullptr);
    ExpectNear(still->GetPos(), SPM::V3d(4.0f, 5.0f, 6.0f));
    // An unknown class returns nil and logs one error instead of raising a Lua error, which would
    // have failed the chunk.
    EXPECT_TRUE(lua->GetGlobals()["none"].IsNil());
    EXPECT_EQ(log.Count("Couldn't create camera \"Nothing\": type unknown", "ERROR"), 1) << log.Dump();
    // Five of the six requests are counted: chase, second, end, head and still. The refused one
    // leaves no entry.
    EXPECT_EQ(controller->GetCameras().size(), 5u);
    // No collider in the level: the chasing cameras have none.
    EXPECT_EQ(chase->GetCollider(), nullptr);
    EXPECT_EQ(CameraOf<Alpena::PlayerEmbeddedCamera>("head")->GetCollider(), nullptr);
}

TEST_F(RaceCameraTest, TheLevelsColliderIsLookedUpAtEachCreation)
{
    MakeController();
    Run("before = mgr:CreateCameraFromConfig({ name = 'a', class = 'PlayerThirdPerson' }, skier)");
    collider = MakeObject("CameraCollider_LUA");
    // Listed after the first camera was made. That camera keeps its null collider, while both
    // later ones find the new element.
    elements.byName["CameraCollider_LUA"] = collider.get();
    Run("after = mgr:CreateCameraFromConfig({ name = 'b', class = 'PlayerThirdPerson' }, skier)"
        "head = mgr:CreateCameraFromConfig({ name = 'c', class = 'PlayerEmbeddedCamera' }, skier)");
    EXPECT_EQ(CameraOf<Alpena::PlayerThirdPersonCamera>("before")->GetCollider(), nullptr);
    EXPECT_EQ(CameraOf<Alpena::PlayerThirdPersonCamera>("after")->GetCollider(), collider.get());
    EXPECT_EQ(CameraOf<Alpena::PlayerEmbeddedCamera>("head")->GetCollider(), collider.get());
}

TEST_F(RaceCameraTest, TheShakeJoltsFromSideToSide)
{
    MakeController();
    Run("cam = mgr:CreateCameraFromConfig({ name = 'still', class = 'StaticCamera', position = { 0, 0, 0 },"
        "  at = { 0, 0, 1 }, up = { 0, 1, 0 } })");
    Meridel::Camera* const camera = CameraOf<Meridel::Camera>("cam");
    ASSERT_NE(camera, nullptr);
    // Asking without a current camera must give zero and not reach through a null pointer.
    ExpectNear(controller->GetShakeOffset(0.1f), SPM::V3d(0.0f, 0.0f, 0.0f)); // no current camera
    controller->SetCurrentCamera(camera);
    ExpectNear(controller->GetShakeOffset(0.1f), SPM::V3d(0.0f, 0.0f, 0.0f)); // no shake started

    const float amplitude = 2.0f, duration = 1.0f, dt = 0.1f;
    controller->AddShake(amplitude, duration);
    // Phases 0.8, 1.6, 2.4, 3.2: sizes 0.8, 0.6, 0.4, 0.2 of the fading amplitude,
    // the direction flipping with each whole phase.
    const float fractions[] = {0.8f, 0.6f, 0.4f, 0.2f};
    for (int i = 0; i < 4; ++i) {
        const float t = dt * float(i + 1);
        // The amplitude fades with the square of the time. First pass: t = 0.1, a = 2 * 0.99 =
        // 1.98, offset 5 * 1.98 * 0.8 = 7.92. Second pass: t = 0.2, a = 1.92, offset -5 * 1.92 *
        // 0.6 = -5.76.
        const float a = amplitude * (1.0f - t * t / (duration * duration));
        const float sign = i % 2 == 0 ? 1.0f : -1.0f;
        // The call itself moves the shake forward by dt, so it must be made exactly once per pass.
        const SPM::V3d offset = controller->GetShakeOffset(dt);
        EXPECT_NEAR(offset.y, sign * 5.0f * a * fractions[i], 1e-3f) << i;
        // The camera's up axis is y and the jolt runs along it, so x stays at zero.
        EXPECT_NEAR(offset.x, 0.0f, 1e-3f) << i;
    }

    // Past its duration, with a shake factor 0, an amplitude 0 or a duration
    // of 0 (it would divide by zero): nothing.
    auto restart = [&](float shakeAmplitude, float shakeDuration) {
        controller->Reset();
        // The camera is made current again after each Reset, since without one the offset is zero
        // whatever the shake does.
        controller->SetCurrentCamera(camera);
        controller->AddShake(shakeAmplitude, shakeDuration);
    };
    restart(1.0f, 0.1f);
    EXPECT_NE(controller->GetShakeOffset(0.05f).y, 0.0f);
    EXPECT_NE(controller->GetShakeOffset(0.1f).y, 0.0f); // elapsed 0.05 when asked
    // The second call was asked at 0.05 and moved the time to 0.15. That is past the duration of
    // 0.1, so this third call finds the shake over.
    ExpectNear(controller->GetShakeOffset(0.1f), SPM::V3d(0.0f, 0.0f, 0.0f));
    restart(1.0f, 1.0f);
    camera->SetShakeFactor(0.0f);
    ExpectNear(controller->GetShakeOffset(0.1f), SPM::V3d(0.0f, 0.0f, 0.0f));
    camera->SetShakeFactor(1.0f);
    // A factor of 0 silences the shake without ending it: no new AddShake is made, and the jolts
    // are back once the factor is 1.
    EXPECT_NE(controller->GetShakeOffset(0.1f).y, 0.0f);
    restart(0.0f, 1.0f);
    ExpectNear(controller->GetShakeOffset(0.1f), SPM::V3d(0.0f, 0.0f, 0.0f));
    restart(1.0f, 0.0f);
    ExpectNear(controller->GetShakeOffset(0.0f), SPM::V3d(0.0f, 0.0f, 0.0f));
}

TEST_F(RaceCameraTest, TheChaseCameraClimbsToItsPitchAFifthOfARadianAtMost)
{
    // Made directly, without a controller and with a null collider, so only the camera's own
    // behaviour is tested.
    Alpena::PlayerThirdPersonCamera camera("chase", skier.get(), nullptr, 1.0f,
                                           [this]() -> const Alpena::AlpenaLuaAccessor& { return design; });
    Run("config = { pitch = 0.35, isLimitPitch = false, atSmoothCoef = 0.2, canSmoothFrom = true }");
    ASSERT_TRUE(camera.ConstructFromConfig(lua->GetGlobals()["config"]));
    EXPECT_FLOAT_EQ(camera.GetTargetPitch(), 0.35f);
    EXPECT_FLOAT_EQ(camera.GetCoefAdjustAt(), 0.5f);
    EXPECT_FLOAT_EQ(camera.GetLookSmoothing().smoothTime, 0.2f);
    EXPECT_TRUE(camera.IsSmooth());
    camera.SetPitch(0.0f);
    // Each Compute climbs by at most 0.1. From 0.3 the remaining 0.05 is taken in one go, so the
    // pitch lands on 0.35 without overshooting and stays there.
    const float expected[] = {0.1f, 0.2f, 0.3f, 0.35f, 0.35f};
    for (float pitch : expected) {
        camera.Compute(0.016f);
        EXPECT_NEAR(camera.GetPitch(), pitch, 1e-6f);
    }
    // The chase camera draws the skier.
    skier->SetAttribute(SYS::Symbol::FromCString("IsInvisible"), 1.0);
    camera.Compute(0.016f);
    EXPECT_EQ(Attribute(*skier, "IsInvisible"), 0.0);
}

TEST_F(RaceCameraTest, TheChaseCameraLooksAlongTheTravelOnlyWhenFastAndForwards)
{
    Alpena::PlayerThirdPersonCamera camera("chase", skier.get(), nullptr, 1.0f,
                                           [this]() -> const Alpena::AlpenaLuaAccessor& { return design; });
    Run("config = {}");
    ASSERT_TRUE(camera.ConstructFromConfig(lua->GetGlobals()["config"]));
    FaceDownhill(SPM::V3d(10.0f, 20.0f, 30.0f));
    const SPM::V3d at(0.0f, -0.6f, 0.8f);
    const SPM::V3d flatAt(0.0f, 0.0f, 1.0f);
    struct Case
    {
        SPM::V3d velocity;
        SPM::V3d horizontal;
    };
    // Component of the unit vector halfway between x and z, the travel direction of the last case.
    const float r = std::sqrt(0.5f);
    const Case cases[] = {
        {SPM::V3d(0.0f, 0.0f, 0.0f), flatAt},            // standing still
        {SPM::V3d(0.0f, 600.0f, -800.0f), flatAt},       // sliding backwards, fast
        {SPM::V3d(0.0f, 0.0f, 290.0f), flatAt},          // forwards, slower than 300
        {SPM::V3d(300.0f, 0.0f, 300.0f), SPM::V3d(r, 0.0f, r)}, // forwards, fast
    };
    for (const Case& c : cases) {
        skier->SetVelocity(c.velocity);
        // The expected point lies halfway between the two directions and is not normalized again:
        // standing still gives (0, -0.3, 0.9). In the backwards case the speed is 1000, yet its
        // product with the forward axis is negative, so the travel direction is not used.
        ExpectNear(camera.ComputeLookTarget(), at + (c.horizontal - at) * 0.5f);
    }
    // Selected, the look direction starts on that target at once; without a
    // smooth time it follows the target every frame.
    skier->SetVelocity(SPM::V3d(0.0f, 0.0f, 0.0f));
    // Without a previous camera there is no placement to take over, so the look direction is set
    // straight to its target.
    camera.OnSelect(nullptr);
    ExpectNear(camera.GetLookDirection(), at + (flatAt - at) * 0.5f);
    ExpectNear(camera.GetElementAt(), camera.GetLookDirection());
    // Vertical although the skier's own up axis is tilted to (0, 0.8, 0.6): the chase view does
    // not lean with the slope.
    ExpectNear(camera.GetElementUp(), SPM::V3d(0.0f, 1.0f, 0.0f));
    ExpectNear(camera.GetElementPos(), SPM::V3d(10.0f, 20.0f, 30.0f));
    skier->SetVelocity(SPM::V3d(300.0f, 0.0f, 300.0f));
    camera.Compute(0.016f);
    ExpectNear(camera.GetLookDirection(), at + (SPM::V3d(r, 0.0f, r) - at) * 0.5f);
    // The length of (300, 0, 300), about 424.3.
    EXPECT_NEAR(camera.GetFollowSpeed(), std::sqrt(180000.0f), 1e-2f);
}

TEST_F(RaceCameraTest, ASmoothPreviousCameraHandsOverItsPlacement)
{
    auto source = [this]() -> const Alpena::AlpenaLuaAccessor& { return design; };
    Alpena::PlayerThirdPersonCamera first("first", skier.get(), nullptr, 1.0f, source);
    Alpena::PlayerThirdPersonCamera second("second", skier.get(), nullptr, 1.0f, source);
    // The pitch and yaw limits are off in both configurations, so the handed-over angles arrive
    // unclamped. canSmoothFrom is given to the first camera alone.
    Run("smooth = { canSmoothFrom = true, isLimitPitch = false, isLimitYaw = false }"
        "plain = { isLimitPitch = false, isLimitYaw = false }");
    ASSERT_TRUE(first.ConstructFromConfig(lua->GetGlobals()["smooth"]));
    ASSERT_TRUE(second.ConstructFromConfig(lua->GetGlobals()["plain"]));
    first.SetPos(SPM::V3d(5.0f, 6.0f, 7.0f));
    first.SetPitch(0.2f);
    first.SetYaw(0.3f);
    // What counts is the setting of the camera being left: first allows smoothing from it, so
    // second takes its position, pitch and yaw.
    second.OnSelect(&first);
    ExpectNear(second.GetPos(), SPM::V3d(5.0f, 6.0f, 7.0f));
    EXPECT_FLOAT_EQ(second.GetPitch(), 0.2f);
    EXPECT_FLOAT_EQ(second.GetYaw(), 0.3f);
    // A camera that cannot be smoothed from hands over nothing.
    EXPECT_FALSE(second.IsSmooth());
    second.SetPos(SPM::V3d(1.0f, 1.0f, 1.0f));
    second.SetPitch(-0.4f);
    first.OnSelect(&second);
    EXPECT_NE(first.GetPos().x, 1.0f);
    // The camera keeps its own 0.2 and does not take over the -0.4.
    EXPECT_FLOAT_EQ(first.GetPitch(), 0.2f);
}

TEST_F(RaceCameraTest, TheHeadCameraHidesTheSkierUntilHeFalls)
{
    Alpena::PlayerEmbeddedCamera camera(nullptr, skier.get(), "head", 1.0f);
    // Two zoom levels, one for each state: the first while he stands, the second while he is down.
    Run("config = { zoomLevels = { 100, 400 } }");
    ASSERT_TRUE(camera.ConstructFromConfig(lua->GetGlobals()["config"]));
    EXPECT_FALSE(camera.IsSmooth());
    camera.Compute(0.016f);
    EXPECT_EQ(Attribute(*skier, "IsInvisible"), 1.0);
    EXPECT_EQ(camera.GetCurrentZoom(), 1u);
    EXPECT_EQ(camera.GetShakeFactor(), 1.0f);
    // The camera reads this attribute from the element on each Compute, so the test needs no
    // physics object to make him fall.
    skier->SetAttribute(SYS::Symbol::FromCString("PHY_State_Falling"), 1.0);
    camera.Compute(0.016f);
    EXPECT_EQ(Attribute(*skier, "IsInvisible"), 0.0);
    EXPECT_EQ(camera.GetCurrentZoom(), 2u);
    // While he is down the shake is switched off along with the change of zoom and visibility.
    EXPECT_EQ(camera.GetShakeFactor(), 0.0f);
    skier->SetAttribute(SYS::Symbol::FromCString("PHY_State_Falling"), 0.0);
    camera.Compute(0.016f);
    // Getting up restores all of it, so the change is tied to the attribute's present value and
    // does not latch.
    EXPECT_EQ(Attribute(*skier, "IsInvisible"), 1.0);
    EXPECT_EQ(camera.GetCurrentZoom(), 1u);
    // Its axes are the skier's own.
    FaceDownhill();
    // Unlike the chase camera, this one takes the skier's tilted axes as they are, up axis
    // included.
    ExpectNear(camera.GetElementAt(), SPM::V3d(0.0f, -0.6f, 0.8f));
    ExpectNear(camera.GetElementUp(), SPM::V3d(0.0f, 0.8f, 0.6f));
}

TEST_F(RaceCameraTest, TheFinishCameraSlidesTowardTheSkierByCloseUpPerCent)
{
    auto source = [this]() -> const Alpena::AlpenaLuaAccessor& { return design; };
    Alpena::EndTrackCamera camera("end", skier.get(), 1.0f, source);
    Run("config = { position = { 100, 0, 0 } }");
    ASSERT_TRUE(camera.ConstructFromConfig(lua->GetGlobals()["config"]));
    ExpectNear(camera.GetAnchor(), SPM::V3d(100.0f, 0.0f, 0.0f));
    skier->SetPos(SPM::V3d(100.0f, 0.0f, 1000.0f));
    skier->SetAttribute(SYS::Symbol::FromCString("IsInvisible"), 1.0);
    struct Case
    {
        float closeUp;
        SPM::V3d position;
    };
    // The close-up is a percentage of the way from the anchor to the skier: he is 1000 away, so 50
    // gives 500 and 100 puts the camera right on him.
    const Case cases[] = {{0.0f, SPM::V3d(100.0f, 0.0f, 0.0f)},
                          {50.0f, SPM::V3d(100.0f, 0.0f, 500.0f)},
                          {100.0f, SPM::V3d(100.0f, 0.0f, 1000.0f)}};
    for (const Case& c : cases) {
        design.finishCloseUp = c.closeUp;
        // A time step of 0 still moves the camera all the way, so the position follows from the
        // setting directly and is not smoothed over time.
        camera.Compute(0.0f);
        ExpectNear(camera.GetPos(), c.position, 1e-2f);
        // At 100 per cent the camera and the skier coincide and the direction between them has no
        // length. The view must still point along +z.
        ExpectNear(camera.GetViewMatrix().at, SPM::V3d(0.0f, 0.0f, 1.0f));
    }
    EXPECT_EQ(Attribute(*skier, "IsInvisible"), 0.0);
    // A skier gone is forgotten: the origin stands in for him.
    design.finishCloseUp = 50.0f;
    skier.reset();
    EXPECT_EQ(camera.GetSkier(), nullptr);
    camera.Compute(0.0f);
    // Halfway between the anchor at x = 100 and the origin. Compute must work without a skier and
    // not use the destroyed element.
    ExpectNear(camera.GetPos(), SPM::V3d(50.0f, 0.0f, 0.0f));
}

} // namespace
