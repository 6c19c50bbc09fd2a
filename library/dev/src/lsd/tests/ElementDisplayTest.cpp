// The element display: framing by the bounding sphere, turning, animating,
// its Lua face and registration, and elements that go while shown.
#include "library/dev/src/lsd/ElementDisplay.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/gui/WidgetRegister.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/ElementComponent.h"
#include "library/dev/src/lsd/ElementLua.h"
#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"

namespace {

using LSD::Key::IsInElementDisplay;

// A model whose data arrives when the test says so.
class ArrivingModel : public LSDTest::FakeModel
{
public:
    // Stores the callback instead of running it, and a later one replaces it. A test plays the
    // arrival by calling arrival itself.
    void RunWhenDataLoaded(const std::function<void()>& call) override { arrival = call; }
    std::function<void()> arrival;
};

// Gives each test a named element whose fake model takes its bounding volume from the fixture's
// sphere, so changing the sphere changes what a display has to frame. The sphere and the world are
// declared before the element and therefore outlive it.
class ElementDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The centre is away from the origin, so a camera placed relative to the origin would give
        // a wrong distance.
        sphere.Set(SPM::V3d(1.0f, 2.0f, 3.0f), 2.0f);
        element.reset(world.Make("statue"));
        element->SetAttribute(LSD::Key::AnimSpeed, 1.0);
        model = new LSDTest::FakeModel;
        model->volume = &sphere;
        element->SetModel(model);
    }
    // Framing happens while the scene is rendered, and rendering must also clear the dirty flag.
    // Tests call this before they read the camera.
    void Framed(LSD::ElementDisplay& display)
    {
        display.RenderScene();
        EXPECT_FALSE(display.IsFramingDirty());
    }
    float CameraDistance(LSD::ElementDisplay& display)
    {
        const SPM::V3d offset = display.GetCamera().GetLocalMatrix().pos - sphere.GetCenter();
        return std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
    }

    LSDTest::ElementWorld world;
    CLN::Sphere sphere;
    std::unique_ptr<LSDTest::TestElement> element;
    LSDTest::FakeModel* model = nullptr;
};

TEST_F(ElementDisplayTest, WithoutElementNothingIsDrawnOrAnimated)
{
    LSD::ElementDisplay display;
    display.RenderScene();
    display.Animate(0.5f);
    // The model hangs on an element that no display shows yet, so neither the render nor the
    // animation may have reached it.
    EXPECT_TRUE(model->drawnNow.empty());
    EXPECT_TRUE(model->elapsed.empty());
    EXPECT_EQ(display.GetHeading(), 180.0f);

    display.ShowElement(element.get());
    EXPECT_EQ(element->GetAttribute(IsInElementDisplay), 1.0);
    // 0.0405 seconds are 40.5 milliseconds, and the model receives 40.
    display.Animate(0.0405f);
    ASSERT_EQ(model->elapsed.size(), 1u);
    EXPECT_EQ(model->elapsed[0], 40) << "seconds become whole milliseconds";
    display.RenderScene();
    EXPECT_EQ(model->drawnNow.size(), 1u);
}

TEST_F(ElementDisplayTest, TheCameraFramesTheBoundingSphere)
{
    const struct
    {
        // The distance is the radius divided by the tangent of half the view angle: 2 / tan(22.5°)
        // = 4.828. Far lies two radii beyond that, 4.828 + 4 = 8.828. Near is the distance less
        // the radius, but at most 1 and at least 0.01: the first row would give 2.828 and gets 1,
        // the second gets 0.2414 - 0.1 = 0.1414. With an angle of 0 the tangent is 0 and cannot
        // divide, and the expected distance equals the radius.
        float fov, radius;
        float distance, nearDistance, farDistance;
    } cases[] = {
        {45.0f, 2.0f, 4.828f, 1.0f, 8.828f},
        {45.0f, 0.1f, 0.2414f, 0.1414f, 0.4414f},
        // Wide views put the camera inside the sphere: near stays in front.
        {120.0f, 1.0f, 0.5774f, 0.01f, 2.5774f},
        {0.0f, 1.0f, 1.0f, 0.01f, 3.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fov);
        sphere.SetRadius(c.radius);
        // A fresh display for each row, so no camera or dirty flag carries over from the row
        // before.
        LSD::ElementDisplay display;
        display.SetCameraFov(c.fov);
        display.ShowElement(element.get());
        EXPECT_TRUE(display.IsFramingDirty());
        Framed(display);
        EXPECT_NEAR(CameraDistance(display), c.distance, 1e-3f);
        EXPECT_NEAR(display.GetCamera().GetNear(), c.nearDistance, 1e-3f);
        EXPECT_NEAR(display.GetCamera().GetFar(), c.farDistance, 1e-3f);
        // Checks that the projection was rebuilt from the new planes and not just the stored near
        // and far values. For the first row this is 8.828 / 7.828, about 1.128.
        const float q = c.farDistance / (c.farDistance - c.nearDistance);
        EXPECT_NEAR(display.GetCamera().GetDepth(0.0f), q, 1e-2f);
    }

    // No radius: the camera stays.
    sphere.SetRadius(0.0f);
    LSD::ElementDisplay display;
    const float nearBefore = display.GetCamera().GetNear();
    display.ShowElement(element.get());
    // The dirty flag is cleared even though there is nothing to frame, so an empty volume does not
    // leave the display dirty.
    Framed(display);
    EXPECT_EQ(display.GetCamera().GetNear(), nearBefore);
}

