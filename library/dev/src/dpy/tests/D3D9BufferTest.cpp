// Direct3D 9 vertex and index buffers over the memory device: pools,
// usages and lock flags, drawing, and the combined vertex declaration of
// the mapped streams.
#include "library/dev/src/dpy/D3D9VertexBuffer.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/Mesh.h"
#include "library/dev/src/dpy/tests/support/D3D9Fixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Every test starts with a renderer on a device scripted for shader model 3, and the buffers under
// test are made on that device. The tests call the wrapper classes and then look at the device
// side, through buffer descriptions, records and the call log, to see what really arrived there.
class D3D9BufferTest : public TST::D3D9Fixture
{
protected:
    void SetUp() override
    {
        TST::D3D9Fixture::SetUp();
        ScriptShaderModel3();
        MakeRenderer();
    }
    // Asks the device's own buffer, not the wrapper, so it shows what was passed at creation. The
    // buffer must have been constructed successfully, as the device buffer is used without a
    // check.
    static D3D9::VertexBufferDesc Describe(const DPY::D3D9VertexBuffer& buffer)
    {
        D3D9::VertexBufferDesc desc;
        buffer.GetDeviceBuffer()->GetDesc(&desc);
        return desc;
    }
};

// A vertex of this format takes 20 bytes: three floats of position (12) and two of texture
// coordinate (8). The sizes and offsets expected below follow from that.
const uint32_t kPositionUv = D3D9::Fvf::XYZ | D3D9::Fvf::TEX1;

TEST_F(D3D9BufferTest, DynamicBuffersLiveInSystemMemoryAndStaticOnesAreManaged)
{
    // The usage is compared exactly further down, so the test first makes sure that no software
    // processing flag is in play.
    ASSERT_EQ(DPY::D3D9DeviceHandler::GetVertexProcessingUsage(), 0u);
    DPY::D3D9VertexBuffer dynamic;
    ASSERT_TRUE(dynamic.Construct(8, kPositionUv, DPY::AbstractVertexBuffer::kDynamicCaps));
    const D3D9::VertexBufferDesc dynamicDesc = Describe(dynamic);
    EXPECT_EQ(dynamicDesc.Pool, D3D9::Pool::SYSTEMMEM);
    EXPECT_EQ(dynamicDesc.Usage, 0x208u);
    // Construct takes a number of vertices, while the device is given bytes: 8 vertices of 20
    // bytes make 160.
    EXPECT_EQ(dynamicDesc.Size, 8u * 20);
    EXPECT_EQ(dynamicDesc.FVF, kPositionUv);
    // Discarding is what a dynamic buffer is for: the flag reaches the device.
    ASSERT_NE(dynamic.Lock(DPY::LockFlags::kDiscard, 8, 0), nullptr);
    EXPECT_EQ(dynamic.GetDeviceBuffer()->GetLastLockFlags(), D3D9::Lock::DISCARD);
    dynamic.Unlock();

    DPY::D3D9VertexBuffer fixed;
    ASSERT_TRUE(fixed.Construct(4, kPositionUv, 0));
    EXPECT_EQ(Describe(fixed).Pool, D3D9::Pool::MANAGED);
    EXPECT_EQ(Describe(fixed).Usage, 0u);
    // Flags the device does not know are dropped; a range is stride-sized.
    auto* first = static_cast<uint8_t*>(fixed.Lock(0x1, 2, 0));
    ASSERT_NE(first, nullptr);
    fixed.Unlock();
    auto* third = static_cast<uint8_t*>(fixed.Lock(D3D9::Lock::READONLY, 1, 2));
    // The offset is given in vertices: starting at vertex 2 means 2 * 20 = 40 bytes into the
    // buffer. Pointers from two separate locks can be compared because the memory device hands out
    // the same storage each time.
    EXPECT_EQ(third - first, 40);
    EXPECT_EQ(fixed.GetDeviceBuffer()->GetLastLockFlags(), D3D9::Lock::READONLY);
    fixed.Unlock();
}

