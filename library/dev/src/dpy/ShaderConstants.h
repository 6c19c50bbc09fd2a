#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "library/dev/src/dpy/GraphicallyChangeable.h"
#include "library/dev/src/spm/Mtx4x4.h"
#include "library/dev/src/sys/Singleton.h"

namespace DPY {

class AbstractTexture;

using ShaderValue = std::array<float, 4>;

// The values that vary per drawn object: numeric constants by identifier
// and textures by sampler index (0..16). The set is a user of each of its
// textures, so that a texture's change reaches the models using the set.
class ShaderConstants : public GraphicallyChangeable
{
public:
    static constexpr uint32_t kMaxSampler = 16;

    ShaderConstants();
    ShaderConstants(const ShaderConstants& other);
    ~ShaderConstants() override;
    ShaderConstants& operator=(const ShaderConstants&) = delete;

    // Both vectors; the texture registrations move with the samplers.
    void CopyFrom(const ShaderConstants& other);
    void Clear();
    void ClearConstants();
    void ClearSamplers();

    // Inserts or replaces.
    void SetConstant(uint32_t id, const ShaderValue& value);
    const ShaderValue* GetConstant(uint32_t id) const;
    AbstractTexture* GetSampler(uint32_t index) const;
    // An index above 16 is refused (logged); the same texture again changes
    // nothing; otherwise the set is notified.
    void SetSampler(uint32_t index, AbstractTexture* texture);
    // The named texture from the handler (made and asked to load when needed).
    void SetSamplerByName(const std::string& name, uint32_t index);

    const std::vector<std::pair<uint32_t, ShaderValue>>& GetConstants() const { return constants; }
    const std::vector<std::pair<uint32_t, AbstractTexture*>>& GetSamplers() const { return samplers; }

    // As the handler's override set: constants passed by callers are copied in.
    bool IsCopyingConstants() const { return copyConstants; }
    void SetCopyingConstants(bool value) { copyConstants = value; }

    // Changes with each change of the values. No two sets ever share one, so
    // a set made where a deleted one lay does not pass for it.
    uint64_t GetVersion() const { return version; }

private:
    void Forget(AbstractTexture* texture);
    void Changed();

    std::vector<std::pair<uint32_t, ShaderValue>> constants;
    std::vector<std::pair<uint32_t, AbstractTexture*>> samplers;
    bool copyConstants = false;
    uint64_t version = 0;
};

// Shader constant names to identifiers: the 23 global constants 0..22, then
// "vLightMapOffset" 252, "vRepeatUV" 253, "vTextureOffset" 254.
class DPY_ShaderConstantDictionary : public SYS::Singleton<DPY_ShaderConstantDictionary>
{
public:
    int32_t GetId(const std::string& name) const;
    // The first name (in name order) with the identifier; empty when none.
    std::string GetName(uint32_t id) const;

private:
    friend class SYS::Singleton<DPY_ShaderConstantDictionary>;
    DPY_ShaderConstantDictionary();

    std::map<std::string, uint32_t> ids;
};

// The values shared by everything drawn in a frame, in 236 registers of four
// floats laid out as the shaders expect them.
class DPY_ShaderGlobalConstantStorage : public SYS::Singleton<DPY_ShaderGlobalConstantStorage>
{
public:
    enum eId : uint32_t
    {
        eGlobalTime = 0,
        eConstColor,
        eProjection,
        eWorldViewProjection,
        eWorldView,
        eWorld,
        eInverseView,
        eView,
        eWorldViewMatrixArray,
        eFogParameters,
        eFogColor,
        eLightAmbient,
        eLightDirectional,
        eLightDirectionalBack,
        eLightDirection,
        eWorldLightDirection,
        eShadowColor,
        eShadowClips,
        eShadowDirection,
        eViewToLightProj,
        eShadowMapSize,
        ePositionOffset,
        eNumBones,
        eOutline,
        eCount,
    };
    static constexpr uint32_t kRegisters = 236;
    static constexpr uint32_t kPaletteEntries = 64;

    static const char* GetConstantName(uint32_t id);

    // 0 for an unknown id.
    uint32_t GetRegisterCount(uint32_t id) const;
    // Offset of the first register in floats (four a register).
    uint32_t GetRegisterIndex(uint32_t id) const;
    // Null for an unknown id.
    float* GetData(uint32_t id);
    const float* GetData(uint32_t id) const;
    // Stored transposed: register k holds column k.
    void SetMatrix(uint32_t id, const SPM::Mtx4x4& matrix);
    // Entry n of "g_mWorldViewMatrixArray": the first three columns.
    void SetPaletteEntry(uint32_t n, const SPM::Mtx4x4& matrix);
    // Palette entry 0, world-view, world-view-projection and world for the
    // world under the view and projection given, worked out when one of them
    // is next asked for: fixed-function draws set a world for each body and
    // read none of them.
    void SetWorld(const SPM::Mtx4x4& world, const SPM::Mtx4x4& view, const SPM::Mtx4x4& projection);

private:
    friend class SYS::Singleton<DPY_ShaderGlobalConstantStorage>;
    DPY_ShaderGlobalConstantStorage();

    void StorePendingWorld(uint32_t id) const;

    float data[kRegisters * 4] = {};
    // The last SetWorld's matrices until its constants are stored: any read
    // or write of them stores them first.
    mutable bool worldPending = false;
    SPM::Mtx4x4 pendingWorld;
    SPM::Mtx4x4 pendingView;
    SPM::Mtx4x4 pendingProjection;
};

} // namespace DPY
