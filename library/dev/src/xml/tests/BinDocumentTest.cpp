/*
 * Loads small inline documents through the different loaders and the converter, then checks the
 * resulting tree, its string table and the lines logged on the way. A LogCapture is set up before
 * the call under test, and its entries are filtered by prefix or counted afterwards. Where two
 * routes must agree, Describe and Messages turn a document or a log into a list of strings, so
 * that one comparison covers everything and a failure shows the differing line.
 */
#include "library/dev/src/xml/BinDocument.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#if LUMEN_USE_GC
#include <gc/gc.h>
#endif

#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/xml/FinalizableDocument.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/xml/XMLDocument.h"
#include "library/dev/src/xml/XMLToBinConverter.h"

namespace {

// The loader returns a raw pointer that the caller owns. A failed load gives an empty unique_ptr,
// which the tests check before using the document.
std::unique_ptr<XML::Document> LoadText(const std::string& text)
{
    return std::unique_ptr<XML::Document>(XML::LoadXmlBuffer(text.data(), text.size()));
}

std::vector<std::string> MessagesStartingWith(const TST::LogCapture& capture, const std::string& prefix)
{
    std::vector<std::string> found;
    // A message shorter than the prefix does not match. Matching by prefix lets tests stop at
    // "0x", since the address that follows differs from run to run.
    for (const TST::LogEntry& entry : capture.Entries())
        if (entry.message.compare(0, prefix.size(), prefix) == 0)
            found.push_back(entry.message);
    return found;
}

// The figure of the last "Total load time: XML %fms" line.
double LastTotalLoadTime(const TST::LogCapture& capture)
{
    const std::vector<std::string> totals = MessagesStartingWith(capture, "Total load time: XML ");
    if (totals.empty())
        return -1.0;
    // Parsing starts just behind the prefix and stops at the first character that is not part of a
    // number, here the unit.
    return std::strtod(totals.back().c_str() + std::string("Total load time: XML ").size(), nullptr);
}

} // namespace

TEST(BinDocumentTest, LoadedFileIsNamedBinXmlAndItsPathAndLogsItsTime)
{
    TST::TempDir dir;
    const std::string path = dir.WriteFile("Agents.xml", "<agents><agent name=\"a\"/></agents>");
    TST::LogCapture capture;
    const std::unique_ptr<XML::Document> document(XML::LoadXmlOrBinaryFile(path));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->GetName(), "BIN XML " + path);
    EXPECT_NE(dynamic_cast<XML::BinDocument*>(document.get()), nullptr);

    // One creation line is expected, not merely some: a second one would mean that the load built
    // the document twice.
    EXPECT_EQ(MessagesStartingWith(capture, "Creating BIN XML " + path + " 0x").size(), 1u);
    const std::vector<std::string> loaded = MessagesStartingWith(capture, "Loaded " + path + " in ");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].substr(loaded[0].size() - 2), "ms");
    EXPECT_GE(LastTotalLoadTime(capture), 0.0);
    // The compact form is built from the parse itself: no parsed tree is made.
    EXPECT_TRUE(MessagesStartingWith(capture, "Creating XML " + path + " 0x").empty());
}

TEST(BinDocumentTest, FailedLoadLeavesNoDocumentBehind)
{
    TST::TempDir dir;
    // The end tag of a closes while b is still open, which makes the text malformed.
    const std::string path = dir.WriteFile("broken.xml", "<a><b></a>");
    TST::LogCapture capture;
    EXPECT_EQ(XML::LoadXmlOrBinaryFile(path), nullptr);
    EXPECT_TRUE(MessagesStartingWith(capture, "Creating BIN XML " + path).empty()) << capture.Dump();
    EXPECT_TRUE(MessagesStartingWith(capture, "Deleting BIN XML " + path).empty());
    // The time line is written for a failed load too, so "Loaded" in the log does not mean that a
    // document came back.
    EXPECT_EQ(MessagesStartingWith(capture, "Loaded " + path + " in ").size(), 1u);
}

