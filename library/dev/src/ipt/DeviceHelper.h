#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "library/dev/src/ipt/Device.h"

namespace IPT {

using ControlNameMap = std::map<std::string, int32_t>;

// The vocabularies of the three device kinds: slot counts and the upper-case
// names of the slots (several names may share one slot).
struct MouseTraits
{
    static constexpr std::size_t kBinarySlots = 7;
    static constexpr std::size_t kAnalogicSlots = 4;
    static void FillNames(ControlNameMap& binary, ControlNameMap& analogic);
};

struct KeyboardTraits
{
    static constexpr std::size_t kBinarySlots = 255;
    static constexpr std::size_t kAnalogicSlots = 0;
    static void FillNames(ControlNameMap& binary, ControlNameMap& analogic);
};

struct JoypadTraits
{
    static constexpr std::size_t kBinarySlots = 48;
    static constexpr std::size_t kAnalogicSlots = 16;
    static void FillNames(ControlNameMap& binary, ControlNameMap& analogic);
};

// Names the control slots of a device kind, finds controls by name and makes
// the derived controls of a slot.
template <class Traits>
class DeviceHelper : public Device
{
public:
    DeviceHelper();
    ~DeviceHelper() override;

    // Case-insensitive, retried with "KEY_" in front; the shared empty
    // control when the name is unknown.
    BinaryControl_ABC* GetBinaryControl(const std::string& name) override;
    AnalogicControl_ABC* GetAnalogicControl(const std::string& name) override;
    // The alphabetically first name of the control's slot.
    std::string GetBinaryControlName(const Control_ABC& control) const override;
    // The next name of the same slot after the exact name given.
    std::string GetBinaryControlAlias(const std::string& name) const override;
    std::string GetAnalogicControlName(const Control_ABC& control) const override;

    // Slots below the list sizes only.
    virtual BinaryControl_ABC* GetBinaryControlAt(int32_t slot) const;
    virtual AnalogicControl_ABC* GetAnalogicControlAt(int32_t slot) const;
    virtual BinaryControl_ABC* CreateAnalogicAsBinary(int32_t slot);
    virtual AnalogicControl_ABC* CreateBinaryAsAnalogic(int32_t slot);
    virtual BinaryControl_ABC* CreatePressed(int32_t slot);
    virtual BinaryControl_ABC* CreateReleased(int32_t slot);
    virtual BinaryControl_ABC* CreateDoubleClicked(int32_t slot);
    // An empty control of the device's own in every slot without a control.
    virtual void FillEmptyControls();
    virtual BinaryControl_ABC* CreateEmptyBinaryControl(int32_t slot);
    virtual AnalogicControl_ABC* CreateEmptyAnalogicControl(int32_t slot);

    const ControlNameMap& GetBinaryNames() const { return binaryNames; }
    const ControlNameMap& GetAnalogicNames() const { return analogicNames; }

protected:
    ControlNameMap binaryNames;
    ControlNameMap analogicNames;
};

extern template class DeviceHelper<MouseTraits>;
extern template class DeviceHelper<KeyboardTraits>;
extern template class DeviceHelper<JoypadTraits>;

} // namespace IPT
