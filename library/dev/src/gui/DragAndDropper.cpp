/*
 * Runs the drag of one item widget from draggable widgets to drop zones, driven by widget signals.
 * A press places and shows the item, drag signals move it and choose the zone under the mouse, and
 * both release and the stop signal end in Drop. Calls to items, zones and sources may destroy
 * widgets along the way. The destroyed signals then clear the matching pointers, which is why the
 * steps test them again after such calls.
 */
#include "library/dev/src/gui/DragAndDropper.h"

#include <algorithm>
#include <functional>

#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLVocabulary.h"

namespace GUI {

void DraggedItem::SetEnabled(bool value)
{
    if (widget)
        widget->SetEnabled(value);
}

DragAndDropper::DragAndDropper(DraggedItem* item) : item(item)
{
    // A null item leaves this null as well, so the later tests of itemWidget also cover the uses
    // of item.
    itemWidget = item ? item->GetWidget() : nullptr;
    // The item shows only while a drag runs; a screen loads it visible.
    if (itemWidget)
        itemWidget->SetCollapsed(true);
    if (itemWidget)
        connections.emplace_back(itemWidget->Connect(XMLVocabulary::Get().destroyedSignal,
                                                     std::function<void()>([this] { OnItemWidgetDestroyed(); })));
}

// The scoped connections go first: no widget reaches a freed dropper.
DragAndDropper::~DragAndDropper() = default;

// The handlers capture the bare pointer, so the draggable must stay valid as long as its widget
// can signal. One without a widget is listed but never starts a drag.
void DragAndDropper::AddDraggable(DraggableWidget* draggable)
{
    if (!draggable)
        return;
    if (Widget* const widget = draggable->GetWidget()) {
        const XMLVocabulary& words = XMLVocabulary::Get();
        connections.emplace_back(widget->ConnectXYMouseButton(
            words.dragSignal,
            [this, draggable](Widget*, int32_t dx, int32_t dy, int32_t) { OnDrag(draggable, dx, dy); }));
        connections.emplace_back(widget->ConnectXYMouseButton(
            words.pressedSignal, [this, draggable](Widget*, int32_t, int32_t, int32_t) { OnPressed(draggable); }));
        connections.emplace_back(
            widget->ConnectXYMouseButton(words.releasedSignal, [this](Widget*, int32_t, int32_t, int32_t) { Drop(); }));
        // Release and stop may both arrive for one drag; the second Drop returns early because
        // dragging is already false.
        connections.emplace_back(
            widget->Connect(words.stopDraggingSignal, std::function<void()>([this] { Drop(); })));
        connections.emplace_back(widget->Connect(
            words.destroyedSignal, std::function<void()>([this, draggable] { ForgetDraggable(draggable); })));
    }
    draggables.push_back(draggable);
}

void DragAndDropper::AddDropZone(DropZone* zone)
{
    if (!zone)
        return;
    if (Widget* const widget = zone->GetWidget())
        connections.emplace_back(widget->Connect(XMLVocabulary::Get().destroyedSignal,
                                                 std::function<void()>([this, zone] { ForgetZone(zone); })));
    zones.push_back(zone);
}

void DragAndDropper::OnPressed(DraggableWidget* draggable)
{
    Widget* const from = draggable ? draggable->GetWidget() : nullptr;
    if (!itemWidget || !from || !draggable->CanBeDragged())
        return;
    source = draggable;
    // Screen rectangles are refreshed by the getters when stale.
    itemWidget->SetPosition(from->GlobalPositionX(), from->GlobalPositionY());
    item->StartDrag(draggable);
    // StartDrag may have destroyed the item's widget, and then no drag begins.
    if (!itemWidget)
        return;
    itemWidget->SetCollapsed(false);
    itemWidget->BringToTop();
    dragging = true;
    // A press and release without movement only hides the item again; no zone or source is told.
    moved = false;
}

void DragAndDropper::OnDrag(DraggableWidget* draggable, int32_t dx, int32_t dy)
{
    if (!itemWidget || !draggable || !draggable->CanBeDragged())
        return;
    itemWidget->Translate(dx, dy);

    DropZone* best = nullptr;
    for (DropZone* const zone : zones) {
        const Widget* const widget = zone->GetWidget();
        // The comparison starts at 0 and is strict, so a zone needs a priority of at least 1 and
        // the earlier one wins a tie. Hovered zones with 1, 3 and 3 give the second.
        if (widget && widget->IsHovered() && zone->GetPriority() > (best ? best->GetPriority() : 0))
            best = zone;
    }
    if (best != currentZone) {
        DropZone* const old = currentZone;
        // Set before the zones are told, so that a zone destroyed by the first call can still
        // clear it. The test before the second call then skips a zone that is gone.
        currentZone = best;
        if (old)
            old->DisplayAsHovered(false, item);
        if (best && currentZone == best)
            best->DisplayAsHovered(true, item);
    }
    if (!itemWidget)
        return;
    // The enabled state shows whether a drop here would be accepted; away from zones the item is
    // disabled.
    item->SetEnabled(currentZone ? currentZone->CanBeDroppedIn(item) : false);
    moved = true;
}

void DragAndDropper::Drop()
{
    if (!item || !itemWidget || !dragging)
        return;
    // A zone or source may destroy the item's widget: each step checks it.
    itemWidget->SetCollapsed(true);
    if (moved && itemWidget) {
        SND::AbstractSound* sound = nullptr;
        if (currentZone && currentZone->CanBeDroppedIn(item)) {
            // Fetched before the drop, because the zone may destroy the item's widget and the
            // sound could then no longer be asked for.
            sound = itemWidget ? itemWidget->DropSound() : nullptr;
            currentZone->Drop(item, source);
            // Tested after the drop, since a source whose widget died in it has been forgotten.
            if (source)
                source->OnDropped();
        } else if (itemWidget) {
            sound = itemWidget->ClickedDisabledSound();
        }
        if (sound)
            if (WindowHandler* const gui = WindowHandler::PeekInstance())
                gui->PlaySound(sound);
        // Undoes the disabled state the last movement may have left, ready for the next drag.
        if (itemWidget)
            item->SetEnabled(true);
        if (DropZone* const zone = currentZone) {
            // Cleared before the call, so the zone is no longer current when it is told.
            currentZone = nullptr;
            zone->DisplayAsHovered(false, item);
        }
        moved = false;
    }
    dragging = false;
}

void DragAndDropper::StopDragging()
{
    SYS_LOG_INFO(logger, "DragAndDropper", "StopDragging");
    dragging = false;
}

void DragAndDropper::OnItemWidgetDestroyed()
{
    StopDragging();
    // From here on presses, movements and drops return at their first test.
    itemWidget = nullptr;
}

void DragAndDropper::ForgetDraggable(DraggableWidget* draggable)
{
    // Removes every entry of the pointer, so a draggable added twice is gone completely.
    draggables.erase(std::remove(draggables.begin(), draggables.end(), draggable), draggables.end());
    if (source == draggable)
        source = nullptr;
}

void DragAndDropper::ForgetZone(DropZone* zone)
{
    zones.erase(std::remove(zones.begin(), zones.end(), zone), zones.end());
    // The zone is not told that it lost the hover, as its widget is being destroyed.
    if (currentZone == zone)
        currentZone = nullptr;
}

} // namespace GUI