TEST(BinDocumentTest, TreeAttributesAndTextsSurviveConversion)
{
    // The word between the two sub elements belongs to root but follows a child, while "inner" is
    // the second sub's own leading text. The checks below tell the two cases apart.
    const auto document = LoadText("<level name=\"city\" lit=\"true\">"
                                   "<sub file=\"a.wld\"/>text<sub file=\"b.wld\">inner</sub><cam/></level>");
    ASSERT_TRUE(document);
    XML::Element* const root = document->GetRoot();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetName(), "level");
    EXPECT_TRUE(root->IsNamed("level"));
    std::string value;
    EXPECT_TRUE(root->GetAttribute("name", value));
    EXPECT_EQ(value, "city");
    bool lit = false;
    EXPECT_TRUE(root->GetAttribute("lit", lit));
    EXPECT_TRUE(lit);
    // Text after a child element is not the element's text.
    EXPECT_EQ(root->GetText(), "");

    XML::Element* const first = root->GetFirstChild();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetParent(), root);
    XML::Element* const second = first->GetNextSibling();
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->GetAttribute("file", value));
    EXPECT_EQ(value, "b.wld");
    EXPECT_EQ(second->GetText(), "inner");
    // The search begins behind the element it is called on, and cam is the very next sibling, so
    // both calls must give the same object.
    EXPECT_EQ(second->FindNextSibling("cam"), second->GetNextSibling());
    EXPECT_EQ(second->GetNextSibling()->GetNextSibling(), nullptr);
    EXPECT_EQ(root->GetNextSibling(), nullptr);
    EXPECT_EQ(root->GetParent(), nullptr);
    // Navigating again gives the same objects: nothing new is made.
    EXPECT_EQ(root->GetFirstChild(), first);
    EXPECT_EQ(root->FindChild("cam"), second->GetNextSibling());
}

TEST(BinDocumentTest, TextSymbolZeroMeansNoText)
{
    const auto document = LoadText("<r><empty/><full>x</full><mixed>first<e/>second</mixed></r>");
    ASSERT_TRUE(document);
    // The cast reaches HasText and GetValue, which the test calls on BinElement and which tell a
    // missing text from a present one.
    auto* const empty = static_cast<XML::BinElement*>(document->GetRoot()->FindChild("empty"));
    EXPECT_FALSE(empty->HasText());
    EXPECT_EQ(empty->GetText(), "");
    // A recognisable value shows that a failed GetValue leaves its output alone instead of
    // clearing it.
    std::string value = "untouched";
    EXPECT_FALSE(empty->GetValue(value));
    EXPECT_EQ(value, "untouched");
    EXPECT_FALSE(empty->GetText(value));

    auto* const full = static_cast<XML::BinElement*>(document->GetRoot()->FindChild("full"));
    EXPECT_TRUE(full->HasText());
    EXPECT_TRUE(full->GetValue(value));
    EXPECT_EQ(value, "x");
    // The text ends at the first child element: "first" is kept and "second", behind e, is not
    // part of it.
    EXPECT_EQ(document->GetRoot()->FindChild("mixed")->GetText(), "first");
}

TEST(BinDocumentTest, LookupsOfUnknownNamesDifferInWhetherTheyGrowTheTable)
{
    const auto document = LoadText("<r a=\"1\"/>");
    ASSERT_TRUE(document);
    auto* const bin = static_cast<XML::BinDocument*>(document.get());
    XML::Element* const root = bin->GetRoot();
    // This must come before the GetAttribute call below. HasAttribute looks the name up without
    // adding it, whereas GetAttribute interns it, after which the table would contain "nowhere" in
    // either case.
    EXPECT_FALSE(root->HasAttribute("nowhere"));
    EXPECT_FALSE(bin->GetStringTable().Contains("nowhere"));
    std::string value = "untouched";
    EXPECT_FALSE(root->GetAttribute("nowhere", value));
    EXPECT_EQ(value, "untouched");
    EXPECT_TRUE(bin->GetStringTable().Contains("nowhere"));
    EXPECT_TRUE(root->HasAttribute("a"));
    // Only names: a value is not an attribute name.
    EXPECT_FALSE(root->HasAttribute("1"));
}

