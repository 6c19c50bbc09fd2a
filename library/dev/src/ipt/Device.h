#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "platform/luaplus/LuaKind.h"

namespace LuaPlus { class LuaObject; }

namespace IPT {

class AnalogicControl_ABC;
class BinaryControl_ABC;
class Control_ABC;

// An input device: owns its controls and reads its hardware once a frame.
class Device : public virtual LuaPlus::Bound
{
public:
    Device();
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    virtual void ReadHardwareState() = 0;
    virtual void ResetControls();
    // End-of-frame hook.
    virtual void UpdateControls() {}
    virtual void SetSuspended(bool value) { suspended = value; }
    virtual bool IsSuspended() const { return suspended; }
    // Never null: unknown names give the empty controls.
    virtual BinaryControl_ABC* GetBinaryControl(const std::string& name) = 0;
    virtual AnalogicControl_ABC* GetAnalogicControl(const std::string& name) = 0;
    virtual std::string GetBinaryControlName(const Control_ABC& control) const = 0;
    virtual std::string GetBinaryControlAlias(const std::string& name) const = 0;
    virtual std::string GetAnalogicControlName(const Control_ABC& control) const = 0;
    // "mouse", "keyboard" or "joypad".
    virtual std::string GetKind() const = 0;
    // "__object" and "GetIdleTime".
    virtual void RegisterInLua(LuaPlus::LuaObject& table);

    bool IsMounted() const { return mounted; }
    // Milliseconds of the frame timer since the last input.
    uint32_t GetIdleTime() const;
    void ResetIdleTime();

    const std::vector<BinaryControl_ABC*>& GetBinaryControls() const { return binaryControls; }
    const std::vector<AnalogicControl_ABC*>& GetAnalogicControls() const { return analogicControls; }

protected:
    std::vector<BinaryControl_ABC*> binaryControls;
    std::vector<AnalogicControl_ABC*> analogicControls;
    bool mounted = false;
    bool suspended = true;
    uint32_t lastActivity;
};

// The device of the empty controls: answers them for every name.
class EmptyDevice : public Device
{
public:
    static EmptyDevice& GetShared();

    void ReadHardwareState() override {}
    BinaryControl_ABC* GetBinaryControl(const std::string& name) override;
    AnalogicControl_ABC* GetAnalogicControl(const std::string& name) override;
    std::string GetBinaryControlName(const Control_ABC&) const override { return "Empty control"; }
    std::string GetBinaryControlAlias(const std::string&) const override { return "Empty control"; }
    std::string GetAnalogicControlName(const Control_ABC&) const override { return "Empty control"; }
    std::string GetKind() const override { return "Unknown device"; }
};

} // namespace IPT
