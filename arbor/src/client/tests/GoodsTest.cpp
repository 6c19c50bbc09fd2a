// The item record, the item view and the goods: quantities, slot frames,
// quality sets, bound frames, the mail flag, grabbing out of exchange lines
// and attachments, and the floating item's drop-status icon.
#include <gtest/gtest.h>

#include <memory>

#include "arbor/src/client/BagItem.h"
#include "arbor/src/client/BagItemWidget.h"
#include "arbor/src/client/Goods.h"
#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/Label.h"
#include "arbor/src/client/tests/support/ScreenTest.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using Arbor::Client::BagGood;
using Arbor::Client::BagItem;
using Arbor::Client::DraggedGood;
using Arbor::Client::ExchangeGood;
using Arbor::Client::PostalGood;
using Arbor::Client::SlotGood;

// The goods under test share one Lua table, Screen, as their owner. Flags and callbacks are set on
// it by Lua chunks after or before a good is built, and the callbacks write to a log that TakeLog
// returns and empties, so a second TakeLog shows just the calls made since the first.
class GoodsTest : public ArborTest::ScreenTest
{
protected:
    GoodsTest()
    {
        // Screen has to exist before Global fetches it. The fetched object refers to that same
        // table, so fields a chunk adds to Screen later are seen by the goods holding owner.
        Run("Screen = {}");
        owner = Global("Screen");
    }
    GUI::Widget* Good(const std::string& name) { return Load("Bag.ui", "GoodWidget", name); }
    // The id 41 and type 7 are the values that reappear in the logged callback tables. The item is
    // left unbound and without a slot part, which later checks depend on.
    static BagItem Item(int32_t quantity, int32_t quality = 0)
    {
        BagItem item;
        item.id = 41;
        item.typeId = 7;
        item.quantity = quantity;
        item.quality = quality;
        item.textureName = "Sword";
        return item;
    }
    bool QuantityShown(GUI::Widget& widget) { return !widget.Find("quantityContainer")->IsSelfCollapsed(); }
    std::string QuantityText(GUI::Widget& widget)
    {
        // The cast is unchecked, so the widget must carry a quantityLabel that really is a Label.
        return static_cast<GUI::Label*>(widget.Find("quantityLabel"))->GetText();
    }

    LuaPlus::LuaObject owner;
};

TEST_F(GoodsTest, ItemsReadFromLuaKeyByKeyAndCopiesDropTheBindingBehaviour)
{
    // 2^40 + 5 is 1099511627781, which does not fit in 32 bits, so the id must be read at full
    // 64-bit width. The fraction of 9.9 is cut off, not rounded up to 10.
    Run("item = {id = 2^40 + 5, typeId = 9.9, quantity = 3, quality = 2, installed = true, isSellable = true,"
        " isBound = true, textureName = 'Sword', slotPart = 'Head'}");
    BagItem item = BagItem::FromLua(Global("item"));
    EXPECT_EQ(item.id, (int64_t(1) << 40) + 5);
    EXPECT_EQ(item.typeId, 9);
    EXPECT_EQ(item.quantity, 3);
    EXPECT_EQ(item.quality, 2);
    EXPECT_TRUE(item.installed && item.isSellable && item.isBound);
    EXPECT_EQ(item.textureName, "Sword");
    EXPECT_EQ(item.slotPart, "Head");

    // Capturing starts after the valid item was read, so the entries checked below belong to the
    // wrong table. A value of the wrong type leaves its field at 0 or empty instead of stopping
    // the read.
    TST::LogCapture capture;
    Run("wrong = {quantity = 'many', textureName = 5, id = {}}");
    const BagItem wrong = BagItem::FromLua(Global("wrong"));
    EXPECT_EQ(wrong.quantity, 0);
    EXPECT_EQ(wrong.id, 0);
    EXPECT_TRUE(wrong.textureName.empty());
    EXPECT_FALSE(capture.Entries().empty()) << "wrong types are reported";

    // A non-zero value is set first; otherwise a copy holding 0 would prove nothing. The other
    // fields must survive the copy.
    item.bindingBehaviour = JavaNET::InventoryService::BindingBehaviour(2);
    const BagItem copy(item);
    EXPECT_EQ(static_cast<int32_t>(copy.bindingBehaviour), 0);
    EXPECT_EQ(copy.id, item.id);
    EXPECT_EQ(copy.slotPart, "Head");
}

