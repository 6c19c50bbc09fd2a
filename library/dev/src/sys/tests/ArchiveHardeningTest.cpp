// Crafted class and object ids, class names and object references in
// polymorphic object graphs: the reader refuses them like any bad content.
#include "library/dev/src/sys/Archive.h"
#include "library/dev/src/sys/ArchiveSerialization.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include <boost/serialization/assume_abstract.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/string.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

struct Part_ABC
{
    // Parts alive, to see what a refused read leaves behind.
    static int live;
    Part_ABC() { ++live; }
    // Copies have to be counted too: the implicit copy constructor of a derived type, as in new
    // Bolt(bolt), runs this one, and the destructor later subtracts one for that object. Without
    // the increment the count would end one too low for every copy. Assignment makes no new
    // object, so the defaulted operator leaves the count alone.
    Part_ABC(const Part_ABC& other) : size(other.size) { ++live; }
    Part_ABC& operator=(const Part_ABC&) = default;
    // Kit and Bin delete derived objects through Part_ABC pointers, which is undefined without a
    // virtual destructor.
    virtual ~Part_ABC() { --live; }
    virtual std::string Describe() const = 0;
    int32_t size = 0;

    template <class Archive>
    void serialize(Archive& archive, unsigned /*version*/)
    {
        archive& BOOST_SERIALIZATION_NVP(size);
    }
};

struct Bolt : Part_ABC
{
    float length = 0;
    // std::to_string prints a float with six decimals, so size 4 and length 2.5 give "bolt 4
    // 2.500000", the text the tests compare with.
    std::string Describe() const override { return "bolt " + std::to_string(size) + " " + std::to_string(length); }

    template <class Archive>
    void serialize(Archive& archive, unsigned /*version*/)
    {
        // base_object does more than write the base's fields: it also registers Bolt as derived
        // from Part_ABC, which the library needs to convert a loaded Bolt to the Part_ABC pointer
        // that asked for it. A plain cast to the base would skip that registration.
        archive& boost::serialization::make_nvp("Part", boost::serialization::base_object<Part_ABC>(*this));
        archive& BOOST_SERIALIZATION_NVP(length);
    }
};

struct Nut : Part_ABC
{
    std::string thread;
    std::string Describe() const override { return "nut " + std::to_string(size) + " " + thread; }

    template <class Archive>
    void serialize(Archive& archive, unsigned /*version*/)
    {
        archive& boost::serialization::make_nvp("Part", boost::serialization::base_object<Part_ABC>(*this));
        archive& BOOST_SERIALIZATION_NVP(thread);
    }
};

int Part_ABC::live = 0;

// Exported and polymorphic, but no part: laid out as a bolt in the archive.
struct Crate
{
    // Takes the place of the Part_ABC base in a bolt: one 32-bit size, stored under the same name
    // "Part". As it is a member and not a base, nothing links Crate to Part_ABC, and a crate
    // cannot be converted to a part.
    struct Lid
    {
        int32_t size = 0;

        template <class Archive>
        void serialize(Archive& archive, unsigned /*version*/)
        {
            archive& BOOST_SERIALIZATION_NVP(size);
        }
    };

    virtual ~Crate() = default;
    Lid lid;
    float length = 0;

    template <class Archive>
    void serialize(Archive& archive, unsigned /*version*/)
    {
        archive& boost::serialization::make_nvp("Part", lid);
        archive& BOOST_SERIALIZATION_NVP(length);
    }
};

struct Flags
{
    // The flag is stored as one byte directly before the marker, whose little-endian bytes are 88
    // 77 66 55. Together they form a five-byte pattern that a test can find in the raw file, so
    // the order of the two fields in serialize matters.
    bool flag = true;
    int32_t marker = 0x55667788;

    template <class Archive>
    void serialize(Archive& archive, unsigned /*version*/)
    {
        archive& BOOST_SERIALIZATION_NVP(flag);
        archive& BOOST_SERIALIZATION_NVP(marker);
    }
};

