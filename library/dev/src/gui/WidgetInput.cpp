/*
 * Turns focus, hover, mouse and file-drop events into state flags on the widget and signals to its
 * slots. The flags change before the signals go out, so a slot sees the new state. Press and
 * Release track one button press between them, and Release decides whether it counts as a click.
 */
#include "library/dev/src/gui/Widget.h"

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/WidgetSignalTables.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLVocabulary.h"

namespace GUI {

namespace {

bool EnabledWithParent(const Widget& widget)
{
    return widget.IsSelfEnabled() && (!widget.GetParent() || widget.GetParent()->IsEnabled());
}

void PlayIfSet(SND::AbstractSound* sound)
{
    if (!sound)
        return;
    if (WindowHandler* const gui = WindowHandler::PeekInstance())
        gui->PlaySound(sound);
}

} // namespace

void Widget::SetFocused(bool requested)
{
    // A request on a disabled, hidden or unfocusable widget counts as false, so SetFocused(true)
    // there even removes focus the widget still had.
    const bool effective = requested && focusable && IsEnabled() && IsVisible();
    if (effective == focused)
        return;
    focused = effective;
    StateChanged();
    NotifyFocusChanged();
}

// On a gain the ancestors hear first, nearest first, with this widget as the argument; a loss is
// reported to this widget's own slots only.
void Widget::NotifyFocusChanged()
{
    const EmissionGuard guard(*this);
    if (focused) {
        for (Widget* ancestor = parent; ancestor; ancestor = ancestor->parent)
            ancestor->CallAs(XMLVocabulary::Get().childGrabFocusSignal, this);
        Call(XMLVocabulary::Get().focusGrabSignal);
    } else {
        Call(XMLVocabulary::Get().focusLoseSignal);
    }
}

void Widget::MoveFocus(Widget* newWidget, Widget* oldWidget)
{
    if (newWidget == oldWidget)
        return;
    const DeferredFreeScope deferral;
    // Both flags flip before either signal, so a slot on the old widget already finds the new one
    // focused.
    if (newWidget && newWidget->CanBeFocused() && oldWidget && oldWidget->focused) {
        oldWidget->focused = false;
        newWidget->focused = true;
        oldWidget->NotifyFocusChanged();
        newWidget->NotifyFocusChanged();
    }
    // After the exchange above these two calls return early unless a slot has changed the focus.
    // Without the exchange, as when there is no old widget, they do the move.
    if (oldWidget)
        oldWidget->SetFocused(false);
    if (newWidget)
        newWidget->SetFocused(true);
}

void Widget::SetHovered(bool value)
{
    if (value == hovered)
        return;
    const DeferredFreeScope deferral;
    hovered = value;
    RefreshColors();
    if (value) {
        Call(XMLVocabulary::Get().mouseEnterSignal);
        // Only the sound depends on the enabled state; a disabled widget still sends the enter
        // signal.
        if (IsEnabled())
            PlayIfSet(hoverSound);
    } else {
        Call(XMLVocabulary::Get().mouseLeaveSignal);
    }
}

void Widget::UpdateHover(int32_t x, int32_t y)
{
    if (IsVisible()) {
        // The point must be in the same space as geometry: with geometry.x 10, an x of 25 becomes
        // local 15.
        SetHovered(IsInsideLocal(x - geometry.x, y - geometry.y));
    } else if (hovered) {
        hovered = false;
        RefreshColors();
        Call(XMLVocabulary::Get().mouseLeaveSignal);
    }
}

void Widget::Press(int32_t x, int32_t y, int32_t button)
{
    const DeferredFreeScope deferral;
    if (!IsPressable()) {
        pressed = false;
        return;
    }
    // A repeated press while held sends no second signal. A disabled widget is still flagged as
    // pressed, but silently.
    if (!pressed) {
        pressed = true;
        if (IsEnabled()) {
            for (Widget* ancestor = parent; ancestor; ancestor = ancestor->parent)
                ancestor->Call(XMLVocabulary::Get().pressedOnChildSignal);
            CallXYMouseButton(XMLVocabulary::Get().pressedSignal, x, y, button);
        }
    }
    StateChanged();
}

void Widget::Release(int32_t button, int32_t x, int32_t y)
{
    const DeferredFreeScope deferral;
    const bool wasPressed = pressed;
    // Cleared before the early return, so a widget that stopped being pressable does not stay
    // pressed.
    pressed = false;
    if (!IsPressable())
        return;
    // Button -1 ends the press with neither signal. A release after the pointer has left sends the
    // released signal but no click.
    if (wasPressed && button != -1) {
        if (IsEnabled())
            CallXYMouseButton(XMLVocabulary::Get().releasedSignal, x, y, button);
        if (hovered)
            EmitClick(button);
    }
    StateChanged();
}

void Widget::EmitClick(int32_t button)
{
    // The sound is taken first: a slot may delete the widget.
    const bool accepted = EnabledWithParent(*this);
    SND::AbstractSound* const sound = accepted ? clickedSound : clickedDisabledSound;
    const XMLVocabulary& words = XMLVocabulary::Get();
    CallMouseButton(accepted ? words.clickedSignal : words.disabledClickedSignal, button);
    PlayIfSet(sound);
}

void Widget::DoubleClick(int32_t button, int32_t x, int32_t y)
{
    if (EnabledWithParent(*this))
        CallXYMouseButton(XMLVocabulary::Get().doubleClickedSignal, x, y, button);
    else
        CallXYMouseButton(XMLVocabulary::Get().disabledDoubleClickedSignal, x, y, button);
}

bool Widget::Click(int32_t button)
{
    Root* const root = GetRoot();
    if (!root)
        return false;
    return root->SimulateClick(this, button);
}

void Widget::EmitMouseMove(int32_t x, int32_t y)
{
    if (!EnabledWithParent(*this) || !IsVisible())
        return;
    GlobalToLocal(x, y);
    CallXY(XMLVocabulary::Get().mouseMoveSignal, x, y);
}

// Requires a connected slot as well as an enabled widget, so a widget nobody listens to refuses
// files.
bool Widget::CanReceiveDroppedFiles() const
{
    return EnabledWithParent(*this) &&
           HasConnections(XMLVocabulary::eText, XMLVocabulary::Get().droppedFileSignal);
}

void Widget::DropFiles(const std::vector<std::string>& paths)
{
    const DeferredFreeScope deferral;
    for (const std::string& path : paths)
        CallString(XMLVocabulary::Get().droppedFileSignal, path);
}

} // namespace GUI
