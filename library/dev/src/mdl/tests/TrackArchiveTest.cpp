// Tracks of animation keys as the animation archives store them.
#include "library/dev/src/sys/ArchiveSerialization.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/mdl/AnimKey.h"
#include "library/dev/src/spm/QuatSerialization.h"
#include "library/dev/src/spm/Track.h"
#include "library/dev/src/spm/TrackSerialization.h"
#include "library/dev/src/spm/V3dSerialization.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using Track = SPM::TrackLinear<MDL::AnimKey>;

// Wraps the track so that it is stored under a fixed element name. The single serialize method
// serves both saving and loading, which keeps the two in the same order.
struct Holder
{
    Track track;

    template <class Archive>
    void serialize(Archive& archive, unsigned /*version*/)
    {
        archive& boost::serialization::make_nvp("Track", track);
    }
};

// Opened in binary mode so that the bytes of a binary archive arrive untranslated.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class TrackArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousDefault = SYS::MultiFileSystem::Instance().GetDefaultFileSystem();
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
    }
    void TearDown() override { SYS::MultiFileSystem::Instance().SetDefaultFileSystem(previousDefault); }

    // Failures are reported with EXPECT because the ASSERT macros can only be used in functions
    // that return void.
    std::string Write(const Holder& holder, bool xml)
    {
        SYS::ArchiveWriter writer(dir.Join("track"));
        writer.SetXml(xml);
        EXPECT_TRUE(writer.Save(holder, "Datas"));
        return ReadAll(dir.Join("track"));
    }

    // Takes the archive as a string, which lets a test alter what Write returned before it is
    // loaded.
    bool Read(const std::string& content, Holder& holder)
    {
        dir.WriteFile("read", content);
        SYS::IArchive reader(dir.Join("read"));
        return reader.Load(holder, "Datas");
    }

    static Holder ThreeKeys()
    {
        Holder holder;
        // Each key's x position equals its time, so a key read back can be recognised by its
        // value.
        for (const float time : {0.0f, 0.5f, 2.0f}) {
            SPM::Key<MDL::AnimKey> key(MDL::AnimKey{SPM::V3d(time, 0, 0), SPM::Quat::Identity()}, time);
            key.invDeltaTime = 99.0f; // whatever the keys held, the archive gets the prepared values
            holder.track.AddKey(key);
        }
        holder.track.SetLoop(true);
        return holder;
    }

    TST::TempDir dir;
    SYS_FileSystem* previousDefault = nullptr;
};

// Each key holds one divided by the time to the next key: 1 / (0.5 - 0) = 2 and 1 / (2 - 0.5) =
// 0.6666667. The last key has no successor and holds 0. The size is asserted first so that the
// indexing below stays in range.
void ExpectPreparedInverseDeltas(const Track& track)
{
    ASSERT_EQ(track.GetKeys().size(), 3u);
    EXPECT_FLOAT_EQ(track.GetKeys()[0].invDeltaTime, 2.0f);
    EXPECT_FLOAT_EQ(track.GetKeys()[1].invDeltaTime, 0.6666667f);
    EXPECT_EQ(track.GetKeys()[2].invDeltaTime, 0.0f);
}

} // namespace

TEST_F(TrackArchiveTest, InverseDeltaTimesFollowTheKeyTimes)
{
    for (const bool xml : {true, false}) {
        SCOPED_TRACE(xml ? "xml" : "binary");
        Holder written = ThreeKeys();
        const std::string content = Write(written, xml);
        // The source track is checked too: after saving, its own keys hold the prepared values and
        // no longer 99.
        ExpectPreparedInverseDeltas(written.track);
        if (xml) {
            EXPECT_NE(content.find("<InvDeltaTime>2.000000000e+00</InvDeltaTime>"), std::string::npos);
            // Tracks written now carry no interpolation type. Only class version 0 had that
            // element, which the next test puts back by hand.
            EXPECT_EQ(content.find("InterpolationType"), std::string::npos);
        }
        Holder read;
        ASSERT_TRUE(Read(content, read));
        ExpectPreparedInverseDeltas(read.track);
        EXPECT_TRUE(read.track.GetLoop());
        EXPECT_EQ(read.track.GetDuration(), 2.0f);
        EXPECT_EQ(read.track.GetKeys()[1].value.position.x, 0.5f);
    }
}

