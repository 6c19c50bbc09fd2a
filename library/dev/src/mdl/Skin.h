#pragma once

#include <cstdint>
#include <vector>

#include "library/dev/src/mdl/ArchiveItem.h"

namespace MDL {

// Up to four (bone index, weight) pairs moving one vertex.
class VertexBoneInfluence
{
public:
    VertexBoneInfluence() = default;
    virtual ~VertexBoneInfluence() = default;

    // Plain arrays: their stored form is a count then that many values.
    float boneWeight[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t boneIndex[4] = {0, 0, 0, 0};

    template <class Archive>
    void serialize(Archive& archive, unsigned version);
};

// One influence a vertex of a skinned sub-geometry, in vertex order.
class Skin : public ArchiveItem
{
public:
    static const uint32_t kTypeCode = 2;

    Skin() : ArchiveItem(kTypeCode) {}
    ~Skin() override;
    const char* GetTypeName() const override { return "skin"; }

    void AddInfluence(const VertexBoneInfluence& influence) { influences.push_back(influence); }
    const std::vector<VertexBoneInfluence>& GetInfluences() const { return influences; }

    template <class Archive>
    void serialize(Archive& archive, unsigned version);

private:
    std::vector<VertexBoneInfluence> influences;
};

} // namespace MDL
