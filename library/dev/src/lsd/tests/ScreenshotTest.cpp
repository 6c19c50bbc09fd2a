// Element snapshots without a display: the framing camera, the Lua table,
// the placeholder published while nothing can be rendered, and the element
// left as it was.
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/Screenshot.h"
#include "library/dev/src/lsd/Transform.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using TST::LogCapture;

// Snapshots of one element with a fake model. The tests steer the model's nodes and its ready and
// instance flags, then read back the aim target and the registered textures.
class ScreenshotTest : public ::testing::Test
{
protected:
    ScreenshotTest()
    {
        // The handler has to exist before a snapshot looks up or registers a texture in it.
        GUI::TextureHandler::GetInstance();
        element.reset(world.Make("avatar"));
        model = new LSDTest::FakeModel;
        element->SetModel(model);
    }
    ~ScreenshotTest() override
    {
        // Without this the element would be destroyed as a member, after the handler released on
        // the next line.
        element.reset();
        GUI::TextureHandler::ReleaseInstance();
    }

    LSDTest::ElementWorld world;
    std::unique_ptr<LSD::Element> element;
    LSDTest::FakeModel* model = nullptr;
    LSD::Screenshot snapshot;
};

TEST_F(ScreenshotTest, CameraDistanceAndFarPlane)
{
    // At 90 degrees the distance fits radius / zoom, so 20 at zoom 2 gives 10. A zoom or field of
    // view of zero gives the plain radius back.
    const struct
    {
        uint32_t radius;
        float zoom;
        float fieldOfView;
        float distance;
    } rows[] = {{0, 1.0f, 90.0f, 0.0f}, {20, 0.0f, 90.0f, 20.0f}, {20, 1.0f, 0.0f, 20.0f},
                {20, 1.0f, 90.0f, 20.0f}, {20, 2.0f, 90.0f, 10.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.radius + row.zoom);
        snapshot.SetCameraRadius(float(row.radius));
        snapshot.SetCameraZoomFov(row.zoom, row.fieldOfView);
        EXPECT_NEAR(snapshot.ComputeDistance(), row.distance, 1e-4f);
    }
    // The first result, 51, is also the far plane of the zero radius test below, one unit past its
    // near plane of 50. The second shows the plane moving out with a larger distance.
    EXPECT_FLOAT_EQ(LSD::Screenshot::ComputeFarPlane(1.0f, 10.0f), 51.0f);
    EXPECT_FLOAT_EQ(LSD::Screenshot::ComputeFarPlane(30.0f, 10.0f), 70.0f);
}

TEST_F(ScreenshotTest, ZeroRadiusPutsTheCameraOnTheCentre)
{
    snapshot.SetAimTarget(SPM::V3d(1.0f, 2.0f, 3.0f));
    snapshot.SetCameraOffset(SPM::V3d(0.0f, 1.0f, 0.0f));
    // With no radius the camera has no distance to turn around the target, so these angles must
    // not move it. The position is target plus offset: (1, 2 + 1, 3).
    snapshot.SetCameraPitchYaw(30.0f, 45.0f);
    snapshot.BuildCamera();
    const SPM::V3d position = snapshot.GetCamera().GetLocalMatrix().pos;
    EXPECT_FLOAT_EQ(position.x, 1.0f);
    EXPECT_FLOAT_EQ(position.y, 3.0f);
    EXPECT_FLOAT_EQ(position.z, 3.0f);
    EXPECT_FLOAT_EQ(snapshot.GetCamera().GetNear(), 50.0f);
    EXPECT_FLOAT_EQ(snapshot.GetCamera().GetFar(), 51.0f);
}

TEST_F(ScreenshotTest, LuaTableSetsAndResetsTheFraming)
{
    LuaPlus::LuaState* const state = LuaPlus::LuaState::Create(true);
    snapshot.CreateLuaTable(state);
    lua_State* const L = state->GetCState();
    ASSERT_EQ(luaL_dostring(L, "Snapshot:SetCameraZoomFov(3, 60) Snapshot:SetCameraRadius(7.9)\n"
                               "Snapshot:SetCameraPitchYaw(10, 20) Snapshot:SetModelKey('Head')"),
              0);
    EXPECT_FLOAT_EQ(snapshot.GetZoom(), 3.0f);
    // The table takes the full angle and the camera keeps half of it, 60 becoming 30.
    EXPECT_FLOAT_EQ(snapshot.GetCamera().GetHalfFieldOfView(), 30.0f);
    // The radius is a whole number and the fraction is cut off, not rounded: 7.9 becomes 7.
    EXPECT_EQ(snapshot.GetCameraRadius(), 7u);
    EXPECT_EQ(snapshot.GetModelKey(), "Head");
    ASSERT_EQ(luaL_dostring(L, "Snapshot:Reset()"), 0);
    EXPECT_FLOAT_EQ(snapshot.GetZoom(), 1.0f);
    EXPECT_FLOAT_EQ(snapshot.GetPitch(), 0.0f);
    EXPECT_EQ(snapshot.GetCameraRadius(), 0u);
    EXPECT_EQ(snapshot.GetModelKey(), "");
    // A failed call leaves its message on top of the stack. It is read from there before
    // lua_settop clears it.
    EXPECT_NE(luaL_dostring(L, "Snapshot:SetCameraRadius('far')"), 0);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("bad argument"), std::string::npos);
    lua_settop(L, 0);
    // Only the absence of a Lua error is checked here, with a plain number given as the element.
    EXPECT_EQ(luaL_dostring(L, "Snapshot:CreateTextureFromElement(5, 64, 64, 'x', true, 'walk')"), 0);
    LuaPlus::LuaState::Destroy(state);
}

