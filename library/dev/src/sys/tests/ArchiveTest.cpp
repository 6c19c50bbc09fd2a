/*
 * Saves small object graphs with ArchiveWriter and loads them back with IArchive, as XML, plain
 * binary and compressed binary. The fixture's Write produces a sample file in a temporary
 * directory; tests then compare its bytes, or alter them and pass the result to a new reader. The
 * reader settles the kind of archive on construction, and Load then fills the object. For bad
 * content a test expects Load to return false and exactly one error line in the log. SetUp makes
 * the disk file system the process-wide default, and TearDown restores the previous one.
 */
#include "library/dev/src/sys/Archive.h"
#include "library/dev/src/sys/ArchiveSerialization.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/PointerFreeSerialization.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Combines a fixed-size number, a string with a length and a vector with a count.
// BadContentIsLoggedAndRefused works out byte positions from the order count, name, values, so a
// new or moved field shifts them.
struct Sample
{
    int32_t count = 0;
    std::string name;
    std::vector<float> values;

    template <class Archive>
    void serialize(Archive& archive, unsigned /*version*/)
    {
        archive& BOOST_SERIALIZATION_NVP(count);
        archive& BOOST_SERIALIZATION_NVP(name);
        archive& BOOST_SERIALIZATION_NVP(values);
    }

    bool operator==(const Sample& other) const
    {
        // Comparing floats exactly is right here, since the sample's values are multiples of 0.5
        // and lose nothing in binary or text form.
        return count == other.count && name == other.name && values == other.values;
    }
};

struct Shape
{
    virtual ~Shape() = default;
    virtual std::string Describe() const = 0;
    int32_t layer = 0;

    template <class Archive>
    void serialize(Archive& archive, unsigned /*version*/)
    {
        archive& BOOST_SERIALIZATION_NVP(layer);
    }
};

struct Circle : Shape
{
    float radius = 0;
    std::string Describe() const override { return "circle " + std::to_string(layer) + " " + std::to_string(radius); }

    template <class Archive>
    void serialize(Archive& archive, unsigned /*version*/)
    {
        // Also registers Circle as derived from Shape, which lets the library turn a loaded Circle
        // into the Shape pointer stored in a scene.
        archive& boost::serialization::make_nvp("Shape", boost::serialization::base_object<Shape>(*this));
        archive& BOOST_SERIALIZATION_NVP(radius);
    }
};

struct Label : Shape
{
    std::string text;
    std::string Describe() const override { return "label " + std::to_string(layer) + " " + text; }

    template <class Archive>
    void serialize(Archive& archive, unsigned /*version*/)
    {
        archive& boost::serialization::make_nvp("Shape", boost::serialization::base_object<Shape>(*this));
        archive& BOOST_SERIALIZATION_NVP(text);
    }
};

struct Scene
{
    // The static type is abstract, so the archive has to name the concrete class of an element;
    // that is what the exports of Circle and Label provide.
    std::vector<std::shared_ptr<Shape>> shapes;

    template <class Archive>
    void serialize(Archive& archive, unsigned /*version*/)
    {
        archive& BOOST_SERIALIZATION_NVP(shapes);
    }
};

// One wrapper for both vector types, so that the member is called "values" in either case and the
// XML tags are equal. The byte comparison of the two archives depends on this.
template <class Vector>
struct Values
{
    Vector values;

    template <class Archive>
    void serialize(Archive& archive, unsigned /*version*/)
    {
        archive& BOOST_SERIALIZATION_NVP(values);
    }
};

} // namespace

// Stands at global scope because the macro opens namespaces of the library.
BOOST_CLASS_EXPORT_GUID(Circle, "Circle")
BOOST_CLASS_EXPORT_GUID(Label, "Label")

namespace {

Sample MakeSample()
{
    Sample sample;
    sample.count = 42;
    // The characters <, > and & have to be escaped in XML, so a round trip tests that too. The
    // name is 23 characters long, which is the 0x17 that a test looks for in the binary file.
    sample.name = "Levels/Park <main> & co";
    // Repeats 0, 0.5, 1 and so on up to 3: index 6 gives 3 and index 7 starts again at 0. The 500
    // values take 2000 bytes as floats, enough for cuts that fall inside the vector.
    for (int i = 0; i < 500; ++i)
        sample.values.push_back(float(i % 7) * 0.5f);
    return sample;
}

// Error lines of the reader, whatever the archive library's own text.
int CountLoadErrors(const TST::LogCapture& capture)
{
    int count = 0;
    for (const TST::LogEntry& entry : capture.Entries())
        if (entry.message.rfind("Loading archive: ", 0) == 0 && entry.level == "ERROR" &&
            entry.logger == "Quarrow.SYS" && entry.source == "IArchive")
            ++count;
    return count;
}

class ArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousDefault = SYS::MultiFileSystem::Instance().GetDefaultFileSystem();
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
    }
    void TearDown() override { SYS::MultiFileSystem::Instance().SetDefaultFileSystem(previousDefault); }

    // Saves the sample under the name "doc", which the tests also pass to Load. xmlLast chooses
    // which setter is called second, because the later call decides the format when both flags are
    // true.
    std::string Write(const std::string& name, bool xml, bool compressed, bool xmlLast = true)
    {
        const std::string path = dir.Join(name);
        SYS::ArchiveWriter writer(path);
        if (xmlLast) {
            writer.SetCompressed(compressed);
            writer.SetXml(xml);
        } else {
            writer.SetXml(xml);
            writer.SetCompressed(compressed);
        }
        EXPECT_TRUE(writer.Save(MakeSample(), "doc"));
        return path;
    }

    TST::TempDir dir;
    SYS_FileSystem* previousDefault = nullptr;
};

} // namespace

