// The bag's Lua table and the inventory drop zones, driven as a player
// drags: goods pressed, moved over a hovered zone and released.
#include <gtest/gtest.h>

#include <memory>

#include "arbor/src/client/Bag.h"
#include "arbor/src/client/DropZones.h"
#include "arbor/src/client/Goods.h"
#include "arbor/src/client/ScreenParts.h"
#include "arbor/src/client/SlotManager.h"
#include "library/dev/src/gui/DragAndDropper.h"
#include "arbor/src/client/tests/support/ScreenTest.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using Arbor::Client::Bag;
using Arbor::Client::BagGood;
using Arbor::Client::DraggedGood;
using Arbor::Client::SlotGood;

// Every test talks to the bag as a screen script would, through the global Bag, and the script
// callbacks are replaced by recorders. A test therefore checks two things: the state of the C++
// objects, and the text TakeLog returns, which holds the callbacks made since it was last asked.
class BagTest : public ArborTest::ScreenTest
{
protected:
    BagTest() : bag(std::make_unique<Bag>(InterfaceDirectory()))
    {
        // The table GameEngine must exist before RegisterLua, which puts the Bag table into it.
        Run("GameEngine = {}");
        LuaPlus::LuaObject engine = Global("GameEngine");
        bag->RegisterLua(engine);
        LuaPlus::LuaObject globals = state->GetGlobals();
        globals.SetObject("root", root->GetLuaObject(state));
        // The recorders take whatever arguments come. The expected logs show no table in first
        // place, so these callbacks are called without a self.
        Run("Bag = GameEngine.Bag\n"
            "for _, name in ipairs({'DropInSlotCallback', 'DropInTrashCallback', 'AskForQuantityToExchangeCallBack',"
            " 'DropInCallback', 'UseHealthItem', 'AskForQuantityToAttachCallback', 'PostalDropInCallback',"
            " 'DropItemInAuctions', 'GrabOutEquippedSlotCallback'}) do\n"
            "  Bag[name] = function(...) record(name, ...) end\n"
            "end");
    }
    // The bag goes first, while the root and the Lua state of the base fixture still exist.
    ~BagTest() override { bag.reset(); }

    // A failed ASSERT leaves only this helper; the calling test goes on.
    void CreateDropper()
    {
        Run("Bag:CreateDragAndDropper(root)");
        ASSERT_NE(bag->GetDragAndDropper(), nullptr);
    }
    // A screen widget of the bag file under a Lua global of the same name.
    GUI::Widget* Widget(const std::string& name, const char* kind = "GoodWidget")
    {
        GUI::Widget* const widget = Load("Bag.ui", kind, name);
        Expose(name, *widget);
        return widget;
    }
    // The name is used both as a quoted key and as a bare Lua variable, so it has to be a valid
    // Lua identifier. The item is the source text of a Lua table and is pasted into the call as it
    // stands.
    GUI::Widget* BagGoodWith(const std::string& name, const std::string& item, bool equippable = true)
    {
        GUI::Widget* const widget = Widget(name);
        Run("Bag:RegisterBagGood('" + name + "', " + name + ")");
        Run("Bag:SetBagItem('" + name + "', " + (equippable ? "true" : "false") + ", false, false, " + item + ")");
        return widget;
    }
    // A slot panel with a "Head" slot.
    void SlotPanel()
    {
        // The slot is called Head and takes the part Head. The numbers 3 and 4 come back in the
        // callbacks as slotTypeId and slotId.
        Widget("SlotPanel", "ZoneWidget");
        Widget("HeadSlot");
        Run("Bag:RegisterSlotDropZone(SlotPanel) Bag:RegisterSlot('Head', HeadSlot)"
            " Bag:SetSlotPart('Head', 'Head', 3, 4)");
    }
    DraggedGood& Dragged() { return *bag->GetDraggedGood(); }
    GUI::Widget* DraggedFront() { return bag->GetDraggedGood()->GetWidget()->Find("itemFront"); }
    // Pressed and moved over the zone, not yet released.
    void HoldOver(GUI::Widget& from, GUI::Widget* over)
    {
        // Nothing is hovered at the press, so the zone is met only by the move. The hover flag is
        // set by hand and has to be in place before Move, which is when the dropper looks for a
        // zone.
        HoverOnly(nullptr);
        Press(from);
        HoverOnly(over);
        Move(from);
    }
    void ReleaseAll(GUI::Widget& from)
    {
        // The hover is cleared after the release; the other way round the good would be let go
        // over no zone.
        Release(from);
        HoverOnly(nullptr);
    }

