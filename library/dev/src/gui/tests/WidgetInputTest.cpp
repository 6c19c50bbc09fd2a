// Focus, hover, presses, clicks, double clicks, mouse moves and file drops.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/tests/support/NamedSound.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/gui/Container.h"

namespace {

using GUI::Testing::NamedSound;

// Every signal of interest of the watched widgets, in order, with the
// arguments that matter.
class EventLog
{
public:
    // Signals are grouped by the arguments they carry, since each group needs its own connect
    // call. The lambdas keep the signal name as a bare pointer, which is fine for string literals
    // because they live as long as the program.
    void Watch(GUI::Widget& widget)
    {
        for (const char* signal : {"focus_grab()", "focus_lose()", "mouse_enter()", "mouse_leave()",
                                   "pressed_on_child()"})
            widget.Connect(signal, [this, signal](GUI::Widget* w) { Add(w->GetName() + ":" + signal); });
        // The argument here is the widget that took the focus, not the one that emits, so the
        // emitter has to be captured to be named in the entry.
        widget.Connect("child_grab_focus()", [this, &widget](GUI::Widget* focused) {
            Add(widget.GetName() + ":child_grab_focus(" + focused->GetName() + ")");
        });
        for (const char* signal : {"pressed()", "released()", "double_clicked()", "disabled_double_clicked()"})
            widget.ConnectXYMouseButton(signal, [this, signal](GUI::Widget* w, int32_t x, int32_t y, int32_t b) {
                Add(w->GetName() + ":" + Bare(signal) + "(" + std::to_string(x) + "," + std::to_string(y) + "," +
                    std::to_string(b) + ")");
            });
        // A click carries the button but no position, so its entry reads "clicked(1)" where a
        // press reads "pressed(3,4,1)".
        for (const char* signal : {"clicked()", "disabled_clicked()"})
            widget.ConnectMouseButton(signal, [this, signal](GUI::Widget* w, int32_t b) {
                Add(w->GetName() + ":" + Bare(signal) + "(" + std::to_string(b) + ")");
            });
        widget.ConnectXY("mouse_move()", [this](GUI::Widget* w, int32_t x, int32_t y) {
            Add(w->GetName() + ":mouse_move(" + std::to_string(x) + "," + std::to_string(y) + ")");
        });
    }
    void Add(const std::string& event) { events.push_back(event); }
    // "pressed()" with its arguments reads "pressed(x,y,b)".
    static std::string Bare(const char* signal)
    {
        const std::string name = signal;
        // Cuts the last two characters without looking at them, so the name must end in "()".
        return name.substr(0, name.size() - 2);
    }
    // Hands over the events and leaves the log empty, so each check sees just what happened since
    // the previous call. Tests also call it without using the result, to drop the events of their
    // own preparation.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }

private:
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

// Panel > Old, New; both focusable, pressable and 20 x 20.
struct Scene
{
    Scene()
    {
        panel.SetName("Panel");
        // The loop goes over the addresses of the two members so that one body can create and fill
        // both. Old is inserted first, which leaves New above it; with no layout and no position
        // set, the two overlap.
        for (GUI::Frame** slot : {&oldWidget, &newWidget}) {
            *slot = new GUI::Frame;
            (*slot)->SetFocusable(true);
            (*slot)->SetPressable(true);
            (*slot)->SetMinimumSize(20, 20);
            panel.Insert(*slot);
        }
        oldWidget->SetName("Old");
        newWidget->SetName("New");
        panel.SetMinimumSize(100, 100);
        // The layout is settled here so that the hover tests find computed rectangles. Watching
        // starts last, which keeps signals from the construction out of the log.
        panel.RecomputeLayoutNow();
        log.Watch(panel);
        log.Watch(*oldWidget);
        log.Watch(*newWidget);
    }

