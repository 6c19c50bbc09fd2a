#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "library/dev/src/gui/DragAndDropper.h"
#include "platform/luaplus/LuaObject.h"

namespace GUI {
class Frame;
}

namespace Arbor {
namespace Client {

class DraggableGood;
class ExchangeGood;
class PostalGood;
class SlotGood;

// The places of the inventory screens a dragged good can be dropped on. A
// zone never changes the server-side inventory: it updates what is certain
// and calls a callback of the bag's table (`owner`), which sends the request.
// The driver's entries report a Lua error themselves; the *Good entries the
// bag's Lua functions use let it reach their Lua caller.

// The equipment slots, by the part they take.
class SlotDropZone : public GUI::DropZone
{
public:
    SlotDropZone(GUI::Widget* widget, const LuaPlus::LuaObject& owner);

    bool CanBeDroppedIn(GUI::DraggedItem* item) override;
    void Drop(GUI::DraggedItem* item, GUI::DraggableWidget* grabbed) override;
    void DisplayAsHovered(bool hovered, GUI::DraggedItem* item) override;

    void DropGood(DraggableGood* good);
    std::map<std::string, SlotGood*>& Parts() { return parts; }

private:
    SlotGood* TargetOf(const DraggableGood* good) const;

    LuaPlus::LuaObject owner;
    std::map<std::string, SlotGood*> parts;
};

// The bag itself: an equipped item dropped here is taken off.
class UnequipDropZone : public GUI::DropZone
{
public:
    using DropZone::DropZone;

    bool CanBeDroppedIn(GUI::DraggedItem*) override { return true; }
    void Drop(GUI::DraggedItem* item, GUI::DraggableWidget* grabbed) override;
    void DisplayAsHovered(bool hovered, GUI::DraggedItem* item) override;
};

// The dustbin; what cannot be sold cannot be thrown away either.
class TrashDropZone : public GUI::DropZone
{
public:
    TrashDropZone(GUI::Widget* widget, const LuaPlus::LuaObject& owner);

    bool CanBeDroppedIn(GUI::DraggedItem* item) override;
    void Drop(GUI::DraggedItem* item, GUI::DraggableWidget* grabbed) override;
    void DisplayAsHovered(bool hovered, GUI::DraggedItem* item) override;

private:
    LuaPlus::LuaObject owner;
    GUI::Frame* trashFrame = nullptr;
};

// The player's side of an exchange offer.
class ExchangeDropZone : public GUI::DropZone
{
public:
    ExchangeDropZone(GUI::Widget* widget, const LuaPlus::LuaObject& owner);

    bool CanBeDroppedIn(GUI::DraggedItem* item) override;
    void Drop(GUI::DraggedItem* item, GUI::DraggableWidget* grabbed) override;
    void DisplayAsHovered(bool hovered, GUI::DraggedItem* item) override;

    void DropGood(DraggableGood* good);
    // The quantity the player chose: added to the line of the same item, else
    // to the first empty line.
    void DropIn(DraggableGood* good, int64_t id, int32_t quantity);
    std::map<std::string, ExchangeGood*>& Goods() { return goods; }

private:
    LuaPlus::LuaObject owner;
    std::map<std::string, ExchangeGood*> goods;
};

// The health bar: health items are used at once.
class HealthDropZone : public GUI::DropZone
{
public:
    HealthDropZone(GUI::Widget* widget, const LuaPlus::LuaObject& owner);

    bool CanBeDroppedIn(GUI::DraggedItem* item) override;
    void Drop(GUI::DraggedItem* item, GUI::DraggableWidget* grabbed) override;

private:
    LuaPlus::LuaObject owner;
};

// The attachments of a mail.
class PostalDropZone : public GUI::DropZone
{
public:
    PostalDropZone(GUI::Widget* widget, const LuaPlus::LuaObject& owner);

    bool CanBeDroppedIn(GUI::DraggedItem* item) override;
    void Drop(GUI::DraggedItem* item, GUI::DraggableWidget* grabbed) override;
    void DisplayAsHovered(bool hovered, GUI::DraggedItem* item) override;

    void DropGood(DraggableGood* good);
    void DropIn(DraggableGood* good, int32_t quantity);
    std::map<std::string, PostalGood*>& Goods() { return goods; }

private:
    LuaPlus::LuaObject owner;
    std::map<std::string, PostalGood*> goods;
};

// The auction house.
class AuctionsDropZone : public GUI::DropZone
{
public:
    AuctionsDropZone(GUI::Widget* widget, const LuaPlus::LuaObject& owner);

    bool CanBeDroppedIn(GUI::DraggedItem* item) override;
    void Drop(GUI::DraggedItem* item, GUI::DraggableWidget* grabbed) override;

private:
    LuaPlus::LuaObject owner;
};

} // namespace Client
} // namespace Arbor
