/*
 * Saves volumes to files and loads them again, as XML, compressed binary and plain binary, and
 * checks that broken input is refused. Fill builds one fixed set of bounds, Write stores an object
 * in the test's temporary directory and returns its path, and ExpectSame compares the loaded set
 * with the written one field by field. The fixture makes the disk file system the default while a
 * test runs, then puts the former one back. A stored XML file is compared with the same Fill
 * values, so the two have to stay in step.
 */
#include "library/dev/src/sys/ArchiveSerialization.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/cln/VolumeSerialization.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using SPM::V3d;

// A model's bounds: volumes through base pointers and one box by value.
struct Bounds
{
    // Owned by this struct and typed only by the base class, so an archive has to record the
    // concrete class to create the right object on loading.
    CLN::Volume_ABC* sphere = nullptr;
    CLN::Volume_ABC* box = nullptr;
    CLN::Volume_ABC* obox = nullptr;
    CLN::Volume_ABC* frustum = nullptr;
    CLN::AABox local;

    Bounds() = default;
    // Not copyable, because two copies would delete the same volumes.
    Bounds(const Bounds&) = delete;
    Bounds& operator=(const Bounds&) = delete;
    ~Bounds()
    {
        // Deleting a null pointer does nothing, so a Bounds that was never filled can be destroyed
        // as well.
        delete sphere;
        delete box;
        delete obox;
        delete frustum;
    }

    // The archive's & operator writes when saving and reads when loading, so one function serves
    // both. The macro takes the member's name as the XML name; renaming or reordering members
    // therefore changes the stored form, which the committed fixture has to match.
    template <class Archive>
    void serialize(Archive& archive, unsigned /*version*/)
    {
        archive& BOOST_SERIALIZATION_NVP(sphere);
        archive& BOOST_SERIALIZATION_NVP(box);
        archive& BOOST_SERIALIZATION_NVP(obox);
        archive& BOOST_SERIALIZATION_NVP(frustum);
        archive& BOOST_SERIALIZATION_NVP(local);
    }
};

void Fill(Bounds& bounds)
{
    // The XML test searches for this radius and its square, 4.5 * 4.5 = 20.25, as text, so a
    // change here must be made there too.
    bounds.sphere = new CLN::Sphere(V3d(1, 2, 3), 4.5f);
    CLN::AABox* const box = new CLN::AABox;
    box->SetFromMinMax(V3d(-1, -2, -3), V3d(1, 2, 3));
    bounds.box = box;
    CLN::OBox* const obox = new CLN::OBox;
    // A negative extent and a turned orientation, so that the round trip has to keep signs and a
    // full matrix.
    obox->SetFromSizeOrientationAndCenter(V3d(2, -4, 6), SPM::Mtx3::RotY(30.0f), V3d(7, 8, 9));
    bounds.obox = obox;
    CLN::Frustum* const frustum = new CLN::Frustum;
    frustum->SetBoundingSphere(CLN::Sphere(V3d(0, 0, 10), 9.5f));
    // The normals repeat every three planes while the distance grows by 1, so planes with equal
    // normals still differ: plane 0 is (1, 0, 0) at -2.5 and plane 3 is (1, 0, 0) at 0.5. Planes
    // loaded in the wrong order would be noticed.
    for (int i = 0; i < CLN::Frustum::NumPlanes; ++i)
        frustum->SetPlane(i, SPM::Plane(V3d(i % 3 == 0 ? 1.0f : 0.0f, i % 3 == 1 ? 1.0f : 0.0f, i % 3 == 2 ? -1.0f : 0.0f),
                                        float(i) - 2.5f));
    bounds.frustum = frustum;
    bounds.local.SetFromHalfSizeAndCenter(V3d(0.5f, 0.25f, 0.125f), V3d(-1, 0, 1));
}

// Compares exactly, without a tolerance. The XML form can meet this because it writes ten
// significant digits, and nine are enough to restore a float.
void ExpectSameSphere(const CLN::Sphere& a, const CLN::Sphere& b)
{
    EXPECT_EQ(a.GetCenter(), b.GetCenter());
    EXPECT_EQ(a.GetRadius(), b.GetRadius());
    EXPECT_EQ(a.GetSquareRadius(), b.GetSquareRadius());
}

