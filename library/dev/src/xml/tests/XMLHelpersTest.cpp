/*
 * Checks the free functions that wrap element access and accept a null element, the attribute
 * readers that convert to numbers and symbols, and the index of elements by name. Most documents
 * come from LoadText in the compact form, while the tests that write or look at the DOM use
 * XMLDocument; both are read through the same element interface. A null element passes through
 * lookups as null and through reads as false, so a chain needs one check at its end. Destroying an
 * index also ends the life of the document's elements, so the order of scopes matters.
 */
#include "library/dev/src/xml/XML_Helpers.h"

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>

#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/xml/BinDocument.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/xml/XMLDocument.h"

namespace {

// Gives the compact form, whose name begins with "BIN", not the DOM form. The caller owns the
// result and checks it for null.
std::unique_ptr<XML::Document> LoadText(const std::string& text)
{
    return std::unique_ptr<XML::Document>(XML::LoadXmlBuffer(text.data(), text.size()));
}

} // namespace

TEST(XMLHelpersTest, NullElementAnswersNothing)
{
    TST::LogCapture capture;
    // The typed pointer selects the overloads that take a pointer. The overloads that take a
    // reference, used with *root further down, cannot express a missing element.
    XML::Element* const none = nullptr;
    XML::SetAttribute(none, "a", true);
    XML::SetAttribute(none, "a", std::string("x"));
    XML::SetAttribute(none, "a", "x");
    XML::AppendComment(none, "c");
    XML::SetText(none, true);
    XML::SetText(none, std::string("t"));
    XML::SetText(none, "t");
    EXPECT_EQ(XML::AddChild(none, "c"), nullptr);
    EXPECT_EQ(XML::GetXmlText(none), "");
    EXPECT_EQ(XML::GetName(none), "");
    EXPECT_FALSE(XML::HasAttribute(none, "a"));
    // Each output below starts with a recognisable value, because a failed read must leave its
    // argument as it was. Callers can rely on this to preset defaults.
    bool flag = true;
    std::string text = "untouched";
    EXPECT_FALSE(XML::GetAttribute(none, "a", flag));
    EXPECT_FALSE(XML::GetAttribute(none, "a", text));
    EXPECT_FALSE(XML::GetText(none, flag));
    EXPECT_FALSE(XML::GetText(none, text));
    EXPECT_TRUE(flag);
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(XML::GetParent(none), nullptr);
    EXPECT_EQ(XML::GetNextSibling(none), nullptr);
    EXPECT_EQ(XML::GetFirstChild(none), nullptr);
    EXPECT_EQ(XML::FindNextSibling(none, "a"), nullptr);
    EXPECT_EQ(XML::FindChild(none, "a"), nullptr);
    SYS::Symbol symbol = SYS::Symbol::FromString("kept");
    EXPECT_FALSE(XML::GetAttributeSymbol(none, "a", symbol));
    EXPECT_EQ(symbol.ToString(), "kept");
    std::uint32_t number = 7;
    EXPECT_FALSE(XML::GetAttributeAs(none, "a", number));
    EXPECT_EQ(number, 7u);
    // A missing element counts as ordinary absence, so none of the calls above may log even a
    // warning.
    EXPECT_TRUE(capture.Entries().empty()) << capture.Dump();
}

TEST(XMLHelpersTest, ChainedLookupsNeedOneTestAtTheEnd)
{
    const auto document = LoadText("<r><graphics><width>800</width></graphics></r>");
    ASSERT_TRUE(document);
    XML::Element* const root = document->GetRoot();
    EXPECT_EQ(XML::GetName(XML::FindChild(XML::FindChild(root, "graphics"), "width")), "width");
    // There is no sound element, so the inner lookup gives null and the outer one passes it on.
    EXPECT_EQ(XML::FindChild(XML::FindChild(root, "sound"), "volume"), nullptr);
    std::string text;
    EXPECT_FALSE(XML::GetText(XML::FindChild(XML::FindChild(root, "sound"), "volume"), text));
    EXPECT_TRUE(XML::GetText(XML::FindChild(XML::FindChild(root, "graphics"), "width"), text));
    EXPECT_EQ(text, "800");
    EXPECT_TRUE(XML::IsNamed(*root, "r"));
    // Comparing pointers works here because the compact form leads back to the same root object.
    // In the DOM form, two lookups of one child give different objects.
    EXPECT_EQ(XML::GetParent(XML::GetFirstChild(root)), root);
    EXPECT_EQ(XML::GetNextSibling(XML::GetFirstChild(root)), nullptr);
}