TEST_F(GoodsTest, QualityGradesNameTheirTextureSets)
{
    EXPECT_EQ(Arbor::Client::QualityTextureSet(3), "GOLD_QUALITY");
    // Grade 7 has no name, so the bare suffix remains, where grade 3 gives GOLD plus _QUALITY.
    EXPECT_EQ(Arbor::Client::QualityTextureSet(7), "_QUALITY");
    EXPECT_EQ(Arbor::Client::QualityName(5), "PLATINUM");

    GUI::Widget* const widget = Good("g");
    Arbor::Client::BagItemWidget view(widget);
    view.SetItem(Item(1, 3));
    EXPECT_EQ(TextureSet(widget->Find("qualityFrame")), "GOLD_QUALITY");
    EXPECT_EQ(TextureSet(widget->Find("itemBack")), "GOLD_QUALITY");
    EXPECT_EQ(Picture(widget->Find("itemFrame")), "Sword");
    // Moving from a named grade to an unnamed one must replace the old set, not leave GOLD_QUALITY
    // on the frame.
    view.SetItem(Item(1, 7));
    EXPECT_EQ(TextureSet(widget->Find("qualityFrame")), "_QUALITY");
    // Clearing works differently per child: the picture becomes Transparent, the back takes the
    // EMPTY set and the quality frame collapses.
    view.Clear();
    EXPECT_EQ(Picture(widget->Find("itemFrame")), "Transparent");
    EXPECT_EQ(TextureSet(widget->Find("itemBack")), "EMPTY");
    EXPECT_TRUE(widget->Find("qualityFrame")->IsSelfCollapsed());
}

TEST_F(GoodsTest, OnlyAStackOfTwoOrMoreShowsItsQuantity)
{
    GUI::Widget* const widget = Good("g");
    Arbor::Client::BagItemWidget view(widget);
    EXPECT_FALSE(QuantityShown(*widget)) << "collapsed at construction";
    for (const int32_t quantity : {1, 0, -3}) {
        SCOPED_TRACE(quantity);
        // A stack of two is set first so that the container is open. Without it, quantity 1 would
        // pass merely because the constructor had left the container collapsed.
        view.SetItemAndQuantity(Item(2));
        view.SetItemAndQuantity(Item(quantity));
        EXPECT_FALSE(QuantityShown(*widget));
    }
    // The loop ended on -3 with the quantity hidden, so this also shows that the container opens
    // again, at the smallest stack that counts.
    view.SetItemAndQuantity(Item(2));
    EXPECT_TRUE(QuantityShown(*widget));
    EXPECT_EQ(QuantityText(*widget), "2");
}

TEST_F(GoodsTest, AnEmptySlotShowsItsPartAndAFilledOneTheEmptyFrame)
{
    GUI::Widget* const widget = Good("slot");
    SlotGood slot(widget, owner, "slot");
    // The two numbers come back in the grab-out table below: 3 as slotTypeId and 4 as slotId.
    slot.SetSlotPart("Head", 3, 4);
    EXPECT_EQ(TextureSet(widget->Find("slotFrame")), "SlotHead");
    // Item leaves slotPart empty, so the Head read back from the stored item can only have come
    // from the slot.
    slot.SetItem(Item(1));
    EXPECT_EQ(TextureSet(widget->Find("slotFrame")), "SlotEmpty");
    EXPECT_EQ(slot.GetItem()->slotPart, "Head") << "the item takes the slot's part";
    EXPECT_FALSE(widget->Find("itemBack")->IsSelfCollapsed());

    Run("function Screen.GrabOutEquippedSlotCallback(t, moved) record('GrabOut', t, moved) end");
    // The callback gets the item's ids together with the slot's, and the argument true passes
    // through as moved. The slot then empties itself but keeps its part, which is why SlotHead
    // returns without another SetSlotPart.
    slot.GrabOut(true);
    EXPECT_EQ(TakeLog(), "GrabOut({id=41,slotId=4,slotTypeId=3,typeId=7},true);");
    EXPECT_FALSE(slot.HasItem());
    EXPECT_EQ(TextureSet(widget->Find("slotFrame")), "SlotHead");
    EXPECT_TRUE(widget->Find("itemBack")->IsSelfCollapsed());
}

