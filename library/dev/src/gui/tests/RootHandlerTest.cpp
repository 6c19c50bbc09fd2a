// The root stack the engine steps and draws once a frame, and a root's size.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Records its name in a shared journal when drawn or updated.
class JournalRoot : public GUI::Root
{
public:
    // Holds the journal by reference, so several roots write into one string and the order of the
    // entries shows the order of the calls. The string has to outlive the updates and draws of the
    // root.
    JournalRoot(const std::string& rootName, std::string& journal, bool hides = false) : journal(journal)
    {
        // The name is given with a null Lua state, so no interpreter is needed. GetName() and the
        // log messages checked below use it.
        RegisterInLua(nullptr, rootName);
        SetHidesRootsBelow(hides);
    }
    void Update() override
    {
        // The "u" tells an update from a draw: "uA" is A updated, "A" is A drawn. Root's own
        // Update() is not called from here, so an escape hook that runs in these tests was started
        // by the handler, not by the root's input step.
        journal += "u" + GetName();
        if (onUpdate)
            onUpdate();
    }
    void Render(bool) override { journal += GetName(); }
    std::string& journal;
    std::function<void()> onUpdate;
};

// Clears the journal first, so the result holds one draw pass and nothing from earlier updates.
// Names come in draw order, bottom of the stack first.
std::string Drawn(GUI::RootHandler& handler, std::string& journal)
{
    journal.clear();
    handler.RenderRoots();
    return journal;
}

TEST(RootHandlerTest, PushPopRemoveAndHooks)
{
    // Created before the first Pop(), whose warning it has to catch.
    TST::LogCapture capture;
    GUI::RootHandler handler;
    handler.Pop();
    EXPECT_TRUE(capture.Contains("Trying to pop from an empty root stack", "WARN"));
    EXPECT_TRUE(handler.IsEmpty());

    std::string journal;
    JournalRoot a("A", journal);
    JournalRoot b("B", journal);
    int pushed = 0;
    int popped = 0;
    b.ConnectPushed([&] { ++pushed; });
    b.ConnectPopped([&] { ++popped; });
    handler.Push(&a);
    handler.Push(&b);
    // The same root may stand on the stack more than once; it now holds A, B, A.
    handler.Push(&a);
    EXPECT_TRUE(capture.Contains("Pushing \"B\" on root stack", "INFO"));
    EXPECT_EQ(pushed, 1);

    // The top is never removed this way.
    handler.RemoveRoot(&a);
    // The lower entry of A stays too: with A on top the request changes nothing, and the draw
    // still gives "ABA".
    EXPECT_EQ(handler.GetTop(), &a);
    EXPECT_EQ(Drawn(handler, journal), "ABA");
    journal.clear();
    handler.Update();
    // All three entries were drawn, but one update reaches the top entry alone.
    EXPECT_EQ(journal, "uA");

    handler.Pop();
    EXPECT_TRUE(capture.Contains("Popping \"A\" from root stack", "INFO"));
    EXPECT_EQ(handler.GetTop(), &b);
    handler.PopAll();
    EXPECT_TRUE(handler.IsEmpty());
    // The hook also runs when B leaves through PopAll(), not just through Pop().
    EXPECT_EQ(popped, 1);
}

TEST(RootHandlerTest, DrawsFromTheHighestRootHidingThoseBelow)
{
    GUI::RootHandler handler;
    std::string journal;
    JournalRoot a("A", journal);
    // The third argument makes B hide what lies below it.
    JournalRoot b("B", journal, true);
    JournalRoot c("C", journal);
    handler.Push(&a);
    handler.Push(&b);
    handler.Push(&c);
    // The stack is A, B, C. Drawing starts at B, the highest root that hides others, and goes up
    // from there, so A is left out.
    EXPECT_EQ(Drawn(handler, journal), "BC");
    handler.Pop();
    EXPECT_EQ(Drawn(handler, journal), "B");
    handler.Pop();
    EXPECT_EQ(Drawn(handler, journal), "A");

    // Dropping a covering root below the top uncovers the rest.
    handler.Push(&b);
    handler.Push(&c);
    handler.RemoveRoot(&b);
    // B was in the middle of A, B, C. With it gone nothing hides A, so drawing starts at the
    // bottom again.
    EXPECT_EQ(Drawn(handler, journal), "AC");
    handler.PopAll();
    EXPECT_EQ(Drawn(handler, journal), "");
}

TEST(RootHandlerTest, EscapePoppingTheTopUpdatesTheNewTopAndTakesTheInput)
{
    // The handler locks the input of the device manager here, so the test creates the instance
    // itself and destroys it at the end. The lock then does not reach the next test.
    IPT::DeviceManager::GetInstance();
    GUI::RootHandler handler;
    std::string journal;
    JournalRoot below("Below", journal);
    JournalRoot top("Top", journal);
    bool quit = true;
    // The query stands in for the Escape key: while it answers true, the handler treats the top
    // root as escaped.
    handler.SetQuitQuery([&] { return quit; });
    top.ConnectEscape([&] {
        // Cleared before the pop, so the query answers false by the time Below has been updated.
        quit = false;
        handler.Pop();
    });
    handler.Push(&below);
    handler.Push(&top);
    handler.Update();
    // One call of Update() does both: Top is updated, its escape hook pops it, and Below gets its
    // update in the same frame.
    EXPECT_EQ(journal, "uTopuBelow");
    EXPECT_EQ(handler.GetTop(), &below);
    EXPECT_TRUE(IPT::DeviceManager::GetInstance()->IsInputLocked());
    IPT::DeviceManager::DestroyInstance();
}

