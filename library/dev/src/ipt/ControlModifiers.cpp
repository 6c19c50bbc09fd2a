/*
 * Decides whether a bound control may act, given the modifiers now active. Each binding combines
 * its control's state with ModifiersAllow, which reads the binding's required modifiers and its
 * category's list. The used flag lives in the control, so bindings that share a control share the
 * flag.
 */
#include "library/dev/src/ipt/ControlModifiers.h"

#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/ipt/Control.h"
#include "library/dev/src/ipt/DeviceManager.h"

namespace IPT {

bool ControlModifiers_ABC::IsUsed() const
{
    return control.IsUsed();
}

void ControlModifiers_ABC::SetUsed()
{
    control.SetUsed();
}

bool ControlModifiers_ABC::ModifiersAllow() const
{
    const std::vector<Modifier*>& needed = required.GetModifiers();
    for (const Modifier* const modifier : needed)
        if (!modifier->IsActive())
            return false;
    // This test follows the loop, so "ANY" lifts the ban on extra modifiers but does not waive the
    // required ones.
    if (required.Has(ModifierAny::kName))
        return true;
    if (!category)
        return true;
    // If the category lists two modifiers and the binding requires one, holding both refuses it.
    // Active modifiers outside the category's list are ignored.
    for (const Modifier* const modifier : category->GetModifiers().GetModifiers())
        if (modifier->IsActive() && !required.Contains(*modifier))
            return false;
    return true;
}

BinaryControlModifiers::BinaryControlModifiers(BinaryControl_ABC& control)
    : ControlModifiers_ABC(control), binary(control)
{
    // A control that is itself a modifier's key activates that modifier when pressed; unless it
    // were required, a category listing it would refuse the binding.
    if (Modifier* const owner = DeviceManager::GetInstance()->GetModifiers().FindModifierOfControl(control))
        required.Add(*owner);
}

std::string BinaryControlModifiers::GetName() const
{
    return binary.GetName();
}

bool BinaryControlModifiers::IsActivated() const
{
    return binary.IsOn() && ModifiersAllow();
}

AnalogicControlModifiers::AnalogicControlModifiers(AnalogicControl_ABC& control)
    : ControlModifiers_ABC(control), analogic(control)
{
}

std::string AnalogicControlModifiers::GetName() const
{
    return analogic.GetName();
}

float AnalogicControlModifiers::GetValue() const
{
    const float v = analogic.GetValue();
    if (v == 0.0f || !ModifiersAllow())
        return 0.0f;
    return v;
}

AnalogicControlWeight::AnalogicControlWeight(AnalogicControl_ABC& control, float weight)
    : ControlModifiers_ABC(control), analogic(control), weight(weight)
{
}

std::string AnalogicControlWeight::GetName() const
{
    return analogic.GetName();
}

float AnalogicControlWeight::GetValue() const
{
    const float v = analogic.GetValue() * weight;
    // Testing the product lets a zero weight, like a zero input, skip the modifier check.
    if (v == 0.0f || !ModifiersAllow())
        return 0.0f;
    return v;
}

} // namespace IPT