TEST_F(D3D9BufferTest, AnIndexBufferLockAskingToDiscardAsksForNothing)
{
    DPY::D3D9IndexBuffer indices;
    ASSERT_TRUE(indices.Construct(6));
    D3D9::IndexBufferDesc desc;
    indices.GetDeviceBuffer()->GetDesc(&desc);
    EXPECT_EQ(desc.Format, D3D9::Format::INDEX16);
    EXPECT_EQ(desc.Pool, D3D9::Pool::MANAGED);
    // Indices are 16 bits wide, so 6 of them take 12 bytes.
    EXPECT_EQ(desc.Size, 12u);
    uint16_t* data = indices.Lock(DPY::LockFlags::kDiscard | DPY::LockFlags::kNoOverwrite, 6, 0);
    ASSERT_NE(data, nullptr);
    // Direct3D 9 allows discard and no-overwrite only on dynamic buffers, and this one is managed.
    // Both flags are therefore gone by the time the lock reaches the device.
    EXPECT_EQ(indices.GetDeviceBuffer()->GetLastLockFlags(), 0u);
    data[5] = 7;
    indices.Unlock();
    // Reading the device's memory shows that the write through the locked pointer landed in the
    // buffer itself, at index 5.
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(indices.GetDeviceBuffer()->Data())[5], 7);
}

TEST_F(D3D9BufferTest, FailedCallsAreLoggedAndGiveNothing)
{
    TST::LogCapture log;
    // The scripted failure is used up by one call, which is why the same buffer object can be
    // constructed successfully further down.
    D3D9::FailCall("CreateVertexBuffer", D3D9::Result::OUTOFVIDEOMEMORY);
    DPY::D3D9VertexBuffer buffer;
    EXPECT_FALSE(buffer.Construct(4, kPositionUv, 0));
    EXPECT_EQ(log.Count("CreateVertexBuffer Failed", "ERROR"), 1);
    // After a failed Construct there is no device buffer; Lock answers null, so callers have to
    // check its result.
    EXPECT_EQ(buffer.Lock(0, 4, 0), nullptr);

    D3D9::FailCall("CreateIndexBuffer", D3D9::Result::OUTOFVIDEOMEMORY);
    DPY::D3D9IndexBuffer indices;
    EXPECT_FALSE(indices.Construct(3));
    EXPECT_EQ(log.Count("CreateIndexBuffer failed", "ERROR"), 1);
    EXPECT_EQ(indices.Lock(0, 3, 0), nullptr);

    // Drawing outside a scene is refused by the device.
    ASSERT_TRUE(buffer.Construct(4, kPositionUv, 0));
    buffer.SetStreamSource(0);
    buffer.Render(DPY::PrimitiveType::eTriangleStrip, 2, 0);
    EXPECT_EQ(log.Count("DrawPrimitive Failed", "ERROR"), 1);
    ASSERT_TRUE(renderer->BeginRender());
    buffer.Render(DPY::PrimitiveType::eTriangleStrip, 2, 0);
    renderer->EndRender();
    // The count is still the one from the draw outside the scene: the second draw added no error.
    // Only its 2 primitives are counted below.
    EXPECT_EQ(log.Count("DrawPrimitive Failed", "ERROR"), 1);
    EXPECT_EQ(Device()->GetRecords().primitivesDrawn, 2u);
}

