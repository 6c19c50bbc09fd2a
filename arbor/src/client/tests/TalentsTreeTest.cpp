// The talents screen: which talents can be grabbed, drops on active slots
// with swaps, the inactivation zone, and the shop and auction slot views.
#include <gtest/gtest.h>

#include <memory>

#include "arbor/src/client/Goods.h"
#include "arbor/src/client/SlotManager.h"
#include "arbor/src/client/TalentsTree.h"
#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/DragAndDropper.h"
#include "library/dev/src/gui/Frame.h"
#include "arbor/src/client/tests/support/ScreenTest.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using Arbor::Client::TalentsTree;

// Scripts register the zones and set the talents, simulated mouse steps do the dragging, and the
// callbacks record what the tree reports. TakeLog returns that record and empties it, so each
// check sees just the calls since the last one.
class TalentsTreeTest : public ArborTest::ScreenTest
{
protected:
    TalentsTreeTest() : tree(std::make_unique<TalentsTree>(InterfaceDirectory()))
    {
        // The order matters: GameEngine must exist before the tree registers its methods in it,
        // and the script below can add its callbacks only once that has created
        // GameEngine.TalentsTree.
        Run("GameEngine = {}");
        LuaPlus::LuaObject engine = Global("GameEngine");
        tree->RegisterLuaMethods(engine);
        LuaPlus::LuaObject globals = state->GetGlobals();
        globals.SetObject("root", root->GetLuaObject(state));
        // Both callbacks are called without the table as first argument, so the record starts with
        // the slot's name, as in DropIn(Active1,Fire).
        Run("Tree = GameEngine.TalentsTree\n"
            "function Tree.DropInActiveSlotCallBack(...) record('DropIn', ...) end\n"
            "function Tree.GrabOutActiveSlotCallBack(...) record('GrabOut', ...) end");
    }
    // Destroys the tree while the Lua state and the root widget of the base class still exist.
    ~TalentsTreeTest() override { tree.reset(); }

    // A panel holding a frame named after the slot, both published to Lua.
    GUI::Widget* Panel(const std::string& name)
    {
        // The slot's name goes to the inner frame and the panel gets the suffix, so SlotWidget and
        // PanelOf can find them separately. A drag starts on the frame and ends over the panel,
        // which is the zone registered for an active slot.
        GUI::Container* const panel = new GUI::Container;
        panel->SetName(name + "Panel");
        GUI::Frame* const slot = new GUI::Frame;
        slot->SetName(name);
        panel->Insert(slot);
        root->GetContent().Insert(panel);
        hoverable.push_back(panel);
        Expose(name + "Panel", *panel);
        return panel;
    }
    // For tree slots and the bin, where the frame itself is the registered zone and no panel is
    // needed.
    GUI::Widget* Leaf(const std::string& name)
    {
        GUI::Frame* const frame = new GUI::Frame;
        frame->SetName(name);
        root->GetContent().Insert(frame);
        hoverable.push_back(frame);
        Expose(name, *frame);
        return frame;
    }
    void Screen()
    {
        // Must come first, as a zone registered before the dropper exists is refused. The widgets
        // follow, because the script below refers to them by their global names.
        Run("Tree:CreateDragAndDropper(root)");
        ASSERT_NE(tree->GetDragAndDropper(), nullptr);
        Panel("Active1");
        Panel("Active2");
        Leaf("Fire");
        Leaf("Ice");
        Leaf("Bin");
        // The starting state for the tests: Fire is learnt, Ice is locked, and both active slots
        // are empty.
        Run("Tree:RegisterActiveSlotGrabZone('Active1', Active1Panel)"
            " Tree:RegisterActiveSlotGrabZone('Active2', Active2Panel)"
            " Tree:RegisterTreeSlotGrabZone('Fire', Fire) Tree:RegisterTreeSlotGrabZone('Ice', Ice)"
            " Tree:RegisterInactivationDropZone(Bin)"
            " Tree:SetTreeTalent('Fire', 'Learned', 'Fireball') Tree:SetTreeTalent('Ice', 'Locked', 'Shield')");
    }
    GUI::Widget& SlotWidget(const std::string& name) { return *root->GetContent().Find(name); }
    GUI::Widget* PanelOf(const std::string& name) { return root->GetContent().Find(name + "Panel"); }
    // Only for a slot that is already registered, since the result of the search is used without a
    // null check.
    std::string TalentOf(const std::string& slot) { return tree->FindActiveSlot(slot)->talent.talentId; }

    std::unique_ptr<TalentsTree> tree;
};