TEST(BinDocumentTest, StringsAreInternedChildrenFirstAndShared)
{
    const auto document = LoadText("<root><x b=\"1\"/><y a=\"2\" b=\"3\">1</y></root>");
    ASSERT_TRUE(document);
    const SYS::StringIndexer& strings = static_cast<XML::BinDocument*>(document.get())->GetStringTable();
    // Entry 0 is the empty string. Then x adds b, 1 and x, and y adds a, 2, 3 and y, reusing b and
    // taking entry 2 for its text "1". The root comes last because its children are finished
    // first.
    const std::vector<std::string> expected{"", "b", "1", "x", "a", "2", "3", "y", "root"};
    EXPECT_EQ(strings.GetStrings(), expected);

    // Attributes come in name-symbol order: b was met before a.
    XML::Element* const y = document->GetRoot()->FindChild("y");
    const std::unique_ptr<XML::AttributeIterator> attributes(y->CreateAttributeIterator());
    std::vector<std::pair<std::string, std::string>> seen;
    for (; attributes->IsValid(); attributes->Next())
        seen.push_back(attributes->Get());
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{{"b", "3"}, {"a", "2"}}));
    // Stepping past the end must be harmless: the iterator stays invalid and Get answers with a
    // pair of empty strings.
    attributes->Next();
    EXPECT_FALSE(attributes->IsValid());
    EXPECT_EQ(attributes->Get(), std::make_pair(std::string(), std::string()));
}

TEST(BinDocumentTest, ElementsByTagNameArePreOrderFromTheRoot)
{
    // The ids number the n elements in pre-order, so each id must equal its position in the
    // result. The last one sits below an m, which proves that the search descends through elements
    // of other names.
    const auto document = LoadText("<n id=\"0\"><n id=\"1\"><n id=\"2\"/></n><m><n id=\"3\"/></m></n>");
    ASSERT_TRUE(document);
    XML::ElementList found;
    document->GetElementsByTagName(found, "n");
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0], document->GetRoot());
    for (std::size_t i = 0; i < found.size(); ++i) {
        std::string id;
        ASSERT_TRUE(found[i]->GetAttribute("id", id));
        EXPECT_EQ(id, std::to_string(i));
    }
}

TEST(BinDocumentTest, WritesAreIgnored)
{
    const auto document = LoadText("<r a=\"1\">t</r>");
    ASSERT_TRUE(document);
    XML::Element* const root = document->GetRoot();
    // The calls cover an existing attribute, a new one, the text, a comment and a child. The
    // compact form accepts them without an error, so a caller learns of the refusal just from
    // AddChild, which returns null.
    root->SetAttribute("a", "2");
    root->SetAttribute("b", true);
    root->SetText("changed");
    root->AppendComment("c");
    EXPECT_EQ(root->AddChild("child"), nullptr);
    std::string value;
    root->GetAttribute("a", value);
    EXPECT_EQ(value, "1");
    EXPECT_FALSE(root->HasAttribute("b"));
    EXPECT_EQ(root->GetText(), "t");
    EXPECT_EQ(root->GetFirstChild(), nullptr);
    // Serialising gives empty strings as well: the compact form does not write itself out as XML.
    EXPECT_EQ(root->GetXml(), "");
    EXPECT_EQ(root->GetXmlText(), "");
}

