/*
 * Checks documents in DOM form from creation to release: parsing from files and buffers, walking
 * and searching elements, typed reads and writes, saving, and the log lines left behind. Text
 * enters through ParseText or a file in a temporary directory, and elements are then reached from
 * the document's root. Elements are plain pointers registered with their document, so they are
 * usable only until it is released. Failures show as null or false together with a logged message,
 * which is why a capture has to exist before the call whose messages are checked.
 */
#include "library/dev/src/xml/XMLDocument.h"

#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// The length is passed explicitly, so the parser does not depend on a terminating zero. The caller
// owns the result, and text that does not parse gives null, so tests assert the pointer before
// using it.
std::unique_ptr<XML::XMLDocument> ParseText(const std::string& text)
{
    return std::unique_ptr<XML::XMLDocument>(XML::XMLDocument::ParseBufferWithoutStylesheet(text.data(), text.size()));
}

// Needed to build the expected parse error, which quotes the working directory of the process.
std::string CurrentPath()
{
    return boost::filesystem::current_path().string();
}

// Messages of the captured lines that start with prefix.
std::vector<std::string> MessagesStartingWith(const TST::LogCapture& capture, const std::string& prefix)
{
    std::vector<std::string> found;
    // Comparing at most prefix.size() characters from position 0 is also valid for a shorter
    // message, which simply compares unequal. Matches keep the order in which they were logged.
    for (const TST::LogEntry& entry : capture.Entries())
        if (entry.message.compare(0, prefix.size(), prefix) == 0)
            found.push_back(entry.message);
    return found;
}

} // namespace

TEST(XMLDocumentTest, ParsedFileIsNamedAfterItsPathAndReadsAsUtf8)
{
    TST::TempDir dir;
    // The last literal is split before "ber" because a hex escape takes every hex digit that
    // follows it. Unsplit, b and e would be read as part of the escape.
    const std::string path =
        dir.WriteFile("caf\xC3\xA9/screen.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<screen version=\"3\" title=\"Caf\xC3\xA9\"><label>\xC3\xBC""ber</label></screen>");
    const std::unique_ptr<XML::XMLDocument> document(XML::XMLDocument::ParseDocumentWithoutStyleSheet(path));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->GetName(), "XML " + path);

    XML::Element* const root = document->GetRoot();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetName(), "screen");
    EXPECT_TRUE(root->IsNamed("screen"));
    EXPECT_FALSE(root->IsNamed("Screen"));
    std::string value;
    EXPECT_TRUE(root->GetAttribute("title", value));
    EXPECT_EQ(value, "Caf\xC3\xA9");
    EXPECT_TRUE(root->HasAttribute("version"));
    EXPECT_FALSE(root->HasAttribute("missing"));
    EXPECT_EQ(root->FindChild("label")->GetText(), "\xC3\xBC""ber");
    // In the DOM the parent of the root is the document node. GetParent reports elements only, so
    // the answer here is null.
    EXPECT_EQ(root->GetParent(), nullptr);
}

