#pragma once

#include <map>
#include <string>

#include <array>
#include <cstdint>
#include <vector>

#include <boost/signals2/trackable.hpp>

#include "library/dev/src/dpy/GraphicallyChangeable.h"
#include "library/dev/src/mdl/ArchiveItem.h"
#include "library/dev/src/sys/Symbol.h"

namespace DPY {
class AbstractShadingEffect;
class AbstractTexture;
class ShaderConstants;
} // namespace DPY

namespace MDL {

// A shading effect with its own constants (owned); a user of the
// constants' changes.
class Material : public DPY::GraphicallyChangeable, public boost::signals2::trackable
{
public:
    Material() = default;
    // The constants are copied deeply.
    Material(const Material& other);
    Material& operator=(const Material& other);
    ~Material() override;

    void SetShadingEffect(DPY::AbstractShadingEffect* value) { effect = value; }
    void SetShadingEffectByName(const std::string& name) { SetShaderName(name); }
    std::string GetShadingEffectName() const;

    const std::string& GetShaderName() const { return shaderName; }
    DPY::AbstractShadingEffect* GetShadingEffect() const { return effect; }
    DPY::ShaderConstants* GetShaderConstants() const { return constants; }
    // Asks the display core's effect handler for the effect of that name.
    void SetShaderName(const std::string& name);
    // Takes ownership.
    void SetShaderConstants(DPY::ShaderConstants* value);

    template <class Archive>
    void save(Archive& archive, unsigned version) const;
    template <class Archive>
    void load(Archive& archive, unsigned version);
    template <class Archive>
    void serialize(Archive& archive, unsigned version);

private:
    std::string shaderName;
    DPY::AbstractShadingEffect* effect = nullptr;
    DPY::ShaderConstants* constants = nullptr;
};

// Named materials, one a shading group; a user of every material's changes.
class Shading : public ArchiveItem, public DPY::GraphicallyChangeable, public boost::signals2::trackable
{
public:
    using ShaderValue = std::array<float, 4>;

    Shading() : ArchiveItem(0) {}
    ~Shading() override;
    const char* GetTypeName() const override { return "material"; }

    // Copies the source's materials into this one's of the same names;
    // materials the source lacks stay.
    void Assign(const Shading& source);
    Material& GetOrAddMaterial(const SYS::Symbol& name);
    std::map<SYS::Symbol, Material>& GetMaterials() { return materials; }
    const std::map<SYS::Symbol, Material>& GetMaterials() const { return materials; }
    // The first material in name order when none has that name.
    const Material* GetMaterial(const SYS::Symbol& name) const;
    Material* GetMaterial(const SYS::Symbol& name);
    // False when the shading has no materials.
    bool SetLightMap(DPY::AbstractTexture* texture);
    void SetShaderConstant(uint32_t identifier, const ShaderValue& value);
    void SetMaterialShaderConstant(const SYS::Symbol& name, uint32_t identifier, const ShaderValue& value);
    std::string GetShadingEffectName() const;
    void GetTextureFiles(std::vector<std::string>& files) const;
    void ConnectMaterials();

    template <class Archive>
    void serialize(Archive& archive, unsigned version);

private:
    std::map<SYS::Symbol, Material> materials;
};

} // namespace MDL
