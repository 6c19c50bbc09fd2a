#pragma once

#include <string>

namespace IPT {

class AnalogicControl_ABC;
class BinaryControl_ABC;
class Device;

// One named input of a device, polled every frame. The used flag lets one
// physical input serve at most one command a frame.
class Control_ABC
{
public:
    Control_ABC() = default;
    virtual ~Control_ABC() = default;
    Control_ABC(const Control_ABC&) = delete;
    Control_ABC& operator=(const Control_ABC&) = delete;

    // End-of-frame hook of the adapters.
    virtual void Update() {}
    virtual void ResetUsed() { used = false; }
    virtual void SetUsed() { used = true; }
    virtual bool IsUsed() const { return used; }
    virtual bool IsValid() const { return true; }
    virtual BinaryControl_ABC* GetBinary() = 0;
    virtual BinaryControl_ABC* GetPressed() = 0;
    virtual BinaryControl_ABC* GetReleased() = 0;
    virtual BinaryControl_ABC* GetDoubleClicked() = 0;
    virtual AnalogicControl_ABC* GetAnalogic() = 0;
    virtual Device* GetDevice() const = 0;
    virtual int GetCode() const { return -1; }
    virtual std::string GetName() const = 0;

private:
    bool used = false;
};

class BinaryControl_ABC : public Control_ABC
{
public:
    BinaryControl_ABC* GetBinary() override { return this; }
    // Each call makes a new adapter, owned by the device manager.
    BinaryControl_ABC* GetPressed() override;
    BinaryControl_ABC* GetReleased() override;
    BinaryControl_ABC* GetDoubleClicked() override;
    AnalogicControl_ABC* GetAnalogic() override;
    virtual bool IsOn() const = 0;
};

class AnalogicControl_ABC : public Control_ABC
{
public:
    BinaryControl_ABC* GetBinary() override;
    // Through a new analog-to-binary adapter: two adapters a call.
    BinaryControl_ABC* GetPressed() override;
    BinaryControl_ABC* GetReleased() override;
    BinaryControl_ABC* GetDoubleClicked() override;
    AnalogicControl_ABC* GetAnalogic() override { return this; }
    virtual float GetValue() const = 0;
    // Built from the device: its name for the control, prefixed for joypads.
    std::string GetName() const override;
};

// Bases of the devices' own controls.
class BinaryHardwareControl_ABC : public BinaryControl_ABC
{
};

class AnalogicHardwareControl : public AnalogicControl_ABC
{
};

// Stands for a missing input: never on, value 0. Lookups of unknown names
// answer the shared instances, so callers never get a null control.
class EmptyBinaryControl : public BinaryControl_ABC
{
public:
    static EmptyBinaryControl& GetShared();

    bool IsValid() const override { return false; }
    bool IsOn() const override { return false; }
    Device* GetDevice() const override;
    std::string GetName() const override { return "<none>"; }
};

class EmptyAnalogicControl : public AnalogicControl_ABC
{
public:
    static EmptyAnalogicControl& GetShared();

    bool IsValid() const override { return false; }
    float GetValue() const override { return 0.0f; }
    Device* GetDevice() const override;
};

} // namespace IPT
