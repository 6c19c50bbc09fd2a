/*
 * Covers keyframe tracks from evaluation to storage. Linear, step and TCB tracks are built with
 * AddKey, prepared with ComputeInvDeltaTimes and sampled with Evaluate, which takes a segment
 * index as a hint and returns the segment it used. The storage tests move tracks and quaternions
 * through archives, including an older track layout and components packed as 16-bit half floats. A
 * last test looks up effect curves, whose keys are placed by fraction of a duration.
 */
#include "library/dev/src/spm/Track.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/utility.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/mdl/AnimKey.h"
#include "library/dev/src/spm/Curve.h"
#include "library/dev/src/spm/DataArchiveSerialization.h"
#include "library/dev/src/spm/QuatSerialization.h"
#include "library/dev/src/spm/TrackSerialization.h"
#include "library/dev/src/spm/V3dSerialization.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/SymbolSerialization.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

using SPM::Key;
using SPM::KeyTCB;
using SPM::V2d;
using SPM::V3d;

namespace {

// The pairs are time first and value second, the reverse of the Key constructor. The value goes
// into x, and y stays 0.
SPM::TrackLinear<V2d> MakeLinear(const std::vector<std::pair<float, float>>& keys)
{
    SPM::TrackLinear<V2d> track;
    for (const auto& key : keys)
        track.AddKey(Key<V2d>(V2d(key.second, 0), key.first));
    track.ComputeInvDeltaTimes();
    return track;
}

// The least form of the model data archive: named animation tracks.
struct DataArchive
{
    std::vector<std::pair<SYS::Symbol, SPM::TrackLinear<MDL::AnimKey>>> tracks;

    template <class Archive>
    void serialize(Archive& archive, unsigned /*version*/)
    {
        // One template serves both saving and loading, so the two cannot drift apart. XML archives
        // require the name given here.
        archive& boost::serialization::make_nvp("Tracks", tracks);
    }
};

} // namespace

TEST(TrackTest, LinearEvaluation)
{
    const SPM::TrackLinear<V2d> track = MakeLinear({{0, 0}, {1, 10}, {2, 20}});
    struct Row
    {
        float t;
        int hint;
        int segment;
        float value;
    };
    // Columns are time, hint, expected segment and expected value. Times past the end hold the
    // last value, 20, in segment 1. A hint may lie ahead of the time or outside the track, like 5
    // and -3, and the right segment is still found. At 1.00005 either neighbouring segment is
    // accepted, depending on the hint, and the value is 10 rather than 10.0005 because times very
    // close to a key take its value.
    const Row rows[] = {
        {0.5f, 0, 0, 5},   {2.5f, 0, 1, 20}, {1.5f, 0, 1, 15}, {0.5f, 1, 0, 5},
        {1.00005f, 0, 0, 10}, {1.00005f, 1, 1, 10}, {2.0f, 5, 1, 20}, {0.0f, -3, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "t " << row.t << " hint " << row.hint);
        // Starts with values no row expects, so an Evaluate that failed to write would be noticed.
        V2d out(-1, -1);
        EXPECT_EQ(row.segment, track.Evaluate(out, row.t, row.hint));
        EXPECT_FLOAT_EQ(row.value, out.x);
    }
    V2d out(-7, -7);
    // Before the first key there is no segment: the result is -1 and out keeps its old value. An
    // empty track below answers the same way.
    EXPECT_EQ(-1, track.Evaluate(out, -1.0f, 0));
    EXPECT_EQ(-7.0f, out.x);

    SPM::TrackLinear<V2d> empty;
    EXPECT_EQ(-1, empty.Evaluate(out, 0.0f, 0));
    const SPM::TrackLinear<V2d> single = MakeLinear({{3, 42}});
    // A single key forms no real segment, yet index 0 and the key's value are returned.
    EXPECT_EQ(0, single.Evaluate(out, 100.0f, 0));
    EXPECT_EQ(42.0f, out.x);
}

TEST(TrackTest, EqualKeyTimesGiveTheLaterValue)
{
    const SPM::TrackLinear<V2d> track = MakeLinear({{0, 0}, {1, 10}, {1, 30}, {2, 40}});
    // The gap between the two keys at time 1 is zero, so its inverse is infinite. Evaluation must
    // not multiply that by a zero offset, which would give NaN.
    EXPECT_TRUE(std::isinf(track.GetKeys()[1].invDeltaTime));
    V2d out;
    // With hint 0 the time is the end of the first segment, which gives 10. With hint 1 the search
    // starts in the segment of zero length and gives its later key, 30.
    EXPECT_EQ(0, track.Evaluate(out, 1.0f, 0));
    EXPECT_EQ(10.0f, out.x);
    EXPECT_EQ(1, track.Evaluate(out, 1.0f, 1));
    EXPECT_FALSE(std::isnan(out.x));
    EXPECT_EQ(30.0f, out.x);
}