TEST(XMLDocumentTest, TextIsTheFirstCharacterDataBeforeAnyChildElement)
{
    // The expected text also decides the expected return value: an empty string means that the
    // reading overload returns false and leaves its argument alone.
    struct Row
    {
        const char* xml;
        const char* text;
    };
    // Comments and processing instructions before the text are skipped, but a child element ends
    // the search. Neighbouring pieces are not joined: a CDATA section followed by "tail" gives the
    // section's content only.
    const Row rows[] = {
        {"<r/>", ""},
        {"<r>first<e/>second</r>", "first"},
        {"<r><e/>text</r>", ""},
        {"<r><!--note-->text</r>", "text"},
        {"<r><?pi data?>text</r>", "text"},
        {"<r><![CDATA[<raw>]]>tail</r>", "<raw>"},
        {"<r>a &amp; b</r>", "a & b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xml);
        const auto document = ParseText(row.xml);
        ASSERT_TRUE(document);
        XML::Element* const root = document->GetRoot();
        EXPECT_EQ(root->GetText(), row.text);
        std::string text = "untouched";
        // For the empty element this expects false and "untouched". For the second row it expects
        // true and "first".
        EXPECT_EQ(root->GetText(text), *row.text != '\0');
        EXPECT_EQ(text, *row.text ? row.text : "untouched");
        // An element is never itself character data.
        std::string value = "stale";
        EXPECT_FALSE(root->GetValue(value));
        // Unlike GetText, a failing GetValue clears its argument, so "stale" becomes empty.
        EXPECT_EQ(value, "");
    }
}

TEST(XMLDocumentTest, BooleansReadOnlyFromExactTrueAndFalse)
{
    const auto document = ParseText("<r yes=\"true\" no=\"false\" capital=\"True\" one=\"1\"><t>false</t><u>TRUE</u></r>");
    ASSERT_TRUE(document);
    XML::Element* const root = document->GetRoot();
    // Starting from false, the first read has to change the value to true and the second has to
    // change it back, so both writes are visible.
    bool value = false;
    EXPECT_TRUE(root->GetAttribute("yes", value));
    EXPECT_TRUE(value);
    EXPECT_TRUE(root->GetAttribute("no", value));
    EXPECT_FALSE(value);
    // Set to true so that a refused read which wrote false anyway would be noticed after the three
    // calls below.
    value = true;
    EXPECT_FALSE(root->GetAttribute("capital", value));
    EXPECT_FALSE(root->GetAttribute("one", value));
    EXPECT_FALSE(root->GetAttribute("missing", value));
    EXPECT_TRUE(value);

    EXPECT_TRUE(root->FindChild("t")->GetText(value));
    EXPECT_FALSE(value);
    value = true;
    EXPECT_FALSE(root->FindChild("u")->GetText(value));
    EXPECT_TRUE(value);
}

TEST(XMLDocumentTest, SiblingAndChildSearchesByTag)
{
    // Text comes before the first element and a comment stands between two others, so element
    // navigation has to step over both kinds of node.
    const auto document = ParseText("<r>text<a id=\"1\"/><!--c--><b/><a id=\"2\"/></r>");
    ASSERT_TRUE(document);
    XML::Element* const root = document->GetRoot();

    XML::Element* const first = root->GetFirstChild();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetName(), "a");
    std::string id;
    ASSERT_TRUE(root->FindChild("a")->GetAttribute("id", id));
    EXPECT_EQ(id, "1");
    EXPECT_EQ(root->FindChild("b")->GetName(), "b");
    // The only c in the text is the content of a comment, which a search by tag does not match.
    EXPECT_EQ(root->FindChild("c"), nullptr);

    // The search starts after the element itself. From the a with id 1 it passes the comment and
    // b, and stops at the a with id 2.
    XML::Element* const second = first->FindNextSibling("a");
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->GetAttribute("id", id));
    EXPECT_EQ(id, "2");
    EXPECT_EQ(second->GetNextSibling(), nullptr);
    EXPECT_EQ(second->FindNextSibling("a"), nullptr);
    EXPECT_EQ(second->GetParent()->GetName(), "r");
    EXPECT_EQ(second->GetFirstChild(), nullptr);
}

TEST(XMLDocumentTest, EveryNavigationMakesANewRegisteredObject)
{
    TST::LogCapture capture;
    auto document = ParseText("<r><a/></r>");
    ASSERT_TRUE(document);
    XML::Element* const once = document->GetRoot()->GetFirstChild();
    XML::Element* const twice = document->GetRoot()->GetFirstChild();
    // Both pointers stand for the same a element, so comparing pointers cannot tell whether two
    // lookups reached the same node.
    EXPECT_NE(once, twice);
    EXPECT_TRUE(once->IsNamed("a"));
    EXPECT_TRUE(twice->IsNamed("a"));

    capture.Clear();
    document->Release();
    // The count of 3 fits one root object, shared by both GetRoot calls, plus the two objects made
    // for the a element. The prefix stops before the address, which differs from run to run.
    const std::vector<std::string> deleting = MessagesStartingWith(capture, "Deleting 3 nodes registered in document XML from memory (0x");
    ASSERT_EQ(deleting.size(), 1u);
    EXPECT_EQ(deleting[0].back(), ' ');
    // The registered objects are gone by now, so once and twice must not be used after Release,
    // although the document object itself can still be asked.
    EXPECT_EQ(document->GetRoot(), nullptr);
}