    std::unique_ptr<Bag> bag;
};

// Leaves out isBound and quality on purpose for the tests below: the slot panel treats the item as
// not yet bound, and the mail test sees its quality reported as 0.
const char* const kHelmet = "{id = 11, typeId = 101, quantity = 1, textureName = 'Helmet', slotPart = 'Head',"
                            " isSellable = true}";

TEST_F(BagTest, CreateDragAndDropperLoadsTheFloatingItemAndRegistersBag)
{
    CreateDropper();
    EXPECT_EQ(root->FindDragAndDropper("Bag"), bag->GetDragAndDropper());
    GUI::Widget* const item = bag->GetDraggedGood()->GetWidget();
    EXPECT_EQ(item->GetName(), "DraggableItem");
    EXPECT_EQ(root->GetContent().GetChildren()->back(), item) << "the last child of the given widget";

    // A bag whose folder does not exist cannot load the floating item, and then it must not end up
    // with a dropper.
    Bag other("/no/such/folder");
    LuaPlus::LuaObject engine = Global("GameEngine");
    TST::LogCapture capture;
    other.CreateDragAndDropper(Arbor::Client::ScreenPlace{&root->GetContent(), root.get()});
    EXPECT_EQ(other.GetDragAndDropper(), nullptr);
}

// Two kinds of misuse are told apart: a call made too early is logged and ignored, so the script
// runs on, while an argument of the wrong type raises a Lua error.
TEST_F(BagTest, RegistrationsBeforeTheDropperAreRefusedWithAnError)
{
    Widget("g");
    TST::LogCapture capture;
    Run("Bag:RegisterBagGood('g', g) Bag:RegisterTrashDropZone(g)");
    EXPECT_EQ(bag->FindBagGood("g"), nullptr);
    EXPECT_TRUE(capture.Contains("RegisterBagGood before CreateDragAndDropper: nothing registered", "ERROR"));
    EXPECT_NE(Fail("Bag:RegisterBagGood(1, g)"), "") << "a wrong type raises";
}

// Walks one slot through three cases: a part it has no place for, an item that would bind when
// equipped, and one already bound. The callback is made in the last two, and its
// askAboutBindingBehaviour tells the script whether it still has to ask the player.
TEST_F(BagTest, ASlotPanelTakesOnlyItsPartsAndAsksAboutBindingFirst)
{
    CreateDropper();
    SlotPanel();
    GUI::Widget* const panel = root->GetContent().Find("SlotPanel");
    GUI::Widget* const slotWidget = root->GetContent().Find("HeadSlot");

    // No slot for the feet: refused, red, nothing called.
    GUI::Widget* const boots = BagGoodWith("Boots", "{id = 12, typeId = 102, quantity = 1, slotPart = 'Feet'}");
    HoldOver(*boots, panel);
    EXPECT_FALSE(Dragged().IsDroppable());
    // Red on the floating item's front; the accepted helmet below turns it green, 0x4400FF00.
    EXPECT_EQ(DraggedFront()->GetEnabledColor(), 0x44FF0000u);
    ReleaseAll(*boots);
    EXPECT_EQ(TakeLog(), "");

    // Unbound and binding when equipped: the script asks, the slot stays.
    GUI::Widget* const helmet = BagGoodWith("Helmet", kHelmet);
    HoldOver(*helmet, panel);
    EXPECT_TRUE(Dragged().IsDroppable());
    EXPECT_EQ(DraggedFront()->GetEnabledColor(), 0x4400FF00u);
    ReleaseAll(*helmet);
    EXPECT_EQ(TakeLog(), "DropInSlotCallback({askAboutBindingBehaviour=true,itemId=11,itemTypeId=101,slotId=4,"
                         "slotTypeId=3});");
    SlotGood* const slot = bag->GetSlotManager()->FindSlot("Head");
    // The callback has been made, yet the slot stays empty, because the item may only go in after
    // the script's answer.
    EXPECT_FALSE(slot->HasItem());

    // Bound: the slot fills at once.
    Run("Bag:SetBagItem('Helmet', true, false, false, {id = 11, typeId = 101, quantity = 1, slotPart = 'Head',"
        " isBound = true, textureName = 'Helmet'})");
    Drag(*helmet, panel);
    EXPECT_EQ(TakeLog(), "DropInSlotCallback({askAboutBindingBehaviour=false,itemId=11,itemTypeId=101,slotId=4,"
                         "slotTypeId=3});");
    ASSERT_TRUE(slot->HasItem());
    EXPECT_EQ(slot->GetItem()->id, 11);
    EXPECT_EQ(Picture(slotWidget->Find("itemFrame")), "Helmet");
    // Equipping does not take the good out of the bag. Its item is marked installed and the
    // equipped frame becomes visible.
    EXPECT_TRUE(bag->FindBagGood("Helmet")->GetItem()->installed);
    EXPECT_FALSE(helmet->Find("equippedFrame")->IsSelfCollapsed());
}

