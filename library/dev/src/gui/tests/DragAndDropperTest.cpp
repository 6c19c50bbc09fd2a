// Drag and drop over the widgets' named signals, sent as the root sends them:
// zone choice by hover and priority, hover display, drops, refusals and
// their sounds, and widgets destroyed while a drag runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/DragAndDropper.h"
#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/Root.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/gui/tests/support/GuiInput.h"
#include "library/dev/src/gui/tests/support/NamedSound.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using GUI::Testing::NamedSound;
using Journal = std::vector<std::string>;

class Source : public GUI::DraggableWidget
{
public:
    // The journal is held by reference, here and in Item and Zone, so it has to outlive all three.
    Source(GUI::Widget* widget, Journal& journal) : DraggableWidget(widget), journal(journal) {}
    void OnDropped() override { journal.push_back(GetWidget()->GetName() + ":OnDropped"); }
    bool CanBeDragged() override { return draggable; }

    // Lets a test turn this source down at run time; CanBeDragged reports whatever is set at the
    // moment it is asked.
    bool draggable = true;

private:
    Journal& journal;
};

class Item : public GUI::DraggedItem
{
public:
    Item(GUI::Widget* widget, Journal& journal) : DraggedItem(widget), journal(journal) {}
    void StartDrag(GUI::DraggableWidget* source) override
    {
        journal.push_back("StartDrag(" + source->GetWidget()->GetName() + ")");
    }

private:
    Journal& journal;
};

// Keeps the base answer of CanBeDroppedIn.
class Zone : public GUI::DropZone
{
public:
    // The name is copied while the widget is alive, so a zone can write its journal entries
    // without touching its widget again.
    Zone(GUI::Widget* widget, Journal& journal) : DropZone(widget), journal(journal), name(widget->GetName()) {}
    // The source is null when it was destroyed during the drag, and the entry then reads "none". A
    // zone must not assume there is one.
    void Drop(GUI::DraggedItem*, GUI::DraggableWidget* source) override
    {
        journal.push_back(name + ":Drop(" + (source ? source->GetWidget()->GetName() : "none") + ")");
    }
    void DisplayAsHovered(bool hovered, GUI::DraggedItem*) override
    {
        // Converting the bool gives "1" or "0", hence entries such as "A:Hovered(1)" in the
        // expected journals.
        journal.push_back(name + ":Hovered(" + std::to_string(hovered) + ")");
    }

private:
    Journal& journal;
    std::string name;
};

class RefusingZone : public Zone
{
public:
    using Zone::Zone;
    // Refuses every item, but keeps Zone's journal entries, so the tests can see that a refusing
    // zone is still told about hovering.
    bool CanBeDroppedIn(GUI::DraggedItem*) override { return false; }
};

// Panel (at 30, 40) > Pad (at 5, 6), zones A and B, the collapsed item;
// the item carries a drop and a refusal sound.
class DragAndDropperTest : public ::testing::Test
{
protected:
    DragAndDropperTest()
    {
        GUI::WindowHandler::GetInstance();
        panel.SetName("Panel");
        panel.SetPosition(30, 40);
        Build();
    }
    ~DragAndDropperTest() override
    {
        // Clears the scene while the window handler still exists; the empty panel itself is
        // destroyed with the fixture's members.
        Clear();
        GUI::WindowHandler::ReleaseInstance();
    }

    // A fresh scene for each row of a table.
    void Rebuild()
    {
        Clear();
        Build();
    }
    // The zones are left at the same default position. That does no harm, because these tests set
    // the hover flags by hand and no zone is chosen from coordinates.
    void Build()
    {
        padWidget = Add("Pad");
        padWidget->SetPosition(5, 6);
        zoneA = Add("A");
        zoneB = Add("B");
        itemWidget = Add("Item");
        itemWidget->SetCollapsed(true);
        itemWidget->SetDropSound(new NamedSound("drop.wav"));
        itemWidget->SetClickedDisabledSound(new NamedSound("refused.wav"));
        // Gives the frames their geometry before a drag works out where to put the item: the pad's
        // 5, 6 inside the panel's 30, 40 is 35, 46 on screen.
        panel.RecomputeLayoutNow();
        source.reset(new Source(padWidget, journal));
        item.reset(new Item(itemWidget, journal));
        // The dropper is built after the item it refers to. It receives plain pointers to the
        // item, source and zones, which stay owned by the fixture.
        dropper.reset(new GUI::DragAndDropper(item.get()));
        dropper->AddDraggable(source.get());
    }
    void Clear()
    {
        // The dropper goes first, so destroying the item's widget next does not reach it as the
        // end of a drag. The journal is emptied last, which keeps entries from one table row out
        // of the next.
        dropper.reset();
        panel.DestroyChildren();
        zones.clear();
        journal.clear();
    }

