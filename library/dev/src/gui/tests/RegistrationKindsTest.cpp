// The "set", "enum", float, "font" and "pixmap" readers, Qt 6 scoped names
// among their texts.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/gui/FixedMetricFont.h"
#include "library/dev/src/gui/FontHandler.h"
#include "library/dev/src/gui/Registration.h"
#include "library/dev/src/gui/ResourceFileHandler.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/xml/Parser.h"

namespace {

using namespace GUI::Registration;

// Each field starts at a value that the rows use to mean "not written": "unset", 7 and -1.0. A
// reader that ignores its element leaves that value in place, so the tests can tell an ignored
// element from one that was read.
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

// Runs each test between a start and a stop of the XML library, which the readers below need for
// their documents.
class RegistrationKindsTest : public ::testing::Test
{
protected:
    void SetUp() override { started = XML::Initialize(); }
    void TearDown() override
    {
        // Terminate is paired with a successful Initialize only, so a failed start is not followed
        // by an unmatched stop.
        if (started)
            XML::Terminate();
    }
    bool started = false;
};

// Parses a piece of XML text into a document that the caller owns. The readers get the root from
// this document, so hold the result in a named variable for as long as the root is in use.
std::unique_ptr<XML::Document> Value(const std::string& xml)
{
    return std::unique_ptr<XML::Document>(XML::LoadXmlBuffer(xml.data(), xml.size()));
}

// Runs the set reader and the enum reader over every row. Each row therefore also checks that the
// reader of the other kind leaves its field alone. The Qt 6 spelling loses its scope on the way
// in: "Qt::AlignmentFlag::AlignLeft" is stored as "Qt::AlignLeft", with the order and the "|"
// kept.
TEST_F(RegistrationKindsTest, SetAndEnumTextsTakeQtSixNamesAsQtFive)
{
    struct Row
    {
        const char* xml;
        const char* alignment;
        // An <enum> text gives eHorizontal only in its two qualified spellings here. The bare
        // "Horizontal" and the unknown "sideways" both end as eVertical, without being refused. An
        // expected 7 means that the setter wrote nothing.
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
        // A fresh target per row keeps a value read by one row from hiding a missed write in the
        // next.
        Target target;
        Alignment::SetByXml(nullptr, &target, document->GetRoot());
        Orient::SetByXml(nullptr, &target, document->GetRoot());
        EXPECT_EQ(target.alignment, row.alignment);
        EXPECT_EQ(target.orientation, row.orientation);
    }
}

// The tag in the policy decides which elements are taken. With the plain float tag
// <number>3</number> is ignored and span stays -1, while the joined tag reads it as 3. Neither
// takes a <string>, even when its text is a number.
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
        // Exact comparison works because 1.5, 3 and -0.25 have exact binary float forms. A row
        // with a value such as 0.1 would need its expectation written as a float literal too.
        EXPECT_EQ(plain.span, row.plain);
        Target joined;
        Joined::SetByXml(nullptr, &joined, document->GetRoot());
        EXPECT_EQ(joined.span, row.joined);
    }
    // Text that is no number is reported and leaves the value.
    TST::LogCapture capture;
    // The text begins with a valid number, so this checks that the whole text must be numeric: 1.5
    // is not taken from "1.5x".
    const auto bad = Value("<double>1.5x</double>");
    Target target;
    Double::SetByXml(nullptr, &target, bad->GetRoot());
    EXPECT_EQ(target.span, -1.0f);
    EXPECT_FALSE(capture.Entries().empty());
}

} // namespace