TEST(BinDocumentTest, SaveFailsWithoutTouchingTheTarget)
{
    TST::TempDir dir;
    const auto document = LoadText("<r/>");
    ASSERT_TRUE(document);
    // The file already has content, so a Save that opened or truncated its target before failing
    // would be noticed by the comparison below.
    const std::string existing = dir.WriteFile("keep.xml", "<precious/>");
    TST::LogCapture capture;
    EXPECT_FALSE(document->Save(existing));
    EXPECT_EQ(dir.ReadFile("keep.xml"), "<precious/>");
    EXPECT_TRUE(capture.Contains("Unable to save XML file: " + existing, "ERROR", "Quarrow.XML"));

    const std::string absent = dir.Join("new.xml");
    EXPECT_FALSE(document->Save(absent));
    // Opening for reading does not create the file, so this tells whether the failed Save left one
    // behind.
    EXPECT_FALSE(std::ifstream(absent).good());
}

TEST(BinDocumentTest, ReleaseDeletesEveryElementAndForgetsTheRoot)
{
    auto document = LoadText("<r><a/><b/></r>");
    ASSERT_TRUE(document);
    TST::LogCapture capture;
    document->Release();
    // The three nodes are r, a and b; the count in the line comes from the elements registered in
    // the document.
    EXPECT_EQ(MessagesStartingWith(capture, "Deleting 3 nodes registered in document BIN XML from memory (0x").size(), 1u);
    // The document object outlives its elements. Asking it for the root or for a tag afterwards
    // must give null and an empty list, not pointers to deleted elements.
    EXPECT_EQ(document->GetRoot(), nullptr);
    XML::ElementList found;
    document->GetElementsByTagName(found, "a");
    EXPECT_TRUE(found.empty());
    // Starts the log afresh, so that the next check sees what the deletion of the document itself
    // writes.
    capture.Clear();
    document.reset();
    EXPECT_EQ(MessagesStartingWith(capture, "Deleting BIN XML from memory 0x").size(), 1u);
}

namespace {

// Builds depth elements inside each other with a text in the innermost: for 2 it gives two opening
// tags, "bottom" and two closing tags.
std::string Nested(int depth)
{
    std::string text;
    // A level takes 3 + 4 = 7 characters, so 8 per level also covers the 6 of "bottom" from a
    // depth of 6 on.
    text.reserve(depth * 8);
    for (int i = 0; i < depth; ++i)
        text += "<d>";
    text += "bottom";
    for (int i = 0; i < depth; ++i)
        text += "</d>";
    return text;
}

} // namespace

TEST(BinDocumentTest, DeepestAllowedNestingConvertsWithoutRecursion)
{
    // The greatest depth that is still accepted; the next test shows that 10001 is refused.
    const int depth = 10000;
    const auto document = LoadText(Nested(depth));
    ASSERT_TRUE(document);
    XML::ElementList all;
    document->GetElementsByTagName(all, "d");
    ASSERT_EQ(all.size(), static_cast<std::size_t>(depth));
    // The elements form a single chain, so the last one in pre-order is the innermost, the one
    // holding the text.
    EXPECT_EQ(all.back()->GetText(), "bottom");
    EXPECT_EQ(all.back()->GetFirstChild(), nullptr);

    // Converted from a DOM the same way.
    const std::string text = Nested(depth);
    const std::unique_ptr<XML::Document> converted(
        XML::XMLToBinConverter().ConvertAndRelease(XML::XMLDocument::ParseBufferWithoutStylesheet(text.data(), text.size())));
    ASSERT_TRUE(converted);
    // Equal tables in equal order show that both routes finish the elements in the same sequence,
    // from the innermost outwards, at this depth as well.
    EXPECT_EQ(static_cast<XML::BinDocument*>(converted.get())->GetStringTable().GetStrings(),
              static_cast<XML::BinDocument*>(document.get())->GetStringTable().GetStrings());
}

