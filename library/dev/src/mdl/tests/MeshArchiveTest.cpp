// Meshes as model archives store them, and the streams bound after a read.
#include "library/dev/src/sys/ArchiveSerialization.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/Mesh.h"
#include "library/dev/src/dpy/MeshSerialization.h"
#include "library/dev/src/mdl/tests/support/ModelFixture.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Root object of the archives here and sole owner of its mesh. Loading allocates the mesh through
// the pointer and the destructor frees it, so copying is disabled: two holders of one mesh would
// delete it twice.
struct Holder
{
    DPY::Mesh* mesh = nullptr;
    Holder() = default;
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    ~Holder() { delete mesh; }

    template <class Archive>
    void serialize(Archive& archive, unsigned /*version*/)
    {
        // XML archives need a name for each value. This one becomes the Mesh tag that the version
        // 3 test searches for.
        archive& boost::serialization::make_nvp("Mesh", mesh);
    }
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each byte a value that depends on its position, wrapping at 256, so a shifted or shortened
// read shows. With seed 50, byte 11 holds 61.
void Fill(DPY::AbstractVertexBuffer& buffer, unsigned char seed)
{
    auto* const bytes = static_cast<unsigned char*>(buffer.LockAll(0));
    for (unsigned i = 0; i < buffer.GetByteSize(); ++i)
        bytes[i] = static_cast<unsigned char>(seed + i);
    buffer.Unlock();
}

class MeshArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The default file system belongs to a shared instance that outlives the test, so the
        // former one is saved before it is replaced and put back in TearDown.
        previousDefault = SYS::MultiFileSystem::Instance().GetDefaultFileSystem();
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
    }
    void TearDown() override { SYS::MultiFileSystem::Instance().SetDefaultFileSystem(previousDefault); }

    // Returns the archive as text so that a test can edit it before Read. Each call reuses the
    // file "mesh". The root name "Datas" must be the same here and in Read.
    std::string Write(const Holder& holder, bool xml)
    {
        SYS::ArchiveWriter writer(dir.Join("mesh"));
        writer.SetXml(xml);
        EXPECT_TRUE(writer.Save(holder, "Datas"));
        return ReadAll(dir.Join("mesh"));
    }

    // Expects a holder whose mesh is still null, because loading overwrites the pointer without
    // freeing an earlier mesh.
    bool Read(const std::string& content, Holder& holder)
    {
        dir.WriteFile("read", content);
        SYS::IArchive reader(dir.Join("read"));
        return reader.Load(holder, "Datas");
    }

    const TST::NullDisplay display;
    TST::TempDir dir;
    SYS_FileSystem* previousDefault = nullptr;
};

// A mesh without a stream source handler counts as having no streams.
std::size_t BoundStreams(const DPY::Mesh& mesh)
{
    return mesh.GetStreamSourceHandler() ? mesh.GetStreamSourceHandler()->GetStreams().size() : 0;
}

} // namespace

TEST_F(MeshArchiveTest, StreamsFollowTheBuffersRead)
{
    for (const bool xml : {true, false}) {
        SCOPED_TRACE(xml ? "xml" : "binary");
        Holder written;
        written.mesh = new DPY::Mesh;
        // Format 0x2 takes 12 bytes a vertex, the stride checked below, so three vertices make 36
        // bytes. The zero asks for no indices.
        ASSERT_TRUE(written.mesh->Construct(DPY::PrimitiveType::eTriangleStrip, 3, 0, 0x2));
        Fill(*written.mesh->GetVertexBuffer(), 10);
        std::string plain = Write(written, xml);

        Holder read;
        ASSERT_TRUE(Read(plain, read));
        ASSERT_NE(read.mesh, nullptr);
        EXPECT_EQ(read.mesh->GetPrimitiveType(), DPY::PrimitiveType::eTriangleStrip);
        EXPECT_EQ(BoundStreams(*read.mesh), 1u);
        EXPECT_EQ(read.mesh->GetSecondStreamBuffer(), nullptr);
        EXPECT_EQ(read.mesh->GetLightMapBuffer(), nullptr);
        EXPECT_EQ(read.mesh->GetVertexBuffer()->GetStride(), 12u);
        // No index buffer was written: the stored pointer is null.
        EXPECT_EQ(read.mesh->GetIndexBuffer(), nullptr);

        written.mesh->RecreateSecondStreamBuffer();
        // The second buffer needs its size before Fill can write to it. Three vertices of format
        // 0x40 take 4 bytes each, 12 in all, so colours[11] below is the last byte.
        written.mesh->GetSecondStreamBuffer()->Construct(3, 0x40, 0);
        Fill(*written.mesh->GetSecondStreamBuffer(), 50);
        Holder coloured;
        ASSERT_TRUE(Read(Write(written, xml), coloured));
        ASSERT_NE(coloured.mesh->GetSecondStreamBuffer(), nullptr);
        EXPECT_EQ(BoundStreams(*coloured.mesh), 2u);
        // The second stream buffer sits in slot 1, after the vertices in slot 0.
        EXPECT_EQ(coloured.mesh->GetStreamSourceHandler()->GetStreamSource(1), coloured.mesh->GetSecondStreamBuffer());
        const auto* const colours = static_cast<const unsigned char*>(coloured.mesh->GetSecondStreamBuffer()->LockAll(0));
        EXPECT_EQ(colours[11], 61);
        coloured.mesh->GetSecondStreamBuffer()->Unlock();
    }
}

