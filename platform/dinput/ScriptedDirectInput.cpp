/*
 * Serves the DirectInput calls from devices that a test describes in memory. Install puts a
 * factory in as the back end; the interfaces it makes look devices up in the one global script,
 * and a handle shares its ScriptedDevice with the test. So a state or failure the test sets shows
 * in the next call, and what the caller did can be read back from the device. Install has to come
 * before DirectInput8Create. After Uninstall an interface still held answers kErrGeneric, while
 * handles keep working on their devices.
 */
#include "platform/dinput/ScriptedDirectInput.h"

#include <cstring>

namespace DInput {

namespace {

std::unique_ptr<ScriptedDirectInput> script;

class ScriptedDeviceHandle : public Device_ABC
{
public:
    explicit ScriptedDeviceHandle(std::shared_ptr<ScriptedDevice> device) : device(std::move(device)) {}
    // Only marks the device, which the test can still inspect through its own share once the
    // handle is gone.
    ~ScriptedDeviceHandle() override { device->released = true; }

    Result SetCooperativeLevel(WND::WindowHandle window, uint32_t flags) override
    {
        // kOk is 0, so any other code returns here, even the success code kFalse.
        if (Result failure = device->FailureOf("SetCooperativeLevel"))
            return failure;
        device->cooperativeWindow = window;
        device->cooperativeFlags = flags;
        return kOk;
    }
    Result SetDataFormat(DataFormat format) override
    {
        if (Result failure = device->FailureOf("SetDataFormat"))
            return failure;
        device->format = format;
        return kOk;
    }
    Result GetCapabilities(DeviceCaps& caps) override
    {
        // Comes before the scripted failure, so a wrong size answers kErrInvalidParam even when
        // the test made this call fail.
        if (caps.size != sizeof(DeviceCaps))
            return kErrInvalidParam;
        if (Result failure = device->FailureOf("GetCapabilities"))
            return failure;
        caps = device->caps;
        return kOk;
    }
    Result EnumObjects(const ObjectCallback& callback) override
    {
        if (Result failure = device->FailureOf("EnumObjects"))
            return failure;
        for (const ObjectInstance& object : device->objects)
            if (!callback(object))
                break;
        return kOk;
    }
    Result GetRange(uint32_t typeId, int32_t& minimum, int32_t& maximum) override
    {
        if (Result failure = device->FailureOf("GetRange"))
            return failure;
        // AddObject stores ranges for axes only; the identifier of a button or hat ends in
        // kErrNotFound.
        auto found = device->ranges.find(typeId);
        if (found == device->ranges.end())
            return kErrNotFound;
        minimum = found->second.first;
        maximum = found->second.second;
        return kOk;
    }
    Result GetKeyName(uint32_t offset, std::string& name) override
    {
        if (Result failure = device->FailureOf("GetKeyName"))
            return failure;
        auto found = device->keyNames.find(offset);
        if (found == device->keyNames.end())
            return kErrNotFound;
        name = found->second;
        return kOk;
    }
    Result Acquire() override
    {
        if (Result failure = device->FailureOf("Acquire"))
            return failure;
        device->acquired = true;
        return kOk;
    }
    Result Unacquire() override
    {
        device->acquired = false;
        return kOk;
    }
    Result Poll() override
    {
        // Counted before the failure lookup, so failed polls count too.
        ++device->pollCount;
        if (Result failure = device->FailureOf("Poll"))
            return failure;
        return device->acquired ? kOk : kErrNotAcquired;
    }
    Result GetDeviceState(uint32_t size, void* data) override
    {
        if (Result failure = device->FailureOf("GetDeviceState"))
            return failure;
        // The enumerators are byte sizes, so the format doubles as the size expected: after
        // Joystick only 80 passes. None is 0 and needs its own test, or a size of 0 would pass.
        if (device->format == DataFormat::None || size != static_cast<uint32_t>(device->format))
            return kErrInvalidParam;
        if (!device->acquired)
            return kErrNotAcquired;
        std::memcpy(data, device->state.data(), size);
        return kOk;
    }

private:
    std::shared_ptr<ScriptedDevice> device;
};

class ScriptedInterface : public DirectInput_ABC
{
public:
    Result EnumDevices(const DeviceCallback& callback) override
    {
        if (!script)
            return kErrGeneric;
        if (Result failure = script->FailureOf("EnumDevices"))
            return failure;
        // A copy: callbacks may not change the list under the loop.
        std::vector<std::shared_ptr<ScriptedDevice>> devices = script->Devices();
        for (const auto& device : devices)
            if (!callback(device->instance))
                break;
        return kOk;
    }
    Result CreateDevice(const DeviceInstance& instance, std::unique_ptr<Device_ABC>& out) override
    {
        if (!script)
            return kErrGeneric;
        if (Result failure = script->FailureOf("CreateDevice"))
            return failure;
        for (const auto& device : script->Devices()) {
            if (device->instance.id != instance.id)
                continue;
            if (Result failure = device->FailureOf("CreateDevice"))
                return failure;
            // A device can be created again after its handle went; format and acquired carry over,
            // as they live in the device.
            device->released = false;
            out.reset(new ScriptedDeviceHandle(device));
            return kOk;
        }
        return kErrNotFound;
    }
};

} // namespace

// 256 bytes hold the largest format, so any key code and a whole JoyState fit.
ScriptedDevice::ScriptedDevice(uint32_t devType, const std::string& name, uint32_t id) : state(256, 0)
{
    instance.devType = devType;
    instance.id = id;
    instance.instanceName = name;
    instance.productName = name;
    caps.devType = devType;
    // Puts the defaults in place, above all the hats' 0xFFFFFFFF: a zeroed hat would read as
    // pointing up. The mask drops subtype bits above the low byte.
    if ((devType & 0xFF) != kDevTypeKeyboard)
        Joy() = JoyState();
}

void ScriptedDevice::AddObject(ObjectType type, uint32_t offset, uint32_t typeBits, const std::string& name,
                               int32_t minimum, int32_t maximum)
{
    ObjectInstance object;
    object.type = type;
    object.offset = offset;
    object.typeBits = typeBits;
    // The object's number, from 1, above its type bits: a first object with kObjAbsAxis gets
    // 0x102, a second with kObjPushButton 0x204. The number keeps identifiers apart when the bits
    // are equal.
    object.typeId = static_cast<uint32_t>(objects.size() + 1) << 8 | (typeBits & 0xFF);
    object.name = name;
    objects.push_back(object);
    if (typeBits & kObjAxis)
        ranges[object.typeId] = {minimum, maximum};
    // The first match wins, so an object with both axis and button bits counts as an axis only.
    if (typeBits & kObjAxis)
        ++caps.axes;
    else if (typeBits & kObjPov)
        ++caps.povs;
    else if (typeBits & kObjButton)
        ++caps.buttons;
}

Result ScriptedDevice::FailureOf(const std::string& call) const
{
    auto found = failures.find(call);
    return found == failures.end() ? kOk : found->second;
}

JoyState& ScriptedDevice::Joy()
{
    // A view of the first 80 bytes of state, the same bytes SetKey writes and GetDeviceState
    // copies.
    return *reinterpret_cast<JoyState*>(state.data());
}

ScriptedDirectInput& ScriptedDirectInput::Install()
{
    // Drops any earlier script, so references from a former Install end here.
    script.reset(new ScriptedDirectInput);
    SetBackEnd([](uint32_t version, std::unique_ptr<DirectInput_ABC>& out) -> Result {
        if (!script)
            return kErrGeneric;
        // A scripted failure wins over the version check.
        if (Result failure = script->FailureOf("DirectInput8Create"))
            return failure;
        if (version != kVersion)
            return kErrOldVersion;
        out.reset(new ScriptedInterface);
        return kOk;
    });
    return *script;
}

void ScriptedDirectInput::Uninstall()
{
    // The factory goes before the script, so a create from here on reaches SDL.
    SetBackEnd(nullptr);
    script.reset();
}

std::shared_ptr<ScriptedDevice> ScriptedDirectInput::AddDevice(uint32_t devType, const std::string& name)
{
    // Identifiers count from 1 and stay unique, as the list only grows.
    devices.push_back(std::make_shared<ScriptedDevice>(devType, name, static_cast<uint32_t>(devices.size() + 1)));
    return devices.back();
}

Result ScriptedDirectInput::FailureOf(const std::string& call) const
{
    auto found = failures.find(call);
    return found == failures.end() ? kOk : found->second;
}

} // namespace DInput