TEST(BinDocumentTest, DeeperDocumentsAreRefusedByEveryLoader)
{
    TST::TempDir dir;
    // The first depth is one past the limit, the second far beyond it. The capture is made anew
    // inside the loop, so the counts below hold for one depth.
    for (const int depth : {10001, 300000}) {
        SCOPED_TRACE(depth);
        const std::string text = Nested(depth);
        const std::string path = dir.WriteFile("deep.xml", text);
        TST::LogCapture capture;
        EXPECT_EQ(LoadText(text), nullptr);
        EXPECT_EQ(XML::LoadXmlOrBinaryFile(path), nullptr);
        EXPECT_EQ(XML::XMLDocument::ParseDocumentWithoutStyleSheet(path), nullptr);
        EXPECT_EQ(XML::XMLDocument::ParseBufferWithoutStylesheet(text.data(), text.size()), nullptr);
        EXPECT_EQ(XML::LoadXmlOrBinaryFile(path, XML::ParsingOptions::GetDefault()), nullptr);
        // Both depths report the same place because reading stops at the 10001st opening tag:
        // 10001 tags of 3 characters end at column 30003, and the position is the one after. The
        // count of 3 matches the three loads by path; the buffer loads do not name this file.
        EXPECT_EQ(capture.Count("In " + path + "(1,30004), elements nested deeper than 10000: document refused", "ERROR",
                                "Quarrow.XML"),
                  3)
            << capture.Dump();
        EXPECT_EQ(capture.Count("Unable to load XML file: " + path, "ERROR"), 2);
        EXPECT_EQ(capture.Count("Unable to load XML buffer", "ERROR"), 2);
    }
}

TEST(BinDocumentTest, EveryLoaderGivesNullOnAFailedParse)
{
    TST::TempDir dir;
    const std::string broken = dir.WriteFile("broken.xml", "<a><b></a>");
    const std::string text = "<a>";
    EXPECT_EQ(XML::LoadXmlOrBinaryFile(broken), nullptr);
    EXPECT_EQ(XML::LoadXmlOrBinaryFile(broken, XML::ParsingOptions::GetDefault()), nullptr);
    EXPECT_EQ(XML::LoadXmlWithParameters(broken, {}, XML::ParsingOptions::GetDefault()), nullptr);
    EXPECT_EQ(XML::LoadXmlBuffer(text.data(), text.size()), nullptr);
    // A null source is allowed, so the result of a failed parse can be handed on directly and
    // comes out as null again.
    EXPECT_EQ(XML::XMLToBinConverter().ConvertAndRelease(nullptr), nullptr);
}

TEST(BinDocumentTest, EveryLoaderByPathRefusesAFolderBeforeTheParser)
{
    TST::TempDir dir;
    const std::string folder = dir.MakeDir("inside");
    TST::LogCapture capture;
    EXPECT_EQ(XML::LoadXmlOrBinaryFile(folder), nullptr);
    EXPECT_EQ(XML::XMLToBinConverter().ParseFile(folder), nullptr);
    EXPECT_EQ(XML::XMLDocument::ParseDocumentWithoutStyleSheet(folder), nullptr);
    EXPECT_EQ(XML::LoadXmlOrBinaryFile(folder, XML::ParsingOptions::GetDefault()), nullptr);
    // One warning for each of the four calls above. The error line below is expected three times,
    // so not every route adds it to the warning.
    EXPECT_EQ(capture.Count(folder + " is a folder, not a document", "WARN"), 4) << capture.Dump();
    EXPECT_EQ(capture.Count("Unable to load XML file: " + folder, "ERROR"), 3) << capture.Dump();
}

