/*
 * Writes model archives into a temporary directory, often with one value edited or the end cut
 * off, loads them through MDL::DataArchiveLoader and checks the objects, the log and the number of
 * live items. Many tests start from the crate of TST::WriteCrate: CrateXml returns its text,
 * ReplaceOnce edits it, and the loader finds the result in the bin folder of a search directory.
 * The fixture supplies that directory, a log capture and a loader, and swaps the default file
 * system during a test. Tests that load in a loop make a new loader each turn, so no registered
 * item carries over. A model that loads is deleted by the test.
 */
#include "library/dev/src/mdl/ArchiveItem.h"

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/dpy/Mesh.h"
#include "library/dev/src/mdl/ModelDef.h"
#include "library/dev/src/mdl/Shading.h"
#include "library/dev/src/mdl/Skeleton.h"
#include "library/dev/src/mdl/Skin.h"
#include "library/dev/src/mdl/tests/support/ModelFixture.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Binary mode keeps the bytes as stored, which matters because the same helper reads compressed
// and plain binary archives as well as XML.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the first occurrence; the test fails when there is none.
std::string ReplaceOnce(std::string text, const std::string& from, const std::string& to)
{
    // An edit that matched nothing would leave a sound file and make its row test the wrong thing,
    // hence the failure. The position is checked again below because replace throws when given
    // npos.
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A text shorter than the prefix doesn't match, while an empty prefix matches every text. The
// container row without a magic relies on the latter.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

class ModelArchiveTest : public ::testing::Test
{
protected:
    // The shared default is saved before it is replaced, so that TearDown can restore it. The bin
    // folder must exist before a test writes into it, as the loader looks for models there below
    // the search directory.
    void SetUp() override
    {
        previousDefault = SYS::MultiFileSystem::Instance().GetDefaultFileSystem();
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
        loader.AddSearchDirectory(SYS::Uri(root.Path()));
        root.MakeDir("bin");
    }
    void TearDown() override { SYS::MultiFileSystem::Instance().SetDefaultFileSystem(previousDefault); }

    // Gives the path in the form the loader logs it, so tests use it both to write a file and to
    // build an expected log line.
    std::string ModelPath(const std::string& name) const { return root.Join("bin/" + name + ".mdx"); }

    // The crate in XML, as the writer produces it.
    std::string CrateXml() const
    {
        // The unedited crate goes into a directory of its own, which the loader doesn't search, so
        // a test can't load it by mistake.
        const TST::TempDir scratch;
        EXPECT_TRUE(TST::WriteCrate(scratch.Join("crate.xml"), true, false));
        return ReadAll(scratch.Join("crate.xml"));
    }

    // Counts the line that reports a failed read. The colon straight after "archive" matters: the
    // DEBUG line "Loading archive", followed by a path and "failed", has no colon there and isn't
    // counted.
    int ArchiveErrors() const
    {
        int errors = 0;
        for (const TST::LogEntry& entry : log.Entries())
            if (entry.level == "ERROR" && StartsWith(entry.message, "Loading archive: "))
                ++errors;
        return errors;
    }

    // Members are destroyed in reverse order, so the loader goes first, while the log capture, the
    // directory and the display still exist.
    const TST::NullDisplay display;
    const TST::TempDir root;
    TST::LogCapture log;
    SYS_FileSystem* previousDefault = nullptr;
    MDL::DataArchiveLoader loader;
};

// Compares a loaded model with what the crate was built from, following the pointers from geometry
// to skeleton, skin and buffers. It returns void because ASSERT macros need that; a failed one
// leaves only this helper, and the calling test goes on to delete the model.
void ExpectWholeCrate(MDL::ModelDef& model)
{
    const MDL::Geometry* const geometry = model.GetGeometry(SYS::Symbol::FromCString("main"));
    ASSERT_NE(geometry, nullptr);
    ASSERT_NE(geometry->GetSkeleton(), nullptr);
    EXPECT_EQ(geometry->GetSkeleton()->GetBoneCount(), 2u);
    EXPECT_EQ(geometry->GetSkeleton()->GetBoneIndex(SYS::Symbol::FromCString("lid")), 1);
    EXPECT_EQ(geometry->GetSkeleton()->GetBone(1).GetParentIndex(), 0);
    // The geometry hands out a general bounding volume, so the cast shows that the archive
    // restored the concrete class as well as its radius.
    const auto* const sphere = dynamic_cast<const CLN::Sphere*>(geometry->GetBoundingVolume());
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->GetRadius(), 1.5f);

    ASSERT_EQ(geometry->GetSubGeometries().size(), 2u);
    const MDL::SGGeometry* const lid = geometry->GetSubGeometries()[0].second;
    const MDL::SGGeometry* const box = geometry->GetSubGeometries()[1].second;
    ASSERT_TRUE(lid && box);
    // The lid draws the first three indices and the box one triangle from index 3 on.
    EXPECT_EQ(box->startIndex, 3);
    EXPECT_EQ(box->primitiveCount, 1);
    ASSERT_NE(lid->skin, nullptr);
    // The addresses are compared, not the contents: sub-geometries that shared a skin or buffers
    // when written must share one object again, not receive equal copies.
    EXPECT_EQ(lid->skin, box->skin);
    EXPECT_EQ(lid->buffers, box->buffers);
    ASSERT_EQ(lid->skin->GetInfluences().size(), 4u);
    EXPECT_EQ(lid->skin->GetInfluences()[1].boneIndex[0], 1);
    // 200 would turn negative if it were read as a signed 8-bit value, so this entry covers the
    // upper half of the byte range.
    EXPECT_EQ(lid->skin->GetInfluences()[1].boneIndex[1], 200);
    EXPECT_EQ(lid->skin->GetInfluences()[1].boneWeight[1], 0.25f);

    // Under the null back end the buffers keep what the file held.
    ASSERT_TRUE(lid->buffers && lid->buffers->GetMesh());
    const DPY::Mesh& mesh = *lid->buffers->GetMesh();
    EXPECT_EQ(mesh.GetPrimitiveType(), DPY::PrimitiveType::eTriangleList);
    DPY::AbstractVertexBuffer* const vertices = mesh.GetVertexBuffer();
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(vertices->GetVertexCount(), 4u);
    // Stride and flags come from one stored number: 2097155 is 32 times 65536 plus 3, which gives
    // a stride of 32 and caps of 3.
    EXPECT_EQ(vertices->GetStride(), 32u);
    EXPECT_EQ(vertices->GetCaps(), 3u);
    EXPECT_EQ(vertices->GetVertexFormat(), 0x112u);
    const auto* const bytes = static_cast<const unsigned char*>(vertices->LockAll(0));
    for (unsigned i = 0; i < vertices->GetByteSize(); ++i)
        ASSERT_EQ(bytes[i], TST::CrateVertexByte(i)) << i;
    vertices->Unlock();
    ASSERT_NE(mesh.GetIndexBuffer(), nullptr);
    ASSERT_EQ(mesh.GetIndexBuffer()->GetIndexCount(), 6u);
    // Locks all six indices from the start. The last one is 3, which is also the last of the four
    // vertices.
    EXPECT_EQ(mesh.GetIndexBuffer()->Lock(0, 6, 0)[5], 3);
    mesh.GetIndexBuffer()->Unlock();
    ASSERT_NE(mesh.GetStreamSourceHandler(), nullptr);
    const auto& streams = mesh.GetStreamSourceHandler()->GetStreams();
    // The crate has neither a second stream nor a light map, so slot 0 with the vertices is the
    // only stream bound.
    EXPECT_EQ(streams.size(), 1u);
    EXPECT_EQ(mesh.GetStreamSourceHandler()->GetStreamSource(0), vertices);

    const MDL::Shading* const shading = model.GetShading(SYS::Symbol::FromCString("default"));
    ASSERT_NE(shading, nullptr);
    EXPECT_NE(shading->GetMaterial(SYS::Symbol::FromCString("wood")), nullptr);
    ASSERT_NE(model.GetHotPoints(), nullptr);
    ASSERT_EQ(model.GetHotPoints()->GetHotPoints().size(), 1u);
    EXPECT_EQ(model.GetHotPoints()->GetHotPoints()[0].GetAttachTo(), SYS::Symbol::FromCString("lid"));
}

} // namespace

