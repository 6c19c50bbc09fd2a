#pragma once

#include <string>

#include "library/dev/src/ipt/Modifier.h"

namespace IPT {

class AnalogicControl_ABC;
class BinaryControl_ABC;
class CommandCategory;
class Control_ABC;

// A control bound to a command with the modifiers it requires and the
// category that bound it.
class ControlModifiers_ABC
{
public:
    explicit ControlModifiers_ABC(Control_ABC& control) : control(control) {}
    virtual ~ControlModifiers_ABC() = default;
    ControlModifiers_ABC(const ControlModifiers_ABC&) = delete;
    ControlModifiers_ABC& operator=(const ControlModifiers_ABC&) = delete;

    virtual bool IsUsed() const;
    virtual void SetUsed();

    ModifierManager& GetRequired() { return required; }
    const ModifierManager& GetRequired() const { return required; }
    CommandCategory* GetCategory() const { return category; }
    void SetCategory(CommandCategory* value) { category = value; }
    // The required modifiers all active and, unless "ANY" is required, no
    // other active modifier of the category's list.
    bool ModifiersAllow() const;

protected:
    ModifierManager required;
    CommandCategory* category = nullptr;
    Control_ABC& control;
};

class BinaryControlModifiers : public ControlModifiers_ABC
{
public:
    // Requires the global modifier the control belongs to, if any.
    explicit BinaryControlModifiers(BinaryControl_ABC& control);

    virtual std::string GetName() const;
    bool IsActivated() const;
    BinaryControl_ABC& GetControl() const { return binary; }

private:
    BinaryControl_ABC& binary;
};

class AnalogicControlModifiers : public ControlModifiers_ABC
{
public:
    explicit AnalogicControlModifiers(AnalogicControl_ABC& control);

    virtual std::string GetName() const;
    // The control's value, or 0 when the modifiers refuse it.
    float GetValue() const;
    AnalogicControl_ABC& GetControl() const { return analogic; }

private:
    AnalogicControl_ABC& analogic;
};

class AnalogicControlWeight : public ControlModifiers_ABC
{
public:
    AnalogicControlWeight(AnalogicControl_ABC& control, float weight);

    std::string GetName() const;
    // The control's value times the weight, or 0 when the modifiers refuse it.
    float GetValue() const;
    float GetWeight() const { return weight; }
    AnalogicControl_ABC& GetControl() const { return analogic; }

private:
    AnalogicControl_ABC& analogic;
    float weight;
};

} // namespace IPT