TEST(TrackTest, StepEvaluation)
{
    SPM::TrackStep<V2d> track;
    track.AddKey(Key<V2d>(V2d(1, 0), 0));
    track.AddKey(Key<V2d>(V2d(2, 0), 1));
    track.AddKey(Key<V2d>(V2d(3, 0), 2));
    track.ComputeInvDeltaTimes();
    // A step holds the value at the start of its segment. Time 1.0001 is close enough to the key
    // at 1 to stay in the first segment, while 1.001 is past it. From the last segment on the
    // value remains 2, so the final key's 3 does not appear even at time 7.
    const std::pair<float, float> rows[] = {{0, 1}, {0.5f, 1}, {1.0001f, 1}, {1.001f, 2}, {2, 2}, {7, 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        V2d out;
        track.Evaluate(out, row.first, 0);
        EXPECT_EQ(row.second, out.x);
    }
}

TEST(TrackTest, AddKeyRaisesDurationAndInvDeltaTimes)
{
    SPM::TrackLinear<V2d> track;
    track.AddKey(Key<V2d>(V2d(), 3));
    // Added after a later key on purpose: the duration is the largest time seen, not the time of
    // the newest key.
    track.AddKey(Key<V2d>(V2d(), 1));
    EXPECT_EQ(3.0f, track.GetDuration());
    SPM::TrackLinear<V2d> spaced = MakeLinear({{0, 0}, {0.5f, 0}, {2.5f, 0}});
    // The inverse gaps are 1 / 0.5 = 2 and 1 / 2 = 0.5. The last key has no gap after it and gets
    // 0.
    EXPECT_FLOAT_EQ(2.0f, spaced.GetKeys()[0].invDeltaTime);
    EXPECT_FLOAT_EQ(0.5f, spaced.GetKeys()[1].invDeltaTime);
    EXPECT_EQ(0.0f, spaced.GetKeys()[2].invDeltaTime);
}

TEST(TrackTest, HermiteBasis)
{
    float h[4];
    // At t = 0.5 the weights are 2t^3 - 3t^2 + 1 = 0.5 and its complement 0.5 for the end points,
    // then t^3 - 2t^2 + t = 0.125 and t^3 - t^2 = -0.125 for the tangents.
    SPM::GetHermiteBasis(0.5f, h);
    EXPECT_FLOAT_EQ(0.5f, h[0]);
    EXPECT_FLOAT_EQ(0.5f, h[1]);
    EXPECT_FLOAT_EQ(0.125f, h[2]);
    EXPECT_FLOAT_EQ(-0.125f, h[3]);
    // Such a small parameter is treated as exactly 0; otherwise the third weight would be about
    // 0.00001 and fail the exact comparison.
    SPM::GetHermiteBasis(0.00001f, h);
    EXPECT_EQ(1.0f, h[0]);
    EXPECT_EQ(0.0f, h[1]);
    EXPECT_EQ(0.0f, h[2]);
    EXPECT_EQ(0.0f, h[3]);
}

TEST(TrackTest, TcbTwoKeys)
{
    SPM::TrackTCB<V3d> track;
    track.AddKey(KeyTCB<V3d>(V3d(0, 0, 0), 0));
    track.AddKey(KeyTCB<V3d>(V3d(4, 2, 0), 2));
    track.ComputeInvDeltaTimes();
    // With two keys and zero parameters both tangents equal the full difference of the values, (4,
    // 2, 0). They are measured per segment, not per unit of time, so the gap of 2 does not halve
    // them.
    EXPECT_EQ(V3d(4, 2, 0), track.GetKeys()[0].outTangent);
    EXPECT_EQ(V3d(4, 2, 0), track.GetKeys()[1].inTangent);
    // The curve is the straight segment.
    for (float t : {0.4f, 1.0f, 1.7f}) {
        V3d out;
        // Time 0.4 is 0.2 of the segment, so x is 0.2 * 4 = 0.8, which is 2 * t.
        EXPECT_EQ(0, track.Evaluate(out, t, 0));
        EXPECT_NEAR(2.0f * t, out.x, 1e-4f);
        EXPECT_NEAR(t, out.y, 1e-4f);
    }
    // Beyond the last key the segment is extrapolated.
    V3d beyond;
    // Time 3 is 1.5 times the segment's length, which gives x = 1.5 * 4 = 6. A linear track would
    // stop at the last key's value instead.
    EXPECT_EQ(0, track.Evaluate(beyond, 3.0f, 0));
    EXPECT_NEAR(6.0f, beyond.x, 1e-3f);

    SPM::TrackTCB<V3d> tense;
    // The extra argument 1 is full tension, which scales the tangents down to zero.
    tense.AddKey(KeyTCB<V3d>(V3d(0, 0, 0), 0, 1));
    tense.AddKey(KeyTCB<V3d>(V3d(4, 2, 0), 2, 1));
    tense.ComputeInvDeltaTimes();
    EXPECT_TRUE(tense.GetKeys()[0].outTangent.IsZero());
    EXPECT_TRUE(tense.GetKeys()[1].inTangent.IsZero());
}

TEST(TrackTest, TcbInteriorAndEndTangents)
{
    // Evenly spaced collinear keys with zero parameters: Catmull-Rom
    // tangents, so the curve stays on the line at uniform speed.
    SPM::TrackTCB<V3d> track;
    // Neighbours on both sides of an interior key are 4 apart in x, and half of that gives the
    // expected tangent of 2.
    for (int i = 0; i < 5; ++i)
        track.AddKey(KeyTCB<V3d>(V3d(float(i) * 2, 0, 0), float(i)));
    track.ComputeInvDeltaTimes();
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(2.0f, track.GetKeys()[i].inTangent.x);
        EXPECT_FLOAT_EQ(2.0f, track.GetKeys()[i].outTangent.x);
    }
    EXPECT_FLOAT_EQ(2.0f, track.GetKeys()[0].outTangent.x);
    EXPECT_FLOAT_EQ(2.0f, track.GetKeys()[4].inTangent.x);
    V3d out;
    // A quarter of the way through segment 2, which runs from 4 to 6, gives 4 + 0.25 * 2 = 4.5.
    EXPECT_EQ(2, track.Evaluate(out, 2.25f, 0));
    EXPECT_NEAR(4.5f, out.x, 1e-4f);

    // A looped track treats the first and last keys as interior ones.
    SPM::TrackTCB<V3d> loop;
    // The flag is set before ComputeInvDeltaTimes, because that call works out the tangents of the
    // first and last keys and needs to know whether they wrap.
    loop.SetLoop(true);
    loop.AddKey(KeyTCB<V3d>(V3d(0, 0, 0), 0));
    loop.AddKey(KeyTCB<V3d>(V3d(1, 0, 0), 1));
    loop.AddKey(KeyTCB<V3d>(V3d(1, 1, 0), 2));
    loop.AddKey(KeyTCB<V3d>(V3d(0, 1, 0), 3));
    loop.ComputeInvDeltaTimes();
    const KeyTCB<V3d>& first = loop.GetKeys()[0];
    // prev = key 3, next = key 1: in = (0,-1,0), out = (1,0,0); m = -1, d = 3, f = -1.
    EXPECT_FLOAT_EQ(-0.5f, first.outTangent.x);
    // The mean of in and out is (0.5, -0.5, 0). Multiplied by f = -1 it gives the outgoing tangent
    // (-0.5, 0.5, 0), and by d = 3 the incoming one (1.5, -1.5, 0).
    EXPECT_FLOAT_EQ(0.5f, first.outTangent.y);
    EXPECT_FLOAT_EQ(1.5f, first.inTangent.x);
    EXPECT_FLOAT_EQ(-1.5f, first.inTangent.y);
}

