#pragma once

#include <cstdint>
#include <vector>

#include "library/dev/src/spm/Mtx4x3.h"

#include "library/dev/src/sys/Symbol.h"

namespace DPY {
class AbstractVertexBuffer;
}
namespace CLN {
class Volume_ABC;
}

namespace MDL {

class AbstractClip;
class Bone;
class BoneSkel;
class Geometry;
class ModelDef;
class Shading;
class Skeleton;

// What a model draws: its definition's current geometry, an instance of the
// geometry's skeleton and optional vertex colours.
class Body
{
public:
    Body() = default;
    virtual ~Body();
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;

    // False for the geometry already set (the caller gives it back).
    bool SetGeometry(const Geometry* geometry, ModelDef* definition);
    const Geometry* GetGeometry() const { return geometry; }
    void ReleaseGeometry(ModelDef* definition);
    bool CheckVertexColors(const DPY::AbstractVertexBuffer* colours) const;
    void SetVertexColors(DPY::AbstractVertexBuffer* colours) { vertexColours = colours; }
    DPY::AbstractVertexBuffer* GetVertexColors() const { return vertexColours; }
    void Render(const SPM::Mtx4x3& world, const Shading& shading);

    uint32_t GetVertexCount() const;
    uint32_t GetFirstGroupVertexCount() const;
    bool HasSkeleton() const;
    const CLN::Volume_ABC* GetBoundingVolume() const;
    bool IsWithoutVertexColour() const;

    Skeleton* GetSkeleton() const { return skeleton; }
    void SetSharedSkeleton(Skeleton* value) { sharedSkeleton = value; }
    Skeleton* GetSharedSkeleton() const { return sharedSkeleton; }
    BoneSkel* GetBone(const SYS::Symbol& name) const;
    // The shared skeleton's bone of the same name when it has one.
    BoneSkel* GetRenderBone(uint32_t index) const;
    void BindSkeleton(AbstractClip& clip) const;
    // The skinning matrices of the last skinned draw (inverse bind times
    // world), one a bone: the driver takes the world transform only.
    const std::vector<SPM::Mtx4x3>& GetBoneMatrices() const { return boneMatrices; }

private:
    const Geometry* geometry = nullptr;
    DPY::AbstractVertexBuffer* vertexColours = nullptr;
    Skeleton* skeleton = nullptr;
    Skeleton* sharedSkeleton = nullptr;
    const Skeleton* skeletonDefinition = nullptr;
    std::vector<SPM::Mtx4x3> boneMatrices;
};

} // namespace MDL
