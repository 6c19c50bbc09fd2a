#pragma once

#include <cstdint>
#include <vector>

#include <boost/signals2/connection.hpp>

namespace GUI {

class Widget;

// A widget the player may pick up; game code derives its own.
class DraggableWidget
{
public:
    explicit DraggableWidget(Widget* widget = nullptr) : widget(widget) {}
    virtual ~DraggableWidget() = default;
    // After a successful drop of what this source carried.
    virtual void OnDropped() = 0;
    // Asked before a drag starts and before each motion step.
    virtual bool CanBeDragged() = 0;

    Widget* GetWidget() const { return widget; }
    void SetWidget(Widget* value) { widget = value; }

private:
    Widget* widget;
};

// The one widget that follows the mouse during a drag, collapsed otherwise.
class DraggedItem
{
public:
    explicit DraggedItem(Widget* widget = nullptr) : widget(widget) {}
    virtual ~DraggedItem() = default;
    // Takes over what the source carries (its image, its object).
    virtual void StartDrag(DraggableWidget* source) = 0;
    // The widget's own enabled flag, as the program's.
    virtual void SetEnabled(bool value);

    Widget* GetWidget() const { return widget; }
    void SetWidget(Widget* value) { widget = value; }

private:
    Widget* widget;
};

// A place that may take the item; its widget's hover says the mouse is over it.
class DropZone
{
public:
    explicit DropZone(Widget* widget = nullptr) : widget(widget) {}
    virtual ~DropZone() = default;
    virtual bool CanBeDroppedIn(DraggedItem*) { return true; }
    virtual void Drop(DraggedItem*, DraggableWidget*) {}
    virtual void DisplayAsHovered(bool, DraggedItem*) {}

    uint32_t GetPriority() const { return priority; }
    // Wins over the zones of the default priority where they overlap.
    void SetHighPriority() { priority = 2; }
    Widget* GetWidget() const { return widget; }

private:
    uint32_t priority = 1;
    Widget* widget;
};

// Watches the mouse signals of the registered draggables, carries the item
// and hands it to the best zone under the mouse on release. Owns none of
// them; it forgets a draggable or zone whose widget is destroyed, and once
// the item's widget is gone it ignores presses and motion. Its connections
// end with it.
class DragAndDropper
{
public:
    explicit DragAndDropper(DraggedItem* item);
    virtual ~DragAndDropper();
    DragAndDropper(const DragAndDropper&) = delete;
    DragAndDropper& operator=(const DragAndDropper&) = delete;

    // Registering the same widget twice connects its signals twice.
    void AddDraggable(DraggableWidget* draggable);
    void AddDropZone(DropZone* zone);

    void OnPressed(DraggableWidget* draggable);
    void OnDrag(DraggableWidget* draggable, int32_t dx, int32_t dy);
    void Drop();
    // Ends the drag without dropping; the item stays where it is.
    void StopDragging();

    DraggedItem* GetItem() const { return item; }
    DraggableWidget* GetSource() const { return source; }
    DropZone* GetCurrentZone() const { return currentZone; }
    const std::vector<DraggableWidget*>& GetDraggables() const { return draggables; }
    const std::vector<DropZone*>& GetDropZones() const { return zones; }
    bool IsDragging() const { return dragging; }
    bool HasMoved() const { return moved; }

private:
    void OnItemWidgetDestroyed();
    void ForgetDraggable(DraggableWidget* draggable);
    void ForgetZone(DropZone* zone);

    std::vector<DraggableWidget*> draggables;
    DraggableWidget* source = nullptr;
    DraggedItem* item;
    std::vector<DropZone*> zones;
    DropZone* currentZone = nullptr;
    bool dragging = false;
    bool moved = false;
    // The item's widget as it was at construction; null once destroyed.
    Widget* itemWidget = nullptr;
    std::vector<boost::signals2::scoped_connection> connections;
};

} // namespace GUI
