/*
 * Holds what one model instance draws: a borrowed geometry, a private clone of its skeleton and
 * optional extra vertex colours. SetGeometry returns the old geometry to its definition, renews
 * the clone when the skeleton differs and rechecks the colours. Render then walks the geometry's
 * groups, pairing each with a material from the shading. Bones can be taken from a shared skeleton
 * instead, matched by name.
 */
#include "library/dev/src/mdl/Body.h"

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/Mesh.h"
#include "library/dev/src/dpy/VertexBuffer.h"
#include "library/dev/src/mdl/AbstractClip.h"
#include "library/dev/src/mdl/MdlLog.h"
#include "library/dev/src/mdl/ModelDef.h"
#include "library/dev/src/mdl/Shading.h"
#include "library/dev/src/mdl/Skeleton.h"

namespace MDL {

namespace {

// A vertex format with this bit makes CheckVertexColors refuse extra colours.
const uint32_t kDiffuseFormat = 0x40;

const DPY::Mesh* FirstGroupMesh(const Geometry* geometry)
{
    if (!geometry || geometry->GetSubGeometries().empty())
        return nullptr;
    const SGGeometry* const group = geometry->GetSubGeometries().front().second;
    return group && group->buffers ? group->buffers->GetMesh() : nullptr;
}

} // namespace

// Deletes the private clone alone; the geometry goes back through ReleaseGeometry, which needs the
// definition.
Body::~Body()
{
    delete skeleton;
}

// Returns whether the geometry changed. Pass the definition the old geometry came from, since it
// is released there.
bool Body::SetGeometry(const Geometry* newGeometry, ModelDef* definition)
{
    if (newGeometry == geometry)
        return false;
    ReleaseGeometry(definition);
    geometry = newGeometry;
    const Skeleton* const source = geometry ? geometry->GetSkeleton() : nullptr;
    // Compares the definitions, so a new geometry with the same skeleton keeps the clone, its pose
    // and pointers to its bones.
    if (source != skeletonDefinition) {
        delete skeleton;
        skeleton = nullptr;
        skeletonDefinition = source;
        if (source) {
            skeleton = source->Clone();
            if (skeleton)
                for (uint32_t i = 0; i < skeleton->GetBoneCount(); ++i) {
                    BoneSkel& bone = skeleton->GetBone(i);
                    const int32_t parent = bone.GetParentIndex();
                    // Links parents the clone lacks, from their indices. A negative or
                    // out-of-range index leaves a root, and a bone naming itself is skipped
                    // because it would form an endless parent chain.
                    if (!bone.GetParent() && parent >= 0 && uint32_t(parent) < skeleton->GetBoneCount() &&
                        uint32_t(parent) != i)
                        bone.SetParent(&skeleton->GetBone(uint32_t(parent)));
                }
        }
    }
    // Colours made for the old geometry are dropped when they do not fit the new one.
    if (vertexColours && !CheckVertexColors(vertexColours))
        vertexColours = nullptr;
    return true;
}

void Body::ReleaseGeometry(ModelDef* definition)
{
    if (!geometry)
        return;
    if (definition)
        definition->ReleaseGeometry(geometry);
    geometry = nullptr;
}

// Without a geometry anything is accepted for now, since SetGeometry checks again. Otherwise the
// first group must have no colours of its own and the same vertex count: 500 colours for 499
// vertices are refused.
bool Body::CheckVertexColors(const DPY::AbstractVertexBuffer* colours) const
{
    if (!geometry)
        return true;
    const DPY::Mesh* const mesh = FirstGroupMesh(geometry);
    const DPY::AbstractVertexBuffer* const vertices = mesh ? mesh->GetVertexBuffer() : nullptr;
    if (vertices && (vertices->GetVertexFormat() & kDiffuseFormat))
        return false;
    const uint32_t count = vertices ? vertices->GetVertexCount() : 0;
    return colours && colours->GetVertexCount() == count;
}

void Body::Render(const SPM::Mtx4x3& world, const Shading& shading)
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    DPY::AbstractDriver* const driver = renderer ? renderer->GetDriver() : nullptr;
    if (!geometry || !driver)
        return;
    driver->SetWorldTransform(world);
    for (const auto& entry : geometry->GetSubGeometries()) {
        const SGGeometry* const group = entry.second;
        if (!group)
            continue;
        const Material* const material = shading.GetMaterial(entry.first);
        if (group->skin && skeleton) {
            boneMatrices.resize(skeleton->GetBoneCount());
            for (uint32_t j = 0; j < skeleton->GetBoneCount(); ++j) {
                BoneSkel* const bone = GetRenderBone(j);
                // The rest matrix comes from the body's own bone, the current pose from the render
                // bone, which may belong to the shared skeleton.
                boneMatrices[j] = skeleton->GetBone(j).GetObjectToBoneMatrix() * bone->GetWorldMatrix();
            }
        }
        DPY::Mesh* const mesh = group->buffers ? group->buffers->GetMesh() : nullptr;
        // A missing mesh ends drawing for the whole body, so later groups are not drawn either,
        // while a missing material below skips just its group.
        if (!mesh || !mesh->GetVertexBuffer()) {
            SYS_LOG_ERROR(logger, "Body", "Invalid VertexBuffer on body : %s ", geometry->GetKey().ToCString());
            return;
        }
        if (!material)
            continue;
        DPY::Mesh::Render(*mesh, material->GetShadingEffect(), material->GetShaderConstants(),
                          uint32_t(group->primitiveCount), uint32_t(group->baseVertexIndex),
                          uint32_t(group->startIndex), vertexColours);
    }
}