TEST(RootHandlerTest, AlternatingPushAndPopStopsAfterABoundedNumberOfUpdates)
{
    IPT::DeviceManager::GetInstance();
    GUI::RootHandler handler;
    std::string journal;
    JournalRoot menu("M", journal);
    JournalRoot dialog("D", journal);
    // Escape on the menu pushes the dialog, escape on the dialog pops it.
    handler.SetQuitQuery([] { return true; });
    menu.ConnectEscape([&] { handler.Push(&dialog); });
    dialog.ConnectEscape([&] { handler.Pop(); });
    handler.Push(&menu);
    TST::LogCapture capture;
    handler.Update();
    // Each update adds two characters, "uM" or "uD", so 17 updates make 34.
    EXPECT_EQ(journal.size(), 2u * 17u);
    EXPECT_TRUE(capture.Contains("Root stack still changing after 17 updates this frame; stopping", "WARN")) << capture.Dump();
    EXPECT_TRUE(IPT::DeviceManager::GetInstance()->IsInputLocked());
    IPT::DeviceManager::DestroyInstance();
}

TEST(RootHandlerTest, DeletedRootLeavesTheStack)
{
    TST::LogCapture capture;
    GUI::WindowHandler* const gui = GUI::WindowHandler::GetInstance();
    // The stack has to be the one of the WindowHandler, as a root that is destroyed is taken off
    // that one.
    GUI::RootHandler& handler = gui->GetRootHandler();
    std::string journal;
    JournalRoot below("Below", journal);
    {
        JournalRoot doomed("Doomed", journal);
        handler.Push(&below);
        handler.Push(&doomed);
        handler.Push(&below);
        // The stack is now Below, Doomed, Below, Doomed. The end of the scope destroys Doomed, and
        // both of its entries must go, not just the top one.
        handler.Push(&doomed);
    }
    EXPECT_TRUE(capture.Contains("Root \"Doomed\" deleted while on the root stack", "WARN"));
    EXPECT_EQ(Drawn(handler, journal), "BelowBelow");
    handler.PopAll();
    GUI::WindowHandler::ReleaseInstance();
}

TEST(RootHandlerTest, CloseBelowTheTopOnlyLogs)
{
    TST::LogCapture capture;
    GUI::WindowHandler* const gui = GUI::WindowHandler::GetInstance();
    GUI::RootHandler& handler = gui->GetRootHandler();
    std::string journal;
    JournalRoot dialog("Dialog", journal);
    JournalRoot top("Top", journal);
    handler.Push(&dialog);
    handler.Push(&top);
    // Dialog lies under Top, so closing it leaves the stack alone; closing Top afterwards pops it.
    dialog.Close();
    EXPECT_TRUE(capture.Contains("Close: dialog \"Dialog\" is not the current top-level dialog", "ERROR"));
    EXPECT_EQ(handler.GetTop(), &top);
    top.Close();
    EXPECT_EQ(handler.GetTop(), &dialog);
    handler.PopAll();
    GUI::WindowHandler::ReleaseInstance();
}

TEST(RootTest, AnimationIsClampedToHalfASecond)
{
    GUI::Root root;
    root.Animate(0.1f);
    // The limit holds for a single call, not for the sum: 0.1 is counted in full, 3.0 as 0.5,
    // which makes 0.6.
    root.Animate(3.0f);
    EXPECT_FLOAT_EQ(root.GetElapsed(), 0.6f);
}

TEST(RootTest, AspectRatioPlacesTheContentBetweenBars)
{
    GUI::WindowHandler* const gui = GUI::WindowHandler::GetInstance();
    GUI::Root root;
    // A root has the size -1 until it is first sized.
    EXPECT_EQ(root.GetWidth(), -1);
    EXPECT_EQ(root.GetHeight(), -1);

    struct Case
    {
        uint32_t screenWidth, screenHeight;
        int32_t x, y;
        uint32_t width, height;
    };
    // At 1280x720 the height is the limit: 720 * 4 / 3 = 960 wide, with bars of (1280 - 960) / 2 =
    // 160 at the sides. At 1280x1024 the width is: 1280 * 3 / 4 = 960 high, with bars of (1024 -
    // 960) / 2 = 32. 1024x768 is 4:3 already and has no bars.
    const Case cases[] = {
        {1280, 720, 160, 0, 960, 720},
        {1280, 1024, 0, 32, 1280, 960},
        {1024, 768, 0, 0, 1024, 768},
    };
    root.SetAspectRatio(4, 3);
    for (const Case& c : cases) {
        gui->SetScreenSize(c.screenWidth, c.screenHeight);
        // Drawing is what brings the root to the new screen size, so the checks have to come after
        // it.
        root.Render(false);
        GUI::Widget& content = root.GetContent();
        EXPECT_EQ(root.GetWidth(), int32_t(c.screenWidth));
        EXPECT_EQ(root.GetHeight(), int32_t(c.screenHeight));
        EXPECT_EQ(content.GlobalPositionX(), c.x) << c.screenWidth << "x" << c.screenHeight;
        EXPECT_EQ(content.GlobalPositionY(), c.y) << c.screenWidth << "x" << c.screenHeight;
        EXPECT_EQ(content.GetMinimumWidth(), c.width) << c.screenWidth << "x" << c.screenHeight;
        EXPECT_EQ(content.GetMaximumHeight(), c.height) << c.screenWidth << "x" << c.screenHeight;
    }
    // Clearing the ratio fills the root again at the same size.
    root.ClearAspectRatio();
    root.Render(false);
    EXPECT_EQ(root.GetContent().GetMinimumWidth(), 1024u);
    EXPECT_EQ(root.GetContent().GlobalPositionX(), 0);
    GUI::WindowHandler::ReleaseInstance();
}

} // namespace
