#pragma once

#include <map>
#include <string>

#include "mdl/ArchiveItem.h"
#include "sys/Symbol.h"

namespace DPY {
class AbstractShadingEffect;
class ShaderConstants;
} // namespace DPY

namespace MDL {

// A shading effect with its own constants (owned).
class Material
{
public:
    Material() = default;
    Material(const Material& other);
    Material& operator=(const Material& other);
    ~Material();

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

// Named materials of a model.
class Shading : public ArchiveItem
{
public:
    Shading() : ArchiveItem(0) {}
    ~Shading() override;
    const char* GetTypeName() const override { return "material"; }

    std::map<SYS::Symbol, Material>& GetMaterials() { return materials; }
    const std::map<SYS::Symbol, Material>& GetMaterials() const { return materials; }
    const Material* GetMaterial(const SYS::Symbol& name) const;

    template <class Archive>
    void serialize(Archive& archive, unsigned version);

private:
    std::map<SYS::Symbol, Material> materials;
};

} // namespace MDL