TEST(XMLDocumentTest, ReleaseLogsTheDomOnceThenAnEmptyDocument)
{
    TST::LogCapture capture;
    auto document = ParseText("<r/>");
    ASSERT_TRUE(document);
    ASSERT_EQ(MessagesStartingWith(capture, "Creating XML from memory 0x").size(), 1u);

    document->Release();
    // The doubled word is no slip: the message says "Releasing XML" and then gives the document's
    // name, which is itself "XML from memory".
    EXPECT_EQ(MessagesStartingWith(capture, "Releasing XML XML from memory 0x").size(), 1u);
    // A second Release is allowed. It finds no DOM and logs the "empty" form, which does not match
    // the prefix counted above.
    document->Release();
    EXPECT_EQ(MessagesStartingWith(capture, "Releasing empty XML XML from memory 0x").size(), 1u);
    // The capture is not cleared in this test, so each count covers the whole life of the
    // document, and the destructor's line must appear exactly once.
    document.reset();
    EXPECT_EQ(MessagesStartingWith(capture, "Deleting XML from memory 0x").size(), 1u);
}

TEST(XMLDocumentTest, AttributesIterateUntilInvalidThenGiveEmptyPairs)
{
    const auto document = ParseText("<r first=\"1\" second=\"2\"/>");
    ASSERT_TRUE(document);
    // The caller owns the iterator, unlike elements, which belong to the document. Declared after
    // the document, it is also destroyed before it.
    const std::unique_ptr<XML::AttributeIterator> attributes(document->GetRoot()->CreateAttributeIterator());
    std::vector<std::pair<std::string, std::string>> seen;
    for (; attributes->IsValid(); attributes->Next())
        seen.push_back(attributes->Get());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(std::string("first"), std::string("1")));
    EXPECT_EQ(seen[1], std::make_pair(std::string("second"), std::string("2")));
    // Reading past the last attribute is defined and gives two empty strings. An empty name
    // therefore marks the end as well as IsValid does.
    EXPECT_EQ(attributes->Get(), std::make_pair(std::string(), std::string()));
}

TEST(XMLDocumentTest, ElementsByTagNameInDocumentOrder)
{
    // The numbers follow the order of the start tags. The root counts as a match with 0, and the
    // nested 2 comes before the later sibling 3, so each number equals its index in the list.
    auto document = ParseText("<item n=\"0\"><item n=\"1\"><item n=\"2\"/></item><other/><item n=\"3\"/></item>");
    ASSERT_TRUE(document);
    XML::ElementList items;
    document->GetElementsByTagName(items, "item");
    ASSERT_EQ(items.size(), 4u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::string n;
        ASSERT_TRUE(items[i]->GetAttribute("n", n));
        EXPECT_EQ(n, std::to_string(i));
    }
    XML::ElementList none;
    document->GetElementsByTagName(none, "absent");
    EXPECT_TRUE(none.empty());
}