// Raw pointers, as the volumes of the models: the owner deletes them.
struct Kit
{
    // Pointers that a refused load never reaches stay null, so Free can run after a failure at any
    // point. Kit has no deleting destructor, because the fixture's own kit points at members of
    // the fixture, which must not be deleted.
    Part_ABC* first = nullptr;
    Part_ABC* second = nullptr;
    Part_ABC* third = nullptr;

    template <class Archive>
    void serialize(Archive& archive, unsigned /*version*/)
    {
        archive& BOOST_SERIALIZATION_NVP(first);
        archive& BOOST_SERIALIZATION_NVP(second);
        archive& BOOST_SERIALIZATION_NVP(third);
    }

    // What the owner frees: each part once.
    void Free()
    {
        // The set folds equal pointers into one: {bolt, nut, bolt} becomes two entries and two
        // deletes, where deleting the three fields in turn would free the bolt twice. A null entry
        // is harmless to delete.
        const std::set<Part_ABC*> parts{first, second, third};
        for (Part_ABC* part : parts)
            delete part;
        first = second = third = nullptr;
    }
};

// Parts in a container, each read into a temporary before it is stored.
struct Bin
{
    // The map owns its parts and the destructor deletes one per entry, so they must come from new
    // and no two entries may share a pointer.
    std::map<int32_t, Part_ABC*> parts;

    ~Bin()
    {
        for (const auto& entry : parts)
            delete entry.second;
    }

    template <class Archive>
    void serialize(Archive& archive, unsigned /*version*/)
    {
        archive& BOOST_SERIALIZATION_NVP(parts);
    }
};

} // namespace

// These macros open namespaces of the library and so must stand at global scope, which is why the
// unnamed namespace closes before them and opens again after. The strings are the names stored as
// class_name in the archive, and the tests search for them there. Part_ABC is exported as well, so
// that an archive can name a known class that cannot be created.
BOOST_SERIALIZATION_ASSUME_ABSTRACT(Part_ABC)
BOOST_CLASS_EXPORT_GUID(Part_ABC, "Part_ABC")
BOOST_CLASS_EXPORT_GUID(Bolt, "Bolt")
BOOST_CLASS_EXPORT_GUID(Nut, "Nut")
BOOST_CLASS_EXPORT_GUID(Crate, "Crate")

namespace {

// rfind with position 0 tests whether the message starts with the prefix. Callers expect exactly
// one such line, so both a silent refusal and one logged twice fail the test.
int CountLoadErrors(const TST::LogCapture& capture)
{
    int count = 0;
    for (const TST::LogEntry& entry : capture.Entries())
        if (entry.message.rfind("Loading archive: ", 0) == 0 && entry.level == "ERROR" &&
            entry.logger == "Quarrow.SYS" && entry.source == "IArchive")
            ++count;
    return count;
}

// Replaces the first match and leaves later ones alone. If the text is not there, the test fails
// but goes on with the unchanged archive, so a pattern that no longer fits the format is reported
// as such. An ASSERT cannot be used here, since it needs a function that returns void.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

class ArchiveHardeningTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The default file system is shared by the whole process, so the old one is kept for
        // TearDown to put back.
        previousDefault = SYS::MultiFileSystem::Instance().GetDefaultFileSystem();
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
        // The tests look for these values in the saved text, such as "<length>2.5" and
        // "M4</thread>". Changing them means changing the patterns too.
        bolt.size = 4;
        bolt.length = 2.5f;
        nut.size = 4;
        nut.thread = "M4";
        // The third pointer refers back to the first object.
        kit.first = &bolt;
        kit.second = &nut;
        kit.third = &bolt;
    }
    void TearDown() override { SYS::MultiFileSystem::Instance().SetDefaultFileSystem(previousDefault); }

    // Returns the bytes of the saved kit and also leaves the file in dir, where a test can open it
    // by name.
    std::string Save(bool xml)
    {
        const std::string path = dir.Join(xml ? "kit.xml" : "kit.bin");
        SYS::ArchiveWriter writer(path);
        writer.SetXml(xml);
        EXPECT_TRUE(writer.Save(kit, "kit"));
        return dir.ReadFile(xml ? "kit.xml" : "kit.bin");
    }

    // A refused graph holds only parts read whole, of their own type; the
    // reader freed everything else it had made. The owner frees the rest.
    Kit ExpectRefused(const std::string& content)
    {
        // The capture starts before the reader exists, so an error logged while opening counts as
        // well as one from Load.
        TST::LogCapture capture;
        SYS::IArchive reader(dir.WriteFile("bad", content));
        Kit loaded;
        EXPECT_FALSE(reader.Load(loaded, "kit"));
        EXPECT_EQ(CountLoadErrors(capture), 1) << capture.Dump();
        // Copies the raw pointers out; the local Kit deletes nothing, so the caller becomes the
        // owner and has to call Free.
        return loaded;
    }

    TST::TempDir dir;
    SYS_FileSystem* previousDefault = nullptr;
    Bolt bolt;
    Nut nut;
    Kit kit;
};

} // namespace