TEST(BinDocumentTest, TimeOfAFailedLoadStillCounts)
{
    TST::LogCapture capture;
    std::vector<std::string> asked;
    // Stands in for a parser that takes 20 ms and then fails. It records the paths it is given, so
    // the two names need not exist as files.
    const XML::DocumentLoader slowFailure = [&asked](const std::string& path) -> XML::Document* {
        asked.push_back(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return nullptr;
    };
    EXPECT_EQ(XML::LoadXmlOrBinaryFile("first.xml", slowFailure), nullptr);
    const double before = LastTotalLoadTime(capture);
    EXPECT_EQ(XML::LoadXmlOrBinaryFile("second.xml", slowFailure), nullptr);
    const double after = LastTotalLoadTime(capture);
    EXPECT_EQ(asked, (std::vector<std::string>{"first.xml", "second.xml"}));
    EXPECT_GE(before, 20.0);
    // The total keeps growing over successive loads, so the second failure must add its own 20 ms.
    // Asking for 19 leaves a millisecond of slack in the difference between the two printed
    // figures.
    EXPECT_GE(after - before, 19.0);
}

TEST(BinDocumentTest, AnyDocumentFormConverts)
{
    // This source is built in memory rather than parsed, so the conversion cannot depend on
    // anything a parser leaves behind.
    const std::unique_ptr<XML::XMLDocument> source(XML::XMLDocument::CreateDocument("options", "made"));
    ASSERT_TRUE(source);
    source->GetRoot()->SetAttribute("v", "1");
    source->GetRoot()->AddChild("w")->SetText("800");
    const std::unique_ptr<XML::BinDocument> converted(XML::XMLToBinConverter().Convert(*source));
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->GetName(), "BIN XML made");
    EXPECT_EQ(converted->GetRoot()->FindChild("w")->GetText(), "800");
    // The source is untouched.
    EXPECT_EQ(source->GetRoot()->FindChild("w")->GetText(), "800");

    const std::unique_ptr<XML::BinDocument> twice(XML::XMLToBinConverter().Convert(*converted));
    // Each conversion puts "BIN " before the source's name, so converting a compact document again
    // doubles it. The attribute must still survive the second pass.
    EXPECT_EQ(twice->GetName(), "BIN BIN XML made");
    std::string v;
    EXPECT_TRUE(twice->GetRoot()->GetAttribute("v", v));
    EXPECT_EQ(v, "1");
}

TEST(BinDocumentTest, FinalizableDocumentDeletesItsDocument)
{
    TST::LogCapture capture;
    // The holder takes the raw pointer over from release(); deleting the holder must delete the
    // document, which the single log line shows.
    delete new XML::FinalizableDocument(LoadText("<r/>").release());
    EXPECT_EQ(MessagesStartingWith(capture, "Deleting BIN XML from memory 0x").size(), 1u);
}

#if LUMEN_USE_GC
namespace {

// Out of line, so that no pointer to the holders stays in the test's frame.
__attribute__((noinline)) void DropHolders(int count)
{
    // The pointers are dropped on purpose, so nothing but the collector can reach the holders
    // afterwards. The 4 is the length of the text.
    for (int i = 0; i < count; ++i)
        new XML::FinalizableDocument(XML::LoadXmlBuffer("<r/>", 4));
}

} // namespace

TEST(BinDocumentTest, UnreachableHolderIsFinalisedByTheCollector)
{
    TST::LogCapture capture;
    DropHolders(20);
    // A collection finds unreachable holders and the second call runs the finalizers that are due.
    // Several rounds give holders missed at first another chance.
    for (int round = 0; round < 5; ++round) {
        SYS::GarbageCollector::FullCollect();
        GC_invoke_finalizers();
    }
    // The collector is conservative: most holders, not necessarily all, are found.
    EXPECT_GE(MessagesStartingWith(capture, "Deleting BIN XML from memory 0x").size(), 10u) << capture.Dump();
}
#endif