TEST_F(ElementDisplayTest, ALoadingElementIsFramedWhenItsGeometryArrives)
{
    auto* const loading = new ArrivingModel;
    // A sphere of radius 0 plays the geometry that is not there yet.
    CLN::Sphere none(SPM::V3d(0.0f, 0.0f, 0.0f), 0.0f);
    loading->volume = &none;
    element->SetModel(loading);
    LSD::ElementDisplay display;
    display.SetCameraFov(45.0f);
    display.ShowElement(element.get());
    // Showing the element must have registered a callback with the model. Calling an empty
    // std::function further down would throw, so the test stops here if there is none.
    ASSERT_TRUE(loading->arrival);
    Framed(display);
    const float farBefore = display.GetCamera().GetFar();

    loading->volume = &sphere;
    // The first render has already cleared the dirty flag, so the callback has to set it again or
    // the camera would keep its old planes. The far value is that of radius 2 at 45 degrees, as in
    // the framing table.
    loading->arrival();
    EXPECT_TRUE(display.IsFramingDirty());
    Framed(display);
    EXPECT_NE(display.GetCamera().GetFar(), farBefore);
    EXPECT_NEAR(display.GetCamera().GetFar(), 8.828f, 1e-3f);
}

TEST_F(ElementDisplayTest, AnElementThatGoesIsForgotten)
{
    auto* const loading = new ArrivingModel;
    loading->volume = &sphere;
    element->SetModel(loading);
    LSD::ElementDisplay display;
    display.ShowElement(element.get());
    Framed(display);
    // A copy, so that the callback can still be run after the element is gone.
    const std::function<void()> late = loading->arrival;
    element.reset();
    EXPECT_EQ(display.GetShownElement(), nullptr);
    late();
    EXPECT_FALSE(display.IsFramingDirty()) << "the element's callback died with it";
    // With the element forgotten, animating, rendering and resetting must all cope with having
    // nothing to show.
    display.Animate(0.04f);
    display.RenderScene();
    display.ResetElement();

    // A display that goes before the geometry arrives is not reached either.
    element.reset(world.Make("bust"));
    auto* const other = new ArrivingModel;
    element->SetModel(other);
    {
        // The inner scope ends the display while the element and its model live on, so the
        // callback then runs for a display that no longer exists.
        LSD::ElementDisplay gone;
        gone.ShowElement(element.get());
    }
    other->arrival();
}