TEST_F(ModelArchiveTest, LoadsEveryContainerKind)
{
    struct Row
    {
        const char* kind;
        bool xml;
        bool compressed;
        const char* prefix; // put before an uncompressed binary archive
        const char* magic;
    };
    // The writer puts no magic in front of an uncompressed binary archive. The BINU row adds it by
    // hand and the last row loads the same bytes without it, so the loader must accept both.
    const Row rows[] = {
        {"xml", true, false, "", "<?xml"},
        {"BINZ", false, true, "", "BINZ"},
        {"BINU", false, false, "BINU", "BINU"},
        {"no magic", false, false, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        const TST::TempDir scratch;
        ASSERT_TRUE(TST::WriteCrate(scratch.Join("crate"), row.xml, row.compressed));
        const std::string content = row.prefix + ReadAll(scratch.Join("crate"));
        EXPECT_TRUE(StartsWith(content, row.magic));
        // The empty magic above matches any content, so this row needs its own proof that the file
        // starts with none of the known marks.
        if (!*row.magic) {
            EXPECT_FALSE(StartsWith(content, "<?xml") || StartsWith(content, "BIN"));
        }
        root.WriteFile("bin/crate.mdx", content);

        // With a new loader the count of nine below covers this load alone: one model, one
        // geometry, two shading groups, and one each of buffer, skin, skeleton, material and hot
        // points.
        MDL::DataArchiveLoader kindLoader;
        kindLoader.AddSearchDirectory(SYS::Uri(root.Path()));
        MDL::ModelDef* const model = kindLoader.LoadModel(SYS::Symbol::FromCString("crate"));
        ASSERT_NE(model, nullptr);
        ExpectWholeCrate(*model);
        EXPECT_EQ(kindLoader.GetArchive().GetItems().size(), 9u);
        delete model;
    }
}

TEST_F(ModelArchiveTest, MissingModelNamesTheCurrentPath)
{
    EXPECT_EQ(loader.LoadModel(SYS::Symbol::FromCString("nowhere")), nullptr);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const auto entries = log.Entries();
    // The end position stands for "not found". The assertion on missing + 1 then fails both when
    // the error line is absent and when no line follows it.
    std::size_t missing = entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].message == "No valid path found for ModelDef nowhere") {
            missing = i;
            EXPECT_EQ(entries[i].level, "ERROR");
            EXPECT_EQ(entries[i].logger, "Quarrow.MDL.Loading");
        }
    ASSERT_LT(missing + 1, entries.size()) << log.Dump();
    // The working directory must be logged straight after the error, since it explains how a
    // relative search path was resolved.
    EXPECT_EQ(entries[missing + 1].message, std::string("Current path is ") + cwd);
    EXPECT_EQ(entries[missing + 1].logger, "Quarrow.MDL");
}

