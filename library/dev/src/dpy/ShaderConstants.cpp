/*
 * Keeps the values fed to shaders at two levels: sets of constants and textures for single drawn
 * objects, and one block of registers shared by the frame. A change to a set's values ends in
 * Changed, which gives the set a fresh version, and sampler changes also keep it registered with
 * the textures it holds. The dictionary and the register block draw on one table, so an id means
 * the same constant in both. World matrices are only recorded at first and are multiplied out when
 * GetData is asked for a constant that depends on them.
 */
#include "library/dev/src/dpy/ShaderConstants.h"

#include <algorithm>
#include <atomic>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/D3D9Driver.h"
#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/dpy/TextureHandler.h"
#include "library/dev/src/sys/Log.h"

namespace DPY {

namespace {

struct GlobalConstant
{
    const char* name;
    uint32_t firstRegister;
    uint32_t registers;
};

// Indexed by eId, so the order must match the enum. Each range starts where the one before ends:
// "g_mWorldViewMatrixArray" starts at 26 and takes 192 registers (64 entries of 3), so
// "g_FogParameters" starts at 218. The last range is register 235, which fills kRegisters.
const GlobalConstant kGlobals[DPY_ShaderGlobalConstantStorage::eCount] = {
    {"g_vGlobalTime", 0, 1},
    {"g_cConstColor", 1, 1},
    {"g_mProjection", 2, 4},
    {"g_mWorldViewProjection", 6, 4},
    {"g_mWorldView", 10, 4},
    {"g_mWorld", 14, 4},
    {"g_mInverseView", 18, 4},
    {"g_mView", 22, 4},
    {"g_mWorldViewMatrixArray", 26, 192},
    {"g_FogParameters", 218, 1},
    {"g_cFogColor", 219, 1},
    {"g_cLightAmbient", 220, 1},
    {"g_cLightDirectional", 221, 1},
    {"g_cLightDirectionalBack", 222, 1},
    {"g_vLightDirection", 223, 1},
    {"g_WorldLightDirection", 224, 1},
    {"g_cShadowColor", 225, 1},
    {"g_vShadowClips", 226, 1},
    {"g_vShadowDirection", 227, 1},
    {"g_mViewToLightProj", 228, 4},
    {"g_ShadowMapSize", 232, 1},
    {"g_PositionOffset", 233, 1},
    {"g_numBones", 234, 1},
    {"g_vOutline", 235, 1},
};

// Needs the entries sorted by key. Without a match it returns the place where the key belongs, so
// inserting there keeps the order: with keys 2 and 5, key 3 gives the entry of 5.
template <class Entry>
auto FindEntry(std::vector<Entry>& entries, uint32_t key)
{
    return std::lower_bound(entries.begin(), entries.end(), key,
                            [](const Entry& entry, uint32_t k) { return entry.first < k; });
}

} // namespace

ShaderConstants::ShaderConstants()
{
    Changed();
}

ShaderConstants::ShaderConstants(const ShaderConstants& other) : GraphicallyChangeable()
{
    CopyFrom(other);
}

void ShaderConstants::Changed()
{
    // Sets are made and changed on the loading thread too.
    static std::atomic<uint64_t> last{0};
    // Relaxed order is enough, as only the uniqueness of the number matters. fetch_add returns the
    // old value, so the first version given out is 1.
    version = last.fetch_add(1, std::memory_order_relaxed) + 1;
}

ShaderConstants::~ShaderConstants()
{
    ClearSamplers();
}

// Must run after the texture has left its slot in samplers: the scan would otherwise find it there
// and leave the set registered.
void ShaderConstants::Forget(AbstractTexture* texture)
{
    if (!texture)
        return;
    // Another sampler may still hold it.
    for (const auto& entry : samplers)
        if (entry.second == texture)
            return;
    texture->UnregisterUser(*this);
}

void ShaderConstants::CopyFrom(const ShaderConstants& other)
{
    // Copying a set onto itself would lose its samplers, since ClearSamplers would empty the
    // source first.
    if (&other == this)
        return;
    ClearSamplers();
    constants = other.constants;
    samplers = other.samplers;
    for (const auto& entry : samplers)
        if (entry.second)
            entry.second->RegisterUser(*this);
    copyConstants = other.copyConstants;
    Changed();
}

void ShaderConstants::Clear()
{
    ClearConstants();
    ClearSamplers();
}

void ShaderConstants::ClearConstants()
{
    constants.clear();
    Changed();
}

void ShaderConstants::ClearSamplers()
{
    std::vector<std::pair<uint32_t, AbstractTexture*>> old;
    // With samplers emptied first, Forget finds no remaining holder and unregisters the textures.
    old.swap(samplers);
    for (const auto& entry : old)
        Forget(entry.second);
    Changed();
}

void ShaderConstants::SetConstant(uint32_t id, const ShaderValue& value)
{
    const auto found = FindEntry(constants, id);
    if (found != constants.end() && found->first == id)
        found->second = value;
    else
        constants.insert(found, {id, value});
    Changed();
}

// The pointer leads into the vector, so a later insertion, copy or clear can leave it dangling.
const ShaderValue* ShaderConstants::GetConstant(uint32_t id) const
{
    for (const auto& entry : constants)
        if (entry.first == id)
            return &entry.second;
    return nullptr;
}

AbstractTexture* ShaderConstants::GetSampler(uint32_t index) const
{
    for (const auto& entry : samplers)
        if (entry.first == index)
            return entry.second;
    return nullptr;
}

void ShaderConstants::SetSampler(uint32_t index, AbstractTexture* texture)
{
    if (index > kMaxSampler) {
        SYS_LOG_ERROR(logger, "ShaderConstants", "Trying to set a Sampler to %d index (index must be 0..16)",
                      static_cast<int>(index));
        return;
    }
    const auto found = FindEntry(samplers, index);
    const bool present = found != samplers.end() && found->first == index;
    if (present && found->second == texture)
        return;
    AbstractTexture* const previous = present ? found->second : nullptr;
    // A null texture gets an entry too, so users of GetSamplers must expect null pointers.
    if (present)
        found->second = texture;
    else
        samplers.insert(found, {index, texture});
    Forget(previous);
    if (texture)
        texture->RegisterUser(*this);
    Changed();
    NotifyChange();
}

void ShaderConstants::SetSamplerByName(const std::string& name, uint32_t index)
{
    if (name.empty())
        return;
    const Core* const core = Core::PeekInstance();
    AbstractRenderer* const renderer = core ? core->GetRenderer() : nullptr;
    if (!renderer)
        return;
    AbstractTexture* const texture = renderer->GetTextureHandler().GetTexture(name);
    if (texture && !texture->IsLoaded())
        texture->RequestLoad();
    // A null result from the handler is set as well and replaces what the slot held, whereas an
    // empty name or a missing renderer leaves the slot as it was.
    SetSampler(index, texture);
}

DPY_ShaderConstantDictionary::DPY_ShaderConstantDictionary()
{
    for (uint32_t id = 0; id < DPY_ShaderGlobalConstantStorage::eCount; ++id)
        ids[kGlobals[id].name] = id;
    ids["vLightMapOffset"] = 252;
    ids["vRepeatUV"] = 253;
    ids["vTextureOffset"] = 254;
}

int32_t DPY_ShaderConstantDictionary::GetId(const std::string& name) const
{
    const auto found = ids.find(name);
    return found == ids.end() ? -1 : static_cast<int32_t>(found->second);
}

std::string DPY_ShaderConstantDictionary::GetName(uint32_t id) const
{
    for (const auto& entry : ids)
        if (entry.second == id)
            return entry.first;
    return std::string();
}

const char* DPY_ShaderGlobalConstantStorage::GetConstantName(uint32_t id)
{
    return id < eCount ? kGlobals[id].name : "";
}

DPY_ShaderGlobalConstantStorage::DPY_ShaderGlobalConstantStorage()
{
    float* const colour = GetData(eConstColor);
    colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
}

uint32_t DPY_ShaderGlobalConstantStorage::GetRegisterCount(uint32_t id) const
{
    return id < eCount ? kGlobals[id].registers : 0;
}

uint32_t DPY_ShaderGlobalConstantStorage::GetRegisterIndex(uint32_t id) const
{
    return id < eCount ? kGlobals[id].firstRegister * 4 : 0;
}

// Stores a pending world before handing out the pointer, so that a reader gets current values and
// a writer's values are not overwritten later by that world. A pointer kept across SetWorld still
// shows the old matrices until a later call stores the new ones.
float* DPY_ShaderGlobalConstantStorage::GetData(uint32_t id)
{
    if (worldPending)
        StorePendingWorld(id);
    return id < eCount ? data + kGlobals[id].firstRegister * 4 : nullptr;
}

const float* DPY_ShaderGlobalConstantStorage::GetData(uint32_t id) const
{
    if (worldPending)
        StorePendingWorld(id);
    return id < eCount ? data + kGlobals[id].firstRegister * 4 : nullptr;
}

void DPY_ShaderGlobalConstantStorage::SetWorld(const SPM::Mtx4x4& world, const SPM::Mtx4x4& view,
                                               const SPM::Mtx4x4& projection)
{
    pendingWorld = world;
    pendingView = view;
    pendingProjection = projection;
    worldPending = true;
}

void DPY_ShaderGlobalConstantStorage::StorePendingWorld(uint32_t id) const
{
    if (id != eWorldViewProjection && id != eWorldView && id != eWorld && id != eWorldViewMatrixArray)
        return;
    // Cleared before the writes below, which come back through GetData: with the flag still set
    // they would recurse without end.
    worldPending = false;
    // Only the storage's own data changes: the instance is never const.
    auto* const self = const_cast<DPY_ShaderGlobalConstantStorage*>(this);
    const SPM::Mtx4x4 worldView = MultiplyAsDevice(pendingWorld, pendingView);
    self->SetPaletteEntry(0, worldView);
    self->SetMatrix(eWorldView, worldView);
    self->SetMatrix(eWorldViewProjection, MultiplyAsDevice(worldView, pendingProjection));
    self->SetMatrix(eWorld, pendingWorld);
}

void DPY_ShaderGlobalConstantStorage::SetMatrix(uint32_t id, const SPM::Mtx4x4& matrix)
{
    float* const out = GetData(id);
    if (!out || kGlobals[id].registers < 4)
        return;
    // matrix(3, 0) lands in out[3], the fourth float of the first register.
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            out[column * 4 + row] = matrix(row, column);
}

void DPY_ShaderGlobalConstantStorage::SetPaletteEntry(uint32_t n, const SPM::Mtx4x4& matrix)
{
    if (n >= kPaletteEntries)
        return;
    // Twelve floats an entry: entry 63 starts at float 756 and ends at 767, the last of the 192
    // registers. GetData stores a pending world first, so an entry 0 written here after SetWorld
    // is the one that stays.
    float* const out = GetData(eWorldViewMatrixArray) + n * 3 * 4;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 4; ++row)
            out[column * 4 + row] = matrix(row, column);
}

} // namespace DPY
