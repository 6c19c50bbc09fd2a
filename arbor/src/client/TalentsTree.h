/*
 * Models a talents screen as grab zones, drop zones and one floating item, with TalentsTree owning
 * them all and exposing itself to Lua. Each grab zone stores the talent it shows; SlotDragZone
 * copies it when a drag starts, and the drop zones write the result back into the active slots.
 * Zones keep the Lua table they call and plain pointers to one another, so their lifetimes hang on
 * TalentsTree's containers.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/gui/DragAndDropper.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

namespace GUI {
class Frame;
class Root;
} // namespace GUI

namespace Arbor {
namespace Client {

struct ScreenPlace;

// A talent as a place shows it; an empty texture or "Transparent" is none.
struct Talent
{
    bool IsEmpty() const { return texture.empty() || texture == "Transparent"; }

    // Read only by TreeSlotGrabZone::CanBeDragged; the active slots store an empty string here.
    std::string state;
    std::string texture;
    // For a tree slot this is the slot's own name, set by TalentsTree::SetTreeTalent.
    std::string talentId;
};

// A place a talent can be grabbed from; `owner` is the table "TalentsTree".
class SlotGrabZone : public GUI::DraggableWidget
{
public:
    SlotGrabZone(GUI::Widget* widget, const LuaPlus::LuaObject& owner) : DraggableWidget(widget), owner(owner) {}

    void OnDropped() override {}
    virtual bool IsActiveSlot() const = 0;
    virtual void Empty() = 0;

    Talent talent;

protected:
    LuaPlus::LuaObject owner;
};

// A talent of the tree: only a learnt one can be taken.
class TreeSlotGrabZone : public SlotGrabZone
{
public:
    using SlotGrabZone::SlotGrabZone;

    // The comparison is exact and case-sensitive, so a talent whose state is "learned" cannot be
    // dragged.
    bool CanBeDragged() override { return !talent.IsEmpty() && talent.state == "Learned"; }
    bool IsActiveSlot() const override { return false; }
    void Empty() override {}
};

// An active slot of the row.
class ActiveSlotGrabZone : public SlotGrabZone
{
public:
    ActiveSlotGrabZone(GUI::Widget* widget, const LuaPlus::LuaObject& owner, const std::string& slotName)
        : SlotGrabZone(widget, owner), slotName(slotName)
    {
    }

    bool CanBeDragged() override { return !talent.IsEmpty(); }
    bool IsActiveSlot() const override { return true; }
    // Changes the texture alone, which is all IsEmpty looks at; talentId keeps its old value until
    // the next talent is stored.
    void Empty() override { talent.texture = "Transparent"; }

    // Sent to the scripts with each callback about this slot, and the key under which TalentsTree
    // finds it.
    const std::string slotName;
};

// The floating talent ("DraggableTalent").
class SlotDragZone : public GUI::DraggedItem
{
public:
    explicit SlotDragZone(GUI::Widget* widget);

    void StartDrag(GUI::DraggableWidget* grabbed) override;
    void SetEnabled(bool value) override;
    // The three flags are independent: setting one does not clear the others, and StatusPicture
    // decides which one shows.
    void SetSwap(bool value);
    void SetLearn(bool value);
    void SetUnlearn(bool value);

    SlotGrabZone* GetSource() const { return source; }
    const Talent& GetTalent() const { return talent; }
    bool IsDroppable() const { return droppable; }
    std::string StatusPicture() const;

private:
    void RefreshStatus();

    GUI::Frame* talentFrame = nullptr;
    GUI::Frame* dropStatusFrame = nullptr;
    GUI::Widget* talentFront = nullptr;
    Talent talent;
    // Not owned; null until a drag starts from a SlotGrabZone.
    SlotGrabZone* source = nullptr;
    bool droppable = true;
    bool swap = false;
    bool learn = false;
    bool unlearn = false;
};

// The drop side of an active slot.
class ActiveSlotDropZone : public GUI::DropZone
{
public:
    ActiveSlotDropZone(GUI::Widget* widget, const LuaPlus::LuaObject& owner, ActiveSlotGrabZone* slot)
        : DropZone(widget), owner(owner), slot(slot)
    {
    }

    // Accepts every drop, whether from the tree or from another slot; DropTalent tells the two
    // apart by what was grabbed.
    bool CanBeDroppedIn(GUI::DraggedItem*) override { return true; }
    void Drop(GUI::DraggedItem* item, GUI::DraggableWidget* grabbed) override;
    void DisplayAsHovered(bool hovered, GUI::DraggedItem* item) override;

private:
    void DropTalent(const Talent& dragged, GUI::DraggableWidget* grabbed);

    LuaPlus::LuaObject owner;
    // Not owned: it lives in TalentsTree::grabZones, and drops write into its talent.
    ActiveSlotGrabZone* slot;
};

// Where an active talent is dropped to deactivate it.
class InactivationDropZone : public GUI::DropZone
{
public:
    InactivationDropZone(GUI::Widget* widget, const LuaPlus::LuaObject& owner) : DropZone(widget), owner(owner) {}

    bool CanBeDroppedIn(GUI::DraggedItem* item) override;
    void Drop(GUI::DraggedItem* item, GUI::DraggableWidget* grabbed) override;
    void DisplayAsHovered(bool hovered, GUI::DraggedItem* item) override;

private:
    LuaPlus::LuaObject owner;
};

// The talents screen's drag and drop and its Lua table "TalentsTree".
class TalentsTree : public virtual LuaPlus::Bound
{
public:
    explicit TalentsTree(const std::string& interfaceDirectory);
    virtual ~TalentsTree();
    TalentsTree(const TalentsTree&) = delete;
    TalentsTree& operator=(const TalentsTree&) = delete;

    void RegisterLuaMethods(LuaPlus::LuaObject& parent);

    void CreateDragAndDropper(const ScreenPlace& place);
    void RegisterInactivationDropZone(GUI::Widget* widget);
    void RegisterTreeSlotGrabZone(const std::string& name, GUI::Widget* widget);
    void RegisterActiveSlotGrabZone(const std::string& name, GUI::Widget* widget);
    void SetTreeTalent(const std::string& name, const std::string& state, const std::string& texture);
    void SetActiveTalent(const std::string& name, const std::string& texture, const std::string& talentId);
    void EmptyActiveSlot(const std::string& name);

    GUI::DragAndDropper* GetDragAndDropper() const { return dropper; }
    SlotDragZone* GetDragZone() const { return dragged.get(); }
    ActiveSlotGrabZone* FindActiveSlot(const std::string& name) const;
    TreeSlotGrabZone* FindTreeSlot(const std::string& name) const;
    const LuaPlus::LuaObject& GetTable() const { return table; }

private:
    bool HasDropper(const char* operation) const;

    std::string interfaceDirectory;
    // For lookup only, as grabZones owns the objects. Registering a name again points the entry at
    // the new slot while the older one stays in grabZones.
    std::map<std::string, ActiveSlotGrabZone*> activeSlots;
    std::map<std::string, TreeSlotGrabZone*> treeSlots;
    LuaPlus::LuaObject table;
    // Null until CreateDragAndDropper succeeds, which is what HasDropper tests.
    GUI::DragAndDropper* dropper = nullptr;
    GUI::Root* root = nullptr;
    std::unique_ptr<SlotDragZone> dragged;
    std::vector<std::unique_ptr<GUI::DraggableWidget>> grabZones;
    // Declared after grabZones so that it is destroyed first: an ActiveSlotDropZone points at a
    // slot held there.
    std::vector<std::unique_ptr<GUI::DropZone>> dropZones;
};

} // namespace Client
} // namespace Arbor
