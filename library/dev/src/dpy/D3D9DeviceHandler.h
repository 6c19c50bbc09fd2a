#pragma once

#include <cstdint>
#include <mutex>

#include <boost/signals2/signal.hpp>

#include "platform/d3d9/D3D9Adapter.h"
#include "platform/d3d9/D3D9Device.h"
#include "library/dev/src/spm/V2d.h"

namespace SYS { namespace Win32 { class Window; } }

namespace DPY {

class HardwareCapabilities;
class Screen;

// Owns the process's Direct3D object and device: fills the capabilities
// from the adapter, chooses the back-buffer format, refresh rate and
// behaviour flags, creates and resets the device, and raises the lost and
// reset signals around each reset.
class D3D9DeviceHandler
{
public:
    using DeviceSignal = boost::signals2::signal<void()>;

    // The signals and their mutex are the renderer's.
    D3D9DeviceHandler(bool gdiCompatible, HardwareCapabilities& capabilities, DeviceSignal& lostSignal,
                      DeviceSignal& resetSignal, std::recursive_mutex& signalMutex);
    virtual ~D3D9DeviceHandler();
    D3D9DeviceHandler(const D3D9DeviceHandler&) = delete;
    D3D9DeviceHandler& operator=(const D3D9DeviceHandler&) = delete;

    // Resets then run on the window thread; null runs them on the caller.
    void SetWindow(SYS::Win32::Window* value) { window = value; }
    // Window thread: the driver describes the adapter, then caps, modes
    // and multisample types are read again.
    void DescribeAdapter();
    void CreateDevice(void* focusWindow, const Screen& screen);
    void ChangeScreen(const Screen& screen);
    bool ResetDevice();
    void SetDeviceLost(bool lost);
    bool IsDeviceLost() const { return deviceLost; }
    int32_t CheckCooperativeLevel();
    bool CheckDeviceLost(int32_t result);
    void RecoverIfLost();
    boost::signals2::connection ConnectOnDeviceLost(const DeviceSignal::slot_type& slot);
    boost::signals2::connection ConnectOnDeviceReset(const DeviceSignal::slot_type& slot);

    bool UpdatePresentParamsFromScreen(const Screen& screen);
    uint32_t GetRefreshRate(const Screen& screen) const;
    uint32_t FindBackBufferFormat();
    void BuildDeviceCreationParam();
    void LoadSupportedVideoModes();
    void LoadSupportedMultiSampleTypes();
    void RetrieveHardwareCapabilities();

    SPM::V2d GetDesktopSize() const;
    uint32_t GetAvailableTextureMemory() const;
    int GetCreationError() const { return creationError; }
    const D3D9::PresentParameters& GetPresentParameters() const { return presentParameters; }
    uint32_t GetBehaviourFlags() const { return behaviourFlags; }

    // Process-wide; the Direct3D object is made on first use.
    static D3D9::Direct3D* GetDirect3D();
    static D3D9::Device* GetDevice();
    static uint32_t GetVertexProcessingUsage();
    // Forgets the best back-buffer format found (a new adapter script).
    static void ForgetBackBufferFormat();

private:
    int32_t CheckCooperativeLevelHere();
    void SetDefaultMaterial();
    void FireUnderMutex(DeviceSignal& signal);

    HardwareCapabilities& capabilities;
    int creationError = 0;
    D3D9::PresentParameters presentParameters;
    int32_t adapter = -1;
    uint32_t deviceType = D3D9::DevType::HAL;
    uint32_t behaviourFlags = 0;
    bool deviceLost = false;
    std::recursive_mutex& signalMutex;
    DeviceSignal& lostSignal;
    DeviceSignal& resetSignal;
    SYS::Win32::Window* window = nullptr;
    void* focusWindow = nullptr;
    bool gdiCompatible;
};

} // namespace DPY
