/*
 * Saves a struct of maths values through Boost archives, loads it into a second instance and
 * compares the two. The XML test also fixes element names and the class attributes of one element,
 * because files already written depend on them; the binary test checks the values alone. In both,
 * the output archive must be destroyed before its stream is read.
 */
#include <sstream>
#include <string>

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/spm/Mtx4x3Serialization.h"
#include "library/dev/src/spm/PlaneSerialization.h"
#include "library/dev/src/spm/QuatSerialization.h"
#include "library/dev/src/spm/V2dSerialization.h"

namespace {

// The member defaults are the test values themselves, so a fresh Sample already equals the saved
// one. A member must be reset before loading for its comparison to depend on the archive.
struct Sample
{
    SPM::V2d v2{1.5f, -2};
    SPM::Mtx4x3 m{SPM::Mtx3::RotY(30), SPM::V3d(4, 5, 6)};
    SPM::Plane plane{SPM::V3d(0, 1, 0), 2.5f};
    SPM::Quat q{0.1f, 0.2f, 0.3f, 0.9f};

    template <class Archive>
    void serialize(Archive& archive, unsigned /*version*/)
    {
        // Saving and loading share this function, so the order here is the order in the archive.
        // XML archives need the names; binary ones do not.
        archive& boost::serialization::make_nvp("V2", v2);
        archive& boost::serialization::make_nvp("M", m);
        archive& boost::serialization::make_nvp("P", plane);
        archive& boost::serialization::make_nvp("Q", q);
    }
};

void ExpectSame(const Sample& a, const Sample& b)
{
    EXPECT_EQ(a.v2.x, b.v2.x);
    EXPECT_EQ(a.v2.y, b.v2.y);
    EXPECT_EQ(a.m.right, b.m.right);
    EXPECT_EQ(a.m.at, b.m.at);
    EXPECT_EQ(a.m.pos, b.m.pos);
    EXPECT_EQ(a.plane.normal, b.plane.normal);
    EXPECT_EQ(a.plane.distance, b.plane.distance);
    EXPECT_EQ(a.q, b.q);
}

} // namespace

TEST(MathsSerializationTest, XmlNamesAndRoundTrip)
{
    const Sample sample;
    std::ostringstream out;
    {
        // The scope ends the archive's life before the text is taken, since its destructor writes
        // the closing tag.
        boost::archive::xml_oarchive archive(out);
        archive << boost::serialization::make_nvp("Sample", sample);
    }
    const std::string xml = out.str();
    for (const char* name : {"<rot", "<pos", "<right", "<up", "<at", "<x>", "<Normal", "<Distance>",
                             "<ImaginaryPart", "<RealPart>"})
        EXPECT_NE(std::string::npos, xml.find(name)) << name;
    // Boost numbers classes in the order it first meets them, so id 6 depends on the six classes
    // saved before Q. Reordering the members or adding a class ahead of it changes this text.
    EXPECT_NE(std::string::npos, xml.find("<Q class_id=\"6\" tracking_level=\"0\" version=\"0\">")) << xml;

    std::istringstream in(xml);
    boost::archive::xml_iarchive archive(in);
    Sample loaded;
    loaded.v2 = SPM::V2d();
    loaded.m = SPM::Mtx4x3();
    loaded.plane = SPM::Plane();
    loaded.q = SPM::Quat();
    archive >> boost::serialization::make_nvp("Sample", loaded);
    ExpectSame(sample, loaded);
}

TEST(MathsSerializationTest, BinaryRoundTrip)
{
    const Sample sample;
    std::stringstream buffer;
    {
        boost::archive::binary_oarchive archive(buffer);
        archive << sample;
    }
    boost::archive::binary_iarchive archive(buffer);
    Sample loaded;
    loaded.q = SPM::Quat();
    archive >> loaded;
    ExpectSame(sample, loaded);
}