TEST(TrackTest, AnimKeysInterpolatePositionAndRotation)
{
    SPM::TrackLinear<MDL::AnimKey> track;
    SPM::Quat q;
    q.SetFromAxisAngle(V3d(0, 1, 0), 90);
    track.AddKey(Key<MDL::AnimKey>(MDL::AnimKey{V3d(0, 0, 0), SPM::Quat::Identity()}, 0));
    track.AddKey(Key<MDL::AnimKey>(MDL::AnimKey{V3d(2, 0, 0), q}, 1));
    track.ComputeInvDeltaTimes();
    MDL::AnimKey out;
    EXPECT_EQ(0, track.Evaluate(out, 0.5f, 0));
    EXPECT_FLOAT_EQ(1.0f, out.position.x);
    SPM::Quat half;
    half.SetFromAxisAngle(V3d(0, 1, 0), 45);
    // The quaternion for 45 degrees holds the half angle, so y is sin(22.5), about 0.383, and w is
    // cos(22.5), about 0.924. A plain average without normalizing would miss both.
    EXPECT_NEAR(half.y, out.rotation.y, 1e-4f);
    EXPECT_NEAR(half.w, out.rotation.w, 1e-4f);
}

TEST(TrackTest, ArchiveVersionsAndRecomputedDeltas)
{
    SPM::TrackLinear<V2d> track = MakeLinear({{0, 0}, {2, 10}});
    track.SetLoop(true);
    std::ostringstream text;
    {
        // The XML archive writes its closing tag in its destructor, so the scope has to end before
        // the text is taken from the stream.
        boost::archive::xml_oarchive archive(text);
        archive << boost::serialization::make_nvp("Track", track);
    }
    const std::string written = text.str();
    EXPECT_EQ(std::string::npos, written.find("InterpolationType"));
    EXPECT_NE(std::string::npos, written.find("<Track_ABC class_id=\"1\" tracking_level=\"0\" version=\"1\">"));

    // A version 0 track carries an interpolation type, read and dropped; the
    // stored inverse deltas are not trusted.
    std::string old = written;
    // The text replaced is 11 characters long. Its closing quote keeps the search from stopping at
    // version="1.0" in the XML header.
    old.replace(old.find("version=\"1\""), 11, "version=\"0\"");
    const std::string loopTag = "<Loop>";
    // An XML archive reads its elements in a fixed order, so the old element has to stand directly
    // before Loop.
    old.insert(old.find(loopTag), "<InterpolationType>3</InterpolationType>");
    const std::string delta = "<InvDeltaTime>5.000000000e-01</InvDeltaTime>";
    ASSERT_NE(std::string::npos, old.find(delta));
    // If the stored 99 were used, time 1 would not land halfway. Both texts must give 0.5 for the
    // gap of 2, and so the value 5.
    old.replace(old.find(delta), delta.size(), "<InvDeltaTime>99</InvDeltaTime>");
    for (const std::string& source : {written, old}) {
        std::istringstream in(source);
        boost::archive::xml_iarchive archive(in);
        SPM::TrackLinear<V2d> loaded;
        archive >> boost::serialization::make_nvp("Track", loaded);
        ASSERT_EQ(2u, loaded.GetKeys().size());
        EXPECT_TRUE(loaded.GetLoop());
        EXPECT_EQ(2.0f, loaded.GetDuration());
        EXPECT_FLOAT_EQ(0.5f, loaded.GetKeys()[0].invDeltaTime);
        V2d out;
        loaded.Evaluate(out, 1.0f, 0);
        EXPECT_FLOAT_EQ(5.0f, out.x);
    }
}