TEST_F(ModelArchiveTest, FirstSearchDirectoryHoldingTheFileWins)
{
    const TST::TempDir second;
    ASSERT_TRUE(TST::WriteCrate(root.Join("bin/crate.mdx"), true, false));
    // The content of the second file can't be read as an archive, so a loader that tried it, even
    // after finding the first, would leave an archive error in the log.
    second.WriteFile("bin/crate.mdx", "broken");
    MDL::DataArchiveLoader ordered;
    ordered.AddSearchDirectory(SYS::Uri(root.Path()));
    ordered.AddSearchDirectory(SYS::Uri(second.Path()));
    MDL::ModelDef* const model = ordered.LoadModel(SYS::Symbol::FromCString("crate"));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(ArchiveErrors(), 0);
    delete model;
}

// Damaged and hostile files fail the load with the archive error line; the
// loader returns null and nothing crashes.
TEST_F(ModelArchiveTest, RefusesDamagedFiles)
{
    const std::string xml = CrateXml();
    const TST::TempDir scratch;
    ASSERT_TRUE(TST::WriteCrate(scratch.Join("plain"), false, false));
    const std::string binary = ReadAll(scratch.Join("plain"));
    struct Row
    {
        const char* what;
        std::string content;
    };
    // Each row damages one thing in a crate that otherwise loads. The collection row includes the
    // text after its count because the bone arrays also have a count of 4, and a bare search could
    // hit one of those. In the stride row 1048579 is 16 times 65536 plus 3, so the stride is 16
    // where the format needs 32. The bone index row adds a fifth item along with the count, so the
    // array is well formed but longer than the four places an influence has.
    const Row rows[] = {
        {"truncated binary", binary.substr(0, binary.size() / 2)},
        {"truncated xml", xml.substr(0, xml.size() / 2)},
        {"item count beyond the file", ReplaceOnce(xml, "<count>9</count>", "<count>2000000000</count>")},
        {"sub-geometry count beyond the file", ReplaceOnce(xml, "<SGCount>2</SGCount>", "<SGCount>2000000000</SGCount>")},
        {"vertex count beyond the file", ReplaceOnce(xml, "<NbrVertices>4</NbrVertices>", "<NbrVertices>1000000000</NbrVertices>")},
        {"collection count beyond the file", ReplaceOnce(xml, "<count>4</count>\n\t\t\t<item_version>", "<count>400000000</count>\n\t\t\t<item_version>")},
        // Format 0x112 lays out 32 bytes a vertex.
        {"stride below the format's layout", ReplaceOnce(xml, "<Caps>2097155</Caps>", "<Caps>1048579</Caps>")},
        {"negative index count", ReplaceOnce(xml, "<NbrIndices>6</NbrIndices>", "<NbrIndices>-6</NbrIndices>")},
        {"five bone indices", ReplaceOnce(xml, "<count>4</count>\n\t\t\t\t\t<item>0</item>\n\t\t\t\t\t<item>200</item>",
                                          "<count>5</count>\n\t\t\t\t\t<item>0</item>\n\t\t\t\t\t<item>200</item>"
                                          "\n\t\t\t\t\t<item>0</item>")},
        {"item of a class that is no item", ReplaceOnce(xml, "class_name=\"Buffers\"", "class_name=\"VertexBuffer\"")},
        {"unknown class", ReplaceOnce(xml, "class_name=\"Skin\"", "class_name=\"NoSuchClass\"")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row must log exactly one archive error, so those of the rows before it are cleared.
        log.Clear();
        root.WriteFile("bin/crate.mdx", row.content);
        // The live count covers the whole class, not one loader, so it is compared with its value
        // before the load and not with zero.
        const std::size_t itemsBefore = MDL::ArchiveItem::GetLiveCount();
        MDL::DataArchiveLoader rowLoader;
        rowLoader.AddSearchDirectory(SYS::Uri(root.Path()));
        EXPECT_EQ(rowLoader.LoadModel(SYS::Symbol::FromCString("crate")), nullptr);
        // What the refused read built is freed, and nothing of it resolves.
        EXPECT_EQ(MDL::ArchiveItem::GetLiveCount(), itemsBefore);
        EXPECT_TRUE(rowLoader.GetArchive().GetItems().empty());
        // The skin may have been read in full before the damage was reached. It must not resolve
        // by name, or the loader would hand out a freed item.
        EXPECT_EQ(rowLoader.GetLoadedArchiveItem(SYS::Symbol::FromCString("crateSkin")), nullptr);
        EXPECT_EQ(ArchiveErrors(), 1) << log.Dump();
        EXPECT_TRUE(log.Contains("Loading archive " + ModelPath("crate") + ": failed", "DEBUG", "Quarrow.MDL"));
    }
}

TEST_F(ModelArchiveTest, EveryPrefixOfABinaryFileIsRefused)
{
    const TST::TempDir scratch;
    ASSERT_TRUE(TST::WriteCrate(scratch.Join("plain"), false, false));
    const std::string binary = ReadAll(scratch.Join("plain"));
    // Cuts at 0, 7, 14 bytes and so on, beginning with the empty file. The loop ends below the
    // full size, so the whole archive, which would load, is not among them.
    for (std::size_t size = 0; size < binary.size(); size += 7) {
        SCOPED_TRACE(size);
        root.WriteFile("bin/crate.mdx", binary.substr(0, size));
        const std::size_t itemsBefore = MDL::ArchiveItem::GetLiveCount();
        MDL::DataArchiveLoader rowLoader;
        rowLoader.AddSearchDirectory(SYS::Uri(root.Path()));
        EXPECT_EQ(rowLoader.LoadModel(SYS::Symbol::FromCString("crate")), nullptr);
        // Late cuts matter most here: by then nearly all items are built, and each has to be freed
        // although no model is returned.
        EXPECT_EQ(MDL::ArchiveItem::GetLiveCount(), itemsBefore);
    }
}

// A refused read frees only what it built: items an earlier read of the same
// loader registered stay alive and keep resolving.
TEST_F(ModelArchiveTest, RefusedLoadKeepsEarlierItems)
{
    MDL::DataArchive animation;
    MDL::Skeleton* const rig = new MDL::Skeleton;
    rig->SetKey(SYS::Symbol::FromCString("rig"));
    // Inserting leaves ownership with the test, which deletes the item once the archive is saved.
    animation.Insert(rig);
    ASSERT_TRUE(animation.SaveArchive(root.Join("bin/rig.ani"), true, false));
    delete rig;

    MDL::DataArchive model;
    MDL::Geometry* const geometry = new MDL::Geometry;
    geometry->SetKey(SYS::Symbol::FromCString("body"));
    // This skeleton has the key of the one in rig.ani but isn't inserted into the model's archive.
    // The file then holds just the name, which the reader has to resolve elsewhere.
    MDL::Skeleton* const named = new MDL::Skeleton;
    named->SetKey(SYS::Symbol::FromCString("rig"));
    geometry->SetSkeleton(named);
    MDL::ModelDef* const definition = new MDL::ModelDef;
    definition->SetKey(SYS::Symbol::FromCString("crate"));
    definition->GetGeometries()[SYS::Symbol::FromCString("body")] = geometry;
    model.Insert(geometry);
    model.Insert(definition);
    // The complete archive is saved outside bin, where the loader doesn't look. Only the shortened
    // copy written below can be found as the crate.
    ASSERT_TRUE(model.SaveArchive(root.Join("whole.mdx"), true, false));
    delete definition;
    const std::string whole = ReadAll(root.Join("whole.mdx"));
    // Cut inside the definition: the geometry (and the skeleton it named) are read first.
    root.WriteFile("bin/crate.mdx", whole.substr(0, whole.rfind("DefaultGeometry")));

    // Loading the animation first registers the rig, so the geometry in the damaged model resolves
    // to this existing object instead of reading rig.ani again.
    MDL::ArchiveItem* const earlier = loader.LoadAnimation(SYS::Symbol::FromCString("rig"));
    ASSERT_NE(earlier, nullptr);
    // Taken after the animation load, so the count includes the earlier rig. Freeing it along with
    // the refused items would leave the count one too low.
    const std::size_t itemsBefore = MDL::ArchiveItem::GetLiveCount();
    EXPECT_EQ(loader.LoadModel(SYS::Symbol::FromCString("crate")), nullptr);
    EXPECT_EQ(ArchiveErrors(), 1) << log.Dump();
    EXPECT_EQ(MDL::ArchiveItem::GetLiveCount(), itemsBefore);
    EXPECT_EQ(loader.GetLoadedArchiveItem(SYS::Symbol::FromCString("rig")), earlier);
    EXPECT_EQ(loader.GetArchive().Find(SYS::Symbol::FromCString("body")), nullptr);
    // Reads through the pointer to show that the object itself is still usable. It has no bones
    // because none were added before saving.
    EXPECT_EQ(dynamic_cast<MDL::Skeleton*>(earlier)->GetBoneCount(), 0u);

    // A model file naming an animation file that then fails frees that file's items too.
    MDL::DataArchiveLoader fresh;
    // This loader has no rig registered, so reading the model makes it load rig.ani on its own.
    // That skeleton then belongs to the failed read and must go with it.
    fresh.AddSearchDirectory(SYS::Uri(root.Path()));
    const std::size_t freshBefore = MDL::ArchiveItem::GetLiveCount();
    EXPECT_EQ(fresh.LoadModel(SYS::Symbol::FromCString("crate")), nullptr);
    EXPECT_EQ(MDL::ArchiveItem::GetLiveCount(), freshBefore);
    EXPECT_EQ(fresh.GetArchive().Find(SYS::Symbol::FromCString("rig")), nullptr);
    delete earlier;
}

TEST_F(ModelArchiveTest, CapsCarryFlagsAndStride)
{
    // Stride 32 in the high half, flags 3 in the low half, whatever the format.
    const std::string xml = ReplaceOnce(CrateXml(), "<FVF>274</FVF>", "<FVF>2</FVF>");
    root.WriteFile("bin/crate.mdx", xml);
    MDL::ModelDef* const model = loader.LoadModel(SYS::Symbol::FromCString("crate"));
    ASSERT_NE(model, nullptr);
    const MDL::SGGeometry* const sub = model->GetGeometry(SYS::Symbol())->GetSubGeometries()[0].second;
    const DPY::AbstractVertexBuffer* const vertices = sub->buffers->GetMesh()->GetVertexBuffer();
    EXPECT_EQ(vertices->GetStride(), 32u);
    EXPECT_EQ(vertices->GetCaps(), 3u);
    EXPECT_EQ(vertices->GetVertexFormat(), 2u);
    delete model;
}

// A name read as an animation file that names itself would read itself again
// and again: the read fails instead.
TEST_F(ModelArchiveTest, AnimationFileNamingItselfIsRefused)
{
    MDL::DataArchive archive;
    MDL::Geometry* const geometry = new MDL::Geometry;
    geometry->SetKey(SYS::Symbol::FromCString("loopGeometry"));
    MDL::Skeleton* const skeleton = new MDL::Skeleton;
    skeleton->SetKey(SYS::Symbol::FromCString("loop"));
    geometry->SetSkeleton(skeleton);
    archive.Insert(geometry); // the skeleton is left out: the name leads to "loop.ani"
    ASSERT_TRUE(archive.SaveArchive(root.Join("bin/loop.ani"), true, false));
    // Deleting the geometry also frees the skeleton set on it, so the skeleton gets no delete of
    // its own.
    delete geometry;

    const std::size_t itemsBefore = MDL::ArchiveItem::GetLiveCount();
    // The geometry in loop.ani asks for a skeleton "loop", which isn't registered, so the loader
    // looks for an animation of that name and arrives at the file it is already reading. That
    // inner look-up is refused with the "No valid path" line, and the outer read fails with the
    // single archive error.
    EXPECT_EQ(loader.LoadAnimation(SYS::Symbol::FromCString("loop")), nullptr);
    EXPECT_EQ(MDL::ArchiveItem::GetLiveCount(), itemsBefore);
    EXPECT_EQ(ArchiveErrors(), 1) << log.Dump();
    EXPECT_TRUE(log.Contains("No valid path found for Animation loop", "ERROR", "Quarrow.MDL.Loading"));
    EXPECT_EQ(loader.GetLoadedArchiveItem(SYS::Symbol::FromCString("loopGeometry")), nullptr);
}

TEST_F(ModelArchiveTest, MissingNamesAreLookedForAsAnimations)
{
    // The model names a geometry kept in an animation file of its own; the
    // events file beside it is found and, the item being no clip, left unread.
    MDL::DataArchive animation;
    MDL::Geometry* const geometry = new MDL::Geometry;
    geometry->SetKey(SYS::Symbol::FromCString("spareGeometry"));
    animation.Insert(geometry);
    // The animation is compressed binary while the model below is XML, so following a name from
    // one file to another must not depend on both having the same kind.
    ASSERT_TRUE(animation.SaveArchive(root.Join("bin/spareGeometry.ani"), false, true));
    root.WriteFile("bin/spareGeometry.ane", "not read");
    delete geometry;

    MDL::DataArchive archive;
    MDL::ModelDef* const written = new MDL::ModelDef;
    written->SetKey(SYS::Symbol::FromCString("spare"));
    MDL::Geometry* const named = new MDL::Geometry;
    named->SetKey(SYS::Symbol::FromCString("spareGeometry"));
    // Both keys point to one geometry, so the saved model holds the same resource name twice. The
    // edit below changes the name under "gone".
    written->GetGeometries()[SYS::Symbol::FromCString("main")] = named;
    written->GetGeometries()[SYS::Symbol::FromCString("gone")] = named;
    archive.Insert(written);
    ASSERT_TRUE(archive.SaveArchive(ModelPath("spare"), true, false));
    // Only the model went into the file: "gone" must not resolve either way.
    std::string xml = ReadAll(ModelPath("spare"));
    const std::size_t gone = xml.find("<Geometry>gone</Geometry>");
    ASSERT_NE(gone, std::string::npos);
    // Only the text from the "gone" entry onwards is passed to ReplaceOnce. On the whole text it
    // could change the entry for "main", which carries the same resource name.
    xml = xml.substr(0, gone) + ReplaceOnce(xml.substr(gone), "<GeometryResource>spareGeometry</GeometryResource>",
                                            "<GeometryResource>missingGeometry</GeometryResource>");
    root.WriteFile("bin/spare.mdx", xml);
    delete written;

    MDL::ModelDef* const model = loader.LoadModel(SYS::Symbol::FromCString("spare"));
    ASSERT_NE(model, nullptr);
    // A geometry that can't be found loses its entry, and the rest of the model still loads. The
    // missing name is logged as an error of its own, not as a failed archive.
    EXPECT_EQ(model->GetGeometries().size(), 1u);
    EXPECT_NE(model->GetGeometries().count(SYS::Symbol::FromCString("main")), 0u);
    EXPECT_TRUE(log.Contains("Start loading AnimEvents " + root.Join("bin/spareGeometry.ane"), "DEBUG",
                             "Quarrow.MDL.Loading"));
    EXPECT_TRUE(log.Contains("No valid path found for Animation missingGeometry", "ERROR"));
    EXPECT_EQ(ArchiveErrors(), 0);
    delete model;
}

TEST_F(ModelArchiveTest, SharedSkinAndBuffersAreDeletedOnce)
{
    MDL::DataArchive archive;
    MDL::ModelDef* const model = TST::BuildCrate(archive);
    // A second geometry drawing from the same skin and buffers.
    const MDL::SGGeometry* const source = model->GetGeometry(SYS::Symbol())->GetSubGeometries()[0].second;
    MDL::Geometry* const spare = new MDL::Geometry;
    MDL::SGGeometry* const sub = new MDL::SGGeometry;
    sub->skin = source->skin;
    sub->buffers = source->buffers;
    spare->AddSubGeometry(SYS::Symbol::FromCString("spare"), sub);
    // Hostile files may also share what a geometry owns.
    const MDL::Geometry* const crate = model->GetGeometry(SYS::Symbol());
    spare->AddSubGeometry(SYS::Symbol::FromCString("again"), crate->GetSubGeometries()[0].second);
    spare->SetSkeleton(crate->GetSkeleton());
    model->GetGeometries()[SYS::Symbol::FromCString("spare")] = spare;
    // One geometry under two keys: deleting the model by walking its entries would free it twice
    // unless repeated pointers are recognised.
    model->GetGeometries()[SYS::Symbol::FromCString("twice")] = spare;
    // Clears what building the crate logged, so the counts below concern the deletion alone.
    log.Clear();
    delete model;
    EXPECT_EQ(log.Count("Deleting archive crateSkin (type = skin)", "DEBUG", "Quarrow.MDL"), 1);
    EXPECT_EQ(log.Count("Deleting archive crateBuffers (type = buffer)", "DEBUG", "Quarrow.MDL"), 1);
    EXPECT_EQ(log.Count("Deleting archive crateSkeleton (type = skeleton)"), 1);
    EXPECT_EQ(log.Count("Deleting archive crateLid (type = shadinggroup)"), 1);
    // The two spaces are intended: the spare geometry was given no key, so nothing stands between
    // "archive" and its type. The count of one covers both of its entries in the model.
    EXPECT_EQ(log.Count("Deleting archive  (type = geometry)"), 1);
    EXPECT_EQ(log.Count("Deleting ModelDef crate", "INFO", "Quarrow.MDL"), 1);
}

TEST_F(ModelArchiveTest, LookUpsFallBack)
{
    MDL::ModelDef model;
    // A model without clips answers null quietly, whereas the geometry look-up below logs the name
    // it couldn't find.
    EXPECT_EQ(model.GetClip(SYS::Symbol::FromCString("walk")), nullptr);
    EXPECT_FALSE(log.Contains("Anim not found : 'walk'"));
    // Interned in this order, so "firstGeometry" sorts first whatever the text.
    MDL::Geometry* const first = new MDL::Geometry;
    MDL::Geometry* const second = new MDL::Geometry;
    model.GetGeometries()[SYS::Symbol::FromCString("zz-firstGeometry")] = first;
    model.GetGeometries()[SYS::Symbol::FromCString("aa-secondGeometry")] = second;
    // With no default set, an unknown name gives the first geometry in symbol order. That order
    // follows interning, not spelling, so "zz-firstGeometry" comes before "aa-secondGeometry".
    EXPECT_EQ(model.GetGeometry(SYS::Symbol::FromCString("unknownGeometry")), first);
    EXPECT_TRUE(log.Contains("Geometry not found : 'unknownGeometry'", "DEBUG", "Quarrow.MDL"));
    // Once a default is set, it takes precedence over the first entry for unknown names.
    model.SetDefaultGeometry(SYS::Symbol::FromCString("aa-secondGeometry"));
    EXPECT_EQ(model.GetGeometry(SYS::Symbol::FromCString("unknownGeometry")), second);
    // Shadings have nothing to fall back on in this model, so the result is null.
    EXPECT_EQ(model.GetShading(SYS::Symbol::FromCString("x")), nullptr);
}

TEST_F(ModelArchiveTest, ReplaceExtensionWorksOnTheFileName)
{
    EXPECT_EQ(MDL::ReplaceExtension("dir/bin/walk.ani", "ane"), "dir/bin/walk.ane");
    // The dot in "dir.v2" belongs to a directory. The file name has no extension, so the new one
    // is appended.
    EXPECT_EQ(MDL::ReplaceExtension("dir.v2/bin/walk", "ane"), "dir.v2/bin/walk.ane");
    // Only the last extension is replaced, which keeps "b.c" whole, and a dot given with the new
    // extension isn't doubled.
    EXPECT_EQ(MDL::ReplaceExtension("a/b.c.ani", ".ane"), "a/b.c.ane");
}

// Version 0 sub-geometries end after their buffers; version 2 ones have no
// vertex count.
TEST_F(ModelArchiveTest, SubGeometryVersions)
{
    const std::string xml = CrateXml();
    // Boost writes the class attributes, version included, at the first object of a class, so
    // changing this one place alters how both sub-geometries are read.
    const std::string v1 = "class_name=\"SGGeometry\" tracking_level=\"0\" version=\"1\"";
    // Erases each stretch from an opening text to the end of the next closing text. Given
    // different tags, as for version 0, it removes the fields between them too.
    auto removeAll = [](std::string text, const std::string& open, const std::string& close) {
        for (std::size_t at; (at = text.find(open)) != std::string::npos;)
            text.erase(at, text.find(close, at) + close.size() - at);
        return text;
    };
    struct Row
    {
        const char* version;
        std::string content;
        int boxStart;
    };
    // The fields must be removed together with the version change, because the reader takes them
    // in sequence and would stumble over an element it doesn't expect. Version 0 loses all from
    // VertexCount to PrimitiveCount, version 2 just VertexCount.
    const Row rows[] = {
        {"0", removeAll(ReplaceOnce(xml, v1, ReplaceOnce(v1, "version=\"1\"", "version=\"0\"")), "<VertexCount>",
                        "</PrimitiveCount>"),
         0},
        {"2", removeAll(ReplaceOnce(xml, v1, ReplaceOnce(v1, "version=\"1\"", "version=\"2\"")), "<VertexCount>",
                        "</VertexCount>"),
         3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        root.WriteFile("bin/crate.mdx", row.content);
        MDL::DataArchiveLoader rowLoader;
        rowLoader.AddSearchDirectory(SYS::Uri(root.Path()));
        MDL::ModelDef* const model = rowLoader.LoadModel(SYS::Symbol::FromCString("crate"));
        ASSERT_NE(model, nullptr) << log.Dump();
        const MDL::SGGeometry* const box = model->GetGeometry(SYS::Symbol())->GetSubGeometries()[1].second;
        // In version 0 the start and count aren't in the file and stay 0. In version 2 the box
        // keeps its start of 3 and its one triangle, so a nonzero boxStart also tells which count
        // to expect.
        EXPECT_EQ(box->startIndex, row.boxStart);
        EXPECT_EQ(box->primitiveCount, row.boxStart ? 1 : 0);
        EXPECT_NE(box->buffers, nullptr);
        delete model;
    }
}

TEST_F(ModelArchiveTest, SubGeometriesOutsideTheirBuffersAreRefused)
{
    const std::string xml = CrateXml();
    // The crate's lid draws indices 0..2, its box 3..5, of 6 indices over 4 vertices.
    struct Row
    {
        const char* what;
        std::string content;
        const char* refused; // the sub-geometry refused, or null
        const char* fault;
    };
    // ReplaceOnce changes the first match, which decides the sub-geometry hit: the first start of
    // 3 is the box's, the first count and base are the lid's. A start of 6 lies past the last
    // index, 5. Three triangles need nine indices of the six there are. A base of 2 moves an index
    // of 2 to vertex 4, past the last one, 3.
    const Row rows[] = {
        {"as written", xml, nullptr, nullptr},
        {"start past the indices", ReplaceOnce(xml, "<StartIndex>3</StartIndex>", "<StartIndex>6</StartIndex>"), "box",
         "reaches past its index buffer"},
        {"count past the indices", ReplaceOnce(xml, "<PrimitiveCount>1</PrimitiveCount>",
                                               "<PrimitiveCount>3</PrimitiveCount>"),
         "lid", "reaches past its index buffer"},
        {"index past the vertices", ReplaceOnce(xml, "<BaseVertexIndex>0</BaseVertexIndex>",
                                                "<BaseVertexIndex>2</BaseVertexIndex>"),
         "lid", "has an index past its vertex buffer"},
        {"negative start", ReplaceOnce(xml, "<StartIndex>3</StartIndex>", "<StartIndex>-3</StartIndex>"), "box",
         "has a negative start or count"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        log.Clear();
        root.WriteFile("bin/crate.mdx", row.content);
        MDL::DataArchiveLoader rowLoader;
        rowLoader.AddSearchDirectory(SYS::Uri(root.Path()));
        MDL::ModelDef* const model = rowLoader.LoadModel(SYS::Symbol::FromCString("crate"));
        // Unlike a damaged archive, a sub-geometry that reaches outside its buffers doesn't fail
        // the load. It stays in the model with a primitive count of 0, so it draws nothing.
        ASSERT_NE(model, nullptr) << log.Dump();
        for (const auto& entry : model->GetGeometry(SYS::Symbol())->GetSubGeometries()) {
            // Both directions are checked: the named sub-geometry must be emptied and the other
            // must keep its count. In the row without damage neither may be emptied.
            const bool refused = row.refused && entry.first.ToString() == row.refused;
            EXPECT_EQ(entry.second->primitiveCount == 0, refused) << entry.first.ToString();
        }
        if (row.refused)
            EXPECT_EQ(log.Count("Archive " + ModelPath("crate") + ": sub-geometry " + row.refused +
                                    " of crateGeometry " + row.fault + ": it is not drawn",
                                "ERROR", "Quarrow.MDL"),
                      1)
                << log.Dump();
        else
            for (const TST::LogEntry& entry : log.Entries())
                EXPECT_NE(entry.level, "ERROR") << entry.message;
        delete model;
    }
}

// A shorter stored array fills the first weights and leaves the others as a
// new influence has them.
TEST_F(ModelArchiveTest, ShortBoneWeightArrayKeepsTheRest)
{
    // The whole array is matched, line breaks and tabs included, so that the count and its items
    // are replaced together. A count of 2 before four items would leave two items that the reader
    // doesn't expect.
    const std::string full = "<count>4</count>\n\t\t\t\t\t<item>7.500000000e-01</item>\n\t\t\t\t\t"
                             "<item>2.500000000e-01</item>\n\t\t\t\t\t<item>0.000000000e+00</item>\n\t\t\t\t\t"
                             "<item>0.000000000e+00</item>";
    root.WriteFile("bin/crate.mdx",
                   ReplaceOnce(CrateXml(), full, "<count>2</count><item>5.0e-01</item><item>1.0e+00</item>"));
    MDL::ModelDef* const model = loader.LoadModel(SYS::Symbol::FromCString("crate"));
    ASSERT_NE(model, nullptr) << log.Dump();
    const MDL::Skin* const skin = model->GetGeometry(SYS::Symbol())->GetSubGeometries()[0].second->skin;
    const MDL::VertexBoneInfluence& first = skin->GetInfluences()[0];
    // The two stored weights come back as written, although they add up to 1.5: the read doesn't
    // scale them to a sum of 1.
    EXPECT_EQ(first.boneWeight[0], 0.5f);
    EXPECT_EQ(first.boneWeight[1], 1.0f);
    EXPECT_EQ(first.boneWeight[2], 0.0f);
    EXPECT_EQ(first.boneWeight[3], 0.0f);
    // The next influence was stored with the same weights but lies after the first match, so it
    // must still hold its original 0.75.
    EXPECT_EQ(skin->GetInfluences()[1].boneWeight[0], 0.75f);
    delete model;
}
