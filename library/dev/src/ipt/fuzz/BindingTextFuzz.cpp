// Key and button bindings ("SHFT,CTRL+S") come from scripts and binding files
// that players may edit: modifier lists and control names of every device.
#include <cstddef>
#include <cstdint>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/ipt/Control.h"
#include "library/dev/src/ipt/Device.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/ipt/JoypadDevice.h"
#include "library/dev/src/ipt/KeyboardDevice.h"
#include "library/dev/src/ipt/Modifier.h"
#include "library/dev/src/ipt/MouseDevice.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/FrameRateTracker.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/SystemInit.h"

namespace {

// Made once and shared by all inputs, so globals set by one run are still there in the next unless
// cleared.
LuaPlus::LuaState* state = nullptr;

// A name that resolves is also turned back into text, so both directions run. The alias lookup
// runs whether or not a control was found.
void LookUp(IPT::Device& device, const std::string& name)
{
    if (IPT::Control_ABC* const control = device.GetBinaryControl(name))
        device.GetBinaryControlName(*control);
    if (IPT::Control_ABC* const control = device.GetAnalogicControl(name))
        device.GetAnalogicControlName(*control);
    device.GetBinaryControlAlias(name);
}

} // namespace

// libFuzzer calls this once, before the first input. The device manager is initialized before its
// command manager receives the script state.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SYS::Initialize();
    SYS::Log::GetLogger("Quarrow.IPT")->setLevel(log4cxx::Level::getOff());
    IPT::DeviceManager::GetInstance()->Initialize();
    state = LuaPlus::LuaState::Create(true);
    IPT::DeviceManager::GetInstance()->GetCommandManager().SetLuaState(state);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built from pointer and length, as the input has no terminator and may contain zero bytes.
    const std::string text(reinterpret_cast<const char*>(data), size);
    IPT::DeviceManager* const manager = IPT::DeviceManager::GetInstance();

    IPT::ModifierManager modifiers;
    modifiers.AddFromList(text, manager->GetModifiers());
    modifiers.ToString();
    LookUp(manager->GetKeyboard(), text);
    LookUp(manager->GetMouse(), text);
    LookUp(manager->GetJoypad(0), text);

    {
        IPT::CommandCategory category("Fuzz", text);
        LuaPlus::LuaObject globals = state->GetGlobals();
        LuaPlus::LuaObject table = globals.CreateTable("category");
        category.RegisterLuaMethods(table);
        // Passed as a global rather than pasted into the script, so quotes or line breaks in the
        // input cannot change the code that runs.
        globals.SetString("binding", text.data(), static_cast<int>(text.size()));
        state->DoString("category:CreateKeyCmdPressed('Key', function() end, binding)\n"
                        "category:CreateKeyCmdOn('Keys', function() end, {binding, binding})\n"
                        "category:CreateMouseButtonCmdReleased('Button', function() end, binding)");
        // Plays one whole frame, so the bindings are evaluated as well as parsed.
        SYS::AdvanceFrameNumber();
        manager->BeginFrame();
        category.Update();
        manager->EndFrameUpdate();
        manager->EndFrameReset();
        // The category is destroyed at the end of this block; dropping the global first keeps
        // later scripts from reaching its table.
        globals.SetNil("category");
    }
    return 0;
}