TEST_F(GoodsTest, BagGoodsShowTheBoundFrameOnlyWhenTheScreenAsksAndGoToTheMailOnlyWhenOpened)
{
    GUI::Widget* const widget = Good("bag");
    BagGood good(widget, owner, "bag");
    BagItem bound = Item(1);
    bound.isBound = true;
    const struct
    {
        // The flag is Lua source text. Assigning nil removes the key, so the first row covers a
        // screen that never set it, and that counts as false.
        const char* flag;
        bool shown;
    } rows[] = {{"nil", false}, {"false", false}, {"true", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.flag);
        Run(std::string("Screen._mustShowBoundFrame = ") + row.flag);
        // The item is set again in each round because the frame is checked after SetItem has run
        // with the new flag value.
        good.SetItem(true, false, false, bound);
        EXPECT_EQ(!widget->Find("boundFrame")->IsSelfCollapsed(), row.shown);
    }
    EXPECT_FALSE(good.CanGoToPostal()) << "bound";

    // An unbound item takes the bound one's place, so the answers below turn on _postalIsFull
    // alone. Here a missing flag blocks the mail, unlike _mustShowBoundFrame, where a missing flag
    // just hides the frame. The flag is read at the call: the answer changes with no new SetItem.
    good.SetItem(true, false, false, Item(1));
    EXPECT_TRUE(good.CanBeTraded());
    EXPECT_FALSE(good.CanGoToPostal()) << "no _postalIsFull counts as full";
    Run("Screen._postalIsFull = false");
    EXPECT_TRUE(good.CanGoToPostal());
    Run("Screen._postalIsFull = true");
    EXPECT_FALSE(good.CanGoToPostal());

    BagItem installed = Item(1);
    installed.installed = true;
    good.SetItem(true, true, false, installed);
    EXPECT_FALSE(widget->Find("equippedFrame")->IsSelfCollapsed());
    EXPECT_EQ(TextureSet(widget->Find("selectedFrame")), "SELECTED");
    // Clear collapses the good's own widget, not just the frames inside it.
    good.Clear();
    EXPECT_TRUE(widget->IsSelfCollapsed());
}

TEST_F(GoodsTest, ExchangeLinesDraggedOutGiveBackOneOrAskHowMany)
{
    Run("function Screen.GrabOutExchangeSlotCallback(name, t, q) record('GrabOut', name, t, q) end\n"
        "function Screen.AskForQuantityToRetireCallBack(name) record('Ask', name) end");
    GUI::Widget* const widget = Good("line");
    ExchangeGood line(widget, owner, "line");
    line.SetItem(true, Item(1));
    // With a single piece there is nothing to ask, so the drop gives it back at once. The table's
    // quantity is what stays behind, 1 - 1 = 0, while the amount taken is the separate last
    // argument.
    line.OnDropped();
    EXPECT_EQ(TakeLog(), "GrabOut(line,{id=41,quality=0,quantity=0,typeId=7},1);");
    EXPECT_FALSE(line.HasItem());

    line.SetItem(true, Item(5));
    // For a stack the drop merely asks, by line name. The five pieces stay until GrabOut is called
    // with the chosen amount.
    line.OnDropped();
    EXPECT_EQ(TakeLog(), "Ask(line);");
    EXPECT_EQ(line.GetItem()->quantity, 5);

    // 41 is the id of the item held. Taking 2 of 5 leaves 3, and the line already reports 3 in the
    // table it passes on.
    line.GrabOut(41, 2);
    EXPECT_EQ(TakeLog(), "GrabOut(line,{id=41,quality=0,quantity=3,typeId=7},2);");
    EXPECT_EQ(line.GetItem()->quantity, 3);
    EXPECT_FALSE(widget->Find("itemFront")->IsSelfCollapsed()) << "the line keeps its front";
}

