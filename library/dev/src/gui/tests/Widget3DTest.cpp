// The 3D view base: the camera's Lua face, the off-centre projection, and
// the hand-over between the GUI's 2D drawing and the widget's scene.
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/gui/AbstractWidget3D.h"
#include "library/dev/src/gui/WidgetClasses.h"
#include "library/dev/src/gui/tests/support/LuaWidgetFixture.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"

namespace {

// Checks a 3D view from its projection matrix up to a full Draw and its Lua camera methods.
// TestView replaces the scene with a draw counter and notes which camera was active, so the tests
// can tell whether the view's own camera was installed for the scene and the earlier one put back.
// Widget3DTest supplies an 800 x 600 viewport and a counting renderer; the Lua test needs neither,
// as it only reads the camera state the script leaves.
class TestView : public GUI::AbstractWidget3D
{
public:
    const char* GetLuaClassName() const override { return "TestView"; }
    void RenderScene() override
    {
        ++scenes;
        // Without a renderer the camera stays null while the scene is still counted.
        if (DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer())
            cameraSeen = renderer->GetDriver()->GetCamera();
    }
    int scenes = 0;
    SPM::CameraNode* cameraSeen = nullptr;
};

class Widget3DTest : public GUI::Testing::ScreenFixture
{
protected:
    void SetUp() override
    {
        // The base comes first because gui, used further down, is not set up here. The renderer is
        // handed to Core before it is initialised, and Core is released only after the base's own
        // teardown.
        ScreenFixture::SetUp();
        renderer = new DPY::CountingRenderer;
        DPY::Core::GetInstance()->SetRenderer(renderer);
        renderer->Initialize(nullptr, screen);
        gui->SetScreenSize(800, 600);
        gui->SetViewport(GUI::WidgetRect{0, 0, 800, 600});
    }
    void TearDown() override
    {
        ScreenFixture::TearDown();
        DPY::Core::ReleaseInstance();
    }
    DPY::CountingRenderer* renderer = nullptr;
    DPY::Screen screen;
};

TEST_F(Widget3DTest, TheProjectionShiftsForAClippedView)
{
    TestView view;
    SPM::Mtx4x4 p;
    ASSERT_TRUE(view.ComputeProjection(200, 100, GUI::WidgetRect{10, 10, 200, 100}, p));
    // The 200 x 100 view is twice as wide as high, so the x scale is half the y scale: 173.2 / 2 =
    // 86.6.
    EXPECT_NEAR(p(0, 0), 86.6f, 0.05f);
    EXPECT_NEAR(p(1, 1), 173.2f, 0.05f);
    EXPECT_EQ(p(2, 0), 0.0f);
    EXPECT_EQ(p(2, 1), 0.0f);
    // With w equal to z, these depth terms map z = 100 to 0 and z = 2500 to 1.
    EXPECT_FLOAT_EQ(p(2, 2), 2500.0f / 2400.0f);
    EXPECT_EQ(p(2, 3), 1.0f);
    EXPECT_FLOAT_EQ(p(3, 2), -2500.0f / 2400.0f * 100.0f);
    EXPECT_EQ(p(3, 3), 0.0f);

    SPM::Mtx4x4 clipped;
    ASSERT_TRUE(view.ComputeProjection(200, 100, GUI::WidgetRect{0, 10, 100, 100}, clipped));
    // Half of the 200 pixels remain, so x is scaled by 2 and shifted by -1: the right half, 0 to
    // 1, then fills -1 to 1.
    EXPECT_NEAR(clipped(0, 0), 2.0f * p(0, 0), 0.05f) << "the left half outside the viewport";
    EXPECT_FLOAT_EQ(clipped(2, 0), -1.0f);
    EXPECT_FALSE(view.ComputeProjection(0, 100, GUI::WidgetRect{0, 0, 0, 100}, clipped)) << "nothing to divide by";
}

TEST_F(Widget3DTest, TheSceneIsDrawnWithTheViewsCameraThenTheGuisIsBack)
{
    TestView view;
    // The view spans x 600 to 1000 in an 800 wide viewport, so its left 200 pixels are visible.
    view.SetPosition(600, 10);
    view.SetMinimumSize(400, 100);
    view.SetClampedWidth(400);
    view.SetClampedHeight(100);
    SPM::CameraNode* const before = renderer->GetDriver()->GetCamera();
    gui->SetGuiDrawing(false);
    view.Draw();
    EXPECT_EQ(view.scenes, 0) << "nothing while the picking engine draws roots";
    EXPECT_EQ(renderer->GetClearCount(), 0u);
    gui->SetGuiDrawing(true);

    view.Draw();
    EXPECT_EQ(view.scenes, 1);
    EXPECT_EQ(view.cameraSeen, &view.GetCamera());
    EXPECT_EQ(renderer->GetDriver()->GetCamera(), before);
    // Clearing depth alone keeps the colours the GUI has already drawn.
    EXPECT_EQ(renderer->GetLastClearMode(), static_cast<uint32_t>(DPY::eClear_Depth));
    EXPECT_EQ(gui->GetViewport().width, 800u) << "the viewport is put back";
    EXPECT_EQ(view.GetCamera().GetProjectionType(), SPM::CameraNode::Custom);
    const SPM::Mtx4x4 projection = view.GetCamera().GetProjectionMatrix();
    EXPECT_FLOAT_EQ(projection(2, 0), 1.0f) << "the right half is outside: shifted the other way";
}

class Widget3DLuaTest : public GUITEST::LuaWidgetFixture
{
};

TEST_F(Widget3DLuaTest, CameraMethods)
{
    TestView view;
    Expose("view", view);
    Run("view:SetCameraFov(60) f = view:GetCameraFov() view:SetCameraClipPlanes(1, 50)"
        " view:SetCameraParameters({1, 2, 3}, 10, 0, 0)");
    EXPECT_EQ(Global("f").GetNumber(), 60);
    // Lua passes the full angle while the camera keeps half of it: 60 becomes 30.
    EXPECT_EQ(view.GetCamera().GetHalfFieldOfView(), 30.0f);
    EXPECT_EQ(view.GetCamera().GetFar(), 50.0f);
    const SPM::Mtx4x3& local = view.GetCamera().GetLocalMatrix();
    EXPECT_FLOAT_EQ(local.pos.z, 3.0f - 10.0f) << "the target minus the view direction times the distance";
    // A wrong type must be refused both as a direct argument and inside the target table.
    for (const char* bad : {"view:SetCameraFov('x')", "view:SetCameraParameters({1, 'a', 3}, 1, 0, 0)",
                            "view:SetCameraParameters(1, 1, 0, 0)"})
        EXPECT_NE(Fail(bad).find("bad argument"), std::string::npos) << bad;
}

} // namespace
