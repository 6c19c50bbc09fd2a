#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/ipt/Control.h"

namespace IPT {

// Adapters derive controls from other controls. Marking one used marks the
// wrapped (physical) input used. Only the device manager makes them.
template <class Base, class Wrapped>
class ControlAdapter_ABC : public Base
{
public:
    explicit ControlAdapter_ABC(Wrapped& wrapped) : wrapped(wrapped) {}

    void SetUsed() override { wrapped.SetUsed(); }
    bool IsUsed() const override { return wrapped.IsUsed(); }
    Device* GetDevice() const override { return wrapped.GetDevice(); }
    Wrapped& GetWrapped() const { return wrapped; }

protected:
    Wrapped& wrapped;
};

using BinaryAdapter_ABC = ControlAdapter_ABC<BinaryControl_ABC, BinaryControl_ABC>;

// On in the first frame the wrapped control is on.
class BinaryControlPressed : public BinaryAdapter_ABC
{
public:
    using BinaryAdapter_ABC::BinaryAdapter_ABC;

    void Update() override;
    bool IsOn() const override;
    BinaryControl_ABC* GetPressed() override { return this; }
    std::string GetName() const override { return wrapped.GetName() + " pressed"; }

private:
    bool previous = false;
};

// On in the frame after the last held one, when the press lasted between the
// minimum and the maximum (milliseconds, both inclusive).
class BinaryControlReleased : public BinaryAdapter_ABC
{
public:
    using BinaryAdapter_ABC::BinaryAdapter_ABC;

    void Update() override;
    bool IsOn() const override;
    BinaryControl_ABC* GetReleased() override { return this; }
    std::string GetName() const override { return wrapped.GetName() + " released"; }

    void SetMinimumPressedTime(float ms) { minimumPressedTime = ms; }
    void SetMaximumPressedTime(float ms) { maximumPressedTime = ms; }
    float GetMinimumPressedTime() const { return minimumPressedTime; }
    float GetMaximumPressedTime() const { return maximumPressedTime; }

private:
    bool previous = false;
    float maximumPressedTime = 3.4028235e38f;
    float minimumPressedTime = 0.0f;
    uint32_t pressTime = 0;
};

// On in the second "on" frame that comes within 200 ms of the first.
class BinaryControlDoubleClicked : public BinaryAdapter_ABC
{
public:
    static constexpr uint32_t kWindow = 200;

    using BinaryAdapter_ABC::BinaryAdapter_ABC;

    void Update() override;
    bool IsOn() const override;
    std::string GetName() const override { return wrapped.GetName(); }

private:
    uint32_t onFrames = 0;
    uint32_t lastOnTime = 0;
};

// A single click that waits out a double click: on once a press released
// within 200 ms is not followed by a second one within 210 ms of the first.
class BinaryControlOnDoubleClickAdapter : public BinaryAdapter_ABC
{
public:
    static constexpr uint32_t kClick = 200;
    static constexpr uint32_t kWait = 210;

    using BinaryAdapter_ABC::BinaryAdapter_ABC;

    void Update() override;
    bool IsOn() const override { return result == 1; }
    std::string GetName() const override { return wrapped.GetName() + " doubleclick"; }

private:
    uint32_t result = 0;
    uint32_t state = 0;
    uint32_t timeStamp = 0;
};

// On while the analog value is above 0.4.
class Analogic2BinaryControlAdapter : public ControlAdapter_ABC<BinaryControl_ABC, AnalogicControl_ABC>
{
public:
    using ControlAdapter_ABC::ControlAdapter_ABC;

    bool IsOn() const override;
    std::string GetName() const override { return wrapped.GetName(); }
};

// 1.0 while the wrapped control is on, else 0.0.
class Binary2AnalogicControlAdapter : public ControlAdapter_ABC<AnalogicControl_ABC, BinaryControl_ABC>
{
public:
    using ControlAdapter_ABC::ControlAdapter_ABC;

    float GetValue() const override { return wrapped.IsOn() ? 1.0f : 0.0f; }
    std::string GetName() const override { return wrapped.GetName(); }
};

// A chord: on while every listed control is on. It keeps its own used flag,
// so a command bound to the chord leaves its keys free for others.
class AllBinaryControl : public BinaryControl_ABC
{
public:
    // Appends unless already listed.
    void Add(BinaryControl_ABC& control);
    const std::vector<BinaryControl_ABC*>& GetControls() const { return controls; }

    bool IsOn() const override;
    Device* GetDevice() const override;
    std::string GetName() const override;

private:
    std::vector<BinaryControl_ABC*> controls;
};

} // namespace IPT
