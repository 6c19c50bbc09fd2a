// The "set", "enum" and float readers, Qt 6 scoped names among their texts.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "gui/Registration.h"
#include "testsupport/LogCapture.h"
#include "xml/Document.h"
#include "xml/LoadXmlOrBinaryFile.h"
#include "xml/Parser.h"

namespace {

using namespace GUI::Registration;

struct Target
{
    std::string alignment = "unset";
    uint32_t orientation = 7;
    float span = -1.0f;
    void SetAlignment(std::string value) { alignment = value; }
    const std::string& GetAlignment() const { return alignment; }
    void SetOrientation(uint32_t value) { orientation = value; }
    uint32_t GetOrientation() const { return orientation; }
    void SetSpan(float value) { span = value; }
    float GetSpan() const { return span; }
};

using Alignment = GuiBasePropertyPolicy<Target, AlignmentTag, &Target::SetAlignment, &Target::GetAlignment, eSetKind>;
using Orient = GuiBasePropertyPolicy<Target, OrientationTag, &Target::SetOrientation, &Target::GetOrientation,
                                     eEnumKind>;
using Double = GuiBasePropertyPolicy<Target, float, &Target::SetSpan, &Target::GetSpan, eDoubleKind>;
using Joined = GuiBasePropertyPolicy<Target, FloatNumberOrDoubleTag, &Target::SetSpan, &Target::GetSpan,
                                     eDoubleKind>;

class RegistrationKindsTest : public ::testing::Test
{
protected:
    void SetUp() override { started = XML::Initialize(); }
    void TearDown() override
    {
        if (started)
            XML::Terminate();
    }
    bool started = false;
};

std::unique_ptr<XML::Document> Value(const std::string& xml)
{
    return std::unique_ptr<XML::Document>(XML::LoadXmlBuffer(xml.data(), xml.size()));
}

TEST_F(RegistrationKindsTest, SetAndEnumTextsTakeQtSixNamesAsQtFive)
{
    struct Row
    {
        const char* xml;
        const char* alignment;
        uint32_t orientation;
    } const rows[] = {
        {"<set>Qt::AlignLeft|Qt::AlignVCenter</set>", "Qt::AlignLeft|Qt::AlignVCenter", 7},
        {"<set>Qt::AlignmentFlag::AlignLeft|Qt::AlignmentFlag::AlignVCenter</set>", "Qt::AlignLeft|Qt::AlignVCenter", 7},
        {"<enum>Qt::Horizontal</enum>", "unset", eHorizontal},
        {"<enum>Qt::Orientation::Horizontal</enum>", "unset", eHorizontal},
        {"<enum>Qt::Vertical</enum>", "unset", eVertical},
        {"<enum>Horizontal</enum>", "unset", eVertical},
        {"<enum>sideways</enum>", "unset", eVertical},
        // A value of the wrong kind, or with no text, changes nothing.
        {"<string>Qt::Horizontal</string>", "unset", 7},
        {"<enum><x>Qt::Horizontal</x></enum>", "unset", 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xml);
        const auto document = Value(row.xml);
        ASSERT_NE(document, nullptr);
        Target target;
        Alignment::SetByXml(nullptr, &target, document->GetRoot());
        Orient::SetByXml(nullptr, &target, document->GetRoot());
        EXPECT_EQ(target.alignment, row.alignment);
        EXPECT_EQ(target.orientation, row.orientation);
    }
}

TEST_F(RegistrationKindsTest, FloatsReadTheirOwnKindOrBothWhenJoined)
{
    struct Row
    {
        const char* xml;
        float plain;
        float joined;
    } const rows[] = {
        {"<double>1.5</double>", 1.5f, 1.5f},
        {"<number>3</number>", -1.0f, 3.0f},
        {"<string>2</string>", -1.0f, -1.0f},
        {"<double>-0.25</double>", -0.25f, -0.25f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xml);
        const auto document = Value(row.xml);
        ASSERT_NE(document, nullptr);
        Target plain;
        Double::SetByXml(nullptr, &plain, document->GetRoot());
        EXPECT_EQ(plain.span, row.plain);
        Target joined;
        Joined::SetByXml(nullptr, &joined, document->GetRoot());
        EXPECT_EQ(joined.span, row.joined);
    }
    // Text that is no number is reported and leaves the value.
    TST::LogCapture capture;
    const auto bad = Value("<double>1.5x</double>");
    Target target;
    Double::SetByXml(nullptr, &target, bad->GetRoot());
    EXPECT_EQ(target.span, -1.0f);
    EXPECT_FALSE(capture.Entries().empty());
}

} // namespace
