/*
 * Parses short XML texts and checks how vectors, matrices, float lists and polygons are read from
 * child elements, attributes or plain text, then writes values and reads them back. Several tests
 * run on both the compact and the DOM form of a document, because the readers must behave the same
 * on either. The target usually holds known values beforehand, which shows what missing or bad
 * input leaves alone. The XML library is started once for the whole run by a global environment,
 * before any document is loaded.
 */
#include "library/dev/src/spm/MathsXml.h"

#include <memory>
#include <string>
#include <vector>

#include <boost/lexical_cast.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/xml/Parser.h"
#include "library/dev/src/xml/XMLDocument.h"

using SPM::Mtx3;
using SPM::Mtx4x3;
using SPM::V2d;
using SPM::V3d;

namespace {

class XmlEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(XML::Initialize()); }
    void TearDown() override { XML::Terminate(); }
};

// Registered during static initialization, before the tests start. GoogleTest takes ownership of
// the object, so it must not be deleted here.
const ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new XmlEnvironment);

// Keeps the document alive next to its root element. In a call such as Read(Load(text).root, v)
// the temporary lives until the end of the full expression, so the pointer holds during the call
// but must not be stored for later.
struct Loaded
{
    std::unique_ptr<XML::Document> document;
    XML::Element* root = nullptr;
};

// The compact form (as data files are loaded) or the DOM form.
Loaded Load(const std::string& text, bool compact = true)
{
    Loaded loaded;
    if (compact)
        loaded.document.reset(XML::LoadXmlBuffer(text.data(), text.size()));
    else
        loaded.document.reset(XML::XMLDocument::ParseBufferWithoutStylesheet(text.data(), text.size()));
    // A failed parse is recorded without stopping the test, and root stays null.
    EXPECT_TRUE(loaded.document) << text;
    if (loaded.document)
        loaded.root = loaded.document->GetRoot();
    return loaded;
}

void ExpectNear(const V3d& expected, const V3d& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

} // namespace

TEST(MathsXmlTest, VectorsFromTextOrChildren)
{
    for (const bool compact : {true, false}) {
        SCOPED_TRACE(compact ? "compact" : "dom");
        V3d v;
        // The call needs no SPM prefix because the type of v brings that namespace into the
        // lookup.
        ReadV3dFromXML(Load("<v>1 2\t3</v>", compact).root, v);
        EXPECT_EQ(V3d(1, 2, 3), v);
        // Child elements win over the text beside them: 9 8 7 is ignored.
        ReadV3dFromXML(Load("<v>9 8 7<x>4</x><y>5</y><z>6</z></v>", compact).root, v);
        EXPECT_EQ(V3d(4, 5, 6), v);
        V3d partial(7, 7, 7);
        // Line breaks separate numbers as spaces do, and with only two of them z keeps its 7.
        ReadV3dFromXML(Load("<v>\r\n 1\n 2 </v>", compact).root, partial);
        EXPECT_EQ(V3d(1, 2, 7), partial);
        V2d w(5, 5);
        ReadV2dFromXML(Load("<v><x> 3 </x></v>", compact).root, w);
        EXPECT_EQ(3.0f, w.x);
        EXPECT_EQ(5.0f, w.y);
    }
    V3d untouched(1, 1, 1);
    SPM::ReadV3dFromXML(nullptr, untouched);
    EXPECT_EQ(V3d(1, 1, 1), untouched);
}

TEST(MathsXmlTest, BadComponentsAreLoggedOrThrown)
{
    TST::LogCapture capture;
    V3d v(1, 1, 1);
    // A bad child is logged and skipped while its neighbours are still stored, giving (4, 1, 6). A
    // bad number in plain text throws instead, so callers must be ready for both.
    SPM::ReadV3dFromXML(Load("<v><x>4</x><y>five</y><z>6</z></v>").root, v);
    EXPECT_EQ(V3d(4, 1, 6), v);
    EXPECT_FALSE(capture.Entries().empty());
    EXPECT_THROW(SPM::ReadV3dFromXML(Load("<v>1 two 3</v>").root, v), boost::bad_lexical_cast);
    float four[4] = {0, 0, 0, 0};
    EXPECT_THROW(SPM::ReadFourFloatsFromXML(Load("<q>1 2 x 4</q>").root, four), boost::bad_lexical_cast);
}