TEST_F(D3D9BufferTest, DrawsOutsideTheBuffersAreRefusedByTheDevice)
{
    TST::LogCapture log;
    DPY::D3D9VertexBuffer vertices;
    ASSERT_TRUE(vertices.Construct(4, kPositionUv, 0));
    DPY::D3D9IndexBuffer indices;
    ASSERT_TRUE(indices.Construct(6));
    uint16_t* const data = indices.Lock(0, 6, 0);
    ASSERT_NE(data, nullptr);
    // Two triangles sharing the edge between vertices 1 and 2; the highest index, 3, is the last
    // of the 4 vertices.
    const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    std::copy(quad, quad + 6, data);
    indices.Unlock();
    vertices.SetStreamSource(0);
    indices.SetIndices();
    ASSERT_TRUE(renderer->BeginRender());
    // One row type serves both tables. For the draws without indices, baseVertex is the start
    // vertex and firstIndex is not used.
    struct Draw
    {
        const char* what;
        uint32_t primitives, baseVertex, firstIndex;
        bool drawn;
    };
    // A triangle list reads 3 indices per primitive from firstIndex on, and the buffer has 6.
    // Starting at 3 reads up to the end (3 + 3 = 6), starting at 4 would need 7, and 3 primitives
    // would need 9. A base vertex of 1 turns index 3 into vertex 4, one past the last.
    const Draw indexed[] = {
        {"the whole quad", 2, 0, 0, true},
        {"the second triangle", 1, 0, 3, true},
        {"indices past the buffer", 1, 0, 4, false},
        {"more primitives than indices", 3, 0, 0, false},
        {"a base vertex moving indices past the vertices", 2, 1, 0, false},
    };
    for (const Draw& draw : indexed) {
        SCOPED_TRACE(draw.what);
        log.Clear();
        // The device's count runs on through the whole test, so each row compares against the
        // value just before its own draw.
        const uint32_t before = Device()->GetRecords().primitivesDrawn;
        vertices.RenderIndexed(DPY::PrimitiveType::eTriangleList, draw.primitives, draw.baseVertex, draw.firstIndex);
        EXPECT_EQ(Device()->GetRecords().primitivesDrawn - before, draw.drawn ? draw.primitives : 0u);
        EXPECT_EQ(log.Count("DrawIndexedPrimitive Failed", "ERROR"), draw.drawn ? 0 : 1);
    }
    // A strip of n triangles needs n + 2 vertices. Two triangles use all 4, three would need 5,
    // and two starting at vertex 1 would also reach a fifth.
    const Draw plain[] = {
        {"the whole strip", 2, 0, 0, true},
        {"a strip past the vertices", 3, 0, 0, false},
        {"a start past the vertices", 2, 1, 0, false},
    };
    for (const Draw& draw : plain) {
        SCOPED_TRACE(draw.what);
        log.Clear();
        const uint32_t before = Device()->GetRecords().primitivesDrawn;
        vertices.Render(DPY::PrimitiveType::eTriangleStrip, draw.primitives, draw.baseVertex);
        EXPECT_EQ(Device()->GetRecords().primitivesDrawn - before, draw.drawn ? draw.primitives : 0u);
        EXPECT_EQ(log.Count("DrawPrimitive Failed", "ERROR"), draw.drawn ? 0 : 1);
    }
    // An index value beyond the vertices, as a damaged download has it.
    uint16_t* const again = indices.Lock(0, 6, 0);
    ASSERT_NE(again, nullptr);
    // Position 4 belongs to the second triangle, so the draw of both triangles below reads the bad
    // value. The index range itself fits the buffer; only the value in it is out of bounds.
    again[4] = 40000;
    indices.Unlock();
    log.Clear();
    vertices.RenderIndexed(DPY::PrimitiveType::eTriangleList, 2, 0, 0);
    EXPECT_EQ(log.Count("DrawIndexedPrimitive Failed", "ERROR"), 1);
    renderer->EndRender();
}

TEST_F(D3D9BufferTest, StreamTwoBecomesTheSecondTextureCoordinateSet)
{
    DPY::D3D9VertexBuffer mesh, lightMap;
    ASSERT_TRUE(mesh.Construct(4, D3D9::Fvf::XYZ | D3D9::Fvf::NORMAL | D3D9::Fvf::TEX1, 0));
    ASSERT_TRUE(lightMap.Construct(4, D3D9::Fvf::TEX1, 0));
    DPY::D3D9StreamSourceHandler handler;
    // Stream 2 is set before stream 0 on purpose: the declaration comes out ordered by stream,
    // whatever the order of the calls.
    handler.SetStreamSource(2, &lightMap);
    handler.SetStreamSource(0, &mesh);
    handler.UpdateStreamDeclaration();
    // The combined format is that of stream 0 alone. The light map's coordinates show up only in
    // the declaration, so the format by itself does not describe all the streams.
    EXPECT_EQ(handler.GetCombinedVertexFormat(), D3D9::Fvf::XYZ | D3D9::Fvf::NORMAL | D3D9::Fvf::TEX1);
    ASSERT_NE(handler.GetDeclaration(), nullptr);
    const std::vector<D3D9::VertexElement>& elements = handler.GetDeclaration()->GetElements();
    // Three elements come from the mesh, one from the light map, and the last is the end marker.
    ASSERT_EQ(elements.size(), 5u);
    struct Row
    {
        uint16_t stream;
        uint16_t offset;
        uint8_t usage;
        uint8_t usageIndex;
    };
    // Offsets count within each stream: position takes 12 bytes, so the normal starts at 12 and
    // the texture coordinate at 24. Stream 2 starts again at 0, and its usage index of 1 makes it
    // the second coordinate set. Stream 0xFF is Direct3D's end marker.
    const Row expected[] = {{0, 0, D3D9::DeclUsage::POSITION, 0},
                            {0, 12, D3D9::DeclUsage::NORMAL, 0},
                            {0, 24, D3D9::DeclUsage::TEXCOORD, 0},
                            {2, 0, D3D9::DeclUsage::TEXCOORD, 1},
                            {0xFF, 0, 0, 0}};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(elements[i].stream, expected[i].stream);
        EXPECT_EQ(elements[i].offset, expected[i].offset);
        EXPECT_EQ(elements[i].usage, expected[i].usage);
        EXPECT_EQ(elements[i].usageIndex, expected[i].usageIndex);
    }
    // Updating only builds the declaration; applying it sets it on the device and makes the
    // combined format the driver's current one.
    handler.ApplyStreamDeclaration();
    EXPECT_EQ(Device()->GetRecords().declaration, handler.GetDeclaration());
    EXPECT_EQ(renderer->GetDriver()->GetCurrentVertexFormat(), handler.GetCombinedVertexFormat());

    // A handler without streams still gets a declaration, made of the end marker alone, and a
    // format of 0.
    DPY::D3D9StreamSourceHandler empty;
    empty.UpdateStreamDeclaration();
    EXPECT_EQ(empty.GetCombinedVertexFormat(), 0u);
    ASSERT_NE(empty.GetDeclaration(), nullptr);
    ASSERT_EQ(empty.GetDeclaration()->GetElements().size(), 1u);
    EXPECT_EQ(empty.GetDeclaration()->GetElements()[0].type, D3D9::DeclType::UNUSED);
}

