/*
 * Feeds small XML snippets to the readers of CLN::AABox and CLN::OBox and compares the boxes they
 * leave behind. One global environment starts the parser before the first test and stops it after
 * the last, and Parse turns each snippet into a document whose root goes to the reader. Most cases
 * start from a box with known values, so that "overwritten" and "left alone" can be told apart. A
 * log capture opened just before a read shows whether the reader warned.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/cln/AABox.h"
#include "library/dev/src/cln/IoXML.h"
#include "library/dev/src/cln/OBox.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/xml/Parser.h"
#include "library/dev/src/xml/XMLDocument.h"

namespace {

using SPM::V3d;

// The parser is started once, as the program's XML initializer does.
class XmlEnvironment : public ::testing::Environment
{
public:
    // A failed assertion here is fatal, and gtest then runs no test at all, so no case meets a
    // parser that did not start.
    void SetUp() override
    {
        SYS::InitPreciseTime();
        ASSERT_TRUE(XML::Initialize());
    }
    void TearDown() override { XML::Terminate(); }
};

// Registered during static initialization, before RUN_ALL_TESTS looks for environments. gtest
// takes ownership and deletes it, so the pointer must not be deleted here.
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new XmlEnvironment);

// The caller owns the document, and the elements got from it must not outlive it. ASSERT_TRUE
// cannot be used in a function that returns a value, so a parse failure is only recorded here and
// callers assert on the result before they use it.
std::unique_ptr<XML::XMLDocument> Parse(const std::string& text)
{
    std::unique_ptr<XML::XMLDocument> document(
        XML::XMLDocument::ParseBufferWithoutStylesheet(text.data(), text.size()));
    EXPECT_TRUE(document) << text;
    return document;
}

// Half size 7 and center (1, 2, 3) form a pair that no row below expects from a successful read,
// so a box that still has them was not written.
CLN::AABox Previous()
{
    CLN::AABox box;
    box.SetFromHalfSizeAndCenter(V3d(7, 7, 7), V3d(1, 2, 3));
    return box;
}

// Compares exactly. This works because the expected values are small whole numbers that float
// holds without rounding.
void ExpectBox(const CLN::AABox& box, const V3d& center, const V3d& halfSize)
{
    EXPECT_EQ(box.GetCenter(), center);
    EXPECT_EQ(box.GetHalfSize(), halfSize);
}

// For axes computed from a quaternion: 0.70710677 is a rounded root of one half, so the products
// can miss 0 and 1 by a little.
void ExpectNear(const V3d& actual, const V3d& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace

TEST(VolumeXmlTest, BoxesReadFromMinMaxOrFromCenterAndSize)
{
    // The half size is half the difference of the corners and the center their mean: -1 to 1 gives
    // center 0 and half size 1. In the "min and max win" row the center and size would give (5, 5,
    // 5), so the expected (1, 1, 1) proves which pair was used. A min alone does not count as a
    // pair.
    const struct
    {
        const char* name;
        const char* xml;
        V3d center, halfSize;
    } rows[] = {
        {"min and max as text", "<box><min>-1 -2 -3</min><max>1\t2\n3</max></box>", V3d(0, 0, 0), V3d(1, 2, 3)},
        {"min and max as children",
         "<box><min><x>0</x><y>0</y><z>0</z></min><max><x>2</x><y>4</y><z>6</z></max></box>", V3d(1, 2, 3),
         V3d(1, 2, 3)},
        {"center and size", "<box><center>5 5 5</center><size>2 4 6</size></box>", V3d(5, 5, 5), V3d(1, 2, 3)},
        {"min and max win", "<box><center>5 5 5</center><size>2 2 2</size><min>0 0 0</min><max>2 2 2</max></box>",
         V3d(1, 1, 1), V3d(1, 1, 1)},
        {"min without max", "<box><min>9 9 9</min><center>5 5 5</center><size>2 2 2</size></box>", V3d(5, 5, 5),
         V3d(1, 1, 1)},
        // Components missing from a vector read as 0, negative sizes stay.
        {"short vector", "<box><center>4</center><size>-2 2 2</size></box>", V3d(4, 0, 0), V3d(-1, 1, 1)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<XML::XMLDocument> document = Parse(row.xml);
        ASSERT_TRUE(document);
        TST::LogCapture capture;
        CLN::AABox box = Previous();
        CLN::IoXML::Read(box, document->GetRoot());
        ExpectBox(box, row.center, row.halfSize);
        EXPECT_EQ(capture.Count("No valid xml node for AABox"), 0);
    }
}

TEST(VolumeXmlTest, BoxWithoutItsNodesStaysAsItWasWithAWarning)
{
    const std::unique_ptr<XML::XMLDocument> document = Parse("<box><center>1 1 1</center><extent>2</extent></box>");
    ASSERT_TRUE(document);
    // The second pass hands the reader a null element, which must end as the incomplete box does.
    // The casts give both list entries the same type, without which the list would not deduce.
    for (const XML::Element* element : {static_cast<const XML::Element*>(document->GetRoot()),
                                        static_cast<const XML::Element*>(nullptr)}) {
        TST::LogCapture capture;
        CLN::AABox box = Previous();
        CLN::IoXML::Read(box, element);
        ExpectBox(box, V3d(1, 2, 3), V3d(7, 7, 7));
        const TST::LogEntry* const entry = capture.Find("No valid xml node for AABox");
        ASSERT_TRUE(entry) << capture.Dump();
        EXPECT_EQ(entry->level, "WARN");
        EXPECT_EQ(entry->logger, "Quarrow.CLN");
        EXPECT_EQ(entry->source, "IoXML");
        EXPECT_EQ(entry->line, 67);
        EXPECT_EQ(entry->function, "Read"); // the logging library keeps the method name only
    }
}

TEST(VolumeXmlTest, BadNumbersLeaveTheBoxAsItWas)
{
    // Each row spoils one number in an otherwise complete pair. 1e39 is beyond float's maximum of
    // about 3.4e38. In the overflowing row both corners fit, but their difference, 3e38 - (-3e38)
    // = 6e38, does not, so the derived size has to be checked as well as the input.
    const struct
    {
        const char* name;
        const char* xml;
    } rows[] = {
        {"a word in the text", "<box><min>1 x 3</min><max>4 5 6</max></box>"},
        {"not a number", "<box><min>nan 0 0</min><max>1 1 1</max></box>"},
        {"infinite", "<box><center>0 0 0</center><size>1 inf 1</size></box>"},
        {"out of range", "<box><center>0 0 0</center><size>1 1e39 1</size></box>"},
        {"overflowing size", "<box><min>-3e38 0 0</min><max>3e38 1 1</max></box>"},
        {"a child that is nan", "<box><min><x>nan</x><y>0</y><z>0</z></min><max>1 1 1</max></box>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<XML::XMLDocument> document = Parse(row.xml);
        ASSERT_TRUE(document);
        TST::LogCapture capture;
        CLN::AABox box = Previous();
        CLN::IoXML::Read(box, document->GetRoot());
        ExpectBox(box, V3d(1, 2, 3), V3d(7, 7, 7));
        // Exactly one warning for each read, whichever component was bad.
        EXPECT_EQ(capture.Count("Invalid number in xml node for AABox", "WARN", "Quarrow.CLN"), 1) << capture.Dump();
    }
}

TEST(VolumeXmlTest, OrientedBoxTakesItsOrientationFromAQuaternionOrAMatrix)
{
    // The components are x, y, z, w: a quarter turn about the y axis, which takes right to (0, 0,
    // -1) and at to (1, 0, 0).
    const char* const quaternion = "<obox><size>2 4 6</size><center>1 2 3</center>"
                                   "<orientation><quaternion>0 0.70710677 0 0.70710677</quaternion></orientation>"
                                   "</obox>";
    const std::unique_ptr<XML::XMLDocument> byQuaternion = Parse(quaternion);
    ASSERT_TRUE(byQuaternion);
    // The same box goes through every read of this test, so each later check also shows that
    // values from the read before were replaced.
    CLN::OBox box;
    CLN::OBox::ReadFromXML(box, byQuaternion->GetRoot());
    EXPECT_EQ(box.GetHalfSize(), V3d(1, 2, 3));
    EXPECT_EQ(box.GetCenter(), V3d(1, 2, 3));
    ExpectNear(box.GetOrientation().right, V3d(0, 0, -1));
    ExpectNear(box.GetOrientation().at, V3d(1, 0, 0));

    // The matrix wins when both are given: the quaternion would have made right (0, 0, -1), not
    // (0, 1, 0).
    const std::unique_ptr<XML::XMLDocument> both =
        Parse("<obox><size>2 2 2</size><orientation><quaternion>0 0.70710677 0 0.70710677</quaternion>"
              "<mat3><right>0 1 0</right><up>-1 0 0</up><at>0 0 1</at></mat3></orientation></obox>");
    ASSERT_TRUE(both);
    CLN::OBox::ReadFromXML(box, both->GetRoot());
    EXPECT_EQ(box.GetOrientation().right, V3d(0, 1, 0));
    EXPECT_EQ(box.GetOrientation().up, V3d(-1, 0, 0));
    EXPECT_EQ(box.GetCenter(), V3d(0, 0, 0)); // a missing center reads (0, 0, 0)

    // Without an orientation node the box is upright again.
    const std::unique_ptr<XML::XMLDocument> plain = Parse("<obox><size>2 2 2</size></obox>");
    ASSERT_TRUE(plain);
    CLN::OBox::ReadFromXML(box, plain->GetRoot());
    EXPECT_EQ(box.GetOrientation().right, V3d(1, 0, 0));
    EXPECT_EQ(box.GetOrientation().at, V3d(0, 0, 1));

    // Nothing to read: every child is missing.
    box.SetFromSizeOrientationAndCenter(V3d(8, 8, 8), SPM::Mtx3::RotZ(90.0f), V3d(1, 1, 1));
    // Unlike the axis-aligned reader, this one does not keep the old box on a null element: it
    // writes a zero size, a zero center and upright axes.
    CLN::OBox::ReadFromXML(box, nullptr);
    EXPECT_EQ(box.GetHalfSize(), V3d(0, 0, 0));
    EXPECT_EQ(box.GetCenter(), V3d(0, 0, 0));
    EXPECT_EQ(box.GetOrientation().right, V3d(1, 0, 0));
}

TEST(VolumeXmlTest, OrientedBoxWithBadNumbersStaysAsItWas)
{
    // In the last two snippets the size is valid and only the orientation is bad. The half size
    // must still be 4, half of the 8 set below, so nothing may be stored until every part has been
    // read.
    for (const char* xml : {"<obox><size>2 x 2</size></obox>",
                            "<obox><size>2 2 2</size><orientation><quaternion>0 nan 0 1</quaternion>"
                            "</orientation></obox>",
                            "<obox><size>2 2 2</size><orientation><mat3 major=\"column\">1 0 0 0 1 0 0 0 z"
                            "</mat3></orientation></obox>"}) {
        SCOPED_TRACE(xml);
        const std::unique_ptr<XML::XMLDocument> document = Parse(xml);
        ASSERT_TRUE(document);
        CLN::OBox box;
        box.SetFromSizeOrientationAndCenter(V3d(8, 8, 8), SPM::Mtx3::RotZ(90.0f), V3d(1, 1, 1));
        TST::LogCapture capture;
        CLN::OBox::ReadFromXML(box, document->GetRoot());
        EXPECT_EQ(box.GetHalfSize(), V3d(4, 4, 4));
        EXPECT_EQ(box.GetCenter(), V3d(1, 1, 1));
        // Compared with a second RotZ(90) rather than with (0, 1, 0), because the computed cosine
        // of 90 degrees need not be exactly 0.
        EXPECT_EQ(box.GetOrientation().right, SPM::Mtx3::RotZ(90.0f).right);
        EXPECT_EQ(capture.Count("Invalid number in xml node for OBox", "WARN", "Quarrow.CLN"), 1);
    }
}