TEST_F(ArchiveHardeningTest, SharedPolymorphicPointersReadBack)
{
    for (const bool xml : {true, false}) {
        SCOPED_TRACE(xml ? "XML" : "binary");
        Save(xml);
        SYS::IArchive reader(dir.Join(xml ? "kit.xml" : "kit.bin"));
        Kit loaded;
        ASSERT_TRUE(reader.Load(loaded, "kit"));
        ASSERT_TRUE(loaded.first && loaded.second);
        EXPECT_EQ(loaded.first->Describe(), "bolt 4 2.500000");
        EXPECT_EQ(loaded.second->Describe(), "nut 4 M4");
        // The third pointer was saved as a reference, so it must give the same address and not an
        // equal copy. That is also why two deletes are enough below.
        EXPECT_EQ(loaded.third, loaded.first);
        delete loaded.first;
        delete loaded.second;
    }
}

TEST_F(ArchiveHardeningTest, CraftedXmlGraphsAreRefused)
{
    const std::string xml = Save(true);
    struct Row
    {
        const char* what;
        std::string content;
    };
    // Each row changes one detail of a valid archive, so the refusal can be put down to it. Bolt
    // is class 1 and object _0, Nut is object _1. Changing the third pointer's reference from _0
    // to _1 therefore asks for a nut where the class is bolt.
    const Row rows[] = {
        {"class id past the next new one", Replaced(xml, "class_id=\"1\"", "class_id=\"2\"")},
        {"class id far out of range", Replaced(xml, "class_id=\"1\"", "class_id=\"300\"")},
        {"negative class id", Replaced(xml, "class_id=\"1\"", "class_id=\"-7\"")},
        {"exported abstract class", Replaced(xml, "class_name=\"Bolt\"", "class_name=\"Part_ABC\"")},
        {"unknown class name", Replaced(xml, "class_name=\"Bolt\"", "class_name=\"Washer\"")},
        {"empty class name", Replaced(xml, "class_name=\"Bolt\"", "class_name=\"\"")},
        {"new class id for a class already read", Replaced(xml, "class_name=\"Nut\"", "class_name=\"Bolt\"")},
        {"object id ahead of the objects read", Replaced(xml, "object_id=\"_0\"", "object_id=\"_5\"")},
        {"reference to an object not read yet", Replaced(xml, "object_id_reference=\"_0\"", "object_id_reference=\"_9\"")},
        {"reference to an object of another class",
         Replaced(xml, "object_id_reference=\"_0\"", "object_id_reference=\"_1\"")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ExpectRefused(row.content).Free();
    }
}

TEST_F(ArchiveHardeningTest, CraftedBinaryGraphsAreRefused)
{
    const std::string raw = Save(false);
    // The first pointer's class id comes before the class name's length; the
    // third pointer ends the archive with its class id and object reference.
    const std::size_t firstClassAt = raw.find(std::string("\x01\0\x04\0\0\0\0\0\0\0Bolt", 14));
    ASSERT_NE(firstClassAt, std::string::npos);
    const std::size_t thirdClassAt = raw.size() - 6;
    ASSERT_EQ(raw.substr(thirdClassAt), std::string("\x01\0\0\0\0\0", 6));
    // Overwrites bytes in place, so the length of the archive and the later offsets stay as they
    // were. A change of length goes through Replaced instead, as for the longer class name below.
    auto patched = [&raw](std::size_t at, const std::string& bytes) {
        std::string content = raw;
        return content.replace(at, bytes.size(), bytes);
    };

    struct Row
    {
        const char* what;
        std::string content;
    };
    // The ids are little-endian: f0 ff is -16 as a signed 16-bit number. Bolt has class id 1 and
    // Nut 3, so 9 is a class the archive never introduced, and object 7 lies beyond the two
    // objects 0 and 1. The abstract class needs its length field raised from 4 to 8 along with the
    // name.
    const Row rows[] = {
        {"class id past the next new one", patched(firstClassAt, std::string("\x02\0", 2))},
        {"negative class id", patched(firstClassAt, std::string("\xf0\xff", 2))},
        {"exported abstract class", Replaced(raw, std::string("\x04\0\0\0\0\0\0\0Bolt", 12),
                                             std::string("\x08\0\0\0\0\0\0\0Part_ABC", 16))},
        {"reference of an unknown class", patched(thirdClassAt, std::string("\x09\0", 2))},
        {"reference to an object not read yet", patched(thirdClassAt + 2, std::string("\x07\0\0\0", 4))},
        // The bolt handed out as a nut.
        {"reference to an object of another class", patched(thirdClassAt, std::string("\x03\0", 2))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ExpectRefused(row.content).Free();
    }
}

// The owner of a refused graph deletes what its pointers hold: never an
// object of another class, never one read in part (the reader freed those).
TEST_F(ArchiveHardeningTest, RefusedPointersHoldTheirOwnType)
{
    const std::string xml = Save(true);
    for (const bool damagedData : {false, true}) {
        SCOPED_TRACE(damagedData ? "class of no part, damaged data" : "class of no part");
        // A crate has the layout of a bolt, so its data can be read to the end and the refusal has
        // to come from its type. With damaged data the reading breaks off inside the crate
        // instead. In both cases the pointer must stay null.
        std::string content = Replaced(xml, "class_name=\"Bolt\"", "class_name=\"Crate\"");
        if (damagedData)
            content = Replaced(content, "<length>2.5", "<length>x2.5");
        Kit loaded = ExpectRefused(content);
        EXPECT_EQ(loaded.first, nullptr);
        loaded.Free();
    }

    // Here the type is right and only the number is damaged, so a bolt read in part must not be
    // handed out either.
    Kit loaded = ExpectRefused(Replaced(xml, "<length>2.5", "<length>x2.5"));
    EXPECT_EQ(loaded.first, nullptr);
    loaded.Free();
}

// A part read in part into a container's temporary never reaches the
// container; the parts read before it do.
TEST_F(ArchiveHardeningTest, PartReadInPartIsNotLostWithATemporary)
{
    Bin bin;
    // The bin deletes its parts, so it gets heap copies and not the fixture's own members.
    bin.parts[1] = new Bolt(bolt);
    bin.parts[2] = new Nut(nut);
    const std::string path = dir.Join("bin.xml");
    {
        SYS::ArchiveWriter writer(path);
        writer.SetXml(true);
        ASSERT_TRUE(writer.Save(bin, "bin"));
    }
    TST::LogCapture capture;
    // The damaged tag closes the nut's last field, so the nut is created and partly filled when
    // the reading fails. The map is written in key order, so the bolt under key 1 has already been
    // stored.
    SYS::IArchive reader(dir.WriteFile("bad", Replaced(dir.ReadFile("bin.xml"), "M4</thread>", "M4</threax>")));
    Bin loaded;
    EXPECT_FALSE(reader.Load(loaded, "bin"));
    EXPECT_EQ(CountLoadErrors(capture), 1) << capture.Dump();
    // The size is checked first because operator[] below would add a null entry for a missing key.
    ASSERT_EQ(loaded.parts.size(), 1u);
    ASSERT_NE(loaded.parts[1], nullptr);
    EXPECT_EQ(loaded.parts[1]->Describe(), "bolt 4 2.500000");
}

// A pointer whose element fails to close after its object was read whole:
// the object is freed with the refusal, also from a container's temporary,
// while an object it only refers to stays with its first holder.
TEST_F(ArchiveHardeningTest, PointerWithARefusedClosingTagHoldsNothing)
{
    const int before = Part_ABC::live;
    const std::string xml = Save(true);
    struct Row
    {
        const char* what;
        std::string from, to;
        bool firstKept, secondKept;
    };
    // In the first two rows the nut is complete but its element does not close, so it must be
    // freed and second left null. In the last row third only refers to the bolt, which first
    // already holds, so freeing it with the refusal would leave first dangling.
    const Row rows[] = {
        {"new object", "</second>", "</secont>", true, false},
        {"damaged closing tag", "</second>", "</second", true, false},
        {"reference to an object read before", "</third>", "</thirx>", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Kit loaded = ExpectRefused(Replaced(xml, row.from, row.to));
        EXPECT_EQ(loaded.first != nullptr, row.firstKept);
        EXPECT_EQ(loaded.second != nullptr, row.secondKept);
        if (loaded.third) {
            EXPECT_EQ(loaded.third, loaded.first);
        }
        loaded.Free();
        // A higher count would mean that the reader left an object behind which no pointer of the
        // kit holds.
        EXPECT_EQ(Part_ABC::live, before);
    }

    Bin bin;
    bin.parts[1] = new Bolt(bolt);
    bin.parts[2] = new Nut(nut);
    {
        SYS::ArchiveWriter writer(dir.Join("bin.xml"));
        writer.SetXml(true);
        ASSERT_TRUE(writer.Save(bin, "bin"));
    }
    const int saved = Part_ABC::live;
    {
        TST::LogCapture capture;
        // Inside a map, "second" is the tag of an entry's value. The first match belongs to key 1,
        // so the very first entry is refused and the map stays empty.
        SYS::IArchive reader(dir.WriteFile("bad", Replaced(dir.ReadFile("bin.xml"), "</second>", "</secont>")));
        Bin loaded;
        EXPECT_FALSE(reader.Load(loaded, "bin"));
        EXPECT_EQ(CountLoadErrors(capture), 1) << capture.Dump();
        EXPECT_TRUE(loaded.parts.empty());
    }
    // Compared after the scope has destroyed the loaded bin, so parts it might still own do not
    // count as left behind.
    EXPECT_EQ(Part_ABC::live, saved);
}

TEST_F(ArchiveHardeningTest, BinaryBoolIsZeroOrOne)
{
    const std::string path = dir.Join("flags.bin");
    {
        SYS::ArchiveWriter writer(path);
        ASSERT_TRUE(writer.Save(Flags(), "flags"));
    }
    const std::string raw = dir.ReadFile("flags.bin");
    {
        SYS::IArchive reader(path);
        Flags loaded;
        // Flags starts out true, so it is cleared first; otherwise a load that skipped the flag
        // would pass.
        loaded.flag = false;
        ASSERT_TRUE(reader.Load(loaded, "flags"));
        EXPECT_TRUE(loaded.flag);
    }
    TST::LogCapture capture;
    SYS::IArchive reader(dir.WriteFile("bad", Replaced(raw, "\x01\x88\x77\x66\x55", "\x02\x88\x77\x66\x55")));
    Flags loaded;
    EXPECT_FALSE(reader.Load(loaded, "flags"));
    EXPECT_EQ(CountLoadErrors(capture), 1) << capture.Dump();
}