// Sums over groups, so a mesh used by two groups counts twice.
uint32_t Body::GetVertexCount() const
{
    uint32_t count = 0;
    if (geometry)
        for (const auto& entry : geometry->GetSubGeometries())
            if (entry.second && entry.second->buffers && entry.second->buffers->GetMesh())
                if (const DPY::AbstractVertexBuffer* const vertices =
                        entry.second->buffers->GetMesh()->GetVertexBuffer())
                    count += vertices->GetVertexCount();
    return count;
}

uint32_t Body::GetFirstGroupVertexCount() const
{
    const DPY::Mesh* const mesh = FirstGroupMesh(geometry);
    return mesh && mesh->GetVertexBuffer() ? mesh->GetVertexBuffer()->GetVertexCount() : 0;
}

// Asks the geometry, not the clone.
bool Body::HasSkeleton() const
{
    return geometry && geometry->GetSkeleton();
}

const CLN::Volume_ABC* Body::GetBoundingVolume() const
{
    return geometry ? geometry->GetBoundingVolume() : nullptr;
}

bool Body::IsWithoutVertexColour() const
{
    const DPY::Mesh* const mesh = FirstGroupMesh(geometry);
    return mesh && mesh->IsWithoutVertexColour();
}

BoneSkel* Body::GetBone(const SYS::Symbol& name) const
{
    if (!skeleton)
        return nullptr;
    const int32_t index = skeleton->GetBoneIndex(name);
    // A negative index means the name is unknown.
    return index < 0 ? nullptr : &skeleton->GetBone(uint32_t(index));
}

// Needs the body's own skeleton to exist. The shared bone is looked up by name because the two
// skeletons may number their bones differently; one it lacks falls back to the body's own.
BoneSkel* Body::GetRenderBone(uint32_t index) const
{
    BoneSkel* const own = &skeleton->GetBone(index);
    if (sharedSkeleton) {
        const int32_t shared = sharedSkeleton->GetBoneIndex(own->GetName());
        if (shared >= 0)
            return &sharedSkeleton->GetBone(uint32_t(shared));
    }
    return own;
}

// Hands over the private clone, not the shared skeleton. SetGeometry can delete that clone, so a
// clip that keeps the pointer must be bound again after a skeleton change.
void Body::BindSkeleton(AbstractClip& clip) const
{
    if (geometry && skeleton)
        clip.SetSkeleton(skeleton);
}

} // namespace MDL