// Acceptance and effect are separate: the slot panel may show green for an item and still do
// nothing with it on release.
TEST_F(BagTest, HealthItemsAreTakenByTheSlotPanelWithoutEffectAndWonByTheHealthZone)
{
    CreateDropper();
    SlotPanel();
    // Called again for the same slot, this changes the part it takes from Head to HealthItem, so
    // the panel has a place for the potion.
    Run("Bag:SetSlotPart('Head', 'HealthItem', 3, 4)");
    GUI::Widget* const panel = root->GetContent().Find("SlotPanel");
    const char* const potion = "{id = 21, typeId = 201, quantity = 1, slotPart = 'HealthItem'}";
    GUI::Widget* const good = BagGoodWith("Potion", potion, false);
    HoldOver(*good, panel);
    EXPECT_TRUE(Dragged().IsDroppable());
    ReleaseAll(*good);
    EXPECT_EQ(TakeLog(), "") << "accepted, but a good that is not equippable changes nothing";

    // A health zone over the same place, registered after: priority 2 wins.
    GUI::Widget* const health = Widget("Health", "ZoneWidget");
    Run("Bag:RegisterHealthDropZone(Health)");
    HoverOnly(nullptr);
    Press(*good);
    // Both zones have to be hovered together, which HoverOnly cannot do, so the flags are set one
    // by one after it has cleared the rest.
    panel->SetHovered(true);
    health->SetHovered(true);
    Move(*good);
    EXPECT_EQ(bag->GetDragAndDropper()->GetCurrentZone()->GetWidget(), health);
    ReleaseAll(*good);
    // The log holds the health zone's call alone, with the item id before the type id.
    EXPECT_EQ(TakeLog(), "UseHealthItem(21,201);");
}

// Refusal shows only on the floating item: the dustbin itself takes its hover picture even for a
// good it will not accept, and goes back to normal on release.
TEST_F(BagTest, TheDustbinRefusesWhatCannotBeSold)
{
    CreateDropper();
    GUI::Widget* const trash = Widget("Trash", "ZoneWidget");
    Run("Bag:RegisterTrashDropZone(Trash)");
    GUI::Widget* const kept = BagGoodWith("Kept", "{id = 31, typeId = 301, quantity = 1, isSellable = false}");
    HoldOver(*kept, trash);
    EXPECT_FALSE(Dragged().IsDroppable());
    EXPECT_EQ(DraggedFront()->GetEnabledColor(), 0x44FF0000u);
    EXPECT_EQ(Picture(trash->Find("trashFrame")), "DeleteItem_Zone_Hover");
    ReleaseAll(*kept);
    EXPECT_EQ(Picture(trash->Find("trashFrame")), "DeleteItem_Zone_Normal");
    EXPECT_EQ(TakeLog(), "");

    GUI::Widget* const sold = BagGoodWith("Sold", kHelmet);
    Drag(*sold, trash);
    // Type id first, then item id, the reverse of UseHealthItem.
    EXPECT_EQ(TakeLog(), "DropInTrashCallback(101,11);");
}