TEST(TrackTest, QuaternionHalfFloatForm)
{
    EXPECT_EQ(1.0f, SPM::HalfToFloat(15360));
    // Archives hold the 16 bits as a signed number: -17408 wraps to 48128, which is 0xBC00, the
    // half for -1.
    EXPECT_EQ(-1.0f, SPM::HalfToFloat(std::uint16_t(-17408)));
    EXPECT_EQ(0.5f, SPM::HalfToFloat(0x3800));
    // The largest finite half. The next two checks take the smallest and the largest subnormal, 1
    // and 1023 steps of 2^-24, which have no implicit leading bit.
    EXPECT_EQ(65504.0f, SPM::HalfToFloat(0x7BFF));
    EXPECT_EQ(std::ldexp(1.0f, -24), SPM::HalfToFloat(0x0001));
    EXPECT_EQ(std::ldexp(1023.0f, -24), SPM::HalfToFloat(0x03FF));
    EXPECT_TRUE(std::isinf(SPM::HalfToFloat(0xFC00)));
    EXPECT_TRUE(std::isnan(SPM::HalfToFloat(0x7E00)));
    // Negative zero compares equal to zero, so only the sign bit can show that it survived.
    EXPECT_TRUE(std::signbit(SPM::HalfToFloat(0x8000)));
}

