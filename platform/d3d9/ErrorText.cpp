/*
 * Turns result codes into a symbolic name or an English sentence. Both public functions look the
 * code up through Find in one constant table, so they share no changing state and can be called in
 * any order. They differ only for a code that the table lacks: the name falls back to the code in
 * hexadecimal, the description to a fixed text.
 */
#include "platform/d3d9/ErrorText.h"

#include <cstdio>

#include "platform/d3d9/D3D9Constants.h"

namespace D3D9 {

namespace {

// One table row. The pointers refer to string literals, which live as long as the program, so
// nothing here is owned or freed.
struct ErrorText
{
    // Signed, as results are passed around: failure codes have the top bit set and are therefore
    // negative, E_FAIL (0x80004005) being -2147467259.
    int32_t code;
    const char* name;
    const char* description;
};

// Rows may stand in any order, but if two shared a code, the first would win. Neither text may be
// null, since both are turned into std::string without a check.
const ErrorText kErrors[] = {
    {Result::OK, "S_OK", "The operation completed successfully."},
    {Result::FALSE_, "S_FALSE", "The operation completed with a negative answer."},
    {Result::FAIL, "E_FAIL", "An undetermined error occurred."},
    {Result::OUTOFMEMORY, "E_OUTOFMEMORY", "Not enough memory to complete the call."},
    {Result::INVALIDARG, "E_INVALIDARG", "An invalid parameter was passed to the returning function."},
    {Result::WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT", "The pixel format of the texture surface is not valid."},
    {Result::UNSUPPORTEDCOLOROPERATION, "D3DERR_UNSUPPORTEDCOLOROPERATION",
     "The device does not support a specified texture-blending operation for color values."},
    {Result::UNSUPPORTEDCOLORARG, "D3DERR_UNSUPPORTEDCOLORARG",
     "The device does not support a specified texture-blending argument for color values."},
    {Result::UNSUPPORTEDALPHAOPERATION, "D3DERR_UNSUPPORTEDALPHAOPERATION",
     "The device does not support a specified texture-blending operation for the alpha channel."},
    {Result::UNSUPPORTEDALPHAARG, "D3DERR_UNSUPPORTEDALPHAARG",
     "The device does not support a specified texture-blending argument for the alpha channel."},
    {Result::TOOMANYOPERATIONS, "D3DERR_TOOMANYOPERATIONS",
     "The application is requesting more texture-filtering operations than the device supports."},
    {Result::CONFLICTINGTEXTUREFILTER, "D3DERR_CONFLICTINGTEXTUREFILTER",
     "The current texture filters cannot be used together."},
    {Result::UNSUPPORTEDFACTORVALUE, "D3DERR_UNSUPPORTEDFACTORVALUE", "The device does not support the specified texture factor value."},
    {Result::CONFLICTINGRENDERSTATE, "D3DERR_CONFLICTINGRENDERSTATE", "The currently set render states cannot be used together."},
    {Result::UNSUPPORTEDTEXTUREFILTER, "D3DERR_UNSUPPORTEDTEXTUREFILTER", "The device does not support the specified texture filter."},
    {Result::CONFLICTINGTEXTUREPALETTE, "D3DERR_CONFLICTINGTEXTUREPALETTE", "The current textures cannot be used simultaneously."},
    {Result::DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR", "Internal driver error."},
    {Result::NOTFOUND, "D3DERR_NOTFOUND", "The requested item was not found."},
    {Result::MOREDATA, "D3DERR_MOREDATA", "There is more data available than the specified buffer size can hold."},
    {Result::DEVICELOST, "D3DERR_DEVICELOST", "The device has been lost but cannot be reset at this time."},
    {Result::DEVICENOTRESET, "D3DERR_DEVICENOTRESET", "The device has been lost but can be reset at this time."},
    {Result::NOTAVAILABLE, "D3DERR_NOTAVAILABLE", "This device does not support the queried technique."},
    {Result::OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY", "Direct3D does not have enough display memory to perform the operation."},
    {Result::INVALIDDEVICE, "D3DERR_INVALIDDEVICE", "The requested device type is not valid."},
    {Result::INVALIDCALL, "D3DERR_INVALIDCALL", "The method call is invalid."},
    {Result::DRIVERINVALIDCALL, "D3DERR_DRIVERINVALIDCALL", "Not used."},
    {Result::WASSTILLDRAWING, "D3DERR_WASSTILLDRAWING",
     "The previous blit operation that is transferring information to or from this surface is incomplete."},
    {Result::DEVICEREMOVED, "D3DERR_DEVICEREMOVED", "The hardware adapter has been removed."},
    {Result::X_CANNOTMODIFYINDEXBUFFER, "D3DXERR_CANNOTMODIFYINDEXBUFFER", "The index buffer cannot be modified."},
    {Result::X_INVALIDMESH, "D3DXERR_INVALIDMESH", "The mesh is invalid."},
    {Result::X_INVALIDDATA, "D3DXERR_INVALIDDATA", "The data is invalid."},
    {Result::X_LOADEDMESHASNODATA, "D3DXERR_LOADEDMESHASNODATA", "The mesh has no data."},
};

// Scans from the top and returns a pointer into the table, which stays valid for good, or null for
// an unlisted code. Callers must test for null.
const ErrorText* Find(int32_t result)
{
    // The loop variable has to be a reference: the address of a copy would dangle after the
    // return.
    for (const ErrorText& entry : kErrors)
        if (entry.code == result)
            return &entry;
    return nullptr;
}

} // namespace

std::string GetErrorName(int32_t result)
{
    if (const ErrorText* const entry = Find(result))
        return entry->name;
    // The longest text is "0x", eight digits and the terminator, 11 characters in all.
    char text[16];
    // %x expects an unsigned argument, hence the cast. Zero padding keeps the width fixed: an
    // unlisted 2 gives 0x00000002, and -1 gives 0xffffffff.
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(result));
    // The local buffer is copied into the returned string before it goes out of scope.
    return text;
}

std::string GetErrorDescription(int32_t result)
{
    const ErrorText* const entry = Find(result);
    // The fallback does not contain the code, so a message that must identify an unlisted result
    // needs GetErrorName as well.
    return entry ? entry->description : "Unknown error";
}

} // namespace D3D9