TEST_F(TalentsTreeTest, OnlyLearntTreeTalentsAndFilledActiveSlotsCanBeGrabbed)
{
    Screen();
    EXPECT_TRUE(tree->FindTreeSlot("Fire")->CanBeDragged());
    EXPECT_FALSE(tree->FindTreeSlot("Ice")->CanBeDragged()) << "not learnt";
    EXPECT_FALSE(tree->FindActiveSlot("Active1")->CanBeDragged()) << "empty";
    // The texture decides whether a slot is filled: with 'Transparent' it still counts as empty,
    // even though a talent id is given.
    Run("Tree:SetActiveTalent('Active1', 'Transparent', 'x')");
    EXPECT_FALSE(tree->FindActiveSlot("Active1")->CanBeDragged());
    Run("Tree:SetActiveTalent('Active1', 'Fireball', 'Fire')");
    EXPECT_TRUE(tree->FindActiveSlot("Active1")->CanBeDragged());
    // A number in place of the state's name raises a Lua error and is not converted.
    EXPECT_NE(Fail("Tree:SetTreeTalent('Fire', 1, 'x')"), "");
}

TEST_F(TalentsTreeTest, TreeTalentsDropOnceOnEmptyOrOccupiedSlots)
{
    Screen();
    Drag(SlotWidget("Fire"), PanelOf("Active1"));
    EXPECT_EQ(TakeLog(), "DropIn(Active1,Fire);");
    EXPECT_EQ(TalentOf("Active1"), "Fire");
    Run("Tree:SetTreeTalent('Ice', 'Learned', 'Shield')");
    // The slot already holds Fire, which is simply replaced. A talent dragged from the tree leaves
    // no source slot to swap with, so there is one call and not two.
    Drag(SlotWidget("Ice"), PanelOf("Active1"));
    EXPECT_EQ(TakeLog(), "DropIn(Active1,Ice);");
    EXPECT_EQ(TalentOf("Active1"), "Ice");
    EXPECT_EQ(tree->FindTreeSlot("Fire")->talent.talentId, "Fire") << "the tree keeps its talents";
}

TEST_F(TalentsTreeTest, SwappingOccupiedSlotsCallsTwiceAndExchangesThem)
{
    Screen();
    Run("Tree:SetActiveTalent('Active1', 'Fireball', 'Fire') Tree:SetActiveTalent('Active2', 'Shield', 'Ice')");
    // Press, hover and release are done step by step instead of with Drag, because the pictures of
    // the dragged widget have to be checked between Move and Release.
    HoverOnly(nullptr);
    Press(SlotWidget("Active1"));
    HoverOnly(PanelOf("Active2"));
    Move(SlotWidget("Active1"));
    EXPECT_EQ(Picture(tree->GetDragZone()->GetWidget()->Find("dropStatusFrame")), "TwoArrow_Yellow");
    EXPECT_EQ(Picture(tree->GetDragZone()->GetWidget()->Find("talentFrame")), "Fireball");
    Release(SlotWidget("Active1"));
    // The target is reported first with the dragged talent, then the source with the talent it
    // receives in exchange.
    EXPECT_EQ(TakeLog(), "DropIn(Active2,Fire);DropIn(Active1,Ice);");
    EXPECT_EQ(TalentOf("Active1"), "Ice");
    EXPECT_EQ(TalentOf("Active2"), "Fire");

    // Onto its own slot: twice, the same slot and talent.
    Drag(SlotWidget("Active1"), PanelOf("Active1"));
    EXPECT_EQ(TakeLog(), "DropIn(Active1,Ice);DropIn(Active1,Ice);");
    EXPECT_EQ(TalentOf("Active1"), "Ice");

    // Onto an empty slot the source keeps its talent.
    Run("Tree:EmptyActiveSlot('Active2')");
    Drag(SlotWidget("Active1"), PanelOf("Active2"));
    // One call: the empty target has nothing to give back, so the talent is copied, and Active1
    // and Active2 may then hold the same one.
    EXPECT_EQ(TakeLog(), "DropIn(Active2,Ice);");
    EXPECT_EQ(TalentOf("Active1"), "Ice");
}

