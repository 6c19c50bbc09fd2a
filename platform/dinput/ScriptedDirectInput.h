#pragma once

// The scripted back end: tests declare devices and their objects, set their
// states frame by frame and make a named call fail.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dinput/DirectInput.h"

namespace DInput {

class ScriptedDevice
{
public:
    ScriptedDevice(uint32_t devType, const std::string& name, uint32_t id);

    // An object; axes get the range given.
    void AddObject(ObjectType type, uint32_t offset, uint32_t typeBits, const std::string& name,
                   int32_t minimum = 0, int32_t maximum = 0);
    // Every call named (e.g. "Poll", "GetDeviceState") answers the code.
    void Fail(const std::string& call, Result code = kErrGeneric) { failures[call] = code; }
    void Succeed(const std::string& call) { failures.erase(call); }
    Result FailureOf(const std::string& call) const;

    JoyState& Joy();
    void SetKey(uint8_t dik, bool down) { state[dik] = down ? 0x80 : 0; }
    void SetKeyName(uint32_t offset, const std::string& name) { keyNames[offset] = name; }

    DeviceInstance instance;
    DeviceCaps caps;
    std::vector<ObjectInstance> objects;
    std::map<uint32_t, std::pair<int32_t, int32_t>> ranges;
    std::map<uint32_t, std::string> keyNames;
    std::vector<uint8_t> state;
    DataFormat format = DataFormat::None;
    WND::WindowHandle cooperativeWindow = 0;
    uint32_t cooperativeFlags = 0;
    bool acquired = false;
    int pollCount = 0;
    bool released = false;

private:
    std::map<std::string, Result> failures;
};

class ScriptedDirectInput
{
public:
    // Installs a fresh script as the back end; Uninstall returns to SDL.
    static ScriptedDirectInput& Install();
    static void Uninstall();

    std::shared_ptr<ScriptedDevice> AddDevice(uint32_t devType, const std::string& name);
    // "DirectInput8Create", "EnumDevices" or "CreateDevice".
    void Fail(const std::string& call, Result code = kErrGeneric) { failures[call] = code; }
    Result FailureOf(const std::string& call) const;

    const std::vector<std::shared_ptr<ScriptedDevice>>& Devices() const { return devices; }

private:
    std::vector<std::shared_ptr<ScriptedDevice>> devices;
    std::map<std::string, Result> failures;
};

} // namespace DInput
