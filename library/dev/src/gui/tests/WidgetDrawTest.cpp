// Which widgets are drawn, the flat rectangles they draw with, and the
// hierarchy operations that move widgets between parents and roots.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/Container.h"

namespace {

// Draws one flat rectangle over itself and counts its draws.
class Patch : public GUI::Widget
{
public:
    // The offered size is ignored and the minimum taken, so a patch with a 10 x 10 minimum is
    // computed as 10 x 10.
    void ComputeWidth(uint32_t) override { SetClampedWidth(GetMinimumWidth()); }
    void ComputeHeight(uint32_t) override { SetClampedHeight(GetMinimumHeight()); }
    void Draw() override
    {
        // Counts calls of Draw, whereas the quad renderer's queue shows whether a rectangle was
        // really submitted.
        ++draws;
        DrawColouredRectangle(GetCurrentColor(), GetGlobalRect());
    }
    const char* GetLuaClassName() const override { return "Patch"; }
    int draws = 0;
};

TEST(WidgetDrawTest, OnlyVisibleNonEmptyOpaqueWidgetsInsideTheirParentAreDrawn)
{
    DPY::Core* const core = DPY::Core::GetInstance();
    DPY::CountingRenderer* const renderer = new DPY::CountingRenderer;
    core->SetRenderer(renderer);
    DPY::Screen screen;
    renderer->Initialize(nullptr, screen);
    // The inner block destroys the widgets before the quad renderer and Core are released at the
    // end.
    DPY::Immediate2dQuadRenderer* const quads = DPY::Immediate2dQuadRenderer::GetInstance();
    {
        GUI::Container parent;
        // Fixed: a container otherwise grows to hold its children.
        parent.SetMinimumSize(100, 100);
        parent.SetMaximumSize(100, 100);
        std::vector<Patch*> patches;
        for (int i = 0; i < 5; ++i) {
            Patch* const patch = new Patch;
            patch->SetMinimumSize(10, 10);
            parent.Insert(patch);
            patches.push_back(patch);
        }
        // Patch 0 is the control. Each of the others breaks one condition: hidden, zero width, a
        // colour with zero alpha, or x = 150 in a parent 100 wide.
        patches[1]->Hide();
        patches[2]->SetMinimumSize(0, 10);
        patches[3]->SetEnabledColorIfNotSetByUser(0x00FFFFFF);
        patches[4]->SetPosition(150, 0);
        // The queue is compared with its earlier length, so quads already waiting in it do not
        // matter. Only patch 0 may add one.
        const uint32_t queued = quads->GetQueuedQuadCount();
        parent.RenderIfVisible();
        EXPECT_EQ(patches[0]->draws, 1);
        for (int i = 1; i < 5; ++i)
            EXPECT_EQ(patches[i]->draws, 0) << i;
        EXPECT_EQ(quads->GetQueuedQuadCount(), queued + 1);

        // A hidden parent stops its whole subtree, so the count of the visible patch stays at 1.
        parent.Hide();
        parent.RenderIfVisible();
        EXPECT_EQ(patches[0]->draws, 1);
    }
    DPY::Immediate2dQuadRenderer::ReleaseInstance();
    DPY::Core::ReleaseInstance();
}

TEST(WidgetDrawTest, AChildFollowsAParentWhoseRectangleWasReadFirst)
{
    GUI::Container parent;
    parent.SetMinimumSize(100, 100);
    parent.SetMaximumSize(100, 100);
    Patch* const patch = new Patch;
    patch->SetMinimumSize(10, 10);
    parent.Insert(patch);
    // This read matters: it lets the patch settle its rectangle before the parent moves. Without
    // it a stale rectangle could not show up below.
    const GUI::WidgetRect before = patch->GetGlobalRect();
    parent.SetPosition(40, 30);
    // The parent's own mark is cleared by this read; the child must still follow.
    EXPECT_EQ(parent.GetGlobalRect().x, 40);
    EXPECT_EQ(patch->GetGlobalRect().x, before.x + 40);
    EXPECT_EQ(patch->GetGlobalRect().y, before.y + 30);
}

TEST(WidgetHierarchyTest, RootsReachTheirWidgetsThroughTheRootContainer)
{
    GUI::Root root;
    GUI::Container* const panel = new GUI::Container;
    root.GetContent().Insert(panel);
    Patch* const a = new Patch;
    Patch* const b = new Patch;
    panel->Insert(a);
    panel->Insert(b);
    // The root is found two levels up, through the panel and the root's content container.
    EXPECT_EQ(a->GetRoot(), &root);
    EXPECT_EQ(a->Click(0), false);

    // The back of the child list is the top of the drawing order. The list goes from a, b to b, a,
    // and PushToBack returns it to a, b.
    a->BringToTop();
    EXPECT_EQ(panel->GetChildren()->back(), a);
    a->PushToBack();
    EXPECT_EQ(panel->GetChildren()->front(), a);

    // The widget changes parent and lands behind the panel in the content's list, which puts it on
    // top of it.
    b->MoveToRoot();
    EXPECT_EQ(b->GetParent(), &root.GetContent());
    EXPECT_EQ(root.GetContent().GetChildren()->back(), b);

    a->RemoveFromParent();
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(a->GetRoot(), nullptr);
    // Both children have gone by now: b moved to the root's content and a was detached.
    EXPECT_TRUE(panel->GetChildren()->empty());
    // Without a root, moving to it only detaches.
    panel->Insert(a);
    GUI::Container loose;
    Patch* const c = new Patch;
    loose.Insert(c);
    c->MoveToRoot();
    EXPECT_EQ(c->GetParent(), nullptr);
    // A detached widget has no parent to dispose of it, so the test deletes it.
    delete c;
}

} // namespace