// A stack needs an answer from the script about how many to offer, while a single good goes
// straight to a line. That line is one already holding the same item, or else an empty one.
TEST_F(BagTest, TheExchangeAsksForStacksAndAddsSinglesToTheirLine)
{
    CreateDropper();
    GUI::Widget* const offer = Widget("Offer", "ZoneWidget");
    Widget("LineA");
    Widget("LineB");
    Run("Bag:RegisterExchangeDropZone(Offer) Bag:RegisterExchangeGood('LineA', LineA)"
        " Bag:RegisterExchangeGood('LineB', LineB)");
    GUI::Widget* const stack = BagGoodWith("Stack", "{id = 41, typeId = 401, quantity = 3}");
    // With a quantity of 3 nothing is moved yet; the script gets the type id, the item id and the
    // name of the good, which it hands back in DropItemInExchange.
    Drag(*stack, offer);
    EXPECT_EQ(TakeLog(), "AskForQuantityToExchangeCallBack(401,41,Stack);");

    // The script answers: two of them go to the first empty line.
    Run("Bag:DropItemInExchange('Stack', 41, 2)");
    EXPECT_EQ(TakeLog(), "DropInCallback(LineA,{id=41,quality=0,quantity=2,typeId=401});");

    // LineB is given four of item 51, so the single one dropped next joins them: 4 + 1 = 5. LineA
    // is no candidate, as it already holds item 41.
    Run("Bag:SetExchangeItem('LineB', false, {id = 51, typeId = 501, quality = 1}, 4)");
    GUI::Widget* const single = BagGoodWith("Single", "{id = 51, typeId = 501, quantity = 1, quality = 1}");
    Drag(*single, offer);
    EXPECT_EQ(TakeLog(), "DropInCallback(LineB,{id=51,quality=1,quantity=5,typeId=501});");
    EXPECT_EQ(bag->FindExchangeGood("LineB")->GetItem()->quantity, 5);

    // Both lines taken by other items: nothing happens.
    GUI::Widget* const other = BagGoodWith("Other", "{id = 61, typeId = 601, quantity = 1}");
    Drag(*other, offer);
    EXPECT_EQ(TakeLog(), "");
}

// One zone serves two sources. A good grabbed from an exchange line is flagged as coming from the
// exchange, one from the bag as an unequip, and the two flags must not mix.
TEST_F(BagTest, TheUnequipZoneMarksExchangeLinesAndEquipmentApart)
{
    CreateDropper();
    GUI::Widget* const unequip = Widget("Unequip", "ZoneWidget");
    Widget("Line");
    Run("Bag:RegisterUnequipDropZone(Unequip) Bag:RegisterExchangeGood('Line', Line)"
        " Bag:SetExchangeItem('Line', true, {id = 71, typeId = 701}, 1)");
    GUI::Widget* const line = root->GetContent().Find("Line");
    HoldOver(*line, unequip);
    EXPECT_TRUE(Dragged().IsFromExchange());
    EXPECT_FALSE(Dragged().IsUnequip()) << "an exchange line is a transaction good";
    ReleaseAll(*line);
    // The flag belongs to one drag and is cleared by the release; otherwise the next good would be
    // taken for an exchange line.
    EXPECT_FALSE(Dragged().IsFromExchange());

    GUI::Widget* const good = BagGoodWith("Worn", kHelmet);
    HoldOver(*good, unequip);
    EXPECT_TRUE(Dragged().IsUnequip());
    ReleaseAll(*good);

    // A hover without a grabbed good only logs.
    DraggedGood lonely(bag->GetDraggedGood()->GetWidget());
    TST::LogCapture capture;
    bag->GetDragAndDropper()->GetDropZones()[0]->DisplayAsHovered(true, &lonely);
    EXPECT_TRUE(capture.Contains("No grabbed good for DraggedItem DraggableItem ! Should not happen!", "ERROR",
                                 "Quarrow.Arbor.Client"));
}

TEST_F(BagTest, SlotsAndGoodsByName)
{
    CreateDropper();
    Widget("First");
    Widget("Second");
    // Unknown names do nothing, without an error.
    Run("Bag:SetSlotItem('Nowhere', {id = 1}) Bag:EmptySlotItem('Nowhere') Bag:GrabOutSlotItem('Nowhere')"
        " Bag:SetBagItem('Nowhere', true, true, true, {}) Bag:DropItemInSlot('Nowhere')");

    Run("Bag:RegisterBagGood('Same', First) Bag:RegisterBagGood('Same', Second)");
    // Registering a name again replaces the widget instead of keeping the first, and slots below
    // behave the same way.
    EXPECT_EQ(bag->FindBagGood("Same")->GetWidget()->GetName(), "Second");

    // Lua numbers are cut to whole ids, not rounded: 3.7 becomes 3 and 4.2 becomes 4.
    Run("Bag:RegisterSlot('S', First) Bag:RegisterSlot('S', Second) Bag:SetSlotPart('S', 'Head', 3.7, 4.2)");
    SlotGood* const slot = bag->GetSlotManager()->FindSlot("S");
    EXPECT_EQ(slot->GetWidget()->GetName(), "Second");
    EXPECT_EQ(slot->GetSlotTypeId(), 3u);
    EXPECT_EQ(slot->GetSlotId(), 4u);

    // Without a slot panel a drop into the slots does nothing.
    Run("Bag:SetBagItem('Same', true, false, false, " + std::string(kHelmet) + ") Bag:DropItemInSlot('Same')");
    EXPECT_EQ(TakeLog(), "");

    // Deleting an equipped item empties its slot as not moved.
    Run("Bag:SetSlotItem('S', {id = 2^33 + 5, typeId = 9}) Bag:DeleteItem(5, 2)");
    EXPECT_EQ(TakeLog(), "GrabOutEquippedSlotCallback({id=8589934597,slotId=4,slotTypeId=3,typeId=9},false);");
    EXPECT_FALSE(slot->HasItem());
}