TEST_F(ArchiveTest, WrittenKindsReadBack)
{
    struct Row
    {
        const char* name;
        bool setXml;
        bool setCompressed;
        bool xmlLast;
        std::string head; // first bytes of the file
        bool xml;
        bool compressed;
        uint32_t offset;
    };
    // In the raw row, 0x16 is 22, the length of "serialization::archive"; with the eight bytes of
    // the length field itself that makes the 30 bytes compared. The count is given because the
    // literal contains zero bytes. The offset is 4 where a magic precedes the data and 0 where the
    // data starts at once.
    const Row rows[] = {
        {"plain.xml", true, false, true, "<?xml", true, false, 0},
        // A zlib header for window 15 and the default level follows the magic.
        {"packed.bin", false, true, true, "BINZ\x78\x9c", false, true, 4},
        // Uncompressed binary has no magic: the archive's signature length comes first.
        {"raw.bin", false, false, true, std::string("\x16\0\0\0\0\0\0\0serialization::archive", 30), false, false, 0},
        // The flag set last wins: XML after compression writes plain XML.
        {"xml-after-packed.xml", true, true, true, "<?xml", true, false, 0},
        {"packed-after-xml.bin", true, true, false, "BINZ", false, true, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = Write(row.name, row.setXml, row.setCompressed, row.xmlLast);
        EXPECT_EQ(dir.ReadFile(row.name).substr(0, row.head.size()), row.head);

        // The kind is asked for before Load, so it has to be known from construction.
        SYS::IArchive reader(path);
        EXPECT_EQ(reader.IsXml(), row.xml);
        EXPECT_EQ(reader.IsCompressed(), row.compressed);
        EXPECT_EQ(reader.GetPayloadOffset(), row.offset);
        Sample loaded;
        EXPECT_TRUE(reader.Load(loaded, "doc"));
        EXPECT_EQ(loaded, MakeSample());
    }
}

TEST_F(ArchiveTest, UncompressedMagicIsSkipped)
{
    Write("raw.bin", false, false);
    // Puts the four magic bytes before an archive that is otherwise unchanged. Loading works only
    // if the reader starts at offset 4, since the signature length would otherwise be read from
    // the magic.
    const std::string path = dir.WriteFile("magic.bin", "BINU" + dir.ReadFile("raw.bin"));
    SYS::IArchive reader(path);
    EXPECT_FALSE(reader.IsXml());
    EXPECT_FALSE(reader.IsCompressed());
    EXPECT_EQ(reader.GetPayloadOffset(), 4u);
    Sample loaded;
    EXPECT_TRUE(reader.Load(loaded, "doc"));
    EXPECT_EQ(loaded, MakeSample());
}

TEST_F(ArchiveTest, KindComesFromTheFirstBytes)
{
    struct Row
    {
        std::string content;
        bool xml;
        bool compressed;
        uint32_t offset;
    };
    // No row is a complete archive, and none is loaded: the kind is told from the prefix alone.
    // "<?xm" lacks one character of the XML prefix and so counts as plain binary with offset 0,
    // while "BINZ" with nothing after it still counts as compressed.
    const Row rows[] = {
        {"BIN", false, false, 0},      // shorter than every magic
        {"BINZ", false, true, 4},
        {"BINUxyz", false, false, 4},
        {"<?xmlBINZ", true, false, 0}, // XML is tested first
        {"<?xm", false, false, 0},
        {"binz", false, false, 0},     // compared byte for byte
        {"", false, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.content);
        SYS::IArchive reader(dir.WriteFile("kind", row.content));
        EXPECT_EQ(reader.IsXml(), row.xml);
        EXPECT_EQ(reader.IsCompressed(), row.compressed);
        EXPECT_EQ(reader.GetPayloadOffset(), row.offset);
    }
}

TEST_F(ArchiveTest, BadContentIsLoggedAndRefused)
{
    Write("plain.xml", true, false);
    Write("packed.bin", false, true);
    Write("raw.bin", false, false);
    const std::string xml = dir.ReadFile("plain.xml");
    const std::string packed = dir.ReadFile("packed.bin");
    const std::string raw = dir.ReadFile("raw.bin");

    // The name's length field follows the header, the archive's object
    // fields and the count; the vector's count follows the name.
    const std::size_t nameLengthAt = raw.find(std::string("\x17\0\0\0\0\0\0\0Levels/", 15));
    std::string hugeName = raw;
    // Little-endian, with 0x10 in the sixth byte: a string length of 2 to the power 44, far more
    // than the file holds.
    hugeName.replace(nameLengthAt, 8, std::string("\0\0\0\0\0\x10\0\0", 8));
    std::string hugeCount = raw;
    // Skips the length field (8) and the name (23) to reach the vector's count. With 0x40 in the
    // fifth byte it becomes 2 to the power 38 elements, or 2 to the power 40 bytes of floats.
    hugeCount.replace(nameLengthAt + 8 + 23, 8, std::string("\0\0\0\0\x40\0\0\0", 8));

    // If the pattern is missing, find returns npos and replace throws, so a row cannot slip
    // through with an intact archive.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };

    struct Row
    {
        const char* what;
        std::string content;
    };
    // The rows fail at different depths. Cutting four bytes off the packed file removes just the
    // checksum that ends a zlib stream, so the data itself is still complete. The garbage row
    // keeps the valid two-byte zlib header, but the zeros after it form a stored block whose
    // length check does not match. Dropping 100 bytes of the raw file loses the last 25 floats.
    // The signature length becomes 0x5d00000016, about 399 billion.
    const Row rows[] = {
        {"three bytes", "BIN"},
        {"empty file", ""},
        {"truncated zlib data", packed.substr(0, packed.size() / 2)},
        {"zlib checksum cut off", packed.substr(0, packed.size() - 4)},
        {"corrupt zlib data", "BINZ" + std::string(64, '\x55')},
        {"zlib stream of garbage", "BINZ" + packed.substr(4, 2) + std::string(40, '\0')},
        {"truncated binary archive", raw.substr(0, raw.size() - 100)},
        {"bad binary signature", "BINU" + std::string(100, 'x')},
        // A corrupt length must not turn into an allocation of that size.
        {"signature length beyond the file", std::string("\x16\0\0\0\x5d\0\0\0", 8) + raw.substr(8)},
        {"string length beyond the file", hugeName},
        {"element count beyond the file", hugeCount},
        {"truncated XML", xml.substr(0, xml.size() / 2)},
        {"XML without its closing tag", xml.substr(0, xml.find("</boost_serialization>"))},
        {"XML with a damaged closing tag", replaced(xml, "</boost_serialization>", "</boost_serializatio@")},
        {"XML end tag shorter than its start", replaced(xml, "</name>", "</nam>")},
        {"XML end tag longer than its start", replaced(xml, "</name>", "</name_and_a_longer_tail>")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TST::LogCapture capture;
        SYS::IArchive reader(dir.WriteFile("bad", row.content));
        Sample loaded;
        EXPECT_FALSE(reader.Load(loaded, "doc"));
        EXPECT_EQ(CountLoadErrors(capture), 1) << capture.Dump();
    }
}

// The XML reader appends the text of errno to its stream errors; a look-up
// that failed before the load must not show up as the reason.
TEST_F(ArchiveTest, StreamErrorsNameNoStaleSystemError)
{
    Write("plain.xml", true, false);
    const std::string xml = dir.ReadFile("plain.xml");
    // The first text ends in the middle of the data, the second after the whole document but
    // before the root element closes.
    const std::string rows[] = {xml.substr(0, xml.size() / 2), xml.substr(0, xml.find("</boost_serialization>"))};
    for (const std::string& content : rows) {
        TST::LogCapture capture;
        SYS::IArchive reader(dir.WriteFile("cut.xml", content));
        Sample loaded;
        // Set right before Load, because writing the file and opening the reader may change errno
        // themselves.
        errno = ENOENT;
        EXPECT_FALSE(reader.Load(loaded, "doc"));
        EXPECT_TRUE(capture.Contains("Loading archive: input stream error", "ERROR", "Quarrow.SYS")) << capture.Dump();
        EXPECT_EQ(CountLoadErrors(capture), 1) << capture.Dump();
    }
}

TEST_F(ArchiveTest, MissingFileIsLoggedAndRefused)
{
    TST::LogCapture capture;
    // Opening a missing file is no error for the caller yet: the reader can still be asked for a
    // prefix and says no. The capture covers construction, the prefix test and Load, which
    // together may log one error.
    SYS::IArchive reader(dir.Join("missing.bin"));
    EXPECT_FALSE(reader.HasPrefix("BINZ"));
    Sample loaded;
    EXPECT_FALSE(reader.Load(loaded, "doc"));
    EXPECT_EQ(CountLoadErrors(capture), 1) << capture.Dump();
}

TEST_F(ArchiveTest, CommittedXmlFixtureLoads)
{
    // A stored file catches what round trips cannot: if writer and reader changed the format in
    // the same way, they would still agree with each other but no longer read this file.
    SYS::IArchive reader(std::string(LUMEN_TEST_DATA_DIR) + "/archive-sample.xml");
    Sample loaded;
    ASSERT_TRUE(reader.Load(loaded, "doc"));
    EXPECT_EQ(loaded.count, 7);
    EXPECT_EQ(loaded.name, "Models/Ball.mdx");
    EXPECT_EQ(loaded.values, (std::vector<float>{0.5f, -2.0f, 1024.0f}));
}

TEST_F(ArchiveTest, UnwritableTargetFailsToSave)
{
    // The two targets fail at different moments. The first cannot be opened, as its directories do
    // not exist. /dev/full on Linux opens normally but refuses writes for lack of space, an error
    // that buffering can delay until the flush, so Save has to check that as well.
    for (const std::string& path : {dir.Join("no/such/dir/a.bin"), std::string("/dev/full")}) {
        SCOPED_TRACE(path);
        for (const bool compressed : {false, true}) {
            SYS::ArchiveWriter writer(path);
            writer.SetCompressed(compressed);
            EXPECT_FALSE(writer.Save(MakeSample(), "doc"));
        }
    }
}

TEST_F(ArchiveTest, PolymorphicObjectGraphsReadBack)
{
    Scene scene;
    auto circle = std::make_shared<Circle>();
    circle->layer = 2;
    circle->radius = 1.5f;
    auto label = std::make_shared<Label>();
    label->layer = 3;
    label->text = "Start";
    // The circle appears twice, so the archive has to hold one object and a second reference to
    // it.
    scene.shapes = {circle, label, circle};

    for (const bool xml : {true, false}) {
        for (const bool compressed : {false, true}) {
            // With both flags set in the order used below, compression wins, so this pair would
            // only repeat the compressed case.
            if (xml && compressed)
                continue;
            SCOPED_TRACE(xml ? "XML" : compressed ? "compressed" : "binary");
            // The modes share one file name, so each pass overwrites the file of the one before,
            // and the inner scope ends the writer before the reader opens it.
            const std::string path = dir.Join("scene");
            {
                SYS::ArchiveWriter writer(path);
                writer.SetXml(xml);
                writer.SetCompressed(compressed);
                ASSERT_TRUE(writer.Save(scene, "scene"));
            }
            SYS::IArchive reader(path);
            Scene loaded;
            ASSERT_TRUE(reader.Load(loaded, "scene"));
            ASSERT_EQ(loaded.shapes.size(), 3u);
            EXPECT_EQ(loaded.shapes[0]->Describe(), "circle 2 1.500000");
            EXPECT_EQ(loaded.shapes[1]->Describe(), "label 3 Start");
            // Tracking keeps one object for two references.
            EXPECT_EQ(loaded.shapes[2], loaded.shapes[0]);
        }
    }
}

// A member moved to a pointer-free vector keeps its archive form: files saved
// before still load, and new files are the same bytes.
TEST_F(ArchiveTest, PointerFreeVectorsArchiveAsPlainVectors)
{
    Values<std::vector<double>> plain;
    Values<SYS::PointerFreeVector<double>> pointerFree;
    for (int i = 0; i < 100; ++i) {
        // Quarters are exact in a double, so both vectors hold equal values and a difference in
        // the files can come only from the way they are archived.
        plain.values.push_back(i * 0.25);
        pointerFree.values.push_back(i * 0.25);
    }
    for (const bool xml : {false, true}) {
        SCOPED_TRACE(xml ? "xml" : "binary");
        SYS::ArchiveWriter plainWriter(dir.Join("plain"));
        plainWriter.SetXml(xml);
        ASSERT_TRUE(plainWriter.Save(plain, "doc"));
        SYS::ArchiveWriter pointerFreeWriter(dir.Join("pointer-free"));
        pointerFreeWriter.SetXml(xml);
        ASSERT_TRUE(pointerFreeWriter.Save(pointerFree, "doc"));
        EXPECT_EQ(dir.ReadFile("pointer-free"), dir.ReadFile("plain"));

        Values<SYS::PointerFreeVector<double>> loaded;
        // Loads the file written from the plain vector into the pointer-free one, which is the
        // case of an older file. The opposite direction needs no load of its own, since the two
        // files were just found equal.
        SYS::IArchive reader(dir.Join("plain"));
        ASSERT_TRUE(reader.Load(loaded, "doc"));
        EXPECT_EQ(loaded.values, pointerFree.values);
    }
}
