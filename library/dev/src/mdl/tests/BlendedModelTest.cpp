// Blended model definitions: geometries mixed per tenth of weight.
#include "library/dev/src/mdl/BlendedModelDef.h"

#include <memory>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/Mesh.h"
#include "library/dev/src/dpy/VertexBuffer.h"
#include "library/dev/src/dpy/VertexBufferBlender.h"
#include "library/dev/src/mdl/ArchiveItem.h"
#include "library/dev/src/mdl/MeshBlending.h"
#include "library/dev/src/mdl/tests/support/ModelFixture.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Tests name geometries through symbols, and the same text has to give the same symbol each time
// for the map lookups below to work.
SYS::Symbol Sym(const char* text)
{
    return SYS::Symbol::FromCString(text);
}

// Two vertices of the blend format, every position x at `x`.
MDL::Geometry* Shape(float x, uint32_t format = DPY::VertexBufferBlender::kBlendFormat)
{
    DPY::Mesh* const mesh = new DPY::Mesh;
    EXPECT_TRUE(mesh->Construct(DPY::PrimitiveType::eTriangleList, 2, 0, format));
    DPY::AbstractVertexBuffer* const vertices = mesh->GetVertexBuffer();
    auto* const bytes = static_cast<unsigned char*>(vertices->LockAll(0));
    // Clears the whole buffer first, so every component other than the position x written below is
    // zero.
    std::fill(bytes, bytes + vertices->GetByteSize(), 0);
    // Steps by the stride because the position is only the first part of each vertex.
    for (uint32_t i = 0; i < 2; ++i)
        reinterpret_cast<float*>(bytes + i * vertices->GetStride())[0] = x;
    vertices->Unlock();
    MDL::SGGeometry* const sub = new MDL::SGGeometry;
    sub->buffers = new MDL::RawMeshPtrData(mesh);
    MDL::Geometry* const geometry = new MDL::Geometry;
    geometry->AddSubGeometry(Sym("group"), sub);
    return geometry;
}

// Reads the first vertex of the first sub-geometry only, which is enough because Shape gives both
// vertices the same x.
float FirstX(const MDL::Geometry* geometry)
{
    DPY::AbstractVertexBuffer* const vertices =
        geometry->GetSubGeometries().front().second->buffers->GetMesh()->GetVertexBuffer();
    const float x = static_cast<const float*>(vertices->LockAll(0))[0];
    vertices->Unlock();
    return x;
}

class BlendedModelTest : public ::testing::Test
{
protected:
    // With x at 0 in the source and 10 in the destination, a blended x is ten times the weight
    // used: weight 0.3 reads back as 3.
    BlendedModelTest()
    {
        definition.reset(new MDL::BlendedModelDef);
        definition->GetGeometries()[Sym("thin")] = source = Shape(0.0f);
        definition->GetGeometries()[Sym("wide")] = destination = Shape(10.0f);
        definition->SetSourceGeometryName(Sym("thin"));
        definition->SetDestinationGeometryName(Sym("wide"));
    }
    // The switch is global to the process, so it is turned on again here even when a test leaves
    // early on a failed assertion.
    ~BlendedModelTest() override { MDL::SetMeshBlendingEnabled(true); }

    const TST::NullDisplay display;
    TST::LogCapture log;
    std::unique_ptr<MDL::BlendedModelDef> definition;
    // These two point at the same objects as the definition's map, so tests can compare identity.
    // Whoever replaces a map entry has to update the pointer too.
    MDL::Geometry* source = nullptr;
    MDL::Geometry* destination = nullptr;
};

} // namespace

TEST_F(BlendedModelTest, TenthsAreSharedAndCounted)
{
    // Below the first tenth the source itself is returned, and at 1 the destination itself.
    // Neither request adds a blend, as the size of 1 checked further down shows.
    EXPECT_EQ(definition->GetGeometry(Sym("any"), 0.05f), source);
    EXPECT_EQ(definition->GetGeometry(Sym("any"), 1.0f), destination);
    // The weight is cut down to its tenth, not rounded: 0.31 and 0.38 both use 0.3, so they share
    // one geometry whose x is 0.3 * 10 = 3.
    const MDL::Geometry* const first = definition->GetGeometry(Sym("any"), 0.31f);
    const MDL::Geometry* const second = definition->GetGeometry(Sym("any"), 0.38f);
    ASSERT_NE(first, source);
    EXPECT_EQ(first, second);
    ASSERT_EQ(definition->GetBlends().size(), 1u);
    // Each request for a blend adds one use, so each needs its own release.
    EXPECT_EQ(definition->GetBlends().begin()->second.useCount, 2);
    EXPECT_EQ(first->GetKey(), Sym("bldGeometry"));
    EXPECT_NEAR(FirstX(first), 3.0f, 1e-4f);
    EXPECT_NEAR(FirstX(source), 0.0f, 1e-6f); // the source keeps its data

    // 0.95 is cut to 0.9 and gives x = 9, not the destination. It is released at once so that only
    // the 0.3 blend is left to count.
    const MDL::Geometry* const high = definition->GetGeometry(Sym("any"), 0.95f);
    EXPECT_NEAR(FirstX(high), 9.0f, 1e-4f);
    definition->ReleaseGeometry(high);

    definition->ReleaseGeometry(source); // ignored
    // Both pointers name the same blend: this release takes the count from 2 to 1 and keeps the
    // entry, and the next one removes it.
    definition->ReleaseGeometry(first);
    EXPECT_EQ(definition->GetBlends().size(), 1u);
    definition->ReleaseGeometry(second);
    EXPECT_TRUE(definition->GetBlends().empty());
    // A blend still held is freed with the definition.
    definition->GetGeometry(Sym("any"), 0.5f);
}

TEST_F(BlendedModelTest, WithoutBlendingOrUsableBuffersTheSourceIsGiven)
{
    MDL::SetMeshBlendingEnabled(false);
    EXPECT_EQ(definition->GetGeometry(Sym("any"), 0.5f), source);
    EXPECT_TRUE(definition->GetBlends().empty());
    MDL::SetMeshBlendingEnabled(true);

    // Buffers of another format cannot be blended.
    destination->ReleaseResources();
    // Until the next line replaces the entry, the map still holds the deleted pointer, so no
    // geometry may be requested in between.
    delete destination;
    definition->GetGeometries()[Sym("wide")] = destination = Shape(10.0f, 0x112);
    // The failure is reported in the log only: the caller still gets a usable geometry, and no
    // blend entry is left behind.
    EXPECT_EQ(definition->GetGeometry(Sym("any"), 0.5f), source);
    EXPECT_TRUE(log.Contains("Geometry blending error", "ERROR", "Quarrow.MDL"));
    EXPECT_TRUE(definition->GetBlends().empty());
}