TEST(MathsXmlTest, Matrices)
{
    Mtx3 m = Mtx3::Zero();
    SPM::ReadMtx3FromXML(Load("<r><right>1 0 0</right><up>0 2 0</up><at>0 0 3</at></r>").root, m);
    EXPECT_EQ(V3d(0, 2, 0), m.up);
    Mtx3 column = Mtx3::Zero();
    // With major set to column, the first three numbers fill right, the next three up and the last
    // three at. Without the attribute, or with row, the nine numbers are not read and the matrix
    // stays as it was.
    SPM::ReadMtx3FromXML(Load("<r major=\"column\">1 2 3 4 5 6 7 8 9</r>").root, column);
    EXPECT_EQ(V3d(1, 2, 3), column.right);
    EXPECT_EQ(V3d(7, 8, 9), column.at);
    Mtx3 kept = Mtx3::Zero();
    SPM::ReadMtx3FromXML(Load("<r>1 2 3 4 5 6 7 8 9</r>").root, kept);
    EXPECT_TRUE(kept.IsZero());
    SPM::ReadMtx3FromXML(Load("<r major=\"row\">1 2 3 4 5 6 7 8 9</r>").root, kept);
    EXPECT_TRUE(kept.IsZero());

    Mtx4x3 t;
    // Right and up are slightly off square, with a dot product of 0.05, and reading a transform
    // straightens and normalizes them. The plain matrix reader above keeps its scale of 2 and 3.
    SPM::ReadMtx4x3FromXML(
        Load("<t><pos>1 2 3</pos><rot><right>1 0.05 0</right><up>0 1 0.02</up><at>0 0 1</at></rot></t>").root, t);
    EXPECT_EQ(V3d(1, 2, 3), t.pos);
    EXPECT_NEAR(0.0f, V3d::Dot(t.right, t.up), 1e-5f);
    EXPECT_NEAR(1.0f, t.right.GetLength(), 1e-4f);
    EXPECT_NEAR(1.0f, t.GetDeterminant(), 1e-4f);

    // Sixteen numbers form four rows of four. The fourth of each row is dropped, and the last row
    // gives the position.
    SPM::ReadMtx4x3FromXML(Load("<mtx>1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1</mtx>").root, t);
    EXPECT_TRUE(Mtx3::IsRelativelyEqual(Mtx3::Identity(), t));
    EXPECT_EQ(V3d(5, 6, 7), t.pos);

    // Not "mtx" and not both children: the identity.
    SPM::ReadMtx4x3FromXML(Load("<t><pos>1 2 3</pos></t>").root, t);
    EXPECT_TRUE(Mtx4x3::IsRelativelyEqual(Mtx4x3::Identity(), t));
    SPM::ReadMtx4x3FromXML(Load("<m>1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1</m>").root, t);
    EXPECT_EQ(V3d(), t.pos);
    // A bad number stores nothing.
    SPM::ReadMtx4x3FromXML(Load("<mtx>1 0 0 0 0 1 0 0 0 0 1 0 5 x 7 1</mtx>").root, t);
    EXPECT_EQ(V3d(), t.pos);
    // Tabs are no separators in the "mtx" text.
    SPM::ReadMtx4x3FromXML(Load("<mtx>1 0 0 0 0 1 0 0 0 0 1 0 5\t6 7 1</mtx>").root, t);
    EXPECT_EQ(V3d(), t.pos);
    SPM::ReadMtx4x3FromXML(nullptr, t);
    EXPECT_TRUE(Mtx4x3::IsRelativelyEqual(Mtx4x3::Identity(), t));
}

TEST(MathsXmlTest, AttributeForms)
{
    for (const bool compact : {true, false}) {
        SCOPED_TRACE(compact ? "compact" : "dom");
        TST::LogCapture capture;
        V3d v(1, 1, 1);
        // Spaces around an attribute value are ignored.
        SPM::ReadV3dFromXML(Load("<pos x='3' y=' 4 ' z='5'/>", compact).root, v);
        EXPECT_EQ(V3d(3, 4, 5), v);
        // Only z is given, so x and y keep the values of the previous read.
        SPM::ReadV3dFromXML(Load("<pos z='9'/>", compact).root, v);
        EXPECT_EQ(V3d(3, 4, 9), v);
        // A bad attribute throws, unlike a bad child element, and the checks below show that v is
        // unchanged afterwards.
        EXPECT_THROW(SPM::ReadV3dFromXML(Load("<pos x='far'/>", compact).root, v), boost::bad_lexical_cast);
        for (const TST::LogEntry& entry : capture.Entries())
            EXPECT_NE(entry.level, "WARN") << entry.message;
        // An element that gives no value keeps the vector and says so.
        for (const char* empty : {"<pos/>", "<pos>  </pos>", "<pos other='1'/>"}) {
            // Clearing first limits the count to this element, so exactly one warning must come
            // from each form.
            capture.Clear();
            SPM::ReadV3dFromXML(Load(empty, compact).root, v);
            EXPECT_EQ(V3d(3, 4, 9), v);
            EXPECT_EQ(capture.Count("Vector element 'pos' gives no value (children, attributes or text)", "WARN"), 1)
                << empty;
        }

        Mtx4x3 t;
        SPM::ReadMtx4x3FromXML(Load("<mtx right='0 0 -1' up='0 1 0' at='1 0 0' point='6 7 8'/>", compact).root, t);
        ExpectNear(V3d(0, 0, -1), t.right);
        ExpectNear(V3d(1, 0, 0), t.at);
        EXPECT_EQ(V3d(6, 7, 8), t.pos);
        // Rows as children, and rows left out keep the identity's.
        SPM::ReadMtx4x3FromXML(Load("<mtx><point x='1' y='2' z='3'/></mtx>", compact).root, t);
        EXPECT_TRUE(Mtx3::IsRelativelyEqual(Mtx3::Identity(), t));
        EXPECT_EQ(V3d(1, 2, 3), t.pos);
        SPM::ReadMtx4x3FromXML(Load("<mtx right='2 0 0' up='0 1 0.1'/>", compact).root, t);
        EXPECT_NEAR(1.0f, t.right.GetLength(), 1e-4f);
        EXPECT_NEAR(0.0f, V3d::Dot(t.right, t.up), 1e-5f);
        // A bad number in a row attribute does not throw here: the result is the identity, and the
        // 1 and 3 that were readable are not used.
        SPM::ReadMtx4x3FromXML(Load("<mtx point='1 x 3'/>", compact).root, t);
        EXPECT_TRUE(Mtx4x3::IsRelativelyEqual(Mtx4x3::Identity(), t));
    }
}

