/*
 * Builds a small model in memory and saves it to disk so that tests have known data to compare
 * with. BuildCrate asks the helpers for the buffers, skin and skeleton, ties them to a geometry,
 * shading and hot points, and lists every item in the caller's archive. The two writers each fill
 * a local archive, save it and then delete the model. NullDisplay installs a renderer in the Core
 * that GetInstance returns and releases that Core when it is destroyed.
 */
#include "library/dev/src/mdl/tests/support/ModelFixture.h"

#include <cstdint>
#include <cstring>

#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Mesh.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/mdl/ArchiveItem.h"
#include "library/dev/src/mdl/ModelDef.h"
#include "library/dev/src/mdl/Shading.h"
#include "library/dev/src/mdl/Skeleton.h"
#include "library/dev/src/mdl/Skin.h"

namespace TST {

NullDisplay::NullDisplay()
{
    DPY::Core* const core = DPY::Core::GetInstance();
    DPY::NullRenderer* const renderer = new DPY::NullRenderer;
    core->SetRenderer(renderer);
    DPY::Screen screen;
    renderer->Initialize(nullptr, screen);
}

NullDisplay::~NullDisplay()
{
    DPY::Core::ReleaseInstance();
}

// Keeps the low 8 bits of i * 7 + 1: byte 0 is 1, byte 36 is 253, and byte 37 wraps from 260 to 4.
// As 7 is odd, no value repeats within 256 bytes, so a shifted or swapped byte shows up.
unsigned char CrateVertexByte(unsigned i)
{
    return static_cast<unsigned char>(i * 7 + 1);
}

namespace {

// Returns the same pointer with its own type, so a new expression can be wrapped in place.
template <class T>
T* Named(T* item, const char* name)
{
    item->SetKey(SYS::Symbol::FromCString(name));
    return item;
}

MDL::RawMeshPtrData* BuildBuffers()
{
    DPY::Mesh* const mesh = new DPY::Mesh;
    // The third argument carries the stride, 32, in its upper 16 bits. Format 0x112 is position,
    // normal and one texture coordinate pair: 12 + 12 + 8 = 32 bytes.
    mesh->Construct(DPY::PrimitiveType::eTriangleList, 4, 3u | (32u << 16), 0x112);
    DPY::AbstractVertexBuffer* const vertices = mesh->GetVertexBuffer();
    auto* const bytes = static_cast<unsigned char*>(vertices->LockAll(0));
    // Fills all 4 * 32 = 128 bytes with the pattern; the floats they form have no meaning as
    // positions.
    for (unsigned i = 0; i < vertices->GetByteSize(); ++i)
        bytes[i] = CrateVertexByte(i);
    vertices->Unlock();
    DPY::AbstractIndexBuffer* const indices = mesh->CreateIndexBuffer(6);
    uint16_t* const index = indices->Lock(0, 6, 0);
    // Two triangles sharing the edge 1-2; BuildCrate gives each sub-geometry one of them.
    const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(index, quad, sizeof quad);
    indices->Unlock();
    return Named(new MDL::RawMeshPtrData(mesh), "crateBuffers");
}

MDL::Skin* BuildSkin()
{
    MDL::Skin* const skin = Named(new MDL::Skin, "crateSkin");
    for (int v = 0; v < 4; ++v) {
        MDL::VertexBoneInfluence influence;
        // Vertices 0 to 3 get bones 0, 1, 0, 1. The second index, 200, lies beyond the skeleton's
        // two bones and fits only an unsigned byte; the weights add up to 1.
        influence.boneIndex[0] = uint8_t(v % 2);
        influence.boneIndex[1] = 200;
        influence.boneWeight[0] = 0.75f;
        influence.boneWeight[1] = 0.25f;
        skin->AddInfluence(influence);
    }
    return skin;
}

MDL::Skeleton* BuildSkeleton()
{
    MDL::Skeleton* const skeleton = Named(new MDL::Skeleton, "crateSkeleton");
    MDL::BoneSkel root;
    root.SetName("root");
    // Bones refer to each other by the order they are added: the root is 0 and the lid 1, so
    // reordering means changing both links.
    root.AddChildIndex(1);
    skeleton->AddBone(root);
    MDL::BoneSkel lid;
    lid.SetName("lid");
    lid.SetParentIndex(0);
    lid.SetLocalPosition(SPM::V3d(0, 1, 0));
    skeleton->AddBone(lid);
    return skeleton;
}

} // namespace

MDL::ModelDef* BuildCrate(MDL::DataArchive& archive)
{
    MDL::RawMeshPtrData* const buffers = BuildBuffers();
    MDL::Skin* const skin = BuildSkin();
    MDL::Skeleton* const skeleton = BuildSkeleton();

    MDL::Geometry* const geometry = Named(new MDL::Geometry, "crateGeometry");
    geometry->SetSkeleton(skeleton);
    geometry->SetBoundingVolume(new CLN::Sphere(SPM::V3d(0, 0.5f, 0), 1.5f));
    const char* const subNames[] = {"crateLid", "crateBox"};
    for (int i = 0; i < 2; ++i) {
        MDL::SGGeometry* const sub = Named(new MDL::SGGeometry, subNames[i]);
        sub->skin = skin;
        sub->buffers = buffers;
        // An offset in indices, not triangles: the lid starts at 0 and the box at 3.
        sub->startIndex = 3 * i;
        sub->primitiveCount = 1;
        geometry->AddSubGeometry(SYS::Symbol::FromCString(i ? "box" : "lid"), sub);
        archive.Insert(sub);
    }

    MDL::Shading* const shading = Named(new MDL::Shading, "crateShading");
    shading->GetMaterials()[SYS::Symbol::FromCString("wood")].SetShaderName("");

    MDL::HotPoints* const hotPoints = Named(new MDL::HotPoints, "crateHotPoints");
    MDL::BoneDef top(SPM::Mtx4x3::Identity(), "top");
    top.SetAttachTo(SYS::Symbol::FromCString("lid"));
    hotPoints->Add(top);

    MDL::ModelDef* const model = Named(new MDL::ModelDef, "crate");
    model->GetGeometries()[SYS::Symbol::FromCString("main")] = geometry;
    model->GetShadings()[SYS::Symbol::FromCString("default")] = shading;
    model->SetHotPoints(hotPoints);
    // The defaults are looked up by key, so they must match the map entries filled above.
    model->SetDefaultGeometry(SYS::Symbol::FromCString("main"));
    model->SetDefaultShading(SYS::Symbol::FromCString("default"));

    for (MDL::ArchiveItem* const item : std::initializer_list<MDL::ArchiveItem*>{
             buffers, skin, skeleton, geometry, shading, hotPoints, model})
        archive.Insert(item);
    return model;
}

bool WriteCrate(const std::string& path, bool xml, bool compressed)
{
    MDL::DataArchive archive;
    MDL::ModelDef* const model = BuildCrate(archive);
    const bool written = archive.SaveArchive(path, xml, compressed);
    // Must follow the save, as the model owns the items the archive lists.
    delete model;
    return written;
}

bool WriteNamedModel(const std::string& path, const std::string& name)
{
    MDL::DataArchive archive;
    // The name passes as a C string, so it ends at the first null character.
    MDL::ModelDef* const model = Named(new MDL::ModelDef, name.c_str());
    archive.Insert(model);
    const bool written = archive.SaveArchive(path, true, false);
    delete model;
    return written;
}

} // namespace TST
