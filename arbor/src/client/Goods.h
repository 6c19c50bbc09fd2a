#pragma once

#include <cstdint>
#include <string>

#include "arbor/src/client/BagItemWidget.h"
#include "library/dev/src/gui/DragAndDropper.h"
#include "platform/luaplus/LuaObject.h"

namespace Arbor {
namespace Client {

// An item place the player can drag from: the item view and the drag side
// over one widget. `owner` is the Lua table of the screen whose callbacks
// the good calls.
class DraggableGood : public GUI::DraggableWidget, public BagItemWidget
{
public:
    DraggableGood(GUI::Widget* widget, const LuaPlus::LuaObject& owner, const std::string& name = std::string());

    bool CanBeDragged() override { return HasItem(); }
    virtual bool IsTransactionGood() const = 0;
    virtual bool IsBagGood() const = 0;
    virtual bool CanGoToSlot() const = 0;
    virtual bool CanBeTraded() const = 0;
    virtual bool CanGoToPostal() const { return false; }
    virtual bool IsEquippable() const = 0;
    virtual bool IsFrontShown() const { return frontShown; }

    using BagItemWidget::SetItem;
    void SetItem(bool front, const BagItem& shown);
    void Clear() override;

    int32_t GetBonusSum() const { return bonusSum; }
    void SetBonusSum(int32_t value) { bonusSum = value; }
    const LuaPlus::LuaObject& GetOwner() const { return owner; }

protected:
    // {id, typeId, quality, quantity} of the item with the given quantity.
    LuaPlus::LuaObject ItemTable(int64_t id, int32_t quantity) const;

    int32_t bonusSum = 0;
    LuaPlus::LuaObject owner;
    bool frontShown = false;
    GUI::Widget* itemFront = nullptr;
};

// An equipment slot; empty it shows the silhouette of its part.
class SlotGood : public DraggableGood
{
public:
    SlotGood(GUI::Widget* widget, const LuaPlus::LuaObject& owner, const std::string& name = std::string());

    void OnDropped() override {}
    bool IsTransactionGood() const override { return false; }
    bool IsBagGood() const override { return false; }
    bool CanGoToSlot() const override { return false; }
    bool CanBeTraded() const override { return false; }
    bool IsEquippable() const override { return true; }
    virtual void RefreshQuality();

    void SetSlotPart(const std::string& part, uint32_t typeId, uint32_t id);
    // The item takes the slot's part.
    void SetItem(const BagItem& shown);
    void Clear() override;
    // "GrabOutEquippedSlotCallback", then the slot is emptied; `moved` is
    // false when the item was deleted.
    void GrabOut(bool moved);
    void RefreshSlotFrame();

    const std::string& GetPartName() const { return partName; }
    uint32_t GetSlotTypeId() const { return slotTypeId; }
    uint32_t GetSlotId() const { return slotId; }

private:
    std::string partName;
    uint32_t slotTypeId = 0;
    uint32_t slotId = 0;
    GUI::Frame* slotFrame = nullptr;
};

// An item of the player's bag.
class BagGood : public DraggableGood
{
public:
    BagGood(GUI::Widget* widget, const LuaPlus::LuaObject& owner, const std::string& name = std::string());

    void OnDropped() override {}
    bool IsTransactionGood() const override { return false; }
    bool IsBagGood() const override { return true; }
    bool CanGoToSlot() const override { return true; }
    bool CanBeTraded() const override;
    bool CanGoToPostal() const override;
    bool IsEquippable() const override { return equippable; }

    using DraggableGood::SetItem;
    void SetItem(bool isEquippable, bool isSelected, bool front, const BagItem& shown);
    void RefreshEquipped();
    void Clear() override;

private:
    bool equippable = false;
    GUI::Frame* boundFrame = nullptr;
    GUI::Frame* equippedFrame = nullptr;
};

// A line of an exchange offer.
class ExchangeGood : public DraggableGood
{
public:
    using DraggableGood::DraggableGood;

    void OnDropped() override;
    bool IsTransactionGood() const override { return true; }
    bool IsBagGood() const override { return false; }
    bool CanGoToSlot() const override { return false; }
    bool CanBeTraded() const override { return false; }
    bool IsEquippable() const override { return false; }

    void GrabOut(int64_t id, int32_t quantity);
    void Clear() override;
    // OnDropped without the driver's error report.
    void DropOut();
};

// A mail attachment.
class PostalGood : public DraggableGood
{
public:
    using DraggableGood::DraggableGood;

    void OnDropped() override;
    bool IsTransactionGood() const override { return true; }
    bool IsBagGood() const override { return false; }
    bool CanGoToSlot() const override { return false; }
    bool CanBeTraded() const override { return true; }
    bool IsEquippable() const override { return false; }

    void GrabOut(int32_t quantity);
    void DropOut();
};

// The floating item of the bag screen ("DraggableItem"): the grabbed good's
// picture, green over a zone that takes it, red elsewhere, and a drop-status
// icon the zones choose while it hovers them.
class DraggedGood : public GUI::DraggedItem
{
public:
    enum Comparison : int32_t
    {
        eNoComparison = 0,
        eWorse = 1,
        eBetter = 2,
        eEqual = 3,
    };

    explicit DraggedGood(GUI::Widget* widget);

    void StartDrag(GUI::DraggableWidget* grabbed) override;
    void SetEnabled(bool value) override;

    void SetExclamation(bool value);
    void SetSwap(bool value);
    void SetUnequip(bool value);
    void SetToExchange(bool value);
    void SetFromExchange(bool value);
    void SetToPostal(bool value);
    void SetComparison(int32_t bonus, bool hovered);

    DraggableGood* GetSource() const { return source; }
    bool IsDroppable() const { return droppable; }
    bool IsUnequip() const { return unequip; }
    bool IsFromExchange() const { return fromExchange; }
    bool IsToExchange() const { return toExchange; }
    bool IsToPostal() const { return toPostal; }
    bool IsExclamation() const { return exclamation; }
    int32_t GetComparison() const { return comparison; }
    // The picture the icon shows for the flags.
    std::string StatusPicture() const;

private:
    void RefreshStatus();

    GUI::Frame* itemFrame = nullptr;
    GUI::Frame* dropStatusFrame = nullptr;
    GUI::Widget* itemFront = nullptr;
    GUI::Frame* qualityFrame = nullptr;
    DraggableGood* source = nullptr;
    bool droppable = true;
    bool exclamation = false;
    bool swap = false;
    bool unequip = false;
    bool toExchange = false;
    bool fromExchange = false;
    bool toPostal = false;
    int32_t comparison = eNoComparison;
};

// The source good of a dragged item of the bag screen; null otherwise.
DraggableGood* SourceGood(GUI::DraggedItem* item);

} // namespace Client
} // namespace Arbor