TEST(MathsXmlTest, MtxWithOnlyAPosChildReadsItsText)
{
    Mtx4x3 t;
    // A pos child counts only together with a rot child, so the sixteen numbers decide and the
    // position is 5 6 7, not 9 9 9.
    SPM::ReadMtx4x3FromXML(Load("<mtx>1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1<pos>9 9 9</pos></mtx>", false).root, t);
    EXPECT_EQ(V3d(5, 6, 7), t.pos);
}

TEST(MathsXmlTest, FourFloatsAndPolygons)
{
    float q[4] = {9, 9, 9, 9};
    SPM::ReadFourFloatsFromXML(Load("<q>1 2 3</q>").root, q);
    EXPECT_EQ(1.0f, q[0]);
    EXPECT_EQ(3.0f, q[2]);
    EXPECT_EQ(9.0f, q[3]);
    float few[3] = {0, 0, 0};
    // The count of 2 limits the read: the numbers 6 and 7 are ignored and the third slot stays 0.
    SPM::ReadFloatsFromXML(Load("<f>4 5 6 7</f>").root, few, 2);
    EXPECT_EQ(5.0f, few[1]);
    EXPECT_EQ(0.0f, few[2]);

    // The old five entries must be replaced, not added to. Elements with another name are skipped,
    // and a point may give its coordinates as text or as children.
    std::vector<V2d> polygon(5);
    SPM::ReadPolygon2DFromXML(
        Load("<p><point>0 0</point><other>8 8</other><point><x>1</x><y>0</y></point><point>1 1</point></p>").root,
        polygon);
    ASSERT_EQ(3u, polygon.size());
    EXPECT_EQ(V2d(1, 0), polygon[1]);
    EXPECT_EQ(V2d(1, 1), polygon[2]);
}

TEST(MathsXmlTest, WritersRoundTrip)
{
    std::unique_ptr<XML::XMLDocument> document(XML::XMLDocument::CreateDocument("root", "test"));
    ASSERT_TRUE(document);
    XML::Element* root = document->GetRoot();
    XML::Element* mtx = root->AddChild("mtx");
    const Mtx4x3 m(Mtx3::RotZ(90), V3d(1.5f, -2, 3));
    SPM::WriteMtx4x3ToXML(mtx, m);
    std::string text;
    ASSERT_TRUE(mtx->GetText(text));
    // The fourth column is written as 0, 0, 0, 1, which the reader drops again. The element must
    // be named mtx for the text to be read back.
    EXPECT_EQ(m.right.ToString() + " 0 " + m.up.ToString() + " 0 " + m.at.ToString() + " 0 1.5 -2 3 1", text);
    Mtx4x3 back;
    SPM::ReadMtx4x3FromXML(mtx, back);
    ExpectNear(m.pos, back.pos);
    ExpectNear(m.up, back.up);

    XML::Element* rotation = root->AddChild("rot");
    SPM::WriteMtx3ToXML(rotation, Mtx3::RotX(30));
    Mtx3 r = Mtx3::Zero();
    SPM::ReadMtx3FromXML(rotation, r);
    EXPECT_TRUE(Mtx3::IsRelativelyEqual(Mtx3::RotX(30), r));

    XML::Element* v = root->AddChild("v");
    SPM::WriteV3dToXML(v, V3d(0.1f, 2, -3));
    V3d read;
    SPM::ReadV3dFromXML(v, read);
    EXPECT_EQ(V3d(0.1f, 2, -3), read);
    XML::Element* w = root->AddChild("w");
    SPM::WriteV2dToXML(w, V2d(4, 5));
    V2d read2;
    SPM::ReadV2dFromXML(w, read2);
    EXPECT_EQ(V2d(4, 5), read2);
    SPM::WriteFloatToXML(root, "f", 0.25f);
    float f = 0;
    EXPECT_TRUE(SPM::GetTextAsFloat(root->FindChild("f"), f));
    EXPECT_EQ(0.25f, f);
    document->Release();
}