TEST(XMLDocumentTest, CreatedDocumentIsWrittenSavedAndReadBack)
{
    TST::TempDir dir;
    // The first argument names the root element and the second only names the document. The place
    // to write to is given to Save.
    const std::unique_ptr<XML::XMLDocument> document(XML::XMLDocument::CreateDocument("options", "DisplayOptions.xml"));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->GetName(), "XML DisplayOptions.xml");
    XML::Element* const root = document->GetRoot();
    root->SetAttribute("version", "2");
    root->SetAttribute("windowed", true);
    root->AppendComment("written by the client");
    XML::Element* const width = root->AddChild("width");
    ASSERT_TRUE(width);
    width->SetText("1024");
    // The boolean is stored as the word "false", which the text read at the end of the test
    // confirms.
    root->AddChild("vsync")->SetText(false);

    const std::string xml = root->GetXml();
    EXPECT_NE(xml.find("version=\"2\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("windowed=\"true\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<!--written by the client-->"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<width>1024</width>"), std::string::npos) << xml;
    EXPECT_EQ(root->GetXmlText(), xml);

    const std::string path = dir.Join("saved.xml");
    ASSERT_TRUE(document->Save(path));
    const std::string saved = dir.ReadFile("saved.xml");
    // The saved file starts with a three-byte UTF-8 byte-order mark. Parsing it again below shows
    // that the reader accepts its own output, mark included.
    EXPECT_EQ(saved.compare(0, 3, "\xEF\xBB\xBF"), 0) << "byte-order mark";

    const std::unique_ptr<XML::XMLDocument> again(XML::XMLDocument::ParseDocumentWithoutStyleSheet(path));
    ASSERT_TRUE(again);
    std::string value;
    ASSERT_TRUE(again->GetRoot()->GetAttribute("version", value));
    EXPECT_EQ(value, "2");
    EXPECT_EQ(again->GetRoot()->FindChild("width")->GetText(), "1024");
    EXPECT_EQ(again->GetRoot()->FindChild("vsync")->GetText(), "false");
}

TEST(XMLDocumentTest, SaveToAnUnwritablePlaceFails)
{
    TST::TempDir dir;
    TST::LogCapture capture;
    const std::unique_ptr<XML::XMLDocument> document(XML::XMLDocument::CreateDocument("r", "r"));
    ASSERT_TRUE(document);
    // The parent directories do not exist. Save does not create them, but returns false and logs
    // the path.
    const std::string path = dir.Join("no/such/dir/out.xml");
    EXPECT_FALSE(document->Save(path));
    EXPECT_TRUE(capture.Contains("Unable to save XML file: " + path, "ERROR", "Quarrow.XML"));
}

TEST(XMLDocumentTest, NamesTheDomRefusesAreLoggedNotThrown)
{
    TST::LogCapture capture;
    const std::unique_ptr<XML::XMLDocument> document(XML::XMLDocument::CreateDocument("r", "r"));
    ASSERT_TRUE(document);
    XML::Element* const root = document->GetRoot();
    // An XML name can neither start with a digit nor contain a space. The null result has to be
    // checked before the child is used.
    EXPECT_EQ(root->AddChild("1 bad"), nullptr);
    // SetAttribute returns nothing, so a refusal shows only in the log and in the attribute
    // staying absent.
    root->SetAttribute("bad name", "x");
    EXPECT_FALSE(root->HasAttribute("bad name"));
    EXPECT_EQ(MessagesStartingWith(capture, "Cannot add child 1 bad: ").size(), 1u);
    EXPECT_EQ(MessagesStartingWith(capture, "Cannot set attribute bad name: ").size(), 1u);
    // A refused root name gives no document at all, rather than one without a root.
    EXPECT_EQ(XML::XMLDocument::CreateDocument("<no>", "x"), nullptr);
}

TEST(XMLDocumentTest, WrittenTextRoundTripsAsUtf8AndOtherBytesAsLatin1)
{
    struct Row
    {
        const char* written;
        const char* read;
    };
    // Bytes that form valid UTF-8 come back unchanged, and otherwise each byte is taken as one
    // Latin-1 character. E9 followed by t is not a valid sequence, so E9 becomes code point
    // U+00E9, which is C3 A9 in UTF-8. In the last row E2 82 lacks its third byte and turns into
    // C3 A2 and C2 82.
    const Row rows[] = {
        {"plain", "plain"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"\xE2\x82\xAC 5", "\xE2\x82\xAC 5"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
        // Overlong, surrogate and truncated forms are not UTF-8.
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
        {"a\xE2\x82", "a\xC3\xA2\xC2\x82"},
    };
    const std::unique_ptr<XML::XMLDocument> document(XML::XMLDocument::CreateDocument("r", "r"));
    ASSERT_TRUE(document);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.written);
        // One element serves all rows. GetText returns the first character data, so if SetText
        // appended instead of replacing, the text of the first row would show up again.
        document->GetRoot()->SetText(std::string(row.written));
        EXPECT_EQ(document->GetRoot()->GetText(), row.read);
        document->GetRoot()->SetAttribute("a", std::string(row.written));
        std::string value;
        EXPECT_TRUE(document->GetRoot()->GetAttribute("a", value));
        EXPECT_EQ(value, row.read);
    }
}