namespace {

// Has one field for each of the three readers below, so that a single element can be offered to
// all of them and the effect of each seen apart.
struct Dressed
{
    GUI::AbstractFont* font = nullptr;
    GUI::Texture* texture = nullptr;
    GUI::Texture* slot = nullptr;
    // Counts setter calls. A null font alone could mean that the setter got null or that it was
    // not called, and the font test needs to tell these two apart.
    int fontCalls = 0;
    void SetFont(GUI::AbstractFont* value)
    {
        font = value;
        ++fontCalls;
    }
    GUI::AbstractFont* GetFont() const { return font; }
    void SetTexture(GUI::Texture* value) { texture = value; }
    GUI::Texture* GetTexture() const { return texture; }
    void SetSlot(GUI::Texture* value) { slot = value; }
    GUI::Texture* GetSlot() const { return slot; }
};

using FontReader = GuiBasePropertyPolicy<Dressed, GUI::AbstractFont, &Dressed::SetFont, &Dressed::GetFont, eFontKind>;
using TextureReader =
    GuiBasePropertyPolicy<Dressed, GUI::Texture, &Dressed::SetTexture, &Dressed::GetTexture, ePixmapKind,
                          TexturePropertyStringPolicy<Dressed, GUI::Texture, &Dressed::SetTexture, &Dressed::GetTexture>>;
using LazyReader =
    GuiBasePropertyPolicy<Dressed, LazyTextureTag, &Dressed::SetSlot, &Dressed::GetSlot, ePixmapKind,
                          TexturePropertyStringPolicy<Dressed, LazyTextureTag, &Dressed::SetSlot, &Dressed::GetSlot>>;

// Adds a counting renderer to the screen fixture, so that textures can be made without a real
// graphics device.
class ResourceKindsTest : public GUI::Testing::ScreenFixture
{
protected:
    void SetUp() override
    {
        // The screen fixture comes up first, then the renderer is handed to DPY::Core, and last it
        // is initialised with the screen. The fixture keeps the pointer but does not delete it.
        ScreenFixture::SetUp();
        renderer = new DPY::CountingRenderer;
        DPY::Core::GetInstance()->SetRenderer(renderer);
        renderer->Initialize(nullptr, screen);
    }
    void TearDown() override
    {
        // Runs before DPY::Core is released, so the GUI goes down while the core instance still
        // exists.
        ScreenFixture::TearDown();
        DPY::Core::ReleaseInstance();
    }
    // Offers one value to the font reader and both texture readers. The result is false only when
    // the XML does not parse. An element that no reader takes still gives true, so callers must
    // look at the target's fields to see what happened.
    bool Read(const std::string& xml, Dressed& target)
    {
        const auto document = Value(xml);
        if (!document)
            return false;
        FontReader::SetByXml(nullptr, &target, document->GetRoot());
        TextureReader::SetByXml(nullptr, &target, document->GetRoot());
        LazyReader::SetByXml(nullptr, &target, document->GetRoot());
        return true;
    }
    DPY::CountingRenderer* renderer = nullptr;
    DPY::Screen screen;
};

TEST_F(ResourceKindsTest, FontsComeFromTheFontHandlerByName)
{
    GUI::FixedMetricFont* const font = new GUI::FixedMetricFont(12.0f, 8.0f, 16.0f, nullptr);
    // Registered as "Caption" and asked for as "CAPTION" below: the lookup of a font by name
    // ignores case.
    GUI::FontHandler::PeekInstance()->AddFont("Caption", font);
    Dressed target;
    ASSERT_TRUE(Read("<font>CAPTION</font>", target));
    EXPECT_EQ(target.font, font);
    // A font element with children (Designer's own form) is no name.
    ASSERT_TRUE(Read("<font><family>Sans</family><pointsize>9</pointsize></font>", target));
    // Still 1 from the first read: for an element with children the setter is not called at all,
    // and the earlier font stays.
    EXPECT_EQ(target.fontCalls, 1);
    TST::LogCapture capture;
    ASSERT_TRUE(Read("<font>Missing</font>", target));
    // An unknown name is handled differently from an element with children. The setter is called
    // with null, so the earlier font is replaced by none and the count goes to 2.
    EXPECT_EQ(target.font, nullptr);
    EXPECT_EQ(target.fontCalls, 2);
    GUI::FontHandler::PeekInstance()->RemoveFont("Caption");
}

TEST_F(ResourceKindsTest, PixmapsGiveTexturesByNameAndNilGivesNone)
{
    // The content is no real image. The test compares texture pointers and names, not pixels.
    temp.WriteFile("ui/img/sheet.png", "PNG");
    const std::string path = temp.WriteFile("ui/t.qrc", "<?xml version=\"1.0\"?>\n<RCC><qresource prefix=\"/Art\">"
                                                        "<file name=\"Button\" width=\"32\" height=\"16\">"
                                                        "img/sheet.png</file></qresource></RCC>");
    // Loading the collection is what makes the name "Button" known, so this must come before the
    // first read of a pixmap.
    ASSERT_NE(GUI::implementation::ResourceFileHandler::PeekInstance()->Get(path), nullptr);

    Dressed target;
    ASSERT_TRUE(Read("<pixmap>Button</pixmap>", target));
    ASSERT_NE(target.texture, nullptr);
    // The plain and the lazy texture reader give the same texture object for one name, not two
    // copies.
    EXPECT_EQ(target.slot, target.texture);
    EXPECT_EQ(target.texture->GetName(), "Button");

    // The reserved name gives none; the cache ignores case.
    Dressed other;
    ASSERT_TRUE(Read("<pixmap>nil</pixmap>", other));
    EXPECT_EQ(other.texture, nullptr);
    EXPECT_EQ(other.slot, nullptr);
    ASSERT_TRUE(Read("<pixmap>BUTTON</pixmap>", other));
    EXPECT_EQ(other.texture, target.texture);
    EXPECT_EQ(other.slot, target.texture);
    // Wrong kinds and Designer's "iconset" form change nothing.
    Dressed untouched;
    ASSERT_TRUE(Read("<string>Button</string>", untouched));
    ASSERT_TRUE(Read("<pixmap><normaloff>img/sheet.png</normaloff></pixmap>", untouched));
    EXPECT_EQ(untouched.texture, nullptr);
    EXPECT_EQ(untouched.slot, nullptr);
}

} // namespace
