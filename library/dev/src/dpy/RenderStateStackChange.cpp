/*
 * Translates small mode numbers, colours and floats into Direct3D 9 render states and shader
 * global constants, and puts them back when a scope ends. The Apply functions write through the
 * current renderer's driver; the stack-change constructors first read the old value from the
 * device or the constant storage, then call the matching Apply function, and their destructors
 * call it again with the saved value. The device states therefore serve as the record of what is
 * in force, so a value has to be written in a form that can be read back. With no driver, reads
 * give 0 and writes do nothing.
 */
#include "library/dev/src/dpy/RenderStateStackChange.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/D3D9Constants.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/ShaderConstants.h"

namespace DPY {

namespace RS = D3D9::RenderState;

// For example (1, 0.5, 0, 1) gives 0xFFFF8000: 0.5 * 255 is 127.5, which lround takes away from
// zero to 128, or 0x80.
uint32_t PackColorToARGB(float red, float green, float blue, float alpha)
{
    // The argument order matters for NaN: std::max returns its first argument when the comparison
    // is false, so a NaN channel becomes 0 before lround sees it.
    const auto channel = [](float value) {
        const float scaled = std::min(255.0f, std::max(0.0f, value * 255.0f));
        return static_cast<uint32_t>(std::lround(scaled));
    };
    return channel(alpha) << 24 | channel(red) << 16 | channel(green) << 8 | channel(blue);
}

// PackColorToARGB undoes this exactly, since rounding absorbs the small float error of byte / 255.
// The fog colour relies on that when it is saved and restored.
std::array<float, 4> UnpackARGB(uint32_t argb)
{
    const float scale = 1.0f / 255.0f;
    return {static_cast<float>((argb >> 16) & 0xFF) * scale, static_cast<float>((argb >> 8) & 0xFF) * scale,
            static_cast<float>(argb & 0xFF) * scale, static_cast<float>((argb >> 24) & 0xFF) * scale};
}

namespace Helper {

namespace {

// Looked up again on each call instead of being kept, so a stack change that ends when there is no
// current renderer simply writes nothing.
AbstractDriver* Driver()
{
    const AbstractRenderer* const renderer = CurrentRenderer();
    return renderer ? renderer->GetDriver() : nullptr;
}

uint32_t GetState(uint32_t state)
{
    AbstractDriver* const driver = Driver();
    return driver ? driver->GetRenderState(state) : 0;
}

void SetState(uint32_t state, uint32_t value)
{
    if (AbstractDriver* const driver = Driver())
        driver->SetRenderState(state, value);
}

// Render states are 32-bit integers, but Direct3D expects the fog distances and density as the raw
// bits of a float: 1.0f is sent as 0x3F800000, not as 1. memcpy copies the bits without breaking
// the aliasing rules.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float BitsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Null when the storage does not exist or has no data for the id. ReadGlobal and WriteGlobal move
// four floats, so an id passed to them must name a block of at least four.
float* GlobalConstant(uint32_t id)
{
    DPY_ShaderGlobalConstantStorage* const storage = DPY_ShaderGlobalConstantStorage::PeekInstance();
    return storage ? storage->GetData(id) : nullptr;
}

void WriteGlobal(uint32_t id, const std::array<float, 4>& value)
{
    if (float* const out = GlobalConstant(id))
        std::copy(value.begin(), value.end(), out);
}

// Without a block the result is four zeros, not an error.
std::array<float, 4> ReadGlobal(uint32_t id)
{
    std::array<float, 4> value{};
    if (const float* const in = GlobalConstant(id))
        std::copy(in, in + 4, value.begin());
    return value;
}

// Indexed by the mode number of ApplyFog. FogModeFromVertexMode searches the same table backwards,
// so the order here defines both directions.
const uint32_t kFogVertexModes[] = {D3D9::Fog::NONE, D3D9::Fog::LINEAR, D3D9::Fog::EXP, D3D9::Fog::EXP2};

uint32_t FogModeFromVertexMode(uint32_t vertexMode)
{
    // Starts at 1 because 0 is also the answer for a state that is not in the table.
    for (uint32_t mode = 1; mode < 4; ++mode)
        if (kFogVertexModes[mode] == vertexMode)
            return mode;
    return 0;
}

// Inverse of the table in ApplyCulling; the two must change together, or CullingStackChange would
// restore a different mode.
uint32_t CullModeFromState(uint32_t state)
{
    switch (state) {
    case D3D9::Cull::NONE:
        return 0;
    case D3D9::Cull::CW:
        return 1;
    case D3D9::Cull::CCW:
        return 2;
    default:
        return 0;
    }
}

} // namespace

// The reference is written even when it turns the test off, because AlphaTestStackChange saves
// only ALPHAREF and the enable flag is worked out from it: 128 switches the test on, 255 switches
// it off.
void ApplyAlphaTest(uint32_t reference)
{
    SetState(RS::ALPHAREF, reference);
    SetState(RS::ALPHATESTENABLE, reference < 255 ? 1 : 0);
    SetState(RS::ALPHAFUNC, D3D9::Compare::GREATEREQUAL);
}

void ApplyFillMode(bool solid)
{
    SetState(RS::FILLMODE, solid ? D3D9::FillMode::SOLID : D3D9::FillMode::WIREFRAME);
}

void ApplyCulling(uint32_t mode)
{
    static const uint32_t states[] = {D3D9::Cull::NONE, D3D9::Cull::CW, D3D9::Cull::CCW};
    // A mode of 3 or more would index past the table, so it falls back to no culling.
    SetState(RS::CULLMODE, mode < 3 ? states[mode] : D3D9::Cull::NONE);
}

void ApplyDepthBias(float bias)
{
    SetState(RS::SLOPESCALEDEPTHBIAS, bias != 0.0f ? 1 : 0);
    SetState(RS::DEPTHBIAS, static_cast<uint32_t>(static_cast<int32_t>(bias)));
}

void ApplyDepthTest(bool enable)
{
    SetState(RS::ZENABLE, enable ? 1 : 0);
}

// This also sets the depth comparison to LESSEQUAL, both when a DepthWriteStackChange begins and
// when it ends. A different comparison has to be set with ApplyDepthFunction afterwards.
void ApplyDepthWrite(bool enable)
{
    SetState(RS::ZWRITEENABLE, enable ? 1 : 0);
    SetState(RS::ZFUNC, D3D9::Compare::LESSEQUAL);
}

void ApplyDepthFunction(uint32_t compare)
{
    SetState(RS::ZFUNC, compare);
}

void ApplyBlending(Blend::Mode source, Blend::Mode destination)
{
    // One and zero mean the source simply replaces the destination, so blending is switched off.
    // The flag follows from the pair, which is why BlendingStackChange keeps just the two factors.
    const bool opaque = source == Blend::BLEND_ONE && destination == Blend::BLEND_ZERO;
    SetState(RS::ALPHABLENDENABLE, opaque ? 0 : 1);
    SetState(RS::SRCBLEND, GetD3DFromBlendMode(source));
    SetState(RS::DESTBLEND, GetD3DFromBlendMode(destination));
}

void ApplySeparateAlphaBlending(bool enable, Blend::Mode source, Blend::Mode destination)
{
    SetState(RS::SEPARATEALPHABLENDENABLE, enable ? 1 : 0);
    SetState(RS::SRCBLENDALPHA, GetD3DFromBlendMode(source));
    SetState(RS::DESTBLENDALPHA, GetD3DFromBlendMode(destination));
    SetState(RS::BLENDOPALPHA, D3D9::BlendOp::MAX);
}

void ApplyFog(uint32_t mode, uint32_t colour, float density, float start, float end)
{
    const AbstractRenderer* const renderer = CurrentRenderer();
    const bool shaders = renderer && renderer->GetHardwareCapabilities().CanUseShaders();
    // Only the enable flag uses the effective mode. FOGVERTEXMODE still gets the requested one,
    // since SaveCurrentFog reads the mode from there and would otherwise lose it on hardware
    // without shaders.
    const uint32_t effective = shaders ? mode : 0;
    SetState(RS::FOGENABLE, effective != 0 ? 1 : 0);
    SetState(RS::FOGVERTEXMODE, mode < 4 ? kFogVertexModes[mode] : D3D9::Fog::NONE);
    SetState(RS::FOGTABLEMODE, D3D9::Fog::NONE);
    if (mode == 0)
        density = 0.0f;
    // Stored ready for multiplying, so a start of 10 and an end of 60 give 0.02. Equal distances
    // give 0 instead of a division by zero.
    const float range = start == end ? 0.0f : 1.0f / (end - start);
    WriteGlobal(DPY_ShaderGlobalConstantStorage::eFogParameters, {density, start, end, range});
    WriteGlobal(DPY_ShaderGlobalConstantStorage::eFogColor, UnpackARGB(colour));
    // The same values go to the device states as well as the constants; start, end and density are
    // read back from these states by SaveCurrentFog.
    SetState(RS::FOGCOLOR, colour);
    SetState(RS::FOGSTART, FloatBits(start));
    SetState(RS::FOGEND, FloatBits(end));
    SetState(RS::FOGDENSITY, FloatBits(density));
}

// The old value is read in the initializer list, which runs before the body overwrites the state.
// The other stack changes depend on the same order.
AlphaTestStackChange::AlphaTestStackChange(uint32_t reference) : previous(GetState(RS::ALPHAREF))
{
    ApplyAlphaTest(reference);
}

AlphaTestStackChange::~AlphaTestStackChange()
{
    ApplyAlphaTest(previous);
}

FillModeStackChange::FillModeStackChange(bool solid) : previousSolid(GetState(RS::FILLMODE) == D3D9::FillMode::SOLID)
{
    ApplyFillMode(solid);
}

FillModeStackChange::~FillModeStackChange()
{
    ApplyFillMode(previousSolid);
}

CullingStackChange::CullingStackChange(uint32_t mode) : previous(CullModeFromState(GetState(RS::CULLMODE)))
{
    ApplyCulling(mode);
}

CullingStackChange::~CullingStackChange()
{
    ApplyCulling(previous);
}

// The state holds a signed integer: read as unsigned, a negative bias would
// come back as a huge one.
DepthBiasStackChange::DepthBiasStackChange(float bias)
    : previous(static_cast<float>(static_cast<int32_t>(GetState(RS::DEPTHBIAS))))
{
    ApplyDepthBias(bias);
}

DepthBiasStackChange::~DepthBiasStackChange()
{
    ApplyDepthBias(previous);
}

DepthTestStackChange::DepthTestStackChange(bool enable) : previous(GetState(RS::ZENABLE) != 0)
{
    ApplyDepthTest(enable);
}

DepthTestStackChange::~DepthTestStackChange()
{
    ApplyDepthTest(previous);
}

DepthWriteStackChange::DepthWriteStackChange(bool enable) : previous(GetState(RS::ZWRITEENABLE) != 0)
{
    ApplyDepthWrite(enable);
}

DepthWriteStackChange::~DepthWriteStackChange()
{
    ApplyDepthWrite(previous);
}

ConstColorStackChange::ConstColorStackChange(const std::array<float, 4>& colour)
{
    SaveConstColor();
    WriteGlobal(DPY_ShaderGlobalConstantStorage::eConstColor, colour);
}

// Delegates, so saving and writing happen once, in the other constructor.
ConstColorStackChange::ConstColorStackChange(uint32_t argb) : ConstColorStackChange(UnpackARGB(argb)) {}

ConstColorStackChange::~ConstColorStackChange()
{
    ApplyConstColor();
}

// Overwrites what the destructor will restore, so a call during the object's life makes the
// constant's value at that moment the one that comes back.
void ConstColorStackChange::SaveConstColor()
{
    saved = ReadGlobal(DPY_ShaderGlobalConstantStorage::eConstColor);
}

void ConstColorStackChange::ApplyConstColor() const
{
    WriteGlobal(DPY_ShaderGlobalConstantStorage::eConstColor, saved);
}

BlendingStackChange::BlendingStackChange(Blend::Mode source, Blend::Mode destination)
    : previousSource(GetBlendModeFromD3D(GetState(RS::SRCBLEND))),
      previousDestination(GetBlendModeFromD3D(GetState(RS::DESTBLEND)))
{
    ApplyBlending(source, destination);
}

BlendingStackChange::~BlendingStackChange()
{
    ApplyBlending(previousSource, previousDestination);
}

// The enable flag is saved on its own here, because unlike plain blending it does not follow from
// the two factors.
SeparateAlphaBlendingStackChange::SeparateAlphaBlendingStackChange(Blend::Mode source, Blend::Mode destination)
    : previousEnable(GetState(RS::SEPARATEALPHABLENDENABLE) != 0),
      previousSource(GetBlendModeFromD3D(GetState(RS::SRCBLENDALPHA))),
      previousDestination(GetBlendModeFromD3D(GetState(RS::DESTBLENDALPHA)))
{
    ApplySeparateAlphaBlending(true, source, destination);
}

SeparateAlphaBlendingStackChange::~SeparateAlphaBlendingStackChange()
{
    ApplySeparateAlphaBlending(previousEnable, previousSource, previousDestination);
}

FogStackChange::FogStackChange(uint32_t newMode, uint32_t newColour, float newDensity, float newStart, float newEnd)
{
    // Must come before ApplyFog, which overwrites every state and constant that is read here.
    SaveCurrentFog();
    ApplyFog(newMode, newColour, newDensity, newStart, newEnd);
}

FogStackChange::~FogStackChange()
{
    ApplyFog(mode, colour, density, start, end);
}

void FogStackChange::SaveCurrentFog()
{
    // The colour comes from the shader constant as floats and is packed again, while the other
    // values come from device states. Without the constant storage it is saved as 0.
    const std::array<float, 4> saved = ReadGlobal(DPY_ShaderGlobalConstantStorage::eFogColor);
    colour = PackColorToARGB(saved[0], saved[1], saved[2], saved[3]);
    start = BitsFloat(GetState(RS::FOGSTART));
    end = BitsFloat(GetState(RS::FOGEND));
    density = BitsFloat(GetState(RS::FOGDENSITY));
    mode = FogModeFromVertexMode(GetState(RS::FOGVERTEXMODE));
}

} // namespace Helper
} // namespace DPY