    GUI::Frame* Add(const std::string& name)
    {
        GUI::Frame* const frame = new GUI::Frame;
        frame->SetName(name);
        frame->SetMinimumSize(20, 20);
        panel.Insert(frame);
        return frame;
    }
    // Priority is set before the zone is registered. The dropper gets a plain pointer and zones
    // keeps the ownership; growing the vector moves the owners but not the zones, so earlier
    // pointers stay valid.
    Zone* AddZone(std::unique_ptr<Zone> zone, bool highPriority = false)
    {
        if (highPriority)
            zone->SetHighPriority();
        dropper->AddDropZone(zone.get());
        zones.push_back(std::move(zone));
        return zones.back().get();
    }

    void Press() { padWidget->CallXYMouseButton("pressed()", 1, 1, 0); }
    // The arguments are a motion relative to the last one, not a position: two moves of 1, 0 shift
    // the item by 2.
    void Move(int32_t dx, int32_t dy) { padWidget->CallXYMouseButton("drag()", dx, dy, 0); }
    // As the root lets go of a pressed widget.
    void Release()
    {
        padWidget->CallXYMouseButton("released()", 1, 1, 0);
        padWidget->Call("stop_dragging()");
    }
    // Hands out the entries and leaves the journal empty, so each check sees just what happened
    // since the previous one. It also serves to discard entries a test does not care about.
    Journal Take()
    {
        Journal taken;
        taken.swap(journal);
        return taken;
    }

    GUI::Container panel;
    GUI::Frame* padWidget;
    GUI::Frame* zoneA;
    GUI::Frame* zoneB;
    GUI::Frame* itemWidget;
    // Declared ahead of the source, item and zones that refer to it, so it is destroyed after
    // them.
    Journal journal;
    std::unique_ptr<Source> source;
    std::unique_ptr<Item> item;
    std::vector<std::unique_ptr<Zone>> zones;
    std::unique_ptr<GUI::DragAndDropper> dropper;
};