void ExpectSame(const Bounds& loaded, const Bounds& written)
{
    // The casts give null for a missing volume as well as for one of the wrong class, so the
    // single assertion below covers both. It leaves only this function; the calling test goes on.
    const auto* sphere = dynamic_cast<const CLN::Sphere*>(loaded.sphere);
    const auto* box = dynamic_cast<const CLN::AABox*>(loaded.box);
    const auto* obox = dynamic_cast<const CLN::OBox*>(loaded.obox);
    const auto* frustum = dynamic_cast<const CLN::Frustum*>(loaded.frustum);
    ASSERT_TRUE(sphere && box && obox && frustum);
    // The written side needs no checked cast, since Fill chose these classes.
    ExpectSameSphere(*sphere, static_cast<const CLN::Sphere&>(*written.sphere));
    const auto& writtenBox = static_cast<const CLN::AABox&>(*written.box);
    ExpectSameSphere(box->GetBoundingSphere(), writtenBox.GetBoundingSphere());
    EXPECT_EQ(box->GetHalfSize(), writtenBox.GetHalfSize());
    const auto& writtenOBox = static_cast<const CLN::OBox&>(*written.obox);
    ExpectSameSphere(obox->GetBoundingSphere(), writtenOBox.GetBoundingSphere());
    EXPECT_EQ(obox->GetHalfSize(), writtenOBox.GetHalfSize());
    EXPECT_EQ(obox->GetOrientation().right, writtenOBox.GetOrientation().right);
    EXPECT_EQ(obox->GetOrientation().up, writtenOBox.GetOrientation().up);
    EXPECT_EQ(obox->GetOrientation().at, writtenOBox.GetOrientation().at);
    const auto& writtenFrustum = static_cast<const CLN::Frustum&>(*written.frustum);
    ExpectSameSphere(frustum->GetBoundingSphere(), writtenFrustum.GetBoundingSphere());
    for (int i = 0; i < CLN::Frustum::NumPlanes; ++i) {
        EXPECT_EQ(frustum->GetPlane(i).normal, writtenFrustum.GetPlane(i).normal);
        EXPECT_EQ(frustum->GetPlane(i).distance, writtenFrustum.GetPlane(i).distance);
    }
    ExpectSameSphere(loaded.local.GetBoundingSphere(), written.local.GetBoundingSphere());
    EXPECT_EQ(loaded.local.GetHalfSize(), written.local.GetHalfSize());
}

class VolumeArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The default file system is shared by the whole process, so the former one is remembered
        // for TearDown to restore.
        previousDefault = SYS::MultiFileSystem::Instance().GetDefaultFileSystem();
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
    }
    void TearDown() override { SYS::MultiFileSystem::Instance().SetDefaultFileSystem(previousDefault); }

    // Returns the full path, ready to hand to a reader. A failed save is reported with EXPECT
    // because the ASSERT macros cannot be used in a function that returns a value.
    template <class T>
    std::string Write(const std::string& name, const T& object, bool xml, bool compressed)
    {
        const std::string path = dir.Join(name);
        SYS::ArchiveWriter writer(path);
        writer.SetCompressed(compressed);
        writer.SetXml(xml);
        EXPECT_TRUE(writer.Save(object, "bounds"));
        return path;
    }

    TST::TempDir dir;
    SYS_FileSystem* previousDefault = nullptr;
};

int CountLines(const TST::LogCapture& capture, const std::string& message)
{
    // Adds the common start of the message, so callers pass only the reason.
    return capture.Count("Loading archive: " + message, "ERROR", "Quarrow.SYS");
}

} // namespace

TEST_F(VolumeArchiveTest, EveryKindReadsBackThroughBasePointers)
{
    Bounds written;
    Fill(written);
    const struct
    {
        const char* name;
        bool xml;
        bool compressed;
    } kinds[] = {{"bounds.xml", true, false}, {"bounds.binz", false, true}, {"bounds.bin", false, false}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // The reader gets only the path and is not told which form the file has.
        SYS::IArchive reader(Write(kind.name, written, kind.xml, kind.compressed));
        // A fresh object for each kind, so values from the previous round cannot hide a field that
        // was not loaded.
        Bounds loaded;
        ASSERT_TRUE(reader.Load(loaded, "bounds"));
        ExpectSame(loaded, written);
    }
}