TEST(XMLHelpersTest, WritesGoThroughToTheElement)
{
    const std::unique_ptr<XML::XMLDocument> document(XML::XMLDocument::CreateDocument("r", "r"));
    ASSERT_TRUE(document);
    XML::Element* const root = document->GetRoot();
    XML::SetAttribute(*root, "a", true);
    XML::SetAttribute(root, "b", false);
    // A string literal converts to bool more readily than to std::string, so without an overload
    // for character pointers this would be stored as "true".
    XML::SetAttribute(root, "c", "text");
    // The new child goes straight into SetText. Had AddChild refused the name, its null would have
    // made the write do nothing.
    XML::SetText(XML::AddChild(root, "d"), true);
    XML::AppendComment(root, "note");
    bool flag = false;
    EXPECT_TRUE(XML::GetAttribute(root, "a", flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(XML::GetAttribute(root, "b", flag));
    EXPECT_FALSE(flag);
    std::string text;
    EXPECT_TRUE(XML::GetAttribute(root, "c", text));
    EXPECT_EQ(text, "text");
    EXPECT_TRUE(XML::GetText(XML::FindChild(root, "d"), flag));
    EXPECT_TRUE(flag);
    EXPECT_NE(XML::GetXmlText(root).find("<!--note-->"), std::string::npos);
}

TEST(XMLHelpersTest, AttributesConvertOrWarnWithTheTargetTypeName)
{
    const auto document = LoadText("<r count=\"12\" bad=\"12x\" negative=\"-1\" spaced=\" 3\" scale=\"1.5\" "
                                   "word=\"abc\" offset=\"-7\" huge=\"99999999999\"/>");
    ASSERT_TRUE(document);
    const XML::Element* const root = document->GetRoot();
    // This is the fixed message text of a failed Boost lexical cast, which the warning repeats
    // after the value and the type.
    const std::string error = "bad lexical cast: source type value could not be interpreted as target";

    struct UnsignedRow
    {
        const char* attribute;
        bool converts;
        std::uint32_t value;
    };
    // The value 5 is the preset that a failed conversion must leave in place. A plain lexical cast
    // would wrap -1 to a large unsigned number, so the sign has to be refused explicitly. The last
    // value, 99999999999, exceeds the 32-bit maximum of 4294967295.
    const UnsignedRow unsignedRows[] = {
        {"count", true, 12}, {"bad", false, 5}, {"negative", false, 5}, {"spaced", false, 5}, {"huge", false, 5},
    };
    for (const UnsignedRow& row : unsignedRows) {
        SCOPED_TRACE(row.attribute);
        TST::LogCapture capture;
        std::uint32_t value = 5;
        EXPECT_EQ(XML::GetAttributeAs(root, row.attribute, value), row.converts);
        EXPECT_EQ(value, row.value);
        std::string text;
        // Reads the raw text to build the expected warning, for example "Trying to convert 12x to
        // unsigned int". A failed row must log it exactly once and a converted row not at all.
        root->GetAttribute(row.attribute, text);
        EXPECT_EQ(capture.Count("Trying to convert " + text + " to unsigned int: " + error, "WARN", "Quarrow.XML"),
                  row.converts ? 0 : 1)
            << capture.Dump();
    }

    TST::LogCapture capture;
    float scale = 0.0f;
    EXPECT_TRUE(XML::GetAttributeAs(root, "scale", scale));
    EXPECT_FLOAT_EQ(scale, 1.5f);
    // The failed read of "abc" comes after a successful one, so the 1.5 still present shows that
    // nothing was overwritten.
    EXPECT_FALSE(XML::GetAttributeAs(root, "word", scale));
    EXPECT_FLOAT_EQ(scale, 1.5f);
    EXPECT_TRUE(capture.Contains("Trying to convert abc to float: " + error, "WARN", "Quarrow.XML")) << capture.Dump();
    std::int32_t offset = 0;
    EXPECT_TRUE(XML::GetAttributeAs(root, "offset", offset));
    EXPECT_EQ(offset, -7);
    EXPECT_FALSE(XML::GetAttributeAs(root, "word", offset));
    EXPECT_TRUE(capture.Contains("Trying to convert abc to int: " + error, "WARN"));
    double precise = 0.0;
    EXPECT_TRUE(XML::GetAttributeAs(root, "scale", precise));
    EXPECT_DOUBLE_EQ(precise, 1.5);
}

TEST(XMLHelpersTest, MissingAttributeConvertsNothingAndLogsNothing)
{
    const auto document = LoadText("<r/>");
    ASSERT_TRUE(document);
    // The capture starts after loading, so only the read is judged. An absent attribute returns
    // false just as an unreadable one does, but without a warning.
    TST::LogCapture capture;
    std::uint32_t value = 9;
    EXPECT_FALSE(XML::GetAttributeAs(document->GetRoot(), "absent", value));
    EXPECT_EQ(value, 9u);
    EXPECT_TRUE(capture.Entries().empty()) << capture.Dump();
}

TEST(XMLHelpersTest, AttributeSymbolIsProgramWide)
{
    const auto document = LoadText("<r kind=\"TreeOak\"/>");
    ASSERT_TRUE(document);
    SYS::Symbol symbol;
    EXPECT_TRUE(XML::GetAttributeSymbol(document->GetRoot(), "kind", symbol));
    // The attribute's symbol equals one made separately from the same text, so symbols from
    // different sources can be compared directly.
    EXPECT_EQ(symbol, SYS::Symbol::FromString("TreeOak"));
    EXPECT_EQ(symbol.ToString(), "TreeOak");
    SYS::Symbol untouched = SYS::Symbol::FromString("before");
    EXPECT_FALSE(XML::GetAttributeSymbol(document->GetRoot(), "absent", untouched));
    EXPECT_EQ(untouched.ToString(), "before");
}

TEST(XMLHelpersTest, IndexKeepsEveryNamedElementInDocumentOrder)
{
    // Two entries must stay out of the index: the widget without a name attribute, and the element
    // named "ok" that has another tag. The nested "cancel" must be found at its depth.
    auto document = LoadText("<ui><widget name=\"ok\" n=\"1\"/><widget n=\"unnamed\"/>"
                             "<frame><widget name=\"cancel\" n=\"2\"/></frame><widget name=\"ok\" n=\"3\"/>"
                             "<other name=\"ok\"/></ui>");
    ASSERT_TRUE(document);
    {
        // The inner block ends the index before the document is examined again. Lists and elements
        // taken from the index must not be used after it.
        const XML::NamedElementIndex index(document.get(), "widget");
        std::string n;
        ASSERT_TRUE(index.GetFirst("ok"));
        index.GetFirst("ok")->GetAttribute("n", n);
        EXPECT_EQ(n, "1");
        // A repeated name keeps all its elements instead of the last one replacing the others.
        // Here "ok" gives the widgets numbered 1 and 3, and GetFirst returns the earlier.
        const XML::ElementList& oks = index.GetAll("ok");
        ASSERT_EQ(oks.size(), 2u);
        oks[1]->GetAttribute("n", n);
        EXPECT_EQ(n, "3");
        EXPECT_EQ(index.GetFirst("missing"), nullptr);
        EXPECT_TRUE(index.GetAll("missing").empty());
        // Names come out sorted and without repeats, unlike the lists of elements, which follow
        // document order.
        EXPECT_EQ(index.GetNames(), (std::vector<std::string>{"cancel", "ok"}));
    }
    // The index took the document's elements with it; the document object stays.
    EXPECT_EQ(document->GetRoot(), nullptr);
    EXPECT_EQ(document->GetName(), "BIN XML from memory");
}

TEST(XMLHelpersTest, IndexOverTheDomForm)
{
    const std::string text = "<ui><widget name=\"b\"/><widget name=\"a\"/></ui>";
    std::unique_ptr<XML::XMLDocument> document(XML::XMLDocument::ParseBufferWithoutStylesheet(text.data(), text.size()));
    ASSERT_TRUE(document);
    TST::LogCapture capture;
    {
        const XML::NamedElementIndex index(document.get(), "widget");
        EXPECT_EQ(index.GetNames(), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(XML::GetName(index.GetFirst("a")), "widget");
    }
    // Destroying the index releases the whole document, its DOM included.
    bool released = false;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The address after it varies from run to run.
    for (const TST::LogEntry& entry : capture.Entries())
        released = released || entry.message.rfind("Releasing XML XML from memory 0x", 0) == 0;
    EXPECT_TRUE(released);
}

TEST(XMLHelpersTest, IndexOfNoDocumentIsEmpty)
{
    // A null document is accepted, and the destructor has to cope with it too when the test ends.
    const XML::NamedElementIndex index(nullptr, "widget");
    EXPECT_TRUE(index.GetNames().empty());
    EXPECT_EQ(index.GetFirst("x"), nullptr);
    EXPECT_TRUE(index.GetAll("x").empty());
}

TEST(XMLHelpersTest, DomExceptionMessageIsUtf8)
{
    const std::unique_ptr<XML::XMLDocument> document(XML::XMLDocument::CreateDocument("r", "r"));
    ASSERT_TRUE(document);
    try {
        // The name starts with a digit, so the DOM throws. The u prefix gives the UTF-16
        // characters that Xerces expects.
        document->GetDom()->createElement(u"1 bad");
        // Without this line, a DOM that accepted the name would let the test pass with nothing
        // checked.
        FAIL() << "the DOM accepted an invalid name";
    } catch (const xercesc::DOMException& exception) {
        const std::string message = XML::GetDomExceptionMessage(exception);
        EXPECT_FALSE(message.empty());
        EXPECT_NE(message.find("character"), std::string::npos) << message;
    }
}