TEST_F(MeshArchiveTest, EmptyVertexBufferStaysEmpty)
{
    Holder written;
    written.mesh = new DPY::Mesh;
    // Zero vertices must still come back as a buffer object with a count of 0, unlike an index
    // buffer that was not written, which comes back null.
    ASSERT_TRUE(written.mesh->Construct(DPY::PrimitiveType::eTriangleList, 0, 0, 0x2));
    Holder read;
    ASSERT_TRUE(Read(Write(written, true), read));
    ASSERT_NE(read.mesh->GetVertexBuffer(), nullptr);
    EXPECT_EQ(read.mesh->GetVertexBuffer()->GetVertexCount(), 0u);
}

// Version 3 keeps the buffers inline, each announced by a flag.
TEST_F(MeshArchiveTest, VersionThreeReadsInlineBuffers)
{
    Holder written;
    written.mesh = new DPY::Mesh;
    ASSERT_TRUE(written.mesh->Construct(DPY::PrimitiveType::eTriangleList, 4, 0, 0x2));
    std::string xml = Write(written, true);
    const std::size_t open = xml.find("<Mesh ");
    const std::size_t body = xml.find('>', open) + 1;
    const std::size_t version = xml.find("version=\"2\"", open);
    // The attribute must lie inside the Mesh tag itself, not in a nested element. A failed search
    // also stops here, since npos is larger than any position.
    ASSERT_LT(version, body);
    // Old and new text are both 11 characters long, so the offset in body stays valid.
    xml.replace(version, 11, "version=\"3\"");
    // 4 vertices of 12 bytes, 0 indices, then 4 light-map coordinates of 8
    // bytes; the base64 reader looks one character past the data, as the
    // writer's line breaks allow.
    const std::string vertices = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    const std::string uvs = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";
    // The hand-written body replaces all between the Mesh tags. Base64 turns 3 bytes into 4
    // characters, so the 48 vertex bytes need 64 characters and the longer string is cut to that.
    // The flags announce no colour buffer and one additional UV set, whose format 256 is 0x100.
    const std::string inline3 = "<PrimitiveType>4</PrimitiveType><VertexBufferVersion>1</VertexBufferVersion>"
                                "<IndexBufferVersion>1</IndexBufferVersion>"
                                "<NbrVertices>4</NbrVertices><Caps>0</Caps><FVF>2</FVF><Vertices>\n" +
                                vertices.substr(0, 64) +
                                "\n</Vertices><NbrIndices>0</NbrIndices><Indices></Indices>"
                                "<HasColorBuffer>0</HasColorBuffer><HasAdditionalUvSet>1</HasAdditionalUvSet>"
                                "<NbrVertices>4</NbrVertices><Caps>0</Caps><FVF>256</FVF><Vertices>\n" +
                                uvs + "\n</Vertices>";
    const std::size_t close = xml.find("</Mesh>", body);
    xml.replace(body, close - body, inline3);
    Holder read;
    ASSERT_TRUE(Read(xml, read)) << xml;
    ASSERT_NE(read.mesh->GetLightMapBuffer(), nullptr);
    EXPECT_EQ(read.mesh->GetSecondStreamBuffer(), nullptr);
    EXPECT_EQ(read.mesh->GetVertexBuffer()->GetVertexCount(), 4u);
    const DPY::AbstractStreamSourceHandler& streams = *read.mesh->GetStreamSourceHandler();
    // The light map keeps slot 2 even when there are no colours, leaving slot 1 null instead of
    // moving up.
    EXPECT_EQ(streams.GetStreamSource(2), read.mesh->GetLightMapBuffer());
    EXPECT_EQ(streams.GetStreamSource(1), nullptr);
    const auto* const bytes = static_cast<const unsigned char*>(read.mesh->GetLightMapBuffer()->LockAll(0));
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[31], 32);
    read.mesh->GetLightMapBuffer()->Unlock();
}