TEST_F(ScreenshotTest, WithoutATargetThePlaceholderIsPublishedOnce)
{
    // The height of the Head node tells whether a snapshot was really taken: the aim target picks
    // up the node's position only when it was.
    SPM::Mtx4x3 head = SPM::Mtx4x3::Identity();
    head.pos = SPM::V3d(0.0f, 1.0f, 0.0f);
    model->nodes["Head"].SetLocalMatrix(head);
    snapshot.SetModelKey("Head");
    LogCapture log;
    snapshot.RenderElementSnapshot(*element, 64, 32, "portrait", false, "wave");
    EXPECT_TRUE(log.Contains("Taking snapshot on element : 'portrait' with animation 'wave'", "DEBUG"));
    GUI::Texture* const first = GUI::TextureHandler::PeekInstance()->Find("portrait");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetWidth(), 64u);
    EXPECT_EQ(GUI::TextureHandler::PeekInstance()->GetPublishedDescription("portrait"), "(GUI::screenshot) portrait");
    EXPECT_TRUE(element->HasDeviceRecovery());
    EXPECT_FLOAT_EQ(snapshot.GetAimTarget().y, 1.0f);

    // The node moves from 1 to 3 between the calls. Without force the target stays at 1, because
    // the texture name already exists; with force it becomes 3, while the registered texture
    // object stays the same.
    head.pos = SPM::V3d(0.0f, 3.0f, 0.0f);
    model->nodes["Head"].SetLocalMatrix(head);
    snapshot.RenderElementSnapshot(*element, 64, 32, "portrait", false, "wave");
    EXPECT_FLOAT_EQ(snapshot.GetAimTarget().y, 1.0f) << "an existing texture is kept without force";

    snapshot.RenderElementSnapshot(*element, 64, 32, "portrait", true, "wave");
    EXPECT_FLOAT_EQ(snapshot.GetAimTarget().y, 3.0f);
    EXPECT_EQ(GUI::TextureHandler::PeekInstance()->Find("portrait"), first) << "already registered: not published";
}

TEST_F(ScreenshotTest, NoSizeOrNoInstanceTakesNoSnapshot)
{
    snapshot.RenderElementSnapshot(*element, 0, 32, "flat", true, "");
    // A width of zero ends the call before anything is registered, and the element gets no device
    // recovery either.
    EXPECT_EQ(GUI::TextureHandler::PeekInstance()->Find("flat"), nullptr);
    EXPECT_FALSE(element->HasDeviceRecovery());
    // The size is valid this time, so the missing model instance alone stops the snapshot.
    model->instance = false;
    snapshot.RenderElementSnapshot(*element, 32, 32, "none", true, "");
    EXPECT_EQ(GUI::TextureHandler::PeekInstance()->Find("none"), nullptr);
}

TEST_F(ScreenshotTest, TheElementIsAimedAtIdentityAndPutBack)
{
    SPM::Mtx4x3 head = SPM::Mtx4x3::Identity();
    head.pos = SPM::V3d(0.0f, 2.0f, 0.0f);
    model->nodes["Head"].SetLocalMatrix(head);
    // The element stands at x = 5 while its Head node is at y = 2. An aim target with x = 0 shows
    // that the element was measured at identity; taking the placed matrix would give 5.
    SPM::Mtx4x3 placed = SPM::Mtx4x3::Identity();
    placed.pos = SPM::V3d(5.0f, 0.0f, 0.0f);
    element->SetMatrix(placed);
    snapshot.SetModelKey("Head");
    snapshot.RenderElementSnapshot(*element, 16, 16, "aimed", true, "");
    EXPECT_FLOAT_EQ(snapshot.GetAimTarget().y, 2.0f);
    EXPECT_FLOAT_EQ(snapshot.GetAimTarget().x, 0.0f);
    // The caller's placement must survive the snapshot, so x is 5 again.
    EXPECT_FLOAT_EQ(element->GetTransform().GetLocalMatrix().pos.x, 5.0f);
    EXPECT_TRUE(snapshot.WasModelReady());

    // While the model is not ready the node is not used for aiming, and the target keeps the 2 of
    // the call before.
    model->ready = false;
    snapshot.RenderElementSnapshot(*element, 16, 16, "loading", true, "");
    EXPECT_FALSE(snapshot.WasModelReady());
    EXPECT_FLOAT_EQ(snapshot.GetAimTarget().y, 2.0f) << "kept from the last snapshot";
}

} // namespace