TEST(XMLDocumentTest, MalformedFileIsReportedWithItsPositionAndGivesNull)
{
    TST::TempDir dir;
    const std::string path = dir.WriteFile("broken.xml", "<a><b></a>");
    TST::LogCapture capture;
    EXPECT_EQ(XML::XMLDocument::ParseDocumentWithoutStyleSheet(path), nullptr);
    // The position is line and column. The start tags fill columns 1 to 6 and the two characters
    // that open the end tag fill 7 and 8, so the wrong name a stands at column 9.
    EXPECT_TRUE(capture.Contains("In " + path + "(1,9) (with current path=" + CurrentPath() + "), expected end of tag 'b'",
                                 "FATAL", "Quarrow.XML"))
        << capture.Dump();
    EXPECT_TRUE(capture.Contains("Unable to load XML file: " + path, "ERROR", "Quarrow.XML"));

    capture.Clear();
    // A missing file ends like a malformed one, with null and the same ERROR message, so callers
    // need only one check.
    EXPECT_EQ(XML::XMLDocument::ParseDocumentWithoutStyleSheet(dir.Join("missing.xml")), nullptr);
    EXPECT_TRUE(capture.Contains("Unable to load XML file: " + dir.Join("missing.xml"), "ERROR"));
}

TEST(XMLDocumentTest, MalformedOrEmptyBufferGivesNull)
{
    TST::LogCapture capture;
    // These are a mismatched end tag, no input, an unclosed root, a UTF-16 byte-order mark
    // followed by half a code unit, and two root elements.
    for (const std::string text : {"<a><b></a>", "", "<a>", "\xFF\xFE<", "<a/><b/>"}) {
        SCOPED_TRACE(text);
        capture.Clear();
        EXPECT_EQ(ParseText(text), nullptr);
        EXPECT_TRUE(capture.Contains("Unable to load XML buffer", "ERROR", "Quarrow.XML"));
    }
    EXPECT_EQ(XML::XMLDocument::ParseBufferWithoutStylesheet(nullptr, 0), nullptr);
}

TEST(XMLDocumentTest, DefaultParsingOptionsAreResetOnEveryCall)
{
    XML::ParsingOptions* const options = XML::ParsingOptions::GetDefault();
    options->flag = true;
    // The second call returns the same object and has reset it meanwhile. Options therefore have
    // to be set after the last GetDefault call, since any further call undoes them for everyone
    // holding the pointer.
    EXPECT_EQ(XML::ParsingOptions::GetDefault(), options);
    EXPECT_FALSE(options->flag);
}

TEST(XMLDocumentTest, TreesTooDeepToWriteAreRefusedNotCrashed)
{
    TST::TempDir dir;
    TST::LogCapture capture;
    const std::unique_ptr<XML::XMLDocument> document(XML::XMLDocument::CreateDocument("d", "deep"));
    ASSERT_TRUE(document);
    XML::Element* element = document->GetRoot();
    XML::Element* atLimit = nullptr;
    // The root is level 0 and the last element is level 299999. The element kept at level 290000
    // thus heads a chain of exactly 10000 elements, which is the largest depth accepted.
    for (int level = 1; level < 300000; ++level) {
        element = element->AddChild("d");
        ASSERT_TRUE(element);
        // 10000 levels from here down to the bottom: still writable.
        if (level == 300000 - 10000)
            atLimit = element;
    }
    const std::string path = dir.Join("deep.xml");
    EXPECT_FALSE(document->Save(path));
    EXPECT_TRUE(capture.Contains("Elements of XML deep nested deeper than 10000: refused", "ERROR", "Quarrow.XML"))
        << capture.Dump();
    EXPECT_TRUE(capture.Contains("Unable to save XML file: " + path, "ERROR"));
    // A refused element gives an empty string, not text cut off at the limit, so callers can tell
    // it from real output.
    EXPECT_EQ(document->GetRoot()->GetXml(), "");
    EXPECT_EQ(document->GetRoot()->GetXmlText(), "");
    EXPECT_TRUE(capture.Contains("Elements of element d nested deeper than 10000: refused", "ERROR"));
    ASSERT_TRUE(atLimit);
    // Depth is counted from the element being written, not from the document's root, so this one
    // is written although it lies 290000 levels down.
    EXPECT_NE(atLimit->GetXml().find("<d><d>"), std::string::npos);
}
