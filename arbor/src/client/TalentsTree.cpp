/*
 * Lets a player drag talents from a tree to active slots, between active slots, or out to
 * deactivate them, and reports the changes to Lua. CreateDragAndDropper has to succeed first,
 * because the Register methods add their zones to the dropper it makes. During a drag SlotDragZone
 * holds a copy of the grabbed talent, and the drop zone under it sets the flags that choose its
 * status picture. A drop then changes the slots' stored talents and calls functions of the table
 * built by RegisterLuaMethods.
 */
#include "arbor/src/client/TalentsTree.h"

#include <lua.hpp>

#include "arbor/src/client/ClientLog.h"
#include "arbor/src/client/ScreenParts.h"
#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/Root.h"
#include "library/dev/src/gui/Widget.h"

namespace Arbor {
namespace Client {

namespace {

const char* const kTalentsDropperName = "TalentsTree";

SlotDragZone* AsDragZone(GUI::DraggedItem* item)
{
    return dynamic_cast<SlotDragZone*>(item);
}

} // namespace

SlotDragZone::SlotDragZone(GUI::Widget* widget) : DraggedItem(widget)
{
    if (!widget)
        return;
    talentFrame = widget->Find<GUI::Frame>("talentFrame");
    dropStatusFrame = widget->Find<GUI::Frame>("dropStatusFrame");
    talentFront = widget->Find<GUI::Widget>("talentFront");
}

void SlotDragZone::StartDrag(GUI::DraggableWidget* grabbed)
{
    source = dynamic_cast<SlotGrabZone*>(grabbed);
    if (!source)
        return;
    talent = source->talent;
    ShowPicture(talentFrame, talent.texture);
}

void SlotDragZone::SetEnabled(bool value)
{
    droppable = value;
    Colour(talentFront, value ? "4400FF00" : "44FF0000");
    // droppable is part of the picture's choice, so turning it off also hides an arrow already
    // shown.
    RefreshStatus();
}

void SlotDragZone::SetSwap(bool value)
{
    swap = value;
    RefreshStatus();
}

void SlotDragZone::SetLearn(bool value)
{
    learn = value;
    RefreshStatus();
}

void SlotDragZone::SetUnlearn(bool value)
{
    unlearn = value;
    RefreshStatus();
}

// The order of the tests is the priority: a refused drop hides every arrow, then swap beats learn
// and learn beats unlearn. With droppable, learn and unlearn true and swap false, the result is
// "Icon_DownArrow_White".
std::string SlotDragZone::StatusPicture() const
{
    if (!droppable)
        return "Transparent";
    if (swap)
        return "TwoArrow_Yellow";
    if (learn)
        return "Icon_DownArrow_White";
    if (unlearn)
        return "Icon_UpArrow_White";
    return "Transparent";
}

void SlotDragZone::RefreshStatus()
{
    ShowPicture(dropStatusFrame, StatusPicture());
}

void ActiveSlotDropZone::Drop(GUI::DraggedItem* item, GUI::DraggableWidget* grabbed)
{
    SlotDragZone* const dragged = AsDragZone(item);
    if (!dragged || !slot)
        return;
    const Talent talent = dragged->GetTalent();
    Reported([this, &talent, grabbed] { DropTalent(talent, grabbed); });
}

// Dragging t2 from slot B onto slot A holding t1 stores t2 in A and reports (A, t2), then stores
// t1 in B and reports (B, t1). A talent from the tree, or an empty target, ends after the first
// report.
void ActiveSlotDropZone::DropTalent(const Talent& dragged, GUI::DraggableWidget* grabbed)
{
    // Read before the slot is overwritten; the empty test and the swap both need the old talent.
    const Talent previous = slot->talent;
    const bool wasEmpty = previous.IsEmpty();
    slot->talent = Talent{std::string(), dragged.texture, dragged.talentId};
    CallOwner(owner, "DropInActiveSlotCallBack", slot->slotName, dragged.talentId);
    ActiveSlotGrabZone* const from = dynamic_cast<ActiveSlotGrabZone*>(grabbed);
    if (!from || wasEmpty)
        return;
    from->talent = Talent{std::string(), previous.texture, previous.talentId};
    CallOwner(owner, "DropInActiveSlotCallBack", from->slotName, previous.talentId);
}

void ActiveSlotDropZone::DisplayAsHovered(bool hovered, GUI::DraggedItem* item)
{
    SlotDragZone* const dragged = AsDragZone(item);
    SlotGrabZone* const source = dragged ? dragged->GetSource() : nullptr;
    if (!source || source == slot)
        return;
    if (source->IsActiveSlot())
        dragged->SetSwap(hovered);
    else
        dragged->SetLearn(hovered);
}

// Refuses only talents taken from the tree, which occupy no active slot to clear. An item of
// another kind is accepted here, and Drop then ignores it unless an ActiveSlotGrabZone was
// grabbed.
bool InactivationDropZone::CanBeDroppedIn(GUI::DraggedItem* item)
{
    SlotDragZone* const dragged = AsDragZone(item);
    return !(dragged && dynamic_cast<TreeSlotGrabZone*>(dragged->GetSource()));
}

void InactivationDropZone::Drop(GUI::DraggedItem*, GUI::DraggableWidget* grabbed)
{
    ActiveSlotGrabZone* const slot = dynamic_cast<ActiveSlotGrabZone*>(grabbed);
    if (!slot)
        return;
    Reported([this, slot] {
        // The scripts are told first, while the slot still holds its talent; it is emptied
        // afterwards.
        CallOwner(owner, "GrabOutActiveSlotCallBack", slot->slotName);
        slot->Empty();
    });
}

void InactivationDropZone::DisplayAsHovered(bool hovered, GUI::DraggedItem* item)
{
    if (SlotDragZone* const dragged = AsDragZone(item))
        dragged->SetUnlearn(hovered);
}

TalentsTree::TalentsTree(const std::string& interfaceDirectory) : interfaceDirectory(interfaceDirectory) {}

TalentsTree::~TalentsTree()
{
    // Runs while the zones and the floating item still exist, since members are destroyed after
    // this body; the dropper was given raw pointers to them.
    ReleaseDropper(root, kTalentsDropperName, dropper);
}

bool TalentsTree::HasDropper(const char* operation) const
{
    if (!dropper)
        SYS_LOG_ERROR(GetLogger(), "TalentsTree", "%s before CreateDragAndDropper: nothing registered", operation);
    return dropper != nullptr;
}

void TalentsTree::CreateDragAndDropper(const ScreenPlace& place)
{
    GUI::Widget* const widget =
        LoadFloatingWidget(place, ScreenPath(interfaceDirectory, "TalentsTreeWindow.ui"), "DraggableTalent");
    // Checked before anything is released: when the window does not load, an earlier dropper and
    // its floating item stay in place.
    if (!widget)
        return;
    // The old dropper was given a pointer to the old floating item, so it goes before that item is
    // replaced, and with the root it was created on.
    ReleaseDropper(root, kTalentsDropperName, dropper);
    dragged = std::make_unique<SlotDragZone>(widget);
    root = place.root;
    dropper = root->CreateDragAndDropper(kTalentsDropperName, dragged.get());
}

void TalentsTree::RegisterInactivationDropZone(GUI::Widget* widget)
{
    if (!HasDropper("RegisterInactivationDropZone"))
        return;
    // The zone copies `table` at this moment, so RegisterLuaMethods has to run before zones are
    // registered for their callbacks to have a target.
    dropZones.push_back(std::make_unique<InactivationDropZone>(widget, table));
    dropper->AddDropZone(dropZones.back().get());
}

void TalentsTree::RegisterTreeSlotGrabZone(const std::string& name, GUI::Widget* widget)
{
    if (!HasDropper("RegisterTreeSlotGrabZone"))
        return;
    auto zone = std::make_unique<TreeSlotGrabZone>(widget, table);
    treeSlots[name] = zone.get();
    dropper->AddDraggable(zone.get());
    grabZones.push_back(std::move(zone));
}

void TalentsTree::RegisterActiveSlotGrabZone(const std::string& name, GUI::Widget* widget)
{
    if (!HasDropper("RegisterActiveSlotGrabZone"))
        return;
    // The named child is what can be grabbed, while the whole widget is the drop target; a missing
    // child registers neither.
    GUI::Widget* const child = widget->Find<GUI::Widget>(name);
    if (!child)
        return;
    auto slot = std::make_unique<ActiveSlotGrabZone>(child, table, name);
    dropper->AddDraggable(slot.get());
    dropZones.push_back(std::make_unique<ActiveSlotDropZone>(widget, table, slot.get()));
    dropper->AddDropZone(dropZones.back().get());
    activeSlots[name] = slot.get();
    grabZones.push_back(std::move(slot));
}

void TalentsTree::SetTreeTalent(const std::string& name, const std::string& state, const std::string& texture)
{
    TreeSlotGrabZone* const slot = FindTreeSlot(name);
    if (!slot)
        return;
    // The slot's name doubles as the talent id, so dropping from tree slot "x" reports "x" as the
    // talent.
    slot->talent = Talent{state, texture, name};
    Collapse(slot->GetWidget(), false);
}

void TalentsTree::SetActiveTalent(const std::string& name, const std::string& texture, const std::string& talentId)
{
    if (ActiveSlotGrabZone* const slot = FindActiveSlot(name))
        slot->talent = Talent{std::string(), texture, talentId};
}

void TalentsTree::EmptyActiveSlot(const std::string& name)
{
    if (ActiveSlotGrabZone* const slot = FindActiveSlot(name))
        slot->Empty();
}

ActiveSlotGrabZone* TalentsTree::FindActiveSlot(const std::string& name) const
{
    const auto found = activeSlots.find(name);
    return found == activeSlots.end() ? nullptr : found->second;
}

TreeSlotGrabZone* TalentsTree::FindTreeSlot(const std::string& name) const
{
    const auto found = treeSlots.find(name);
    return found == treeSlots.end() ? nullptr : found->second;
}

namespace {

int CreateTalentsDropperLua(TalentsTree& tree, lua_State* L)
{
    tree.CreateDragAndDropper(ScreenPlaceArgument(L, 2));
    return 0;
}

int RegisterInactivationDropZoneLua(TalentsTree& tree, lua_State* L)
{
    tree.RegisterInactivationDropZone(WidgetArgument(L, 2));
    return 0;
}

// One Lua wrapper for both kinds of slot: the method is a template argument, so each instantiation
// is a plain function that can be registered.
template <void (TalentsTree::*Register)(const std::string&, GUI::Widget*)>
int RegisterTalentSlotLua(TalentsTree& tree, lua_State* L)
{
    const std::string name = StringArgument(L, 2);
    (tree.*Register)(name, WidgetArgument(L, 3));
    return 0;
}

// Arguments 3 and 4 follow the chosen method's own order: state and texture for SetTreeTalent,
// texture and talent id for SetActiveTalent.
template <void (TalentsTree::*Set)(const std::string&, const std::string&, const std::string&)>
int SetTalentLua(TalentsTree& tree, lua_State* L)
{
    const std::string name = StringArgument(L, 2);
    const std::string first = StringArgument(L, 3);
    const std::string second = StringArgument(L, 4);
    (tree.*Set)(name, first, second);
    return 0;
}

int EmptyActiveSlotLua(TalentsTree& tree, lua_State* L)
{
    tree.EmptyActiveSlot(StringArgument(L, 2));
    return 0;
}

} // namespace

void TalentsTree::RegisterLuaMethods(LuaPlus::LuaObject& parent)
{
    table = parent.CreateTable("TalentsTree");
    LuaPlus::BindObject(table, this);
    // Null on purpose: it gives the registrations the type TalentsTree, not an instance, which
    // BindObject has just tied to the table.
    TalentsTree* const self = nullptr;
    table.RegisterObjectFunctor("CreateDragAndDropper", self, &CreateTalentsDropperLua);
    table.RegisterObjectFunctor("RegisterInactivationDropZone", self, &RegisterInactivationDropZoneLua);
    table.RegisterObjectFunctor("RegisterTreeSlotGrabZone", self,
                                &RegisterTalentSlotLua<&TalentsTree::RegisterTreeSlotGrabZone>);
    table.RegisterObjectFunctor("RegisterActiveSlotGrabZone", self,
                                &RegisterTalentSlotLua<&TalentsTree::RegisterActiveSlotGrabZone>);
    table.RegisterObjectFunctor("SetTreeTalent", self, &SetTalentLua<&TalentsTree::SetTreeTalent>);
    table.RegisterObjectFunctor("SetActiveTalent", self, &SetTalentLua<&TalentsTree::SetActiveTalent>);
    table.RegisterObjectFunctor("EmptyActiveSlot", self, &EmptyActiveSlotLua);
}

} // namespace Client
} // namespace Arbor