TEST_F(GoodsTest, AttachmentsGrabbedWhollyAreClearedAndInPartKeepTheRestWithoutFront)
{
    Run("function Screen.GrabOutPostalSlotCallback(name, t, q) record('GrabOut', name, t, q) end\n"
        "function Screen.AskForQuantityToDetachCallback(name, t) record('Ask', name, t) end");
    GUI::Widget* const widget = Good("mail");
    PostalGood attachment(widget, owner, "mail");
    attachment.SetItem(true, Item(4));
    // An attachment is grabbed by amount alone, with no id. 4 - 1 leaves 3 and the front
    // collapses, whereas an exchange line keeps its front after a partial grab.
    attachment.GrabOut(1);
    EXPECT_EQ(TakeLog(), "GrabOut(mail,{id=41,quality=0,quantity=3,typeId=7},1);");
    EXPECT_EQ(attachment.GetItem()->quantity, 3);
    EXPECT_TRUE(widget->Find("itemFront")->IsSelfCollapsed());

    // The question for an attachment carries the item table as well as the name, and removes
    // nothing.
    attachment.OnDropped();
    EXPECT_EQ(TakeLog(), "Ask(mail,{id=41,quality=0,quantity=3,typeId=7});");
    // Taking exactly the 3 that remain brings the quantity to 0, which clears the attachment.
    attachment.GrabOut(3);
    EXPECT_EQ(TakeLog(), "GrabOut(mail,{id=41,quality=0,quantity=0,typeId=7},3);");
    EXPECT_FALSE(attachment.HasItem());
}

TEST_F(GoodsTest, TheDropStatusIconFollowsTheFlagsInOrder)
{
    GUI::Widget* const widget = Load("Bag.ui", "DraggableItem", "DraggableItem");
    DraggedGood dragged(widget);
    GUI::Widget* const icon = widget->Find("dropStatusFrame");
    dragged.SetEnabled(false);
    EXPECT_EQ(Picture(icon), "Transparent");
    EXPECT_EQ(widget->Find("itemFront")->GetEnabledColor(), 0x44FF0000u);
    // The exclamation flag is stored even while the item is not droppable: it shows up below once
    // SetEnabled(true) is called, without being set again.
    dragged.SetExclamation(true);
    EXPECT_EQ(Picture(icon), "Transparent") << "not droppable wins";
    dragged.SetEnabled(true);
    EXPECT_EQ(widget->Find("itemFront")->GetEnabledColor(), 0x4400FF00u);
    EXPECT_EQ(Picture(icon), "Icon_Exclamation");
    // A flag is lowered before the next one is raised, so the icon seen belongs to the flag just
    // set.
    dragged.SetExclamation(false);
    dragged.SetSwap(true);
    EXPECT_EQ(Picture(icon), "TwoArrow_Yellow");
    dragged.SetSwap(false);
    const struct
    {
        int32_t bonus;
        const char* picture;
    } comparisons[] = {{2, "Icon_UpArrow_Green"}, {-1, "Icon_DownArrow_Red"}, {0, "Icon_DownArrow_White"}};
    for (const auto& row : comparisons) {
        SCOPED_TRACE(row.bonus);
        // The sign of the bonus picks the arrow: 2 gives green up, -1 red down, and 0 white down.
        // The second argument switches the comparison on.
        dragged.SetComparison(row.bonus, true);
        EXPECT_EQ(Picture(icon), row.picture);
    }
    // A bonus of 5 would give the green arrow if the comparison were showing; the white one seen
    // next belongs to the unequip flag.
    dragged.SetComparison(5, false);
    dragged.SetUnequip(true);
    EXPECT_EQ(Picture(icon), "Icon_UpArrow_White");
    dragged.SetUnequip(false);
    // This is the same picture a zero bonus gives, so the icon alone does not tell the two states
    // apart.
    dragged.SetToExchange(true);
    EXPECT_EQ(Picture(icon), "Icon_DownArrow_White");
    dragged.SetToExchange(false);
    dragged.SetToPostal(true);
    EXPECT_EQ(Picture(icon), "Transparent") << "the mail flag draws nothing";
}

TEST_F(GoodsTest, AMissingChildIsReportedAndSkipped)
{
    // The capture must be in place before the good is built, because the constructor already looks
    // up the children and reports the missing ones.
    TST::LogCapture capture;
    GUI::Widget* const bare = Load("Bag.ui", "ZoneWidget", "bare");
    BagGood good(bare, owner, "bare");
    EXPECT_TRUE(capture.Contains("Widget::Find failed on pattern itemFrame; WidgetName='bare'")) << capture.Dump();
    // A good whose children were not found must still accept an item and a clear; reaching the end
    // without a crash is the check.
    good.SetItem(true, true, true, Item(3));
    good.Clear();
    SUCCEED();
}

} // namespace