TEST(TrackTest, FloatsPackToHalvesByTruncation)
{
    struct Row
    {
        float value;
        std::uint16_t half;
    };
    // From 65536 up, a finite value overflows to infinity with its sign kept. Between 2^-24 and
    // 2^-14 it becomes a subnormal: 3 * 2^-16 is 768 steps of 2^-24, hence 0x0300. Anything
    // smaller becomes zero, again with its sign, as the row giving 0x8000 shows.
    const Row rows[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {65504.0f, 0x7BFF},
        {65519.0f, 0x7BFF},                      // truncated, not rounded up
        {1.0f + std::ldexp(1.0f, -11), 0x3C00},  // the dropped bit is lost
        {65536.0f, 0x7C00},
        {-1e10f, 0xFC00},
        {std::ldexp(1.0f, -14), 0x0400},         // smallest normal
        {std::ldexp(1.0f, -24), 0x0001},         // smallest subnormal
        {std::ldexp(3.0f, -16), 0x0300},
        {std::ldexp(1.0f, -25), 0x0000},
        {-std::ldexp(1.0f, -30), 0x8000},
        {std::numeric_limits<float>::infinity(), 0x7C00},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(SPM::FloatToHalf(row.value), row.half);
        // A value that came from a half must pack back into the same bits. Overflowing rows and
        // those that end as zero are left out.
        if (std::isfinite(row.value) && std::fabs(row.value) <= 65504.0f && row.half != 0 && row.half != 0x8000) {
            EXPECT_EQ(SPM::FloatToHalf(SPM::HalfToFloat(row.half)), row.half);
        }
    }
    EXPECT_EQ(SPM::HalfToFloat(SPM::FloatToHalf(1.0f)), 1.0f);
    // A NaN whose payload sits only in the dropped bits is still a NaN.
    float quiet;
    // All exponent bits are set and just the lowest mantissa bit. Dropping the low 13 bits alone
    // would leave 0x7C00, which is infinity, so the packing must set a mantissa bit that remains.
    const std::uint32_t bits = 0x7F800001u;
    std::memcpy(&quiet, &bits, sizeof quiet);
    EXPECT_TRUE(std::isnan(SPM::HalfToFloat(SPM::FloatToHalf(quiet))));
    EXPECT_TRUE(std::isnan(SPM::HalfToFloat(SPM::FloatToHalf(std::numeric_limits<float>::quiet_NaN()))));

    // Version 1 of the quaternion stores its parts as signed half bits: 14336 is 0x3800 or 0.5,
    // -17408 is -1 and 15360 is 1.
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<!DOCTYPE boost_serialization>\n"
        "<boost_serialization signature=\"serialization::archive\" version=\"18\">\n"
        "<Q class_id=\"0\" tracking_level=\"0\" version=\"1\">\n"
        "<ImaginaryPartX>0</ImaginaryPartX><ImaginaryPartY>14336</ImaginaryPartY>"
        "<ImaginaryPartZ>-17408</ImaginaryPartZ><RealPart>15360</RealPart></Q>\n</boost_serialization>\n";
    std::istringstream in(xml);
    boost::archive::xml_iarchive archive(in);
    SPM::Quat q;
    archive >> boost::serialization::make_nvp("Q", q);
    EXPECT_EQ(0.0f, q.x);
    EXPECT_EQ(0.5f, q.y);
    EXPECT_EQ(-1.0f, q.z);
    EXPECT_EQ(1.0f, q.w);
}