// Turns a current file into an old one by editing its text: the class version goes down to 0 and
// the element of that version is added. The reader has to consume the element and drop its value,
// or the fields after it would no longer line up.
TEST_F(TrackArchiveTest, VersionZeroTrackSkipsItsInterpolationType)
{
    std::string content = Write(ThreeKeys(), true);
    const std::size_t base = content.find("<Track_ABC");
    ASSERT_NE(base, std::string::npos);
    // Searching from the base track's tag keeps the edit away from the version attributes of
    // classes that come earlier.
    const std::size_t version = content.find("version=\"1\"", base);
    ASSERT_NE(version, std::string::npos);
    // The attribute text is 11 characters long, and so is its replacement.
    content.replace(version, 11, "version=\"0\"");
    const std::size_t loop = content.find("<Loop>");
    // The place matters because the archive reads its elements in sequence: the old element has to
    // come directly before the loop flag.
    content.insert(loop, "<InterpolationType>3</InterpolationType>");
    Holder read;
    ASSERT_TRUE(Read(content, read));
    ExpectPreparedInverseDeltas(read.track);
    EXPECT_TRUE(read.track.GetLoop());
    EXPECT_EQ(read.track.GetDuration(), 2.0f);
}

// Quaternions of class version 1 hold four half floats.
TEST_F(TrackArchiveTest, VersionOneQuaternionsReadHalfFloats)
{
    std::string content = Write(ThreeKeys(), true);
    // Each entry starts inside the X element and ends inside the Z element; the outer tags are
    // added where the body is put together. The numbers are the bit patterns of half floats
    // written as signed 16-bit integers: 15360 is 0x3C00 or 1.0, -17408 is 0xBC00 or -1.0, and 1
    // is the smallest positive value, 2 to the power of -24.
    const char* const halves[] = {"0</ImaginaryPartX><ImaginaryPartY>0</ImaginaryPartY><ImaginaryPartZ>0",
                                  "1</ImaginaryPartX><ImaginaryPartY>0</ImaginaryPartY><ImaginaryPartZ>-17408",
                                  "0</ImaginaryPartX><ImaginaryPartY>0</ImaginaryPartY><ImaginaryPartZ>0"};
    std::size_t at = 0;
    for (int key = 0; key < 3; ++key) {
        const std::size_t open = content.find("<Rotation", at);
        ASSERT_NE(open, std::string::npos);
        std::size_t bodyStart = content.find('>', open) + 1;
        // The archive writes the class version only where the type first appears, so changing it
        // on the first rotation applies to all three.
        if (key == 0) {
            const std::size_t version = content.find("version=\"0\"", open);
            // Makes sure the attribute belongs to this opening tag. It also fails when nothing was
            // found, since npos is larger than any position.
            ASSERT_LT(version, bodyStart);
            content.replace(version, 11, "version=\"1\"");
        }
        const std::size_t close = content.find("</Rotation>", bodyStart);
        const std::string body = std::string("<ImaginaryPartX>") + halves[key] +
                                 "</ImaginaryPartZ><RealPart>15360</RealPart>";
        content.replace(bodyStart, close - bodyStart, body);
        // The search goes on behind the new body, whose length differs from the old one.
        at = bodyStart + body.size();
    }
    Holder read;
    ASSERT_TRUE(Read(content, read)) << content;
    const SPM::Quat& identity = read.track.GetKeys()[0].value.rotation;
    EXPECT_EQ(identity.x, 0.0f);
    EXPECT_EQ(identity.y, 0.0f);
    EXPECT_EQ(identity.z, 0.0f);
    EXPECT_EQ(identity.w, 1.0f);
    const SPM::Quat& second = read.track.GetKeys()[1].value.rotation;
    // Powers of two are exact in a float, so equality is the right comparison here.
    EXPECT_EQ(second.x, std::ldexp(1.0f, -24));
    EXPECT_EQ(second.z, -1.0f);
}