    GUI::Container panel;
    GUI::Frame* oldWidget;
    GUI::Frame* newWidget;
    EventLog log;
};

TEST(WidgetFocusTest, MoveFocusLosesBeforeTheAncestorsAndTheNewWidgetGrab)
{
    Scene scene;
    // The ancestor hears of the focus before the widget itself does.
    scene.oldWidget->SetFocused(true);
    EXPECT_EQ(scene.log.Take(), (Events{"Panel:child_grab_focus(Old)", "Old:focus_grab()"}));

    // The widget to gain the focus is the first argument and the one to lose it the second.
    GUI::Widget::MoveFocus(scene.newWidget, scene.oldWidget);
    EXPECT_FALSE(scene.oldWidget->IsFocused());
    EXPECT_TRUE(scene.newWidget->IsFocused());
    EXPECT_EQ(scene.log.Take(), (Events{"Old:focus_lose()", "Panel:child_grab_focus(New)", "New:focus_grab()"}));
    // Moving the focus to its present owner is no change, so neither a loss nor a grab is emitted.
    GUI::Widget::MoveFocus(scene.newWidget, scene.newWidget);
    EXPECT_TRUE(scene.log.Take().empty());
}

TEST(WidgetFocusTest, OnlyAFocusableEnabledVisibleWidgetTakesTheFocus)
{
    const struct
    {
        const char* name;
        bool focusable;
        bool parentEnabled;
        bool visible;
    } rows[] = {{"not focusable", false, true, true},
                {"disabled parent", true, false, true},
                {"hidden", true, true, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Scene scene;
        scene.newWidget->SetFocusable(row.focusable);
        scene.panel.SetEnabled(row.parentEnabled);
        scene.newWidget->SetVisibility(row.visible);
        // Hiding or disabling may emit signals of its own, so the log is emptied before the focus
        // is requested.
        scene.log.Take();
        scene.newWidget->SetFocused(true);
        EXPECT_FALSE(scene.newWidget->IsFocused());
        EXPECT_TRUE(scene.log.Take().empty());
    }
}

TEST(WidgetClickTest, PressesReleasesAndClicks)
{
    Scene scene;
    GUI::Frame& button = *scene.newWidget;
    // A click needs the hover at the time of release, so it is set before the press.
    button.SetHovered(true);
    scene.log.Take();

    // Press takes x, y, button but Release takes button, x, y. Both calls describe button 1 at 3,
    // 4, and both are logged as (3,4,1).
    button.Press(3, 4, 1);
    button.Release(1, 3, 4);
    EXPECT_EQ(scene.log.Take(),
              (Events{"Panel:pressed_on_child()", "New:pressed(3,4,1)", "New:released(3,4,1)", "New:clicked(1)"}));

    // Button -1 cancels the press.
    button.Press(3, 4, 1);
    scene.log.Take();
    // Neither a release nor a click is reported, but the pressed state is still cleared.
    button.Release(-1, 3, 4);
    EXPECT_TRUE(scene.log.Take().empty());
    EXPECT_FALSE(button.IsPressed());

    // Released away from the widget: no click.
    button.Press(3, 4, 1);
    // The hover is lost while the button is held, and 50, 50 lies outside the 20 x 20 widget. The
    // release is reported all the same, without a click.
    button.SetHovered(false);
    scene.log.Take();
    button.Release(1, 50, 50);
    EXPECT_EQ(scene.log.Take(), (Events{"New:released(50,50,1)"}));

    // Not pressable: nothing at all.
    button.SetPressable(false);
    button.Press(1, 1, 1);
    button.Release(1, 1, 1);
    EXPECT_FALSE(button.IsPressed());
    EXPECT_TRUE(scene.log.Take().empty());
}

TEST(WidgetClickTest, ADisabledParentGivesTheDisabledPathsAndSound)
{
    // The handler is created before the scene and released after it, which is why the scene has a
    // block of its own.
    GUI::WindowHandler::GetInstance();
    {
        Scene scene;
        SND::AbstractSound& clicked = *new NamedSound("click.wav");
        SND::AbstractSound& refused = *new NamedSound("refused.wav");
        GUI::Frame& button = *scene.newWidget;
        button.SetClickedSound(&clicked);
        button.SetClickedDisabledSound(&refused);
        button.SetHovered(true);
        // Only the panel is disabled; the button takes the disabled path because of its ancestor.
        scene.panel.Disable();
        scene.log.Take();
        TST::LogCapture capture;

        button.Press(2, 2, 0);
        button.Release(0, 2, 2);
        // The press and release on their own are not reported, not even to the panel. All that
        // comes out is the disabled click, with its button.
        EXPECT_EQ(scene.log.Take(), (Events{"New:disabled_clicked(0)"}));
        // A played sound is observed through the debug line it logs.
        EXPECT_TRUE(capture.Contains("Playing sound refused.wav", "DEBUG", "Quarrow.GUI"));
        EXPECT_FALSE(capture.Contains("Playing sound click.wav"));

        // The button comes first in the call and last in the log entry, so 1, 5, 6 reads (5,6,1).
        button.DoubleClick(1, 5, 6);
        EXPECT_EQ(scene.log.Take(), (Events{"New:disabled_double_clicked(5,6,1)"}));
        scene.panel.Enable();
        button.DoubleClick(1, 5, 6);
        EXPECT_EQ(scene.log.Take(), (Events{"New:double_clicked(5,6,1)"}));
        // A click can be emitted directly, with no press or release before it.
        button.EmitClick(2);
        EXPECT_TRUE(capture.Contains("Playing sound click.wav"));
    }
    GUI::WindowHandler::ReleaseInstance();
}

TEST(WidgetHoverTest, TheHoverSoundNeedsAnEnabledWidget)
{
    GUI::WindowHandler::GetInstance();
    {
        Scene scene;
        SND::AbstractSound& hover = *new NamedSound("hover.wav");
        scene.newWidget->SetHoverSound(&hover);
        scene.newWidget->Disable();
        TST::LogCapture capture;
        scene.newWidget->SetHovered(true);
        // A disabled widget is still hovered and still signals it; only the sound is held back.
        EXPECT_EQ(scene.log.Take(), (Events{"New:mouse_enter()"}));
        EXPECT_FALSE(capture.Contains("Playing sound hover.wav"));
        // The hover is taken away first so that setting it again is a real change, this time with
        // the widget enabled.
        scene.newWidget->SetHovered(false);
        scene.newWidget->Enable();
        scene.newWidget->SetHovered(true);
        EXPECT_TRUE(capture.Contains("Playing sound hover.wav"));
    }
    GUI::WindowHandler::ReleaseInstance();
}

TEST(WidgetHoverTest, AnUpperSiblingThatBlocksTakesTheHoverAlone)
{
    Scene scene;
    // Both at the same place: New is drawn last, on top.
    scene.newWidget->SetBlockingHoverToSiblings(true);
    scene.panel.UpdateHover(5, 5);
    EXPECT_TRUE(scene.panel.IsHovered());
    EXPECT_TRUE(scene.newWidget->IsHovered());
    EXPECT_FALSE(scene.oldWidget->IsHovered());
    // The second update starts with New already hovered, and the block must hold then too.
    scene.panel.UpdateHover(5, 5);
    EXPECT_FALSE(scene.oldWidget->IsHovered());

    // Without the block both are hovered; leaving the panel unhovers all.
    scene.newWidget->SetBlockingHoverToSiblings(false);
    scene.panel.UpdateHover(5, 5);
    EXPECT_TRUE(scene.oldWidget->IsHovered());
    // x = 500 is far outside the panel, and the children lose the hover together with it.
    scene.panel.UpdateHover(500, 5);
    EXPECT_FALSE(scene.panel.IsHovered());
    EXPECT_FALSE(scene.newWidget->IsHovered());
    EXPECT_FALSE(scene.oldWidget->IsHovered());

    // A hidden hovered widget loses the hover.
    scene.panel.UpdateHover(5, 5);
    scene.log.Take();
    scene.newWidget->Hide();
    // New is updated directly, at a point that would hit it if it were visible. Only the last
    // event is checked, because hiding may log others before it.
    scene.newWidget->UpdateHover(5, 5);
    EXPECT_FALSE(scene.newWidget->IsHovered());
    EXPECT_EQ(scene.log.Take().back(), "New:mouse_leave()");
}

TEST(WidgetClickTest, MouseMovesAndDroppedFiles)
{
    Scene scene;
    scene.panel.SetPosition(10, 10);
    scene.newWidget->SetPosition(5, 5);
    scene.log.Take();
    // The position comes in global and goes out local: New lies at 10 + 5 = 15 on both axes, so
    // 20, 30 becomes 5, 15.
    scene.newWidget->EmitMouseMove(20, 30);
    EXPECT_EQ(scene.log.Take(), (Events{"New:mouse_move(5,15)"}));
    scene.newWidget->Hide();
    scene.newWidget->EmitMouseMove(20, 30);
    EXPECT_TRUE(scene.log.Take().empty());

    // Until something is connected to the drop signal, the widget does not accept files.
    EXPECT_FALSE(scene.oldWidget->CanReceiveDroppedFiles());
    std::vector<std::string> dropped;
    scene.oldWidget->ConnectString("dropped_file()", [&dropped](GUI::Widget*, const std::string& path) {
        dropped.push_back(path);
    });
    EXPECT_TRUE(scene.oldWidget->CanReceiveDroppedFiles());
    // The signal is emitted once for each path, in the order given.
    scene.oldWidget->DropFiles({"a.png", "b.png"});
    EXPECT_EQ(dropped, (std::vector<std::string>{"a.png", "b.png"}));
    // A connected handler is not enough: a disabled ancestor makes the widget refuse files again.
    scene.panel.Disable();
    EXPECT_FALSE(scene.oldWidget->CanReceiveDroppedFiles());
}

} // namespace