TEST_F(DragAndDropperTest, TheHoveredZoneOfHighestPriorityTakesTheItemTheFirstOnATie)
{
    // Each row sets the priorities, then the hover flags, then the expected taker. The last row
    // shows that hovering counts before priority: A ranks higher but is not hovered, so B takes
    // the item.
    const struct
    {
        const char* name;
        bool aHigh, bHigh, aHovered, bHovered;
        const char* taker;
    } rows[] = {
        {"B has priority 2", false, true, true, true, "B"},
        {"A has priority 2", true, false, true, true, "A"},
        {"equal priorities, first registered", false, false, true, true, "A"},
        {"equal high priorities, first registered", true, true, true, true, "A"},
        {"the higher one is not hovered", true, false, false, true, "B"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Rebuild();
        AddZone(std::make_unique<Zone>(zoneA, journal), row.aHigh);
        AddZone(std::make_unique<Zone>(zoneB, journal), row.bHigh);
        zoneA->SetHovered(row.aHovered);
        zoneB->SetHovered(row.bHovered);
        const std::string taker = row.taker;
        Press();
        // The zone is chosen on motion, not on the press, so without this move no zone would be
        // current.
        Move(3, 4);
        // A is added first and B second, so they are at index 0 and 1 of zones.
        EXPECT_EQ(dropper->GetCurrentZone(), zones[taker == "A" ? 0 : 1].get());
        Release();
        // The order on release is fixed: the zone receives the item, then the source hears of it,
        // and last the zone's hover display is switched off.
        EXPECT_EQ(Take(), (Journal{"StartDrag(Pad)", taker + ":Hovered(1)", taker + ":Drop(Pad)", "Pad:OnDropped",
                                   taker + ":Hovered(0)"}));
    }
}

TEST_F(DragAndDropperTest, PressShowsTheItemOverThePadAndMovesFollowAndEnableIt)
{
    AddZone(std::make_unique<Zone>(zoneA, journal));
    AddZone(std::make_unique<RefusingZone>(zoneB, journal));
    Press();
    EXPECT_EQ(Take(), (Journal{"StartDrag(Pad)"}));
    EXPECT_TRUE(dropper->IsDragging());
    EXPECT_FALSE(itemWidget->IsCollapsed());
    // Being last among the panel's children puts the item above its siblings when they are drawn
    // in order.
    EXPECT_EQ(panel.GetChildren()->back(), itemWidget);
    EXPECT_TRUE(itemWidget->IsPositionSetByUser());
    // The item starts exactly over the pad: 30 + 5 = 35 and 40 + 6 = 46.
    EXPECT_EQ(itemWidget->GetGeometry().x, 35);
    EXPECT_EQ(itemWidget->GetGeometry().y, 46);

    // Outside every zone the item looks disabled; over A (accepting) enabled.
    Move(2, -1);
    // The motion of 2, -1 is added to the start: 35 + 2 = 37 and 46 - 1 = 45.
    EXPECT_EQ(itemWidget->GetGeometry().x, 37);
    EXPECT_EQ(itemWidget->GetGeometry().y, 45);
    EXPECT_FALSE(itemWidget->IsSelfEnabled());
    // Setting the flag alone does nothing to the drag; the dropper reads it on the next motion,
    // which then enables the item.
    zoneA->SetHovered(true);
    Move(1, 0);
    EXPECT_TRUE(itemWidget->IsSelfEnabled());
    EXPECT_EQ(Take(), (Journal{"A:Hovered(1)"}));

    // From A to the refusing B: A is told first.
    zoneA->SetHovered(false);
    zoneB->SetHovered(true);
    Move(1, 0);
    EXPECT_EQ(Take(), (Journal{"A:Hovered(0)", "B:Hovered(1)"}));
    // B is the current zone and is displayed as hovered, but it refuses the item, so the item
    // looks disabled just as it does outside every zone.
    EXPECT_FALSE(itemWidget->IsSelfEnabled());
    // A still motion over the same zone tells nobody.
    Move(0, 0);
    EXPECT_TRUE(Take().empty());
}

// The item's widget comes from a screen file, shown: a new dropper hides it
// until the first drag, and a drop hides it again.
TEST_F(DragAndDropperTest, TheItemShowsOnlyWhileADragRuns)
{
    GUI::Frame* const shown = Add("Shown");
    ASSERT_FALSE(shown->IsCollapsed());
    Item other(shown, journal);
    GUI::DragAndDropper second(&other);
    EXPECT_TRUE(shown->IsCollapsed());
    Source pad(padWidget, journal);
    second.AddDraggable(&pad);
    // Both droppers listen to the same pad. The fixture's one is removed so that the press below
    // starts a single drag, the one under test.
    dropper.reset();
    Press();
    EXPECT_FALSE(shown->IsCollapsed());
    Move(2, 2);
    Release();
    EXPECT_TRUE(shown->IsCollapsed());
}

TEST_F(DragAndDropperTest, DropsPlayTheDropSoundAndRefusalsTheRefusalSound)
{
    const struct
    {
        const char* name;
        bool overA, overB;
        // Holds the entries that follow the start of the drag; StartDrag is common to all rows and
        // is put in front below.
        Journal expected;
        const char* sound;
    } rows[] = {
        {"accepted by A", true, false, {"A:Hovered(1)", "A:Drop(Pad)", "Pad:OnDropped", "A:Hovered(0)"}, "drop.wav"},
        {"refused by B", false, true, {"B:Hovered(1)", "B:Hovered(0)"}, "refused.wav"},
        {"outside every zone", false, false, {}, "refused.wav"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Rebuild();
        AddZone(std::make_unique<Zone>(zoneA, journal));
        AddZone(std::make_unique<RefusingZone>(zoneB, journal));
        zoneA->SetHovered(row.overA);
        zoneB->SetHovered(row.overB);
        Press();
        Move(4, 4);
        // Capturing starts after the press and the motion, so a sound found in the log was played
        // by the release.
        TST::LogCapture capture;
        Release();
        Journal expected = row.expected;
        expected.insert(expected.begin(), "StartDrag(Pad)");
        EXPECT_EQ(Take(), expected);
        // The two counts are added to show that exactly one sound is played; the next check tells
        // which one.
        EXPECT_EQ(capture.Count("Playing sound drop.wav") + capture.Count("Playing sound refused.wav"), 1);
        EXPECT_TRUE(capture.Contains(std::string("Playing sound ") + row.sound, "DEBUG", "Quarrow.GUI"));
        EXPECT_TRUE(itemWidget->IsCollapsed());
        // A refused drop leaves the item looking disabled until the release. It must be enabled
        // again here, or the next drag would begin with a stale look.
        EXPECT_TRUE(itemWidget->IsSelfEnabled());
        EXPECT_FALSE(dropper->IsDragging());
        // Every row ends in the same idle state, whether the drop was accepted or refused.
        EXPECT_FALSE(dropper->HasMoved());
        EXPECT_EQ(dropper->GetCurrentZone(), nullptr);
    }
}

TEST_F(DragAndDropperTest, APressAndReleaseWithoutMotionDropsNothingSilently)
{
    AddZone(std::make_unique<Zone>(zoneA, journal));
    zoneA->SetHovered(true);
    TST::LogCapture capture;
    Press();
    Release();
    // The zone is hovered, yet it hears nothing and no sound plays: without motion a press and
    // release is a click and not a refused drop.
    EXPECT_EQ(Take(), (Journal{"StartDrag(Pad)"}));
    EXPECT_FALSE(capture.Contains("Playing sound"));
    EXPECT_TRUE(itemWidget->IsCollapsed());
    EXPECT_FALSE(dropper->IsDragging());

    // A drag stopped by code after a move leaves no stale motion behind.
    Press();
    Move(1, 1);
    // Stopping must also forget that the item had moved. Otherwise the plain click that follows
    // would pass for a drop and add entries or play a sound.
    dropper->StopDragging();
    Take();
    Press();
    Release();
    EXPECT_EQ(Take(), (Journal{"StartDrag(Pad)"}));
    EXPECT_FALSE(capture.Contains("Playing sound"));
}

TEST_F(DragAndDropperTest, ASourceThatCannotBeDraggedIsIgnored)
{
    AddZone(std::make_unique<Zone>(zoneA, journal));
    zoneA->SetHovered(true);
    // With the source unwilling, the press starts nothing, so the later motion and release find no
    // drag to act on: no entries, no source, and the item neither shown nor moved from x 0.
    source->draggable = false;
    Press();
    Move(5, 5);
    Release();
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(itemWidget->IsCollapsed());
    EXPECT_EQ(itemWidget->GetGeometry().x, 0);
    EXPECT_FALSE(dropper->IsDragging());
    EXPECT_EQ(dropper->GetSource(), nullptr);
}

TEST_F(DragAndDropperTest, DestroyingTheItemsWidgetStopsTheDragAndLaterPressesAreIgnored)
{
    AddZone(std::make_unique<Zone>(zoneA, journal));
    zoneA->SetHovered(true);
    Press();
    Move(1, 1);
    // Drops the entries of the drag's start, so that the check at the end covers just what follows
    // the deletion.
    Take();
    {
        TST::LogCapture capture;
        // Deleting the widget directly ends the drag at once, and the single StopDragging line
        // shows that it is stopped one time and not repeatedly.
        delete itemWidget;
        EXPECT_EQ(capture.Count("StopDragging", "INFO", "Quarrow.GUI"), 1);
    }
    EXPECT_FALSE(dropper->IsDragging());
    TST::LogCapture capture;
    // The pad and source are still alive and still send their signals. The second press matters
    // most: it must not start a drag whose item has nothing left to show.
    Move(1, 1);
    Release();
    Press();
    Move(1, 1);
    Release();
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(capture.Contains("Playing sound"));
}

TEST_F(DragAndDropperTest, DestroyedZonesAndSourcesAreForgottenDuringADrag)
{
    // A gets the high priority so that it is the current zone, although both are hovered, at the
    // moment its widget is destroyed.
    AddZone(std::make_unique<Zone>(zoneA, journal), true);
    AddZone(std::make_unique<Zone>(zoneB, journal));
    zoneA->SetHovered(true);
    zoneB->SetHovered(true);
    Press();
    Move(1, 1);
    EXPECT_EQ(dropper->GetCurrentZone(), zones[0].get());
    // The game frees the zone along with its widget.
    delete zoneA;
    zones[0].reset();
    // The dropper lets go of the zone immediately and not at the next motion, so there is no
    // moment at which it holds a freed one.
    EXPECT_EQ(dropper->GetCurrentZone(), nullptr);
    EXPECT_EQ(dropper->GetDropZones().size(), 1u);
    // The motion chooses again among the remaining zones and finds B, which was hovered all along.
    Move(1, 1);
    EXPECT_EQ(dropper->GetCurrentZone(), zones[1].get());
    Release();
    // There is no "A:Hovered(0)" entry: a destroyed zone is forgotten without being told that the
    // hover ended.
    EXPECT_EQ(Take(), (Journal{"StartDrag(Pad)", "A:Hovered(1)", "B:Hovered(1)", "B:Drop(Pad)", "Pad:OnDropped",
                               "B:Hovered(0)"}));

    // A second source destroyed mid-drag: the drop has no source to tell.
    GUI::Frame* const otherWidget = Add("Other");
    auto other = std::make_unique<Source>(otherWidget, journal);
    dropper->AddDraggable(other.get());
    otherWidget->CallXYMouseButton("pressed()", 1, 1, 0);
    otherWidget->CallXYMouseButton("drag()", 1, 1, 0);
    delete otherWidget;
    other.reset();
    EXPECT_EQ(dropper->GetSource(), nullptr);
    // Just the destroyed source is removed; the pad's source stays registered.
    EXPECT_EQ(dropper->GetDraggables().size(), 1u);
    Take();
    // Called directly because the widget that would have sent released() is gone. The drag itself
    // is still running and B is still its zone.
    dropper->Drop();
    // The drop goes through with "none" as its source, and no OnDropped entry follows since nobody
    // is left to receive it.
    EXPECT_EQ(Take(), (Journal{"B:Drop(none)", "B:Hovered(0)"}));
}

TEST_F(DragAndDropperTest, ADestroyedDropperIsNeverCalled)
{
    AddZone(std::make_unique<Zone>(zoneA, journal));
    zoneA->SetHovered(true);
    Press();
    Move(1, 1);
    // Destroyed in the middle of a drag, with the pad, zone and item widgets all still alive. Each
    // of them goes on sending signals or is deleted below, so a connection left behind would call
    // into freed memory.
    dropper.reset();
    Take();
    TST::LogCapture capture;
    Move(1, 1);
    Release();
    Press();
    delete zoneA;
    delete itemWidget;
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(capture.Contains("StopDragging"));
}

TEST(RootDragAndDropperTest, RootsKeepTheirDroppersByName)
{
    // The inner scope makes sure the root is destroyed before the window handler is released.
    GUI::WindowHandler::GetInstance();
    {
        Journal journal;
        GUI::Root root;
        GUI::Frame* const itemWidget = new GUI::Frame;
        root.GetContent().Insert(itemWidget);
        Item item(itemWidget, journal);
        GUI::DragAndDropper* const first = root.CreateDragAndDropper("bag", &item);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetItem(), &item);
        EXPECT_EQ(root.FindDragAndDropper("bag"), first);
        EXPECT_EQ(root.FindDragAndDropper("team"), nullptr);
        // Creating a second dropper under a name already in use replaces the first, so the pointer
        // in first must not be followed from here on.
        GUI::DragAndDropper* const second = root.CreateDragAndDropper("bag", &item);
        EXPECT_EQ(root.FindDragAndDropper("bag"), second);
        // Only the live dropper hears the item's widget go.
        TST::LogCapture capture;
        delete itemWidget;
        EXPECT_EQ(capture.Count("StopDragging"), 1);
    }
    GUI::WindowHandler::ReleaseInstance();
}

// A fixed-size widget at a place of the root's content.
class Box : public GUI::Widget
{
public:
    Box(const std::string& boxName, int32_t x, int32_t y, uint32_t size)
    {
        SetName(boxName);
        SetPosition(x, y);
        SetMinimumSize(size, size);
    }
    // The offered size is ignored in both directions and the minimum is used, so the layout cannot
    // stretch the box and the coordinates in the test stay exact.
    void ComputeWidth(uint32_t) override { SetClampedWidth(GetMinimumWidth()); }
    void ComputeHeight(uint32_t) override { SetClampedHeight(GetMinimumHeight()); }
    void Draw() override {}
    const char* GetLuaClassName() const override { return "Box"; }
};

TEST(RootDragAndDropperTest, TheRootsMouseCarriesTheItemOntoAZone)
{
    GUITEST::GuiInput input;
    GUI::WindowHandler* const gui = GUI::WindowHandler::GetInstance();
    gui->SetScreenSize(1024, 768);
    TST::LogCapture capture;
    {
        Journal journal;
        GUI::Root root;
        root.UpdateSize();
        Box* const pad = new Box("Pad", 10, 10, 50);
        // The pad must be pressable for the mouse button to start a drag on it.
        pad->SetPressable(true);
        Box* const zoneWidget = new Box("Zone", 300, 300, 100);
        Box* const itemWidget = new Box("Item", 0, 0, 20);
        itemWidget->SetCollapsed(true);
        for (Box* box : {pad, zoneWidget, itemWidget})
            root.GetContent().Insert(box);
        Source source(pad, journal);
        Item item(itemWidget, journal);
        Zone zone(zoneWidget, journal);
        GUI::DragAndDropper& dropper = *root.CreateDragAndDropper("bag", &item);
        dropper.AddDraggable(&source);
        dropper.AddDropZone(&zone);
        // Runs one frame. The commands are updated before the root, so the root works with the
        // input set just before the step.
        const auto step = [&] {
            input.Frame([&] {
                gui->GetCommandCategory().Update();
                root.Update();
            });
        };

        // The pointer gets a frame of its own over the pad, which covers 10 to 60 both ways, so
        // the pad is hovered before the button goes down.
        input.MoveTo(20, 20);
        step();
        input.HoldButton(0);
        step();
        EXPECT_TRUE(dropper.IsDragging());
        EXPECT_FALSE(itemWidget->IsCollapsed());
        // The pointer moves by 300, 310 and carries the item from the pad's 10, 10 to 310, 320.
        // The new point is inside the zone, which covers 300 to 400 both ways.
        input.MoveTo(320, 330);
        step();
        EXPECT_EQ(itemWidget->GetGeometry().x, 310);
        EXPECT_EQ(itemWidget->GetGeometry().y, 320);
        input.HoldButton(0, false);
        step();
        // The same order as with the hand-sent signals, now produced by the root from mouse input
        // and real hover tests.
        EXPECT_EQ(journal, (Journal{"StartDrag(Pad)", "Zone:Hovered(1)", "Zone:Drop(Pad)", "Pad:OnDropped",
                                    "Zone:Hovered(0)"}));
        EXPECT_TRUE(itemWidget->IsCollapsed());
        EXPECT_FALSE(dropper.IsDragging());
    }
    // The closing root drops its droppers before its widgets.
    EXPECT_FALSE(capture.Contains("StopDragging"));
    GUI::WindowHandler::ReleaseInstance();
}

} // namespace