TEST_F(ElementDisplayTest, TheAngleTurnsTheElementInPlace)
{
    element->SetPos(SPM::V3d(3.0f, 0.0f, 5.0f));
    LSD::ElementDisplay display;
    display.ShowElement(element.get());
    display.SetAngle(90.0f);
    // The turn is read from the element's own matrix after a render. At 90 degrees about the
    // vertical axis, right points along -z and at along +x, while up and the position stay as they
    // were.
    display.RenderScene();
    const SPM::Mtx4x3& m = element->GetTransform().GetLocalMatrix();
    EXPECT_NEAR(m.right.x, 0.0f, 1e-6f);
    EXPECT_NEAR(m.right.z, -1.0f, 1e-6f);
    EXPECT_NEAR(m.at.x, 1.0f, 1e-6f);
    EXPECT_NEAR(m.at.z, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(m.up.y, 1.0f);
    EXPECT_FLOAT_EQ(m.pos.x, 3.0f);
    EXPECT_FLOAT_EQ(m.pos.z, 5.0f);
}

// Adds a global Lua state in which the fixture's element is reachable as All.statue.
class ElementDisplayLuaTest : public ElementDisplayTest
{
protected:
    void SetUp() override
    {
        // The base makes the element that is entered into the table below, so it has to run first.
        ElementDisplayTest::SetUp();
        state = LUA::CreateGlobalState();
        world.definition.CreateLuaTable(state);
        ASSERT_EQ(state->DoString("All = {}"), 0);
        all = state->GetGlobal("All");
        element->InitLuaObject(all);
    }
    void TearDown() override
    {
        // The table handle and the element both refer to the Lua state, so they go before it is
        // destroyed. The metatable caches are cleared last, so nothing cached for this state
        // reaches the next test.
        all.Reset();
        element.reset();
        LUA::DestroyGlobalState();
        LUA::ResetMetatableCaches();
    }
    // Runs the code with the display as the global "view". Returns an empty string on success,
    // else the error text.
    std::string Run(LSD::ElementDisplay& display, const std::string& code)
    {
        state->GetGlobals().SetObject("view", display.GetLuaObject(state));
        lua_State* const L = state->GetCState();
        // A failed load or call leaves its error value on the stack. Restoring the top keeps
        // repeated runs from piling up, and an error that is not text becomes "(error)" so that it
        // cannot pass for success.
        const int top = lua_gettop(L);
        std::string message;
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
            message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error)";
        lua_settop(L, top);
        return message;
    }

    LuaPlus::LuaState* state = nullptr;
    LuaPlus::LuaObject all;
};

TEST_F(ElementDisplayLuaTest, MethodsShowTurnAndReleaseTheElement)
{
    element->AddComponent(new LSD::ComputeAnimComponent);
    // A plain component that merely carries this name. It must go as well, so the removal goes by
    // name and not by class.
    element->AddComponent(new LSD::NamedComponent("FadeOnCameraProximity"));
    LSD::ElementDisplay display;
    EXPECT_EQ(Run(display, "view:SetElement(All.statue) view:SetAngle(90) view:SetPitch(-20)"
                           " a = view:GetAngle() p = view:GetPitch() view:SetCameraFov(60)"),
              "");
    EXPECT_EQ(display.GetShownElement(), element.get());
    EXPECT_EQ(element->GetComponent("ComputeAnim"), nullptr);
    EXPECT_EQ(element->GetComponent("FadeOnCameraProximity"), nullptr);
    EXPECT_EQ(state->GetGlobal("a").GetNumber(), 90.0);
    EXPECT_EQ(state->GetGlobal("p").GetNumber(), -20.0);
    EXPECT_EQ(display.GetCameraFov(), 60.0f);

    // The argument number does not count the display itself, so the table passed is number 1.
    EXPECT_NE(Run(display, "view:SetElement({})").find("bad argument #1 to 'SetElement' (LSD::Element expected, got "
                                                      "table without __object)"),
              std::string::npos);
    EXPECT_NE(Run(display, "view:SetAngle('x')").find("bad argument"), std::string::npos);
    EXPECT_EQ(Run(display, "view:ResetElement()"), "");
    // The mark is taken off the element altogether, not set to 0.
    EXPECT_FALSE(element->HasAttribute(IsInElementDisplay));
    EXPECT_EQ(display.GetShownElement(), nullptr);
}

TEST(ElementDisplayRegistrationTest, TheXmlClassChainsToTheWidget3DRegister)
{
    GUI::WidgetRegister* const classes = GUI::WidgetRegister::GetInstance();
    EXPECT_TRUE(LSD::RegisterElementDisplay());
    EXPECT_TRUE(classes->IsRegistered("ElementDisplay"));
    EXPECT_TRUE(classes->IsA("ElementDisplay", "GUI::Widget3D"));
    EXPECT_TRUE(classes->IsA("ElementDisplay", "GUI::Widget"));
    std::unique_ptr<GUI::Widget> made(LSD::ElementDisplayFactory::Instance()->Create(nullptr, nullptr, nullptr));
    ASSERT_NE(dynamic_cast<LSD::ElementDisplay*>(made.get()), nullptr);
    EXPECT_STREQ(made->GetLuaClassName(), "ElementDisplay");
    // The widget goes before the register that knows its class is released.
    made.reset();
    GUI::WidgetRegister::ReleaseInstance();
}

} // namespace