namespace {

// Everything a client can see of a compact document, strings in table order.
std::vector<std::string> Describe(XML::BinDocument& document)
{
    // The string table goes first and a separator follows, so documents with equal trees but a
    // different interning order still compare as different.
    std::vector<std::string> lines = document.GetStringTable().GetStrings();
    lines.push_back("--");
    std::vector<const XML::BinElement*> pending;
    // A document without a root is described by its strings and the separator alone.
    if (const auto* const root = static_cast<const XML::BinElement*>(document.GetRoot()))
        pending.push_back(root);
    while (!pending.empty()) {
        const XML::BinElement* const element = pending.back();
        pending.pop_back();
        // The digit tells an element without text from one that has some: r with a="1", the text x
        // and no children becomes "r|1x|a=1|0".
        std::string line = element->GetName() + "|" + std::to_string(element->HasText()) + element->GetText();
        const std::unique_ptr<XML::AttributeIterator> attributes(element->CreateAttributeIterator());
        for (; attributes->IsValid(); attributes->Next())
            line += "|" + attributes->Get().first + "=" + attributes->Get().second;
        // Lines in pre-order together with child counts fix the shape of the tree; without the
        // count, a child and a sibling could look alike.
        line += "|" + std::to_string(element->GetChildren().size());
        lines.push_back(line);
        // Pushed in reverse because the stack is popped from the back, which keeps the lines in
        // document order.
        pending.insert(pending.end(), element->GetChildren().rbegin(), element->GetChildren().rend());
    }
    return lines;
}

std::vector<std::string> Messages(const TST::LogCapture& capture)
{
    std::vector<std::string> messages;
    // DEBUG and TRACE lines are left out; the others keep their level and order, so two routes can
    // be compared on what they report.
    for (const TST::LogEntry& entry : capture.Entries())
        if (entry.level != "DEBUG" && entry.level != "TRACE")
            messages.push_back(entry.level + " " + entry.message);
    return messages;
}

} // namespace

TEST(BinDocumentTest, ParsingStraightIntoTheCompactFormGivesWhatConvertingTheDomGives)
{
    // The inputs aim at places where parse events and a finished DOM could disagree: attribute
    // order, text split by CDATA, comments or entities, defaults from the document type, blanks
    // between elements, namespaces and characters beyond ASCII.
    const char* const documents[] = {
        "<r z=\"1\" b=\"2\" a=\"3\" B=\"4\" _=\"5\" aa=\"6\" a.=\"7\">x</r>",
        "<r>a &amp; b&#65;<![CDATA[c]]>d<e/>tail</r>",
        "<r><![CDATA[]]>after</r>",
        "<r><![CDATA[a]]><![CDATA[b]]>c</r>",
        "<r>x<![CDATA[a]]></r>",
        "<r><!--c-->text<?pi d?>more</r>",
        "<r>\n  <a/>\n  <b>t</b>\n</r>",
        "<!DOCTYPE r [<!ENTITY e \"ent<i a='1'>in</i>text\">]><r>ab&e;cd<k/></r>",
        "<!DOCTYPE r [<!ENTITY e \"X\">]><r a=\"&e;\">&e;after</r>",
        "<!DOCTYPE r [<!ENTITY e \"\">]><r>&e;abc</r>",
        "<!DOCTYPE r [<!ATTLIST r d CDATA \"def\" a CDATA \"x\"><!ELEMENT s (t)*>]><r z=\"1\" a=\"2\"><s> <t/> </s></r>",
        "<r xmlns:p=\"urn:p\" xmlns=\"urn:d\"><p:x p:y=\"1\"/></r>",
        "<r v=\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\">\xC3\xBC&#xD7FF;&#x10000;</r>",
        "<shared><a n=\"a\">a</a><a n=\"n\">shared</a><shared/></shared>",
    };
    for (const char* const text : documents) {
        SCOPED_TRACE(text);
        TST::LogCapture parsedCapture;
        const std::unique_ptr<XML::BinDocument> parsed(XML::XMLToBinConverter().ParseBuffer(text, std::strlen(text)));
        ASSERT_TRUE(parsed);
        TST::LogCapture convertedCapture;
        // A failed DOM parse would pass through here as null and be caught by the assertion below,
        // so the two descriptions are compared only when both documents exist.
        const std::unique_ptr<XML::BinDocument> converted(XML::XMLToBinConverter().ConvertAndRelease(
            XML::XMLDocument::ParseBufferWithoutStylesheet(text, std::strlen(text))));
        ASSERT_TRUE(converted);
        EXPECT_EQ(parsed->GetName(), converted->GetName());
        EXPECT_EQ(Describe(*parsed), Describe(*converted));
    }
}