TEST(TrackTest, DataArchiveFrontEndsRoundTrip)
{
    TST::TempDir dir;
    // The reader finds files through the global default file system, so the old one is kept and
    // set again at the end of the test.
    auto* previous = SYS::MultiFileSystem::Instance().GetDefaultFileSystem();
    SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());

    DataArchive data;
    SPM::TrackLinear<MDL::AnimKey> track;
    SPM::Quat q;
    q.SetFromAxisAngle(V3d(1, 0, 0), 30);
    track.AddKey(Key<MDL::AnimKey>(MDL::AnimKey{V3d(1, 2, 3), q}, 0));
    track.AddKey(Key<MDL::AnimKey>(MDL::AnimKey{V3d(4, 5, 6), SPM::Quat::Identity()}, 0.5f));
    track.ComputeInvDeltaTimes();
    data.tracks.emplace_back(SYS::Symbol::FromString("Bip01 Spine"), track);

    // Each pair is XML, then compression. The fourth combination is tested separately below, on
    // the written bytes alone.
    const bool flags[][2] = {{true, false}, {false, false}, {false, true}};
    for (const auto& flag : flags) {
        SCOPED_TRACE(::testing::Message() << "xml " << flag[0] << " compressed " << flag[1]);
        const std::string path = dir.Join("anim.ani");
        {
            // Binary mode keeps line-end translation from altering the bytes, and the scope closes
            // the stream so that everything is on disk before the reader opens it.
            std::ofstream out(path, std::ios::binary);
            EXPECT_TRUE(SPM::DataArchiveFrontEnd(flag[0], flag[1]).Save(data, out));
        }
        if (flag[1]) {
            // This four-byte tag stands in front of the compressed binary form and can be checked
            // without unpacking anything.
            EXPECT_EQ("BINZ", dir.ReadFile("anim.ani").substr(0, 4));
        }
        SYS::IArchive reader(path);
        EXPECT_EQ(flag[0], reader.IsXml());
        EXPECT_EQ(flag[1], reader.IsCompressed());
        DataArchive loaded;
        ASSERT_TRUE(SPM::DataArchiveFrontEnd::Load(reader, loaded));
        ASSERT_EQ(1u, loaded.tracks.size());
        EXPECT_EQ("Bip01 Spine", loaded.tracks[0].first.ToString());
        const auto& keys = loaded.tracks[0].second.GetKeys();
        ASSERT_EQ(2u, keys.size());
        EXPECT_EQ(V3d(4, 5, 6), keys[1].value.position);
        EXPECT_EQ(q, keys[0].value.rotation);
        // The keys are 0.5 apart, so the inverse is 2.
        EXPECT_FLOAT_EQ(2.0f, keys[0].invDeltaTime);
    }

    // Compressed XML is written without a header: the deflated text.
    std::ostringstream compressedXml;
    EXPECT_TRUE(SPM::DataArchiveFrontEnd(true, true).Save(data, compressedXml));
    EXPECT_NE("<?xm", compressedXml.str().substr(0, 4));
    EXPECT_NE("BINZ", compressedXml.str().substr(0, 4));

    // A damaged archive is refused with a log line.
    {
        TST::LogCapture capture;
        // The root element has no signature and is not closed, so loading must return false and
        // log the reason.
        dir.WriteFile("bad.ani", "<?xml version=\"1.0\"?><boost_serialization>");
        SYS::IArchive reader(dir.Join("bad.ani"));
        DataArchive loaded;
        EXPECT_FALSE(SPM::DataArchiveFrontEnd::Load(reader, loaded));
        bool logged = false;
        for (const TST::LogEntry& entry : capture.Entries())
            logged |= entry.level == "ERROR" && entry.message.rfind("Loading archive: ", 0) == 0;
        EXPECT_TRUE(logged);
    }
    SYS::MultiFileSystem::Instance().SetDefaultFileSystem(previous);
}

TEST(CurveTest, EffectCurveLookup)
{
    std::map<float, SPM::CurveKey<float>> keys;
    // Each key holds an interpolation type and a value, and is placed at a fraction of the
    // duration.
    keys[0.2f] = {1, 10.0f};
    keys[0.6f] = {0, 20.0f};
    keys[0.8f] = {2, 30.0f};
    const float constant = -1.0f;
    struct Row
    {
        int type;
        float time;
        float expected;
    };
    // Columns are curve type, time and expected value, with a duration of 10. Type 0 gives the
    // constant and type 1 the first key's value. Type 2 looks the time up: 4 becomes 0.4, halfway
    // from 0.2 to 0.6, and the key of type 1 blends 10 and 20 to 15. At 0.7 the key of type 0
    // holds its 20. Outside the keys the nearest one counts.
    const Row rows[] = {
        {0, 5, -1},     {1, 5, 10},      {2, 0, 10},      {2, 10, 30},  {2, 12, 30},
        {2, 4, 15},     {2, 7, 20},      {2, 9, 30},      {2, 1, 10}, // before the first key
        {2, 6, 20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.type << " " << row.time);
        EXPECT_FLOAT_EQ(row.expected, SPM::EvaluateCurve(row.type, constant, keys, 10.0f, row.time));
    }
    // With a later key present, 0.9 now falls in the segment starting at 0.8, whose key type 2
    // neither holds nor blends, so the constant is returned. An empty key map gives the constant
    // too.
    keys[1.0f] = {1, 40.0f};
    EXPECT_FLOAT_EQ(constant, SPM::EvaluateCurve(2, constant, keys, 10.0f, 9.0f));
    EXPECT_FLOAT_EQ(constant, SPM::EvaluateCurve(2, constant, std::map<float, SPM::CurveKey<float>>(), 1.0f, 0.5f));
}