TEST_F(VolumeArchiveTest, XmlFormNamesEveryField)
{
    Bounds written;
    Fill(written);
    Write("bounds.xml", written, true, false);
    const std::string text = dir.ReadFile("bounds.xml");
    // The pieces are searched for one by one, so their order in the file is not tested. Several
    // element names are left open at the end, which lets attributes follow them.
    for (const char* piece :
         {"class_name=\"CLN::Sphere\"", "class_name=\"CLN::AABox\"", "class_name=\"CLN::OBox\"",
          "class_name=\"CLN::Frustum\"", "<Volume_ABC", "<Center", "<Radius>4.500000000e+00</Radius>",
          "<SquareRadius>2.025000000e+01</SquareRadius>", "<BoundingSphere", "<HalfSize", "<Orientation", "<right",
          "<Plane", "<Normal", "<Distance", "<x>1.000000000e+00</x>", "<count>6</count>"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece;
}

// A file written by an earlier build keeps loading.
TEST_F(VolumeArchiveTest, CommittedFixtureLoads)
{
    SYS::IArchive reader(std::string(LUMEN_TEST_DATA_DIR) + "/Bounds.xml");
    Bounds loaded;
    ASSERT_TRUE(reader.Load(loaded, "bounds"));
    Bounds expected;
    // The stored file is not rewritten by the test, so changing a value in Fill makes this
    // comparison fail until the file is changed too.
    Fill(expected);
    ExpectSame(loaded, expected);
}

TEST_F(VolumeArchiveTest, NonFiniteValuesFailTheWholeLoad)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        CLN::Volume_ABC* volume;
        // The class named in the error is the one whose own fields hold the first bad value read,
        // which need not be the class of the volume itself.
        const char* className;
    } rows[] = {
        {"nan radius", new CLN::Sphere(V3d(0, 0, 0), nan), "CLN::Sphere"},
        {"infinite center", new CLN::Sphere(V3d(inf, 0, 0), 1.0f), "CLN::Sphere"},
        {"infinite half size",
         [&] {
             CLN::AABox* box = new CLN::AABox;
             box->SetFromHalfSizeAndCenter(V3d(1, -inf, 1), V3d());
             return box;
         }(),
         "CLN::Sphere"}, // its bounding radius is infinite too, and comes first
        {"nan orientation",
         [&] {
             CLN::OBox* box = new CLN::OBox;
             // Only the orientation is bad. The size and center are finite, so the bounding sphere
             // loads and the error comes from the box's own fields.
             box->SetFromSizeOrientationAndCenter(V3d(1, 1, 1), SPM::Mtx3(V3d(nan, 0, 0), V3d(), V3d()), V3d());
             return box;
         }(),
         "CLN::OBox"},
        {"nan plane",
         [&] {
             CLN::Frustum* frustum = new CLN::Frustum;
             // A single bad distance in one plane is enough to fail the load.
             frustum->SetPlane(3, SPM::Plane(V3d(0, 1, 0), nan));
             return frustum;
         }(),
         "CLN::Frustum"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The table holds bare pointers; each row's volume is owned from here on and freed at the
        // end of its round.
        const std::unique_ptr<CLN::Volume_ABC> owned(row.volume);
        // The base pointer itself is saved, not the object behind it, so the file names the class
        // and loading has to create the volume.
        CLN::Volume_ABC* const volume = row.volume;
        // A new capture for each row, so the count of 1 below refers to this row's load alone.
        TST::LogCapture capture;
        // Write expects the save to succeed: non-finite values are accepted on writing and refused
        // only on reading.
        SYS::IArchive binary(Write("bad.bin", volume, false, true));
        // The reader frees the volume it was reading when the load fails.
        CLN::Volume_ABC* loaded = nullptr;
        EXPECT_FALSE(binary.Load(loaded, "bounds"));
        EXPECT_EQ(loaded, nullptr);
        EXPECT_EQ(CountLines(capture, std::string("Non-finite value in ") + row.className), 1) << capture.Dump();

        // The XML reader does not even take the text of a NaN or an infinity.
        SYS::IArchive xml(Write("bad.xml", volume, true, false));
        EXPECT_FALSE(xml.Load(loaded, "bounds"));
        EXPECT_EQ(loaded, nullptr);
    }
}

TEST_F(VolumeArchiveTest, DamagedFilesAreRefused)
{
    Bounds written;
    Fill(written);
    Write("bounds.xml", written, true, false);
    const std::string text = dir.ReadFile("bounds.xml");
    // Half of the text, so the file stops before its elements are closed.
    const std::string cut = dir.WriteFile("cut.xml", text.substr(0, text.size() / 2));
    // Replaces the first class name CLN::OBox, 9 characters long, with one the reader must reject.
    // The sphere and the axis-aligned box are saved before it, so the load fails with part of the
    // data already read.
    const std::string unknown = dir.WriteFile(
        "unknown.xml", text.substr(0, text.find("CLN::OBox")) + "CLN::Cone" + text.substr(text.find("CLN::OBox") + 9));
    for (const std::string& path : {cut, unknown}) {
        SCOPED_TRACE(path);
        SYS::IArchive reader(path);
        Bounds loaded;
        EXPECT_FALSE(reader.Load(loaded, "bounds"));
    }
}