// The selection is kept as a name, not as a good. An unknown name is therefore stored all the
// same, and the good selected before loses its frame.
TEST_F(BagTest, SelectingAnUnknownGoodStillUnselectsTheCurrentOne)
{
    CreateDropper();
    GUI::Widget* const first = BagGoodWith("First", kHelmet);
    Run("Bag:SetBagItemSelected('First', true)");
    EXPECT_TRUE(bag->FindBagGood("First")->IsSelected());
    EXPECT_EQ(TextureSet(first->Find("selectedFrame")), "SELECTED");
    Run("Bag:SetBagItemSelected('Nobody', true)");
    EXPECT_FALSE(bag->FindBagGood("First")->IsSelected());
    EXPECT_EQ(TextureSet(first->Find("selectedFrame")), "NOT_SELECTED");
    EXPECT_EQ(bag->GetSelectedItem(), "Nobody");
}

// A mail zone counts as full until the script sets _postalIsFull to false, so a missing field
// refuses the good.
TEST_F(BagTest, TheMailTakesGoodsOnlyOnceOpened)
{
    CreateDropper();
    GUI::Widget* const mail = Widget("Mail", "ZoneWidget");
    Widget("Attachment");
    Run("Bag:RegisterPostalDropZone(Mail) Bag:RegisterPostalGood('Attachment', Attachment)");
    GUI::Widget* const good = BagGoodWith("Letter", kHelmet);
    HoldOver(*good, mail);
    EXPECT_FALSE(Dragged().IsDroppable()) << "no _postalIsFull: full";
    ReleaseAll(*good);
    Run("Bag._postalIsFull = false");
    Drag(*good, mail);
    EXPECT_EQ(TakeLog(), "PostalDropInCallback({id=11,quality=0,quantity=1,typeId=101});");
    Run("Bag:GrabOutItemFromPostal('Attachment', 1)");
    // Taking the attachment out leaves the line in place and shows the empty picture, Transparent.
    EXPECT_EQ(Picture(root->GetContent().Find("Attachment")->Find("itemFrame")), "Transparent");
}

// Where the error goes depends on who started the call. In a drag there is no script above to
// catch it, so it is logged and the drag still ends; in a call made by a script it is raised to
// that script.
TEST_F(BagTest, ACallbackRaisingOnAReleaseIsReportedAndTheNextDragWorks)
{
    CreateDropper();
    GUI::Widget* const trash = Widget("Trash", "ZoneWidget");
    Run("Bag:RegisterTrashDropZone(Trash)\n"
        "function Bag.DropInTrashCallback(typeId, id) record('Trash', id) error('refused by the script') end");
    GUI::Widget* const good = BagGoodWith("Junk", kHelmet);
    {
        TST::LogCapture capture;
        Drag(*good, trash);
        EXPECT_NE(capture.Dump().find("refused by the script"), std::string::npos) << capture.Dump();
    }
    EXPECT_EQ(TakeLog(), "Trash(11);");
    // If the drag were left open by the error, the next press could not start a new one.
    EXPECT_FALSE(bag->GetDragAndDropper()->IsDragging());
    Drag(*good, trash);
    EXPECT_EQ(TakeLog(), "Trash(11);");

    // From the bag's own function the error reaches the script.
    SlotPanel();
    // The slot panel exists by now, so DropItemInSlot gets as far as the callback, and the error
    // has to come out of the outer Lua call.
    Run("function Bag.DropInSlotCallback() error('no binding today') end");
    EXPECT_NE(Fail("Bag:DropItemInSlot('Junk')").find("no binding today"), std::string::npos);
}

} // namespace
