/*
 * Serves a geometry mixed from a source and a destination, built on first request for a tenth of
 * weight and then shared by use count. GetGeometry adds a use and ReleaseGeometry takes one away,
 * deleting the mix with the last. The two end geometries belong to the base definition and are not
 * counted, so releasing them does nothing.
 */
#include "library/dev/src/mdl/BlendedModelDef.h"

#include <set>

#include "library/dev/src/dpy/Mesh.h"
#include "library/dev/src/dpy/VertexBufferBlender.h"
#include "library/dev/src/mdl/MdlLog.h"
#include "library/dev/src/mdl/MeshBlending.h"

namespace MDL {

namespace {

// Gives null as soon as a link on the way to the vertices is missing, which lets GetGeometry test
// its three buffers together.
DPY::AbstractVertexBuffer* FirstGroupVertices(const Geometry* geometry)
{
    if (!geometry || geometry->GetSubGeometries().empty())
        return nullptr;
    const SGGeometry* const sub = geometry->GetSubGeometries().front().second;
    if (!sub || !sub->buffers || !sub->buffers->GetMesh())
        return nullptr;
    return sub->buffers->GetMesh()->GetVertexBuffer();
}

} // namespace

BlendedModelDef::~BlendedModelDef()
{
    for (auto& entry : blends)
        DeleteBlend(entry.second.geometry);
    blends.clear();
}

void BlendedModelDef::DeleteBlend(Geometry* geometry)
{
    if (!geometry)
        return;
    // The clone's buffers are its own; its skins are the source's.
    std::set<RawMeshPtrData*> buffers;
    // Groups may share one buffer object; the set makes sure it is deleted once.
    for (const auto& entry : geometry->GetSubGeometries())
        if (SGGeometry* const sub = entry.second) {
            if (sub->buffers)
                buffers.insert(sub->buffers);
            sub->buffers = nullptr;
            sub->skin = nullptr;
        }
    for (RawMeshPtrData* const item : buffers)
        delete item;
    delete geometry;
}

const Geometry* BlendedModelDef::GetGeometry(const SYS::Symbol& /*name*/, float weight) const
{
    // The qualified call avoids re-entering this override.
    const Geometry* const source = ModelDef::GetGeometry(sourceName, 0.0f);
    const Geometry* const destination = ModelDef::GetGeometry(destinationName, 0.0f);
    // Truncates, not rounds: 0.37 becomes 3 and then 0.3, and 0.05 becomes 0, giving the plain
    // source.
    const int tenths = int(weight * 10.0f);
    const float quantised = float(tenths) * 0.1f;
    if (quantised == 0.0f || !IsMeshBlendingEnabled())
        return source;
    if (quantised == 1.0f)
        return destination;
    // A float key matches exactly here because equal tenths go through the same multiplication.
    const auto found = blends.find(quantised);
    if (found != blends.end()) {
        ++found->second.useCount;
        return found->second.geometry;
    }
    Geometry* const clone = source ? source->Clone() : nullptr;
    DPY::AbstractVertexBuffer* const output = FirstGroupVertices(clone);
    DPY::AbstractVertexBuffer* const from = FirstGroupVertices(source);
    DPY::AbstractVertexBuffer* const to = FirstGroupVertices(destination);
    if (!output || !from || !to || !DPY::VertexBufferBlender(output).Blend(*from, *to, quantised)) {
        SYS_LOG_ERROR(logger, "BlendedModelDef", "Geometry blending error");
        // Also reached with a null clone, which DeleteBlend accepts. The returned source needs no
        // use count.
        DeleteBlend(clone);
        return source;
    }
    clone->SetKey(SYS::Symbol::FromCString("bldGeometry"));
    Blend& stored = blends[quantised];
    stored.geometry = clone;
    stored.useCount = 1;
    return clone;
}

void BlendedModelDef::ReleaseGeometry(const Geometry* geometry)
{
    if (!geometry || geometry == ModelDef::GetGeometry(sourceName, 0.0f) ||
        geometry == ModelDef::GetGeometry(destinationName, 0.0f))
        return;
    for (auto entry = blends.begin(); entry != blends.end(); ++entry) {
        if (entry->second.geometry != geometry)
            continue;
        if (--entry->second.useCount <= 0) {
            DeleteBlend(entry->second.geometry);
            blends.erase(entry);
        }
        // The iterator may just have been erased, so the loop must not advance it.
        return;
    }
}

} // namespace MDL