TEST_F(D3D9BufferTest, AFailedDeclarationIsLoggedAndLeftMissing)
{
    DPY::D3D9VertexBuffer mesh;
    ASSERT_TRUE(mesh.Construct(4, kPositionUv, 0));
    DPY::D3D9StreamSourceHandler handler;
    handler.SetStreamSource(0, &mesh);
    TST::LogCapture log;
    D3D9::FailCall("CreateVertexDeclaration", D3D9::Result::OUTOFMEMORY, -1);
    handler.UpdateStreamDeclaration();
    EXPECT_EQ(handler.GetDeclaration(), nullptr);
    // A lower bound, so the test holds however often the creation is tried.
    EXPECT_GE(log.Count("CreateVertexDeclaration Failed", "ERROR"), 1);
    // The format comes from the streams and not from the declaration, so it is there even though
    // the declaration is missing.
    EXPECT_EQ(handler.GetCombinedVertexFormat(), kPositionUv);
}

// Bodies of one model drawn one after another: the second finds the device
// holding its streams and declaration already.
class D3D9RepeatedStreamsTest : public D3D9BufferTest
{
protected:
    void SetUp() override
    {
        D3D9BufferTest::SetUp();
        // The loop goes over addresses because a unique_ptr cannot be copied into the list. The
        // two meshes have the same shape and format but separate buffers and stream handlers, so
        // switching between them changes both things the device holds.
        for (std::unique_ptr<DPY::Mesh>* mesh : {&box, &crate}) {
            *mesh = std::make_unique<DPY::Mesh>();
            ASSERT_TRUE((*mesh)->Construct(DPY::PrimitiveType::eTriangleStrip, 4, 0, kPositionUv));
        }
        ASSERT_TRUE(colours.Construct(4, D3D9::Fvf::DIFFUSE, 0));
        // The scene stays open for the test body, since the device refuses draws outside one.
        ASSERT_TRUE(renderer->BeginRender());
    }
    void TearDown() override
    {
        // Some rows close the scene and open it again, and a failed assertion may stop between the
        // two, so the scene is ended only if it is open.
        if (renderer->IsSceneOpen())
            renderer->EndRender();
        box.reset();
        crate.reset();
        D3D9BufferTest::TearDown();
    }
    // The stream sources and declarations the draw sent.
    static std::pair<int, int> Draw(DPY::Mesh& mesh, DPY::AbstractVertexBuffer* vertexColours = nullptr)
    {
        // Clearing the log makes the counts cover this draw alone. It also means that any other
        // count taken later starts from the latest Draw.
        D3D9::ClearCallLog();
        DPY::Mesh::Render(mesh, nullptr, nullptr, 2, 0, 0, vertexColours);
        return {D3D9::CountCalls("SetStreamSource"), D3D9::CountCalls("SetVertexDeclaration")};
    }
    // Looks at what the device holds and not at the calls sent: skipping a call is right only if
    // the mesh's own buffer and declaration are already in place.
    void ExpectBound(const DPY::Mesh& mesh) const
    {
        const D3D9::DeviceRecords records = Device()->GetRecords();
        ASSERT_EQ(records.streams.count(0), 1u);
        EXPECT_EQ(records.streams.at(0).buffer,
                  static_cast<const DPY::D3D9VertexBuffer*>(mesh.GetVertexBuffer())->GetDeviceBuffer());
        const auto* const streams = static_cast<const DPY::D3D9StreamSourceHandler*>(mesh.GetStreamSourceHandler());
        EXPECT_EQ(records.declaration, streams->GetDeclaration());
        EXPECT_TRUE(records.declarationLatest);
    }

