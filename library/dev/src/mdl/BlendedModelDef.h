#pragma once

#include <map>

#include "library/dev/src/mdl/ModelDef.h"

namespace MDL {

// A definition whose geometry mixes a source and a destination geometry by
// each model's blend weight; mixes are made per tenth of weight and shared.
class BlendedModelDef : public ModelDef
{
public:
    struct Blend
    {
        Geometry* geometry = nullptr;
        int useCount = 0;
    };
    using Blends = std::map<float, Blend>;

    BlendedModelDef() = default;
    ~BlendedModelDef() override;
    const char* GetTypeName() const override { return "blendedmodel"; }
    void ReleaseGeometry(const Geometry* geometry) override;
    // The name is not used: the answer is always the source/destination mix.
    const Geometry* GetGeometry(const SYS::Symbol& name, float weight = 0.0f) const override;

    void SetSourceGeometryName(const SYS::Symbol& value) { sourceName = value; }
    void SetDestinationGeometryName(const SYS::Symbol& value) { destinationName = value; }
    const SYS::Symbol& GetSourceGeometryName() const { return sourceName; }
    const SYS::Symbol& GetDestinationGeometryName() const { return destinationName; }
    const Blends& GetBlends() const { return blends; }

    template <class Archive>
    void serialize(Archive& archive, unsigned version);

private:
    static void DeleteBlend(Geometry* geometry);

    mutable Blends blends;
    SYS::Symbol sourceName;
    SYS::Symbol destinationName;
};

} // namespace MDL
