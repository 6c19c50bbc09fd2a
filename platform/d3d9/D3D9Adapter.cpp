/*
 * Answers questions about the one display adapter, number 0, from a shared adapter script, and
 * creates devices. Direct3DCreate9 has the script described before it returns the object the
 * queries are made on. Queries record their name first and read the script under its lock, so
 * refused calls are recorded as well. CreateDevice can be made to fail by the script, and
 * otherwise gives the new device a back end.
 */
#include "platform/d3d9/D3D9Adapter.h"

#include <memory>
#include <mutex>

#include "platform/d3d9/OpenGLRenderBackEnd.h"

namespace D3D9 {

uint32_t Direct3D::GetAdapterModeCount(uint32_t adapter, uint32_t format)
{
    RecordCall("GetAdapterModeCount");
    // Held until the return because the iterator found below points into the shared script.
    std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
    const auto found = GetAdapterScript().modes.find(format);
    // A format the script does not list has zero modes, which is not an error.
    if (adapter != 0 || found == GetAdapterScript().modes.end())
        return 0;
    return static_cast<uint32_t>(found->second.size());
}

int32_t Direct3D::EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t mode, DisplayMode* result)
{
    RecordCall("EnumAdapterModes");
    std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
    const auto found = GetAdapterScript().modes.find(format);
    // The test for a missing format must come before the mode check, which reads through the
    // iterator. With three modes listed, 0 to 2 are valid and 3 is refused.
    if (adapter != 0 || !result || found == GetAdapterScript().modes.end() || mode >= found->second.size())
        return Result::INVALIDCALL;
    *result = found->second[mode];
    return Result::OK;
}

int32_t Direct3D::GetAdapterDisplayMode(uint32_t adapter, DisplayMode* result)
{
    RecordCall("GetAdapterDisplayMode");
    if (adapter != 0 || !result)
        return Result::INVALIDCALL;
    std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
    *result = GetAdapterScript().desktop;
    return Result::OK;
}

int32_t Direct3D::CheckDeviceMultiSampleType(uint32_t adapter, uint32_t, uint32_t, bool, uint32_t multisample,
                                             uint32_t* qualityLevels)
{
    RecordCall("CheckDeviceMultiSampleType");
    std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
    // A value beyond the largest type is a wrong call, while one within range that the script
    // lacks is merely not available. The device type, format and windowed arguments play no part.
    if (adapter != 0 || multisample > Multisample::MAXTYPE)
        return Result::INVALIDCALL;
    if (!GetAdapterScript().multisampleTypes.count(multisample))
        return Result::NOTAVAILABLE;
    // The quality count is optional and is written only on success, always as one level.
    if (qualityLevels)
        *qualityLevels = 1;
    return Result::OK;
}

int32_t Direct3D::CheckDeviceFormat(uint32_t adapter, uint32_t, uint32_t, uint32_t usage, uint32_t, uint32_t format)
{
    RecordCall("CheckDeviceFormat");
    std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
    if (adapter != 0)
        return Result::INVALIDCALL;
    // Blending has to be granted: a format passes only if it is listed. The check below works the
    // other way round, where a format passes unless it is listed as unavailable.
    if ((usage & UsageQuery::POSTPIXELSHADER_BLENDING) && !GetAdapterScript().blendableFormats.count(format))
        return Result::NOTAVAILABLE;
    if (GetAdapterScript().unavailableTextureFormats.count(format))
        return Result::NOTAVAILABLE;
    return Result::OK;
}

int32_t Direct3D::GetDeviceCaps(uint32_t adapter, uint32_t, Caps* caps)
{
    RecordCall("GetDeviceCaps");
    std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
    if (adapter != 0 || !caps)
        return Result::INVALIDCALL;
    // A scripted failure is returned before the caps are copied, so the caller's structure stays
    // untouched.
    if (Failed(GetAdapterScript().getDeviceCapsResult))
        return GetAdapterScript().getDeviceCapsResult;
    *caps = GetAdapterScript().caps;
    return Result::OK;
}

int32_t Direct3D::GetAdapterIdentifier(uint32_t adapter, uint32_t, AdapterIdentifier* identifier)
{
    RecordCall("GetAdapterIdentifier");
    std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
    if (adapter != 0 || !identifier)
        return Result::INVALIDCALL;
    *identifier = GetAdapterScript().identifier;
    return Result::OK;
}

int32_t Direct3D::CreateDevice(uint32_t adapter, uint32_t, void* focusWindow, uint32_t behaviourFlags,
                               PresentParameters* parameters, Device** device)
{
    // Checked first because the pointer is cleared right after; from there on a failing call
    // leaves the caller with null and not an old value.
    if (!device) {
        RecordCall("CreateDevice");
        return Result::INVALIDCALL;
    }
    *device = nullptr;
    int32_t result = LogCall("CreateDevice");
    // The scripted result counts only when LogCall itself reports OK, so a failure from LogCall
    // takes precedence.
    if (result == Result::OK) {
        std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
        result = GetAdapterScript().createDeviceResult;
    }
    if (Failed(result))
        return result;
    // At least one of the three vertex processing flags is required; a call naming none of them is
    // refused.
    if (adapter != 0 || !parameters || !(behaviourFlags & (Create::SOFTWARE_VERTEXPROCESSING |
                                                           Create::HARDWARE_VERTEXPROCESSING |
                                                           Create::MIXED_VERTEXPROCESSING)))
        return Result::INVALIDCALL;
    std::unique_ptr<RenderBackEnd_ABC> backEnd;
    {
        // The factory runs with the lock held. The mutex is recursive, so a factory may itself
        // read the script on this thread.
        std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
        if (GetAdapterScript().backEndFactory)
            backEnd = GetAdapterScript().backEndFactory();
    }
    // Used when there is no factory or when it returns nothing. The device window is preferred,
    // and the focus window serves if that one is null.
    if (!backEnd)
        backEnd = ChooseRenderBackEnd(parameters->hDeviceWindow ? parameters->hDeviceWindow : focusWindow);
    *device = new Device(behaviourFlags, focusWindow, *parameters, std::move(backEnd));
    return Result::OK;
}

Direct3D* Direct3DCreate9(uint32_t sdkVersion)
{
    RecordCall("Direct3DCreate9");
    // A wrong version returns before the script is touched.
    if (sdkVersion != SDK_VERSION)
        return nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
        DescribeOpenGLAdapter(GetAdapterScript());
    }
    return new Direct3D;
}

} // namespace D3D9