TEST(BinDocumentTest, ParsingStraightIntoTheCompactFormReportsWhatTheDomParseReports)
{
    TST::TempDir dir;
    // Not every input here has to fail. The test asks that both routes agree on the outcome and on
    // the messages, and that there is at least one message.
    const char* const documents[] = {
        "<a><b></a>",
        "<a>",
        "",
        "<a/><b/>",
        "<!DOCTYPE r [<!ATTLIST r a CDATA \"x\"><!ATTLIST r a CDATA \"y\">]><r/>",
        "<r>&undeclared;</r>",
        "<?xml version=\"1.0\" encoding=\"bogus\"?><r/>",
        "<?xml version=\"1.A\"?><r/>",
    };
    for (const char* const text : documents) {
        SCOPED_TRACE(text);
        // Both routes read the same path, so messages that name the file and a position can be
        // compared word for word.
        const std::string path = dir.WriteFile("file.xml", text);
        TST::LogCapture parsedCapture;
        const std::unique_ptr<XML::BinDocument> parsed(XML::XMLToBinConverter().ParseFile(path));
        // Taken before the DOM parse starts, while the first capture holds the lines of the
        // straight parse alone.
        const std::vector<std::string> parsedMessages = Messages(parsedCapture);
        TST::LogCapture convertedCapture;
        const std::unique_ptr<XML::XMLDocument> dom(XML::XMLDocument::ParseDocumentWithoutStyleSheet(path));
        EXPECT_EQ(parsed != nullptr, dom != nullptr);
        EXPECT_EQ(parsedMessages, Messages(convertedCapture));
        // Two empty lists would also be equal; this keeps the comparison above from passing
        // without having compared anything.
        EXPECT_FALSE(parsedMessages.empty());
        const std::unique_ptr<XML::BinDocument> buffer(XML::XMLToBinConverter().ParseBuffer(text, std::strlen(text)));
        const std::unique_ptr<XML::XMLDocument> bufferDom(XML::XMLDocument::ParseBufferWithoutStylesheet(text, std::strlen(text)));
        // The same text from memory: here only the outcome is compared, not the messages.
        EXPECT_EQ(buffer != nullptr, bufferDom != nullptr);
    }
}

TEST(BinDocumentTest, BothLoadersRefuseADocumentTypeNamedWithoutAQualifiedName)
{
    // A qualified name has at most one colon with a non-empty part on each side. The three names
    // break this with an empty prefix, an empty local part and a second colon.
    for (const char* text : {"<!DOCTYPE :r []><r/>", "<!DOCTYPE r: []><r/>", "<!DOCTYPE a:b:c []><r/>"}) {
        SCOPED_TRACE(text);
        // Wrapped in a unique_ptr so that a document returned against expectation is freed and not
        // leaked by the failing check.
        EXPECT_EQ(std::unique_ptr<XML::BinDocument>(XML::XMLToBinConverter().ParseBuffer(text, std::strlen(text))),
                  nullptr);
        EXPECT_EQ(std::unique_ptr<XML::XMLDocument>(XML::XMLDocument::ParseBufferWithoutStylesheet(text, std::strlen(text))),
                  nullptr);
    }
    // The counterpart: a plain name and one with a prefix must still pass, so the refusals above
    // cannot come from document types in general.
    for (const char* text : {"<!DOCTYPE r []><r/>", "<!DOCTYPE a:r []><a:r/>"}) {
        SCOPED_TRACE(text);
        const std::unique_ptr<XML::BinDocument> parsed(XML::XMLToBinConverter().ParseBuffer(text, std::strlen(text)));
        const std::unique_ptr<XML::XMLDocument> dom(XML::XMLDocument::ParseBufferWithoutStylesheet(text, std::strlen(text)));
        EXPECT_NE(parsed, nullptr);
        EXPECT_NE(dom, nullptr);
    }
}
