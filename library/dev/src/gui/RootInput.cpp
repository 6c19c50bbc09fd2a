/*
 * Turns mouse, wheel, keyboard and dropped-file input into calls on the widgets of one root's
 * tree. Update first discards focus and hover that no longer hold, delivers dropped files and
 * then, unless input is locked, serves the focused widget, the keyboard commands and the mouse
 * commands. The hover targets come from searches down from content, while held, heldButton and
 * dragged follow a press until it ends. Slots of widgets may change the tree in the middle of a
 * step, so pointers are checked again after such calls, and OnWidgetRemoved makes the root forget
 * widgets that leave.
 */
#include "library/dev/src/gui/Root.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/Label.h"
#include "library/dev/src/gui/LineEdit.h"
#include "library/dev/src/gui/TabStopLocator.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLVocabulary.h"
#include "library/dev/src/ipt/Command.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/ipt/MouseDevice.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Window.h"
#include "library/dev/src/gui/Container.h"

namespace GUI {

namespace {

using WidgetTest = bool (*)(Widget& widget, int32_t x, int32_t y);

// Children from the last (on top) to the first, each before its parent;
// a widget's children only when it holds the point.
Widget* SearchUnderPoint(Widget& widget, int32_t x, int32_t y, WidgetTest test)
{
    // The search turns back at a parent that does not hold the point, so a child reaching outside
    // its parent's area is not found there.
    if (!widget.IsInsideGlobal(x, y))
        return nullptr;
    if (const std::vector<Widget*>* const children = widget.GetChildren()) {
        for (auto it = children->rbegin(); it != children->rend(); ++it)
            if (Widget* const found = SearchUnderPoint(**it, x, y, test))
                return found;
    }
    return test(widget, x, y) ? &widget : nullptr;
}

bool IsPressableUnder(Widget& widget, int32_t, int32_t)
{
    return widget.IsPressable();
}

bool IsTooltipCandidate(Widget& widget, int32_t, int32_t)
{
    return widget.IsVisible() &&
           (!widget.GetTooltip().empty() || widget.GetUseTooltipConnection() || widget.IsSetAsPressable());
}

bool IsScrollTarget(Widget& widget, int32_t, int32_t)
{
    return widget.IsScrollable() && widget.IsEnabled() && widget.IsVisible();
}

bool TakesDroppedFiles(Widget& widget, int32_t, int32_t)
{
    return widget.CanReceiveDroppedFiles();
}

bool HasTooltip(const Widget& widget)
{
    return !widget.GetTooltip().empty() || widget.GetUseTooltipConnection();
}

bool IsAncestorOf(const Widget* ancestor, const Widget* widget)
{
    // The walk starts at the parent, so a widget is not its own ancestor. ContainsWidget therefore
    // compares with content separately, and SetFocusIfInRoot does not accept content itself.
    for (const Widget* up = widget ? widget->GetParent() : nullptr; up; up = up->GetParent())
        if (up == ancestor)
            return true;
    return false;
}

bool ParentIsVisibleAndEnabled(const Widget& widget)
{
    const Widget* const parent = widget.GetParent();
    return !parent || (parent->IsVisible() && parent->IsEnabled());
}

void CollectPreOrder(Widget& widget, std::vector<Widget*>& found)
{
    found.push_back(&widget);
    if (const std::vector<Widget*>* const children = widget.GetChildren())
        for (Widget* const child : *children)
            CollectPreOrder(*child, found);
}

// Pointers are only compared, never followed: the widget may be gone.
bool TreeHolds(const Widget& top, const Widget* wanted)
{
    if (&top == wanted)
        return true;
    if (const std::vector<Widget*>* const children = top.GetChildren())
        for (const Widget* const child : *children)
            if (TreeHolds(*child, wanted))
                return true;
    return false;
}

bool IsTested(IPT::BinaryCommand* command)
{
    return command && command->FindActivatedControl() != nullptr;
}

// Asking IsActivated matters for its effect as well as its answer: some callers discard the
// result. Use IsTested to look at a command and leave it for a later step.
bool IsTaken(IPT::BinaryCommand* command)
{
    return command && command->IsActivated();
}

// Until fonts measure text, a tooltip line is this many pixels a character.
constexpr uint32_t kTooltipCharacterWidth = 8;
constexpr uint32_t kTooltipLineHeight = 16;
constexpr int32_t kTooltipBelowMouse = 24;

} // namespace

bool Root::ContainsWidget(const Widget* widget) const
{
    return widget && (widget == content.get() || IsAncestorOf(content.get(), widget));
}

// Validation comes first so that the later steps do not act on a widget that can no longer take
// input. Dropped files are delivered before the lock is looked at, so they arrive even while input
// is locked.
void Root::Update()
{
    WindowHandler* const gui = WindowHandler::PeekInstance();
    ValidateFocusAndHover();
    DeliverDroppedFiles(gui ? gui->GetGameWindow() : nullptr);
    const IPT::DeviceManager* const devices = IPT::DeviceManager::PeekInstance();
    if (!devices || devices->IsInputLocked())
        return;
    if (focused && focused->IsVisible())
        focused->HandleFocusedInput();
    if (handleKeyboard && gui && gui->IsGloballyHandlingKeyboard())
        HandleKeyboardCommands();
    if (handleMouse)
        HandleMouseCommands();
}

void Root::ValidateFocusAndHover()
{
    if (focused && !focused->CanBeFocused())
        RemoveFocus();
    bool recompute = false;
    if (pressable) {
        if (!pressable->IsPressable()) {
            recompute = true;
        } else {
            const WidgetRect& rect = pressable->GetGlobalRect();
            // The far edges are exclusive: a widget at x 100 with width 50 covers 100 to 149, and
            // a mouse at 150 asks for a new search. The sums are made in 64 bits, since x plus
            // width could leave the 32-bit range.
            recompute = mouseX < rect.x || int64_t(mouseX) >= int64_t(rect.x) + rect.width || mouseY < rect.y ||
                        int64_t(mouseY) >= int64_t(rect.y) + rect.height;
        }
    }
    if (scrollTarget && !(scrollTarget->IsScrollable() && scrollTarget->IsEnabled() && scrollTarget->IsVisible()))
        recompute = true;
    if (tooltipWidget && (!HasTooltip(*tooltipWidget) || !tooltipWidget->IsVisible()))
        recompute = true;
    if (held && !held->IsPressable()) {
        // Cleared without signals: button -1 emits nothing.
        Widget* const dropped = held;
        held = nullptr;
        heldButton = -1;
        dropped->Release(-1, 0, 0);
    }
    // StopDragging erases from the set and runs a slot that may end other drags. The loop
    // therefore walks a copy and passes over widgets that have left the set meanwhile.
    const std::vector<Widget*> draggedNow(dragged.begin(), dragged.end());
    for (Widget* const widget : draggedNow) {
        if (!dragged.count(widget))
            continue;
        if (!widget->IsSelfVisible() || widget->IsHiddenByExclusiveContent() || !widget->IsSelfEnabled() ||
            !ParentIsVisibleAndEnabled(*widget))
            StopDragging(widget);
    }
    if (recompute)
        UpdateWidgetUnderMouse();
}

void Root::UpdateWidgetUnderMouse()
{
    // Hit tests need the geometry of the layout as it is now.
    content->RecomputeLayoutIfDirty();
    content->UpdateHover(mouseX, mouseY);
    SetPressableWidgetUnderMouse(SearchUnderPoint(*content, mouseX, mouseY, &IsPressableUnder));
    // A pressable widget without a tooltip hides the tooltips below it.
    Widget* const candidate = SearchUnderPoint(*content, mouseX, mouseY, &IsTooltipCandidate);
    SetWidgetWithTooltipUnderMouse(candidate && HasTooltip(*candidate) ? candidate : nullptr);
    // The searches are independent, so the targets may differ: over a button inside a scrollable
    // list, the button can be the pressable widget while the list takes the wheel.
    scrollTarget = SearchUnderPoint(*content, mouseX, mouseY, &IsScrollTarget);
}

void Root::SetPressableWidgetUnderMouse(Widget* widget)
{
    if (widget == pressable)
        return;
    pressable = widget;
    if (widget)
        SYS_LOG_DEBUG(logger, "Root", "New pressable widget under the mouse: %s", widget->GetName().c_str());
    else
        SYS_LOG_DEBUG(logger, "Root", "No pressable widget under the mouse");
}

void Root::UpdateMousePosition()
{
    IPT::DeviceManager* const devices = IPT::DeviceManager::PeekInstance();
    if (!devices)
        return;
    const IPT::MouseDevice& mouse = devices->GetMouse();
    int32_t x = mouse.GetX();
    const int32_t y = mouse.GetY();
    // The stored position is the mirrored one, so mirroring has to come before the comparison and
    // the differences below.
    if (const WindowHandler* const gui = WindowHandler::PeekInstance())
        x = gui->MirrorX(x);
    if (x == mouseX && y == mouseY)
        return;
    // Moving within the same widget starts the delay again, so a tooltip still waiting appears
    // only after the mouse has rested for the full time.
    if (tooltipWidget)
        RestartTooltipCountdown();
    if (!mouse.HasPosition())
        return;
    // Drags are told the movement, not the position, so the differences are taken before mouseX
    // and mouseY are overwritten. Going from (100, 50) to (103, 48) gives 3 and -2.
    const int32_t dx = x - mouseX;
    const int32_t dy = y - mouseY;
    mouseX = x;
    mouseY = y;
    UpdateWidgetUnderMouse();
    if (pressable)
        pressable->EmitMouseMove(mouseX, mouseY);
    const std::vector<Widget*> draggedNow(dragged.begin(), dragged.end());
    for (Widget* const widget : draggedNow)
        if (dragged.count(widget))
            widget->CallXYMouseButton("drag()", dx, dy, 0);
}

// The order matters: a lost press is let go first, then the position is brought up to date, then
// come double click, release and new press, and last the wheel. Hover is searched again after
// steps whose slots may have moved or closed widgets, so each later step works on what is under
// the mouse by then.
void Root::HandleMouseCommands()
{
    WindowHandler* const gui = WindowHandler::PeekInstance();
    if (!gui)
        return;
    using Edge = WindowHandler::eMouseEdge;
    bool anyPressed = false;
    bool anyOn = false;
    bool anyReleased = false;
    for (int32_t button = 0; button < 3; ++button) {
        // The commands are only tested here, because taking them would keep the steps below from
        // seeing them.
        anyPressed = IsTested(gui->GetMouseCommand(button, Edge::ePressed)) || anyPressed;
        anyOn = IsTested(gui->GetMouseCommand(button, Edge::eOn)) || anyOn;
        anyReleased = IsTested(gui->GetMouseCommand(button, Edge::eReleased)) || anyReleased;
    }
    // No button is active any more: let go without a release or a click.
    if (held && !anyPressed && !anyOn && !anyReleased) {
        // MouseButton releases only when its button equals heldButton. Setting heldButton to -1
        // first makes the call with -1 match, and Release then receives -1.
        heldButton = -1;
        MouseButton(nullptr, mouseX, mouseY, -1);
    }
    UpdateMousePosition();
    if (pressable) {
        for (int32_t button = 0; button < 3; ++button) {
            if (!IsTaken(gui->GetMouseCommand(button, Edge::eDoubleClicked)))
                continue;
            // The second press of a double click is a press too, held with its
            // button: its release clicks as the first one's did (the on command
            // taken below would keep the plain press from being seen).
            if (heldButton == -1) {
                MouseButton(pressable, mouseX, mouseY, button);
            } else {
                // A press is already under way. heldButton is kept and the held widget becomes the
                // one under the mouse, without a second Press being sent.
                held = pressable;
                pressable->SetFocused(true);
            }
            // The press or the change of focus may have run a slot that removed the widget, and
            // OnWidgetRemoved then cleared pressable.
            if (pressable) {
                int32_t x = mouseX;
                int32_t y = mouseY;
                pressable->GlobalToLocal(x, y);
                pressable->DoubleClick(button, x, y);
            }
            UpdateWidgetUnderMouse();
            break;
        }
    }
    if (held) {
        for (int32_t button = 0; button < 3; ++button) {
            IPT::BinaryCommand* const released = gui->GetMouseCommand(button, Edge::eReleased);
            if (IsTested(released)) {
                // Releases of other buttons are taken as well but do not end the press: with
                // button 0 held, letting go of button 1 uses up that command and nothing more.
                if (IsTaken(released) && button == heldButton) {
                    MouseButton(nullptr, mouseX, mouseY, button);
                    break;
                }
            } else {
                // The held button's state stays with the GUI.
                IsTaken(gui->GetMouseCommand(button, Edge::eOn));
            }
        }
    }
    if (anyPressed) {
        // The broadcast goes to widgets that are hidden or do not hold the mouse position, with
        // the pressable widget, possibly null, as the original one. It runs before the new press
        // is handled, so a popup closed by its slot is gone when the press is sent.
        std::vector<Widget*> tree;
        CollectPreOrder(*content, tree);
        for (Widget* const widget : tree) {
            // A slot may have closed part of the tree.
            if (!TreeHolds(*content, widget))
                continue;
            if (!widget->IsVisible() || !widget->IsInsideGlobal(mouseX, mouseY))
                widget->CallWithOriginalWidget("pressed_outside()", pressable);
        }
    }
    if (pressable) {
        for (int32_t button = 0; button < 3; ++button) {
            // The command is taken before heldButton is looked at, so a second button pressed
            // during a hold is used up without effect. Two buttons pressed in the same update
            // likewise give one press, that of the lower number, if that press is still held.
            if (!IsTaken(gui->GetMouseCommand(button, Edge::ePressed)) || heldButton != -1 || !pressable)
                continue;
            Widget* const target = pressable;
            if (target->IsSetAsFocusable() && target->IsSelfEnabled() && target->IsSelfVisible() &&
                !target->IsHiddenByExclusiveContent() && ParentIsVisibleAndEnabled(*target))
                SetFocusIfInRoot(target);
            // Moving the focus may have removed or replaced the pressable widget, so the member is
            // read again instead of using target.
            if (pressable)
                MouseButton(pressable, mouseX, mouseY, button);
            UpdateWidgetUnderMouse();
        }
    } else if (anyPressed) {
        // A press where nothing is pressable takes the focus away.
        RemoveFocus();
    }
    if (scrollTarget) {
        IPT::AxisCommand* const scroll = gui->GetScrollCommand();
        const float value = scroll ? scroll->GetValue() : 0.0f;
        if (value != 0.0f) {
            Widget* const target = scrollTarget;
            // The wheel value is rounded to whole steps, halves away from zero: 1.5 becomes 2 and
            // -0.6 becomes -1.
            const int32_t steps = static_cast<int32_t>(std::lround(value));
            if (target->IsSelfEnabled() && target->IsSelfVisible() && !target->IsHiddenByExclusiveContent() &&
                ParentIsVisibleAndEnabled(*target)) {
                int32_t x = mouseX;
                int32_t y = mouseY;
                target->GlobalToLocal(x, y);
                target->CallXYMouseButton("mouse_wheel()", x, y, steps);
            }
            // Scrolling can move other widgets under a mouse that stays still.
            UpdateWidgetUnderMouse();
        }
    }
    if (pressable)
        pressable->UpdateMouseCursor();
}

// Works in two parts: a button equal to heldButton ends the current press, then a visible widget
// starts a new one if no button is held. Passing a null widget therefore only releases. The
// position is global and is converted to the coordinates of the widget that receives the call.
void Root::MouseButton(Widget* widget, int32_t x, int32_t y, int32_t button)
{
    if (held && button == heldButton) {
        Widget* const released = held;
        int32_t localX = x;
        int32_t localY = y;
        released->GlobalToLocal(localX, localY);
        released->Release(button, localX, localY);
        // A slot that deleted the widget has made the root forget it.
        if (held == released)
            StopDragging(released);
        held = nullptr;
        heldButton = -1;
    }
    if (!widget || !widget->IsVisible() || heldButton != -1)
        return;
    held = widget;
    widget->SetFocused(true);
    // A slot run by the focus change may have removed the widget; OnWidgetRemoved then has cleared
    // held, and the pointer must not be used any more.
    if (held != widget)
        return;
    int32_t localX = x;
    int32_t localY = y;
    widget->GlobalToLocal(localX, localY);
    widget->Press(localX, localY, button);
    // The Press slot may have removed, hidden or disabled the widget. Dragging starts only if it
    // is still held, visible and enabled, and heldButton is set last, so a press whose widget was
    // removed leaves no button held.
    if (held && held->IsVisible() && held->IsEnabled())
        dragged.insert(held);
    if (held)
        heldButton = button;
}

void Root::HandleKeyboardCommands()
{
    WindowHandler* const gui = WindowHandler::PeekInstance();
    if (!gui)
        return;
    using Key = WindowHandler::eKeyCommand;
    if (focused && focused->IsVisible()) {
        if (gui->IsGloballyHandlingSpace() && IsTaken(gui->GetKeyCommand(Key::eClick)))
            focused->EmitClick(0);
        else if (IsTaken(gui->GetKeyCommand(Key::eDefault)))
            focused->Call("return_pressed()");
    }
    if (!focused && !gui->IsTabEnabledWhenNoWidgetIsFocused())
        return;
    IPT::BinaryCommand* const next = gui->GetKeyCommand(Key::eNextFocus);
    IPT::BinaryCommand* const previous = gui->GetKeyCommand(Key::ePrevFocus);
    Widget* const before = focused;
    // Tab commands are tested first and taken only if the focus really moved. With a single
    // focusable widget FocusNext comes back to that widget, and the command stays free for others.
    if (IsTested(next)) {
        if (focused)
            FocusNext(focused);
        else
            FocusFirst();
        if (focused != before)
            IsTaken(next);
    } else if (IsTested(previous)) {
        if (focused)
            FocusPrevious(focused);
        else
            FocusFirst();
        if (focused != before)
            IsTaken(previous);
    }
}

// A null widget, or one that cannot be focused, removes the current focus. This differs from
// SetFocusIfInRoot, which ignores a widget that is outside the root or cannot be focused and
// clears the focus only for null.
void Root::SetFocus(Widget* widget)
{
    if (widget && widget->CanBeFocused()) {
        Widget* const previous = focused;
        // The member changes before any widget is told, so that OnChildGrabFocus called for the
        // same widget in the meantime returns at once.
        focused = widget;
        // Hidden and shown since the last update, the widget is still ours
        // but has let go of the keyboard.
        if (previous && previous != widget)
            Widget::MoveFocus(widget, previous);
        else
            widget->SetFocused(true);
        return;
    }
    RemoveFocus();
}

void Root::SetFocusIfInRoot(Widget* widget)
{
    if (!widget) {
        RemoveFocus();
        return;
    }
    if (IsAncestorOf(content.get(), widget) && widget->CanBeFocused())
        SetFocus(widget);
}

void Root::RemoveFocus()
{
    // The member is cleared before the widget is told, so code run by SetFocused already finds the
    // root without focus.
    Widget* const previous = focused;
    focused = nullptr;
    if (previous)
        previous->SetFocused(false);
}

void Root::OnChildGrabFocus(Widget* widget)
{
    if (widget == focused)
        return;
    if (focused)
        focused->SetFocused(false);
    SetFocusIfInRoot(widget);
}

// Lists the focusable widgets in the order Tab visits them. Widgets with a tab stop come first,
// together with the neighbours they name, and the rest follow in tree order. For A, B, C, D in the
// tree, where B alone has a tab stop and names A as next, the result is B, A, C, D.
std::vector<Widget*> Root::BuildTabOrder()
{
    std::vector<Widget*> tree;
    CollectPreOrder(*content, tree);
    std::vector<Widget*> located;
    std::vector<Widget*> others;
    for (Widget* const widget : tree) {
        if (!widget->CanBeFocused())
            continue;
        (widget->GetTabStop() ? located : others).push_back(widget);
    }
    // A null entry means no link, which is also what operator[] creates for a widget not seen
    // before.
    std::map<Widget*, Widget*> previousOf;
    std::map<Widget*, Widget*> nextOf;
    for (Widget* const widget : located) {
        const TabStopLocator& locator = *widget->GetTabStop();
        // Names are looked up among widgets with a tab stop before the others, and the first match
        // in tree order wins. Each match is entered in both maps, so one side naming the other is
        // enough to link two widgets.
        for (const std::vector<Widget*>* group : {&located, &others}) {
            for (Widget* const other : *group) {
                if (previousOf[widget] && nextOf[widget])
                    break;
                if (other == widget)
                    continue;
                if (!previousOf[widget] && !locator.GetPrevious().empty() && other->GetName() == locator.GetPrevious()) {
                    previousOf[widget] = other;
                    nextOf[other] = widget;
                }
                if (!nextOf[widget] && !locator.GetNext().empty() && other->GetName() == locator.GetNext()) {
                    nextOf[widget] = other;
                    previousOf[other] = widget;
                }
            }
        }
    }
    std::vector<Widget*> order;
    std::set<Widget*> appended;
    const auto take = [&](Widget* widget) {
        order.push_back(widget);
        appended.insert(widget);
        // Taken widgets leave both groups, which is what ends the loop below and keeps a widget
        // from being listed twice.
        for (std::vector<Widget*>* group : {&located, &others})
            group->erase(std::remove(group->begin(), group->end(), widget), group->end());
    };
    while (!located.empty()) {
        Widget* const first = located.front();
        Widget* head = first;
        std::set<Widget*> walked{first};
        // Goes back to the start of the chain; the walked set stops it when links form a ring. If
        // A and B each name the other as previous, starting at A makes B the head, and the forward
        // walk takes B, then A, and stops at B.
        while (previousOf[head] && walked.insert(previousOf[head]).second)
            head = previousOf[head];
        for (Widget* widget = head; widget && !appended.count(widget); widget = nextOf[widget])
            take(widget);
        // Links that do not lead back through the first still end its turn.
        if (!appended.count(first))
            take(first);
    }
    // A copy is walked because take erases from others.
    for (Widget* const widget : std::vector<Widget*>(others))
        take(widget);
    return order;
}

// The order is built anew for each step, so it follows changes to the tree. After the last widget
// comes the first; a widget missing from the order, as when it cannot be focused any more, leaves
// the focus alone.
void Root::FocusNext(Widget* widget)
{
    const std::vector<Widget*> order = BuildTabOrder();
    const auto found = std::find(order.begin(), order.end(), widget);
    if (found == order.end())
        return;
    SetFocus(std::next(found) == order.end() ? order.front() : *std::next(found));
}

void Root::FocusPrevious(Widget* widget)
{
    const std::vector<Widget*> order = BuildTabOrder();
    const auto found = std::find(order.begin(), order.end(), widget);
    if (found == order.end())
        return;
    SetFocus(found == order.begin() ? order.back() : *std::prev(found));
}

void Root::FocusFirst()
{
    const std::vector<Widget*> order = BuildTabOrder();
    if (!order.empty())
        SetFocus(order.front());
}

void Root::StartDragging(Widget* widget)
{
    if (widget)
        dragged.insert(widget);
}

void Root::StopDragging(Widget* widget)
{
    if (!widget)
        return;
    // The slot finds the widget already out of the set. It is called even if the widget was not
    // being dragged.
    dragged.erase(widget);
    widget->Call("stop_dragging()");
}

void Root::DeliverDroppedFiles(SYS::Window* window)
{
    if (!window)
        return;
    window->ProcessDroppedFiles([this](SYS::DroppedFileList* drop) -> BL::CbkReturnType {
        // The answer is 0 for a drop that a widget took and 1 for a null drop or one without a
        // receiver.
        return drop && DeliverDrop(*drop) ? 0 : 1;
    });
}

bool Root::DeliverDrop(const SYS::DroppedFileList& drop)
{
    content->RecomputeLayoutIfDirty();
    // The drop brings its own position, which need not be the last mouse position the root has
    // stored.
    Widget* const target = SearchUnderPoint(*content, drop.GetX(), drop.GetY(), &TakesDroppedFiles);
    if (!target)
        return false;
    target->DropFiles(drop.GetFiles());
    return true;
}

void Root::RestartTooltipCountdown()
{
    if (tooltipWidget)
        tooltipCountdown = static_cast<int32_t>(tooltipWidget->GetTooltipDisplayDelayInMs());
}

void Root::SetWidgetWithTooltipUnderMouse(Widget* widget)
{
    if (widget == tooltipWidget)
        return;
    // The old state is saved and the members are updated first, because hiding runs a slot of the
    // previous widget that may lead back into this root.
    Widget* const previous = tooltipWidget;
    const bool wasShown = tooltipShown;
    tooltipWidget = widget;
    if (widget) {
        RestartTooltipCountdown();
        SYS_LOG_DEBUG(logger, "Root", "New widget with tooltip \"%s\" under the mouse: %s",
                      widget->GetTooltip().c_str(), widget->GetName().c_str());
    } else {
        SYS_LOG_DEBUG(logger, "Root", "No widget with tooltip under the mouse");
    }
    if (wasShown && previous) {
        tooltipShown = false;
        HideTooltip(previous);
    }
}

void Root::AdvanceTooltip(float seconds)
{
    if (!tooltipWidget || tooltipShown)
        return;
    const int32_t ms = static_cast<int32_t>(std::lround(seconds * 1000.0f));
    // With a delay of 500 ms and 0.016 s a call, 16 ms go each time: 31 calls leave 4 ms, and the
    // 32nd shows the tooltip. A delay of 0 shows it at the next call.
    if (ms < tooltipCountdown) {
        tooltipCountdown -= ms;
        return;
    }
    tooltipCountdown = 0;
    tooltipShown = true;
    ShowTooltip(tooltipWidget);
}

void Root::ShowTooltip(Widget* widget)
{
    if (!widget)
        return;
    SYS_LOG_DEBUG(logger, "Root", "Showing %s tooltip (%s)", widget->GetName().c_str(), widget->GetTooltip().c_str());
    // A widget with its own show_tooltip() connection draws its tooltip itself; the default box
    // below is not built for it.
    if (widget->HasConnections(XMLVocabulary::ePlain, "show_tooltip()")) {
        widget->Call("show_tooltip()");
        return;
    }
    DeleteTooltipBox();
    const std::string& text = widget->GetTooltip();
    // The text "Hello" gives a box at least 40 by 16 pixels. size() counts bytes, so characters
    // stored in several bytes widen the box further.
    const uint32_t boxWidth = static_cast<uint32_t>(text.size()) * kTooltipCharacterWidth;
    const uint32_t boxHeight = kTooltipLineHeight;
    Container* const box = new Container;
    Frame* const frame = new Frame;
    frame->SetEnabledColor(0xFFFFFFE1u);
    frame->SetMinimumSize(boxWidth, boxHeight);
    Label* const label = new Label;
    label->SetName("default_tooltip");
    label->SetEnabledColor(0xFF000000u);
    label->SetText(text);
    label->SetMinimumSize(boxWidth, boxHeight);
    box->Insert(frame);
    box->Insert(label);
    box->SetMinimumSize(boxWidth, boxHeight);
    box->RecomputeLayoutNow();
    const int64_t w = box->GetWidth();
    const int64_t h = box->GetHeight();
    const int64_t contentWidth = content->GetWidth();
    const int64_t contentHeight = content->GetHeight();
    int64_t x = mouseX;
    // A box that would cross the right edge is moved left, and one that would cross the bottom
    // goes above the mouse, neither below 0. For a box of 120 by 16 in a content of 800 by 600
    // with the mouse at (750, 590), the position becomes (680, 574).
    if (contentWidth < x + w)
        x = std::max<int64_t>(0, contentWidth - w);
    int64_t y = int64_t(mouseY) + kTooltipBelowMouse;
    if (contentHeight < y + h)
        y = std::max<int64_t>(0, mouseY - h);
    box->SetPosition(static_cast<int32_t>(x), static_cast<int32_t>(y));
    content->Insert(box);
    tooltipBox = box;
}

void Root::DeleteTooltipBox()
{
    Container* const box = tooltipBox;
    tooltipBox = nullptr;
    if (!box)
        return;
    // The box is taken out of the tree before it is deleted, so its parent keeps no pointer to it.
    // The member is already null by now, so OnWidgetRemoved does not match it.
    if (box->GetParent())
        box->DetachFromParent();
    delete box;
}

void Root::HideTooltip(Widget* widget)
{
    if (!widget)
        return;
    SYS_LOG_DEBUG(logger, "Root", "Hiding %s tooltip (%s)", widget->GetName().c_str(), widget->GetTooltip().c_str());
    DeleteTooltipBox();
    widget->Call("hide_tooltip()");
}

void Root::OnWidgetInserted(Widget* widget)
{
    if (!widget)
        return;
    if (widget->IsPressed() && !held) {
        // A dragged widget moved into another container keeps being dragged.
        held = widget;
        dragged.insert(widget);
        return;
    }
    for (int32_t button = 0; button < 3; ++button)
        widget->Release(button, mouseX, mouseY);
    StopDragging(widget);
}

void Root::SetHandleMouse(bool value)
{
    if (value == handleMouse)
        return;
    handleMouse = value;
    if (value)
        return;
    // At most the call whose button equals heldButton releases anything; the null widget keeps the
    // others from starting a press.
    for (int32_t button = 0; button < 3; ++button)
        MouseButton(nullptr, 0, 0, button);
    SetPressableWidgetUnderMouse(nullptr);
}

// Must run while the parent links below the widget are intact, because IsAncestorOf follows them
// to find affected descendants. First the pointers to the widget itself are cleared, then those
// into its branch. Members are reset before focus, release and tooltip calls, so slots run by
// those calls do not find the old values.
void Root::OnWidgetRemoved(Widget* widget)
{
    if (!widget)
        return;
    if (widget == tooltipBox)
        tooltipBox = nullptr;
    if (widget == focused) {
        focused = nullptr;
        widget->SetFocused(false);
    }
    if (widget == pressable)
        SetPressableWidgetUnderMouse(nullptr);
    if (widget == scrollTarget)
        scrollTarget = nullptr;
    if (widget == tooltipWidget)
        SetWidgetWithTooltipUnderMouse(nullptr);
    if (widget == held) {
        // The widget itself is forgotten without a Release. It can thus still be pressed when it
        // is inserted elsewhere, and OnWidgetInserted then takes the hold up again.
        held = nullptr;
        heldButton = -1;
    }
    StopDragging(widget);
    // Dragged descendants leave with it: nothing tells the root when a
    // detached branch is deleted later.
    const std::vector<Widget*> draggedNow(dragged.begin(), dragged.end());
    for (Widget* const other : draggedNow)
        if (dragged.count(other) && IsAncestorOf(widget, other))
            StopDragging(other);
    if (pressable && IsAncestorOf(widget, pressable))
        SetPressableWidgetUnderMouse(nullptr);
    if (scrollTarget && IsAncestorOf(widget, scrollTarget))
        scrollTarget = nullptr;
    if (tooltipWidget && IsAncestorOf(widget, tooltipWidget))
        SetWidgetWithTooltipUnderMouse(nullptr);
    if (held && IsAncestorOf(widget, held)) {
        Widget* const released = held;
        // The button is saved because heldButton is reset before Release needs it.
        const int32_t button = heldButton;
        held = nullptr;
        heldButton = -1;
        StopDragging(released);
        released->Release(button, 0, 0);
    }
    if (focused && IsAncestorOf(widget, focused)) {
        Widget* const previous = focused;
        focused = nullptr;
        previous->SetFocused(false);
    }
    if (WindowHandler* const gui = WindowHandler::PeekInstance())
        if (gui->GetTextInputTarget() == widget)
            gui->ClearTextInputTarget(widget);
}

bool Root::SimulateClick(Widget* widget, int32_t button)
{
    if (!widget)
        return false;
    widget->RecomputeLayoutIfDirty();
    const WidgetRect& rect = widget->GetGlobalRect();
    // The click is aimed at the centre, with the half rounded down: x 10 and width 101 give 60.
    mouseX = rect.x + static_cast<int32_t>(rect.width / 2);
    mouseY = rect.y + static_cast<int32_t>(rect.height / 2);
    SetFocusIfInRoot(widget);
    SetPressableWidgetUnderMouse(widget);
    // If the given widget is not pressable, this searches again at its centre, so the click may go
    // to another pressable widget there. The result is false when none is found.
    ValidateFocusAndHover();
    if (!pressable)
        return false;
    pressable->SetHovered(true);
    MouseButton(pressable, 0, 0, button);
    MouseButton(nullptr, 0, 0, button);
    return true;
}

} // namespace GUI