    std::unique_ptr<DPY::Mesh> box;
    std::unique_ptr<DPY::Mesh> crate;
    DPY::D3D9VertexBuffer colours;
};

TEST_F(D3D9RepeatedStreamsTest, ARepeatSendsNothingAndAnythingChangingTheDevicesStreamsSendsThemAgain)
{
    using Sent = std::pair<int, int>;
    EXPECT_EQ(Draw(*box), Sent(1, 1)) << "the first body";
    EXPECT_EQ(Draw(*box), Sent(0, 0)) << "the same model's next body";
    struct Row
    {
        const char* what;
        std::function<void()> between;
        Sent sent; // by the next body of the box
    };
    // Another model's body, then the box's body with the call failing: the
    // next body sends it again.
    const auto failedSet = [&](const char* call) {
        // The call name is captured by value because the parameter is gone by the time the row
        // runs; the rest belongs to the test body and outlives the table.
        return [&, call] {
            // The other model is drawn first so that the box has to send both calls again;
            // otherwise the scripted failure would find no call to fail. The failing call still
            // counts as sent, hence (1, 1).
            Draw(*crate);
            D3D9::FailCall(call, D3D9::Result::INVALIDCALL);
            EXPECT_EQ(Draw(*box), Sent(1, 1));
        };
    };
    // The numbers are what the box's next draw sends: stream sources first, declarations second. A
    // draw with extra colours, for example, adds one stream and its own declaration but leaves
    // stream 0 alone, so the box afterwards needs only its declaration back: (0, 1).
    const Row rows[] = {
        {"nothing", [] {}, {0, 0}},
        {"another model's body",
         [&] {
             EXPECT_EQ(Draw(*crate), Sent(1, 1));
             ExpectBound(*crate);
         },
         {1, 1}},
        // Made where the released one lay, with most allocators.
        {"its buffer made again", [&] { ASSERT_TRUE(box->GetVertexBuffer()->Construct(4, kPositionUv, 0)); }, {1, 0}},
        {"its declaration made again", [&] { box->GetStreamSourceHandler()->UpdateStreamDeclaration(); }, {0, 1}},
        {"a body with vertex colours for its draw only", [&] { EXPECT_EQ(Draw(*box, &colours), Sent(1, 1)); }, {0, 1}},
        {"a screen-aligned quad's vertex format", [&] { renderer->RenderScreenAlignedQuad(0.0f, 0.0f); }, {0, 1}},
        {"a device reset",
         [&] {
             // The reset is done between scenes, and the new scene is opened before the row is
             // judged, so that the next draw can go through.
             renderer->EndRender();
             renderer->GetDeviceHandler().ResetDevice();
             ASSERT_TRUE(renderer->BeginRender());
         },
         {1, 1}},
        {"a device lost and reset at the present",
         [&] {
             Script().cooperativeLevelResults = {D3D9::Result::DEVICELOST};
             EXPECT_EQ(Draw(*box), Sent(0, 0)) << "nothing drawn while lost";
             renderer->EndRender();
             renderer->Present(true);
             // The Draw above cleared the call log, so this one Reset can only come from ending
             // the scene and presenting.
             ASSERT_EQ(D3D9::CountCalls("Reset"), 1);
             ASSERT_TRUE(renderer->BeginRender());
         },
         {1, 1}},
        {"a failed stream set", failedSet("SetStreamSource"), {1, 0}},
        {"a failed declaration set", failedSet("SetVertexDeclaration"), {0, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Puts the box's streams and declaration on the device first, so that each row starts from
        // the same state whatever the previous one left.
        Draw(*box);
        row.between();
        EXPECT_EQ(Draw(*box), row.sent);
        ExpectBound(*box);
        // One draw must be enough to restore the state: the body after it sends nothing again.
        EXPECT_EQ(Draw(*box), Sent(0, 0));
    }
}

} // namespace