TEST_F(TalentsTreeTest, TheInactivationZoneRefusesTreeTalentsAndEmptiesActiveOnes)
{
    Screen();
    HoverOnly(nullptr);
    Press(SlotWidget("Fire"));
    HoverOnly(root->GetContent().Find("Bin"));
    Move(SlotWidget("Fire"));
    // This colour marks a refused drop. The same widget has a different one further down, where
    // the zone accepts the talent, so the two values must stay apart.
    EXPECT_EQ(tree->GetDragZone()->GetWidget()->Find("talentFront")->GetEnabledColor(), 0x44FF0000u);
    Release(SlotWidget("Fire"));
    // Releasing over a zone that refuses the talent runs neither callback.
    EXPECT_EQ(TakeLog(), "");

    Run("Tree:SetActiveTalent('Active2', 'Shield', 'Ice')");
    HoverOnly(nullptr);
    Press(SlotWidget("Active2"));
    HoverOnly(root->GetContent().Find("Bin"));
    Move(SlotWidget("Active2"));
    EXPECT_EQ(tree->GetDragZone()->GetWidget()->Find("talentFront")->GetEnabledColor(), 0x4400FF00u);
    EXPECT_EQ(Picture(tree->GetDragZone()->GetWidget()->Find("dropStatusFrame")), "Icon_UpArrow_White");
    Release(SlotWidget("Active2"));
    // The slot alone is passed, without the talent that was removed from it.
    EXPECT_EQ(TakeLog(), "GrabOut(Active2);");
    // The emptied slot gets the texture that CanBeDragged treats as empty, so it cannot be grabbed
    // again until it is filled.
    EXPECT_EQ(tree->FindActiveSlot("Active2")->talent.texture, "Transparent");
}

TEST_F(TalentsTreeTest, RegistrationsWaitForTheDropperAndRaisingCallbacksAreReported)
{
    Leaf("Early");
    {
        TST::LogCapture capture;
        // The script itself does not fail: the refusal shows up in the log only, and no slot is
        // created for the name.
        Run("Tree:RegisterTreeSlotGrabZone('Early', Early)");
        EXPECT_TRUE(capture.Contains("RegisterTreeSlotGrabZone before CreateDragAndDropper: nothing registered",
                                     "ERROR"));
    }
    EXPECT_EQ(tree->FindTreeSlot("Early"), nullptr);

    Screen();
    // The raised error must end in the log and go no further, leaving the dropper ready for the
    // next drag.
    Run("function Tree.DropInActiveSlotCallBack() error('talent server away') end");
    {
        TST::LogCapture capture;
        Drag(SlotWidget("Fire"), PanelOf("Active1"));
        EXPECT_NE(capture.Dump().find("talent server away"), std::string::npos);
    }
    Run("function Tree.DropInActiveSlotCallBack(...) record('DropIn', ...) end");
    // Dropped on the other slot, so the record cannot be mistaken for the failed drop on Active1.
    Drag(SlotWidget("Fire"), PanelOf("Active2"));
    EXPECT_EQ(TakeLog(), "DropIn(Active2,Fire);");
}

// The shop's and auctions' slots: display only, by name.
TEST_F(TalentsTreeTest, SlotViewsKeepTheirSlotsByName)
{
    // The name given here is the field under which the view appears in GameEngine, hence
    // GameEngine.Shop in the script.
    Arbor::Client::SlotEquipmentView shop("Shop");
    LuaPlus::LuaObject engine = Global("GameEngine");
    shop.RegisterLuaMethods(engine);
    GUI::Widget* const first = Load("Bag.ui", "GoodWidget", "First");
    GUI::Widget* const second = Load("Bag.ui", "GoodWidget", "Second");
    Expose("First", *first);
    Expose("Second", *second);
    // Three cases in one script: an item for the unregistered 'Nowhere' is ignored without an
    // error, the second registration of 'Head' replaces the first widget, and the type 3.7 is cut
    // to 3.
    Run("Shop = GameEngine.Shop Shop:SetSlotItem('Nowhere', {id = 1})"
        " Shop:RegisterSlot('Head', First) Shop:RegisterSlot('Head', Second)"
        " Shop:SetSlotPart('Head', 'Head', 3.7, 1) Shop:SetSlotItem('Head', {id = 5, textureName = 'Helmet'})");
    Arbor::Client::SlotGood* const slot = shop.GetManager()->FindSlot("Head");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->GetWidget(), second);
    EXPECT_EQ(slot->GetSlotTypeId(), 3u);
    EXPECT_EQ(Picture(second->Find("itemFrame")), "Helmet");
    // With an item in place the frame uses the neutral set. Once the item is removed, it goes back
    // to the set for the head, SlotHead.
    EXPECT_EQ(TextureSet(second->Find("slotFrame")), "SlotEmpty");
    Run("Shop:EmptySlotItem('Head')");
    EXPECT_EQ(TextureSet(second->Find("slotFrame")), "SlotHead");
    // The fraction above was accepted, but a string that is no number raises an error.
    EXPECT_NE(Fail("Shop:SetSlotPart('Head', 'Head', 'x', 1)"), "");
}

} // namespace
