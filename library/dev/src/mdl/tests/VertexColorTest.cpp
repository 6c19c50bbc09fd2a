// The levels' baked vertex colours.
#include "library/dev/src/mdl/VertexColorMapper.h"

#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/VertexBuffer.h"
#include "library/dev/src/mdl/tests/support/ModelFixture.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/xml/Parser.h"

namespace {

class VertexColorTest : public ::testing::Test
{
protected:
    // The XML library is set up once for the whole suite, before the first mapper loads a file.
    static void SetUpTestSuite() { ASSERT_TRUE(XML::Initialize()); }
    void SetUp() override
    {
        previousDefault = SYS::MultiFileSystem::Instance().GetDefaultFileSystem();
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
    }
    void TearDown() override { SYS::MultiFileSystem::Instance().SetDefaultFileSystem(previousDefault); }

    // Returns a copy of an object's packed colours. The result is empty both for a missing buffer
    // and for one without vertices, so tests that need to tell these apart ask the mapper
    // directly.
    std::vector<uint32_t> Colours(const std::string& name, int32_t id)
    {
        DPY::AbstractVertexBuffer* const buffer = mapper.GetColorBuffer(name, id);
        std::vector<uint32_t> colours;
        if (!buffer)
            return colours;
        // A buffer without vertices has format 0 and is not locked at all; one with vertices has
        // format 64 and four bytes per vertex, which is what allows reading it as 32-bit values.
        EXPECT_EQ(buffer->GetVertexFormat(), buffer->GetVertexCount() ? 64u : 0u);
        if (!buffer->GetVertexCount())
            return colours;
        EXPECT_EQ(buffer->GetStride(), 4u);
        const auto* const data = static_cast<const uint32_t*>(buffer->LockAll(0));
        // Copied while the buffer is locked, because the pointer must not be used after Unlock.
        colours.assign(data, data + buffer->GetVertexCount());
        buffer->Unlock();
        return colours;
    }

    TST::NullDisplay display;
    SYS_FileSystem* previousDefault = nullptr;
    const TST::TempDir root;
    TST::LogCapture log;
    MDL::VertexColorMapper mapper;
};

// Each element covers one case: the same name under two ids, values out of range with an
// incomplete group, a repeated name and id, no text, and no id attribute.
const char* const kLevel = "<?xml version=\"1.0\"?>\n<vertexColor>\n"
                           "<color objectName=\"rock\" parentUniqueId=\"7\">1 0 0 1 1 1 1 0.501961</color>\n"
                           "<color objectName=\"bright\" parentUniqueId=\"1\">1.2 -0.5 0.5 1 0 0 0</color>\n"
                           "<color objectName=\"rock\" parentUniqueId=\"8\">0 0 1 1</color>\n"
                           "<color objectName=\"twice\" parentUniqueId=\"2\">0 0 1 1</color>\n"
                           "<color objectName=\"twice\" parentUniqueId=\"2\">0 1 0 1</color>\n"
                           "<color objectName=\"empty\" parentUniqueId=\"3\"></color>\n"
                           "<color objectName=\"noid\">1 1 1 1</color>\n"
                           "</vertexColor>\n";

} // namespace

TEST_F(VertexColorTest, LoadsEachObjectsColoursOnce)
{
    root.WriteFile("level.vtxColor", kLevel);
    // The mapper takes the path without its extension and appends ".vtxColor" itself.
    const std::string level = root.Join("level");
    mapper.LoadFromXML(level);
    // The file lists red, green, blue and alpha, while the packed value has alpha in the top byte.
    // So 1 0 0 1 becomes 0xFFFF0000, and an alpha of 0.501961 becomes 0x80, as 0.501961 * 255 is
    // about 128.
    EXPECT_EQ(Colours("rock", 7), (std::vector<uint32_t>{0xFFFF0000u, 0x80FFFFFFu}));
    EXPECT_EQ(Colours("rock", 8), (std::vector<uint32_t>{0xFF0000FFu}));
    // Out of range clamps; the incomplete last group is dropped.
    EXPECT_EQ(Colours("bright", 1), (std::vector<uint32_t>{0xFFFF0080u}));
    // Where name and id are both repeated, the later element replaces the earlier one: green, not
    // blue.
    EXPECT_EQ(Colours("twice", 2), (std::vector<uint32_t>{0xFF00FF00u}));
    // An element without text still gets a buffer, whereas one without an id gets none, not even
    // under id 0.
    ASSERT_NE(mapper.GetColorBuffer("empty", 3), nullptr);
    EXPECT_EQ(mapper.GetColorBuffer("empty", 3)->GetVertexCount(), 0u);
    EXPECT_EQ(mapper.GetColorBuffer("noid", 0), nullptr);
    // Two for "rock" and one each for "bright", "twice" and "empty".
    EXPECT_EQ(mapper.GetBuffers().size(), 5u);
    EXPECT_TRUE(log.Contains("Loading VertexColor file " + level + ".vtxColor", "INFO", "Quarrow.MDL"));

    // Loaded files are remembered by path, so the second call only logs a message and builds
    // nothing.
    mapper.LoadFromXML(level);
    EXPECT_TRUE(log.Contains("VertexColor file " + level + ".vtxColor already loaded", "INFO"));
    mapper.LoadFromXML(root.Join("other"));
    EXPECT_TRUE(log.Contains("VertexColor file " + root.Join("other") + ".vtxColor does not exist", "INFO"));

    // Clear forgets the loaded files too.
    mapper.Clear();
    EXPECT_TRUE(mapper.GetBuffers().empty());
    mapper.LoadFromXML(level);
    EXPECT_EQ(mapper.GetBuffers().size(), 5u);
}

TEST_F(VertexColorTest, SavedFileReadsBackTheSameColours)
{
    root.WriteFile("level.vtxColor", kLevel);
    mapper.LoadFromXML(root.Join("level"));
    mapper.SaveToXML(root.Join("saved"));
    const std::string text = root.ReadFile("saved.vtxColor");
    EXPECT_NE(text.find("<vertexColor"), std::string::npos);
    // The byte 0x80 is written as 128 / 255 = 0.501961, the same text it was read from, so saving
    // and loading again does not shift the colour.
    EXPECT_NE(text.find("1 0 0 1 1 1 1 0.501961"), std::string::npos);

    MDL::VertexColorMapper again;
    again.LoadFromXML(root.Join("saved"));
    ASSERT_EQ(again.GetBuffers().size(), mapper.GetBuffers().size());
    // The buffers are keyed by object name and id, and every pair has to be found again with the
    // same number of vertices.
    for (const auto& entry : mapper.GetBuffers()) {
        SCOPED_TRACE(entry.first.first);
        DPY::AbstractVertexBuffer* const other = again.GetColorBuffer(entry.first.first, entry.first.second);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->GetVertexCount(), entry.second->GetVertexCount());
    }
}

TEST_F(VertexColorTest, BrokenFilesKeepWhatWasBuilt)
{
    // The text stops inside the closing tag. The colours before that point are complete, yet no
    // buffer is made for them.
    root.WriteFile("broken.vtxColor", "<vertexColor><color objectName=\"a\" parentUniqueId=\"1\">1 1 1 1</col");
    mapper.LoadFromXML(root.Join("broken"));
    EXPECT_TRUE(mapper.GetBuffers().empty());
    root.WriteFile("badid.vtxColor", "<vertexColor><color objectName=\"a\" parentUniqueId=\"x\">1 1 1 1</color>"
                                     "<color objectName=\"b\" parentUniqueId=\"2\">0.5 0.5 0.5 0.5 oops</color>"
                                     "</vertexColor>");
    mapper.LoadFromXML(root.Join("badid"));
    // An id that is not a number makes the mapper skip that element and not store it under 0. The
    // element after it is still loaded.
    EXPECT_EQ(mapper.GetColorBuffer("a", 0), nullptr);
    // Reading stops at the word that is not a number, and the full group before it is kept. Each
    // 0.5 gives 127.5, which rounds up to 0x80.
    EXPECT_EQ(Colours("b", 2), (std::vector<uint32_t>{0x80808080u}));
}
