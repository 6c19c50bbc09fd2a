/*
 * Runs documents through XSLT style sheets and checks the DOM, the text or the log lines that come
 * out. Most tests take fixtures from the data folder or write small files into a TempDir, call one
 * of the loaders, and compare the greeting elements of the result through a shared helper.
 * Failures are checked from two sides: the loader gives null, and a LogCapture created before the
 * call holds a line of the expected level and wording. Two table-driven tests leave the
 * transformation out and check only how a declaration is read and how its href is resolved.
 */
#include "library/dev/src/xml/XMLDocument.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/xml/StyleSheetDeclaration.h"

namespace {

const std::string dataDir = LUMEN_TEST_DATA_DIR;

// Tests use the same joined string for the call and for the expected document name or log line, so
// the path has to be spelled identically in both places.
std::string Data(const std::string& name)
{
    return dataDir + "/" + name;
}

// Flattens each greeting element into one "to:text" string, in the order the lookup gives them, so
// a single vector comparison checks count, order, attribute and text together. For example
// <greeting to="Ann">Hello</greeting> becomes "Ann:Hello".
std::vector<std::string> Greetings(XML::Document& document)
{
    std::vector<std::string> texts;
    XML::ElementList greetings;
    document.GetElementsByTagName(greetings, "greeting");
    for (XML::Element* const greeting : greetings) {
        std::string to;
        greeting->GetAttribute("to", to);
        texts.push_back(to + ":" + greeting->GetText());
    }
    return texts;
}

// A text shorter than the prefix gives false rather than an exception: compare() starts at
// position 0, which is valid even for an empty string, and clamps the length to what is there.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

TEST(XMLStyleSheetTest, DeclaredStyleSheetIsAppliedWithTheParameters)
{
    // Values are XPath expressions, so a plain string needs quotes of its own inside the C++
    // literal. XPath 1.0 has no escape for quotes within a literal, so a value holding both kinds
    // is built with concat(): "it's " joined to '"fine"' gives it's "fine".
    const XML::ParameterMap parameters{{"greeting", "'Hi there'"}, {"mood", "concat(\"it's \", '\"fine\"')"}};
    const std::unique_ptr<XML::XMLDocument> document(XML::XMLDocument::ParseDocumentWithStyleSheet(
        Data("greetings.xml"), &parameters, XML::ParsingOptions::GetDefault()));
    // The ASSERT form leaves the test at once, which keeps the dereferences below from touching a
    // null document.
    ASSERT_TRUE(document);
    EXPECT_EQ(document->GetName(), "XML " + Data("greetings.xml"));
    ASSERT_TRUE(document->GetRoot());
    EXPECT_EQ(document->GetRoot()->GetName(), "greetings");
    EXPECT_EQ(Greetings(*document), (std::vector<std::string>{"Ann:Hi there", "Bob:Hi there"}));
    std::string mood;
    // The mood attribute on the root shows that the second entry of the map arrives too, with both
    // kinds of quote intact.
    ASSERT_TRUE(document->GetRoot()->GetAttribute("mood", mood));
    EXPECT_EQ(mood, "it's \"fine\"");
}

// Pins down that values are evaluated, not passed as text: '/people' in quotes stays the string
// /people, while 3 * 4 without quotes arrives as 12.
TEST(XMLStyleSheetTest, ParameterValuesAreTheCallersExpressions)
{
    struct Row
    {
        const char* value;
        const char* greeting;
    };
    const Row rows[] = {
        {"'/people'", "/people"},
        {"concat('Hi', ' ', 'there')", "Hi there"},
        {"3 * 4", "12"},
        // As an expression /people selects the source's root, whose text is blank.
        {"normalize-space(/people)", ""},
    };
    for (const Row& row : rows) {
        // Every row runs the same checks, so the trace adds the row's expression to a failure
        // message to tell which one broke.
        SCOPED_TRACE(row.value);
        const XML::ParameterMap parameters{{"greeting", row.value}};
        const std::unique_ptr<XML::XMLDocument> document(XML::XMLDocument::ParseDocumentWithStyleSheet(
            Data("greetings.xml"), &parameters, XML::ParsingOptions::GetDefault()));
        ASSERT_TRUE(document);
        // Both people get the same greeting, so one suffix serves for both: for the row 3 * 4 it
        // is ":12", which gives "Ann:12" and "Bob:12".
        const std::string to = std::string(":") + row.greeting;
        EXPECT_EQ(Greetings(*document), (std::vector<std::string>{"Ann" + to, "Bob" + to}));
    }
}

// "Hi there (" has no inner quotes and an open parenthesis, so it cannot be parsed as XPath. The
// bad parameter must fail the whole load instead of falling back to the sheet's default greeting.
TEST(XMLStyleSheetTest, ParameterThatIsNoExpressionFailsTheTransformation)
{
    TST::LogCapture capture;
    const XML::ParameterMap parameters{{"greeting", "Hi there ("}};
    EXPECT_EQ(XML::XMLDocument::ParseDocumentWithStyleSheet(Data("greetings.xml"), &parameters,
                                                            XML::ParsingOptions::GetDefault()),
              nullptr);
    // Other log lines may surround the expected one, so any single match is enough. Only the fixed
    // start of the message is compared, which leaves the wording of the XPath error open.
    bool found = false;
    for (const TST::LogEntry& entry : capture.Entries())
        found = found || (entry.level == "WARN" && StartsWith(entry.message, "Unable to process XML file: "));
    EXPECT_TRUE(found) << capture.Dump();
}

// Covers a parameter that names a second file: the sheet hands it to document() and copies the
// command elements found there into its output.
TEST(XMLStyleSheetTest, QuotedFileUrlParameterReachesTheDocumentFunction)
{
    TST::TempDir dir;
    const std::string commands =
        dir.WriteFile("Commands.xml", "<commands><command name=\"Jump\" key=\"Space\"/></commands>");
    // The returned path is not needed, because the source names the sheet by the relative href
    // "bindings.xsl" and both files lie in the same folder.
    dir.WriteFile("bindings.xsl",
                  "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                  "<xsl:param name=\"externalFile\" select=\"''\"/>"
                  "<xsl:template match=\"/bindings\"><bindings>"
                  "<xsl:copy-of select=\"document($externalFile)/commands/command\"/>"
                  "</bindings></xsl:template></xsl:stylesheet>");
    const std::string source =
        dir.WriteFile("InGame.xml", "<?xml version=\"1.0\"?>\n"
                                    "<?xml-stylesheet type=\"text/xsl\" href=\"bindings.xsl\"?>\n<bindings/>");
    const XML::ParameterMap parameters{{"externalFile", "'file://" + commands + "'"}};
    const std::unique_ptr<XML::Document> document(
        XML::LoadXmlWithParameters(source, parameters, XML::ParsingOptions::GetDefault()));
    ASSERT_TRUE(document);
    // The source's bindings element is empty, so a command child can only have come from
    // Commands.xml.
    XML::Element* const command = document->GetRoot()->FindChild("command");
    ASSERT_TRUE(command);
    std::string key;
    EXPECT_TRUE(command->GetAttribute("key", key));
    EXPECT_EQ(key, "Space");
}

// A null parameter map is accepted. The same source that gives "Hi there" with a parameter gives
// "Hello" here, from the sheet itself.
TEST(XMLStyleSheetTest, WithoutParametersTheStyleSheetDefaultsApply)
{
    const std::unique_ptr<XML::XMLDocument> document(
        XML::XMLDocument::ParseDocumentWithStyleSheet(Data("greetings.xml"), nullptr, XML::ParsingOptions::GetDefault()));
    ASSERT_TRUE(document);
    EXPECT_EQ(Greetings(*document), (std::vector<std::string>{"Ann:Hello", "Bob:Hello"}));
}

// A source that declares no sheet still loads, and its parameters have nothing to act on. This
// differs from a source that starts with some other processing instruction, which a later test
// expects to fail.
TEST(XMLStyleSheetTest, DocumentWithoutDeclarationIsCopiedUnchanged)
{
    const XML::ParameterMap parameters{{"greeting", "ignored"}};
    const std::unique_ptr<XML::XMLDocument> document(
        XML::XMLDocument::ParseDocumentWithStyleSheet(Data("people.xml"), &parameters, XML::ParsingOptions::GetDefault()));
    ASSERT_TRUE(document);
    XML::Element* const root = document->GetRoot();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetName(), "people");
    XML::Element* const person = root->FindChild("person");
    ASSERT_TRUE(person);
    std::string name;
    EXPECT_TRUE(person->GetAttribute("name", name));
    EXPECT_EQ(name, "Ann");
    EXPECT_EQ(person->GetText(), "first");
}

// A source that cannot be read is logged as ERROR, while a failing transformation is a WARN. The
// two also start with different words, "Unable to load" against "Unable to process".
TEST(XMLStyleSheetTest, UnreadableSourceIsLoggedWithTheCurrentPath)
{
    TST::LogCapture capture;
    const std::string path = Data("missing.xml");
    EXPECT_EQ(XML::XMLDocument::ParseDocumentWithStyleSheet(path, nullptr, XML::ParsingOptions::GetDefault()), nullptr);
    // The expected text is built at run time because the current path depends on where the tests
    // are started.
    const std::string prefix = "Unable to load XML file: " + path + " (with current path=" +
                               boost::filesystem::current_path().string() + "); err=";
    // The size comparison demands that something follows "err=", so a message with an empty reason
    // does not pass.
    bool found = false;
    for (const TST::LogEntry& entry : capture.Entries())
        found = found || (entry.level == "ERROR" && StartsWith(entry.message, prefix) && entry.message.size() > prefix.size());
    EXPECT_TRUE(found) << capture.Dump();
}

// Here the prefix includes the path and "; err=", so the warning has to name the document that was
// being loaded, not merely report some failure.
TEST(XMLStyleSheetTest, FailingStyleSheetIsAWarningAndGivesNull)
{
    TST::LogCapture capture;
    const std::string path = Data("broken-sheet.xml");
    EXPECT_EQ(XML::XMLDocument::ParseDocumentWithStyleSheet(path, nullptr, XML::ParsingOptions::GetDefault()), nullptr);
    bool found = false;
    for (const TST::LogEntry& entry : capture.Entries())
        found = found || (entry.level == "WARN" && StartsWith(entry.message, "Unable to process XML file: " + path + "; err="));
    EXPECT_TRUE(found) << capture.Dump();
}

// The sheet is given by the caller instead of being declared in the source, so people.xml, which
// loads unchanged by itself, now yields a greeting for its one person.
TEST(XMLStyleSheetTest, ExternalStyleSheetTransformsIntoANewDom)
{
    const std::unique_ptr<XML::XMLDocument> document(
        XML::XMLDocument::TransformWithExternalStyleSheet(Data("people.xml"), Data("greetings.xsl")));
    ASSERT_TRUE(document);
    EXPECT_EQ(Greetings(*document), (std::vector<std::string>{"Ann:Hello"}));
    // One bad input at a time: first a good document with a broken sheet, then a missing document
    // with a good sheet. Either alone must give null.
    EXPECT_EQ(XML::XMLDocument::TransformWithExternalStyleSheet(Data("people.xml"), Data("broken.xsl")), nullptr);
    EXPECT_EQ(XML::XMLDocument::TransformWithExternalStyleSheet(Data("missing.xml"), Data("greetings.xsl")), nullptr);
    // A folder, as the document or as the sheet, is refused with its reason.
    TST::LogCapture capture;
    EXPECT_EQ(XML::XMLDocument::TransformWithExternalStyleSheet(dataDir, Data("greetings.xsl")), nullptr);
    EXPECT_EQ(XML::XMLDocument::TransformWithExternalStyleSheet(Data("people.xml"), dataDir), nullptr);
    // The folder is the refused path in both calls, once as document and once as sheet, so the
    // same message has to appear exactly twice. The capture starts after the earlier failures,
    // which keeps their lines out of it.
    EXPECT_EQ(capture.Count(dataDir + " is a folder, not a document", "WARN"), 2) << capture.Dump();
}

TEST(XMLStyleSheetTest, StringIsTransformedIntoText)
{
    // The result is a plain character array that the caller owns, so the array form of unique_ptr
    // is needed to release it with delete[].
    const std::unique_ptr<char[]> result(XML::XMLDocument::ParseStringWithExternalStyleSheet(
        "<people><person name=\"Cy\"/></people>", Data("greetings.xsl")));
    ASSERT_TRUE(result);
    const std::string text(result.get());
    // Searching for the element instead of comparing the whole text keeps the test independent of
    // whatever the serializer writes around it, such as an XML declaration.
    EXPECT_NE(text.find("<greeting to=\"Cy\">Hello</greeting>"), std::string::npos) << text;
}

// The two calls fail for different reasons: "<people>" is never closed and cannot be parsed, while
// "<people/>" is well formed and fails on the sheet.
TEST(XMLStyleSheetTest, StringThatFailsGivesNull)
{
    TST::LogCapture capture;
    EXPECT_EQ(XML::XMLDocument::ParseStringWithExternalStyleSheet("<people>", Data("greetings.xsl")), nullptr);
    EXPECT_EQ(XML::XMLDocument::ParseStringWithExternalStyleSheet("<people/>", Data("broken.xsl")), nullptr);
    bool debugged = false;
    // One DEBUG line ending in a newline is enough. The empty() test must come first, since back()
    // on an empty string is undefined.
    for (const TST::LogEntry& entry : capture.Entries())
        debugged = debugged || (entry.level == "DEBUG" && !entry.message.empty() && entry.message.back() == '\n');
    EXPECT_TRUE(debugged) << capture.Dump();
}

// The entity points at a real, readable file, so the absence of its content means that it was not
// fetched, not that it was missing.
TEST(XMLStyleSheetTest, StringNeverFetchesItsExternalEntities)
{
    TST::TempDir dir;
    const std::string secret = dir.WriteFile("secret.txt", "SECRET");
    const std::unique_ptr<char[]> result(XML::XMLDocument::ParseStringWithExternalStyleSheet(
        "<!DOCTYPE people [<!ENTITY e SYSTEM \"" + secret + "\">]><people><person name=\"x\"/>&e;</people>",
        Data("greetings.xsl")));
    // The entity reads as empty; the rest of the document is transformed.
    ASSERT_TRUE(result);
    const std::string text(result.get());
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
    // The positive check matters as much as the negative one: without it, output that lost the
    // whole document would also pass for lacking the file's content.
    EXPECT_NE(text.find("<greeting to=\"x\">Hello</greeting>"), std::string::npos) << text;
}

// Repeats the main cases through the compact loaders, which must give the same greetings as the
// XMLDocument functions.
TEST(XMLStyleSheetTest, CompactLoadsThroughStyleSheets)
{
    const XML::ParameterMap parameters{{"greeting", "'Hey'"}};
    const std::unique_ptr<XML::Document> styled(
        XML::LoadXmlWithParameters(Data("greetings.xml"), parameters, XML::ParsingOptions::GetDefault()));
    ASSERT_TRUE(styled);
    // The prefix is "BIN XML " here and "XML " for the plain DOM, so the name shows which kind of
    // document was built.
    EXPECT_EQ(styled->GetName(), "BIN XML " + Data("greetings.xml"));
    EXPECT_EQ(Greetings(*styled), (std::vector<std::string>{"Ann:Hey", "Bob:Hey"}));

    const std::unique_ptr<XML::Document> external(
        XML::LoadXmlWithExternalStyleSheet(Data("people.xml"), Data("greetings.xsl")));
    ASSERT_TRUE(external);
    EXPECT_EQ(Greetings(*external), (std::vector<std::string>{"Ann:Hello"}));

    // The general loader takes no parameters but still applies the declared sheet, hence the
    // default "Hello" where the first block got "Hey".
    const std::unique_ptr<XML::Document> declared(
        XML::LoadXmlOrBinaryFile(Data("greetings.xml"), XML::ParsingOptions::GetDefault()));
    ASSERT_TRUE(declared);
    EXPECT_EQ(Greetings(*declared), (std::vector<std::string>{"Ann:Hello", "Bob:Hello"}));

    // Null from a failed load or transformation has to pass through these loaders as null too.
    EXPECT_EQ(XML::LoadXmlWithParameters(Data("missing.xml"), parameters, XML::ParsingOptions::GetDefault()), nullptr);
    EXPECT_EQ(XML::LoadXmlWithExternalStyleSheet(Data("people.xml"), Data("broken.xsl")), nullptr);
}

// Checks the reading of the instruction's data without any file. IsXslt() and the href are checked
// separately, because a declaration may be read correctly and still not be one to apply.
TEST(XMLStyleSheetTest, DeclarationsAreReadAsPseudoAttributes)
{
    struct Row
    {
        const char* target;
        const char* data;
        bool xslt;
        const char* href;
    };
    // Two kinds of refusal are mixed here. A CSS type, alternate="yes", a "#inline" href or
    // another target keeps its href but is not XSLT. Malformed data, such as an unclosed quote, no
    // space between attributes or an unknown entity, gives an empty href as well. References are
    // decoded: in x&amp;y&#47;z&#x41;.xsl, &#47; is a slash and &#x41; is A, giving x&y/zA.xsl.
    const Row rows[] = {
        {"xml-stylesheet", "type=\"text/xsl\" href=\"doc.xsl\"", true, "doc.xsl"},
        {"xml-stylesheet", "type=\"text/xsl\"\n  href=\"doc.xsl\"", true, "doc.xsl"},
        {"xml-stylesheet", "\thref = 'a b.xsl'\r\n type\t=\"text/xml\" ", true, "a b.xsl"},
        {"xml-stylesheet", "type=\"application/xslt+xml\" href=\"x&amp;y&#47;z&#x41;.xsl\"", true, "x&y/zA.xsl"},
        {"xml-stylesheet", "type=\"text/css\" href=\"doc.css\"", false, "doc.css"},
        {"xml-stylesheet", "type=\"text/xsl\" href=\"doc.xsl\" alternate=\"yes\"", false, "doc.xsl"},
        {"xml-stylesheet", "type=\"text/xsl\" href=\"#inline\"", false, "#inline"},
        {"xml-stylesheet", "type=\"text/xsl\"", false, ""},
        {"xml-stylesheet", "type=\"text/xsl\" href=\"doc.xsl", false, ""},
        {"xml-stylesheet", "type=\"text/xsl\"href=\"doc.xsl\"", false, ""},
        {"xml-stylesheet", "type=\"text/xsl\" href=\"a&bogus;\"", false, ""},
        {"other", "type=\"text/xsl\" href=\"doc.xsl\"", false, "doc.xsl"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.data);
        const XML::StyleSheetDeclaration declaration = XML::StyleSheetDeclaration::Read(row.target, row.data);
        EXPECT_EQ(declaration.IsXslt(), row.xslt);
        EXPECT_EQ(declaration.Get("href"), row.href);
    }
}

// A relative href replaces the last part of the document's path, whether that is a file path or a
// URL. An href that is absolute, has a scheme or starts with a drive letter is kept as it is.
TEST(XMLStyleSheetTest, HrefIsResolvedBesideTheDocument)
{
    struct Row
    {
        const char* href;
        const char* document;
        const char* resolved;
    };
    // The ".." of the second row stays in the result: paths are joined as text and not normalized,
    // so an expectation with the folder collapsed would fail.
    const Row rows[] = {
        {"doc.xsl", "Data/Screens/menu.xml", "Data/Screens/doc.xsl"},
        {"../Common/doc.xsl", "/opt/game/Screens/menu.xml", "/opt/game/Screens/../Common/doc.xsl"},
        {"doc.xsl", "menu.xml", "doc.xsl"},
        {"/abs/doc.xsl", "Data/menu.xml", "/abs/doc.xsl"},
        {"http://127.0.0.1/doc.xsl", "Data/menu.xml", "http://127.0.0.1/doc.xsl"},
        {"doc.xsl", "http://127.0.0.1/pages/menu.xml", "http://127.0.0.1/pages/doc.xsl"},
        {"C:/Game/doc.xsl", "Data/menu.xml", "C:/Game/doc.xsl"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.href);
        // The href is wrapped in a complete, valid declaration, so each row goes through the same
        // reading step as a real instruction.
        const XML::StyleSheetDeclaration declaration =
            XML::StyleSheetDeclaration::Read("xml-stylesheet", std::string("type=\"text/xsl\" href=\"") + row.href + "\"");
        EXPECT_EQ(declaration.ResolveAgainst(row.document), row.resolved);
    }
}

// The line break falls between the two pseudo-attributes, and the sheet lies in a subfolder, so
// reading and resolving are tested together on a real load.
TEST(XMLStyleSheetTest, DeclarationSplitOverLinesIsApplied)
{
    TST::TempDir dir;
    // Binary mode copies the sheet byte for byte, without newline translation. The {} in the next
    // statement is the end-of-stream iterator, so the whole file is read.
    std::ifstream in(Data("greetings.xsl"), std::ios::binary);
    dir.WriteFile("sheets/greetings.xsl", std::string(std::istreambuf_iterator<char>(in), {}));
    const std::string path = dir.WriteFile("people.xml", "<?xml version=\"1.0\"?>\n"
                                                         "<?xml-stylesheet type=\"text/xsl\"\n"
                                                         "   href=\"sheets/greetings.xsl\"?>\n"
                                                         "<people><person name=\"Ann\"/></people>");
    const std::unique_ptr<XML::XMLDocument> document(
        XML::XMLDocument::ParseDocumentWithStyleSheet(path, nullptr, XML::ParsingOptions::GetDefault()));
    ASSERT_TRUE(document);
    EXPECT_EQ(Greetings(*document), (std::vector<std::string>{"Ann:Hello"}));
}

// The instruction before the root is not an xml-stylesheet one, and the load is expected to give
// null with a warning that says why.
TEST(XMLStyleSheetTest, LeadingInstructionThatDeclaresNoStyleSheetFails)
{
    TST::TempDir dir;
    const std::string path = dir.WriteFile("odd.xml", "<?other data?><people/>");
    TST::LogCapture capture;
    EXPECT_EQ(XML::XMLDocument::ParseDocumentWithStyleSheet(path, nullptr, XML::ParsingOptions::GetDefault()), nullptr);
    EXPECT_TRUE(capture.Contains("Unable to process XML file: " + path + "; err=no XSLT style sheet declared", "WARN"))
        << capture.Dump();
}

// The sheet is noisy on purpose: xsl:message speaks during the transformation, and declaring
// attribute a of "unused" twice makes the parser warn. Neither stops the transformation, so the
// document must still load.
TEST(XMLStyleSheetTest, TransformerAndParserMessagesAreLogLinesNotStandardError)
{
    TST::TempDir dir;
    const std::string sheet =
        dir.WriteFile("noisy.xsl", "<?xml version=\"1.0\"?>\n"
                                   "<!DOCTYPE xsl:stylesheet [<!ATTLIST unused a CDATA \"x\"><!ATTLIST unused a CDATA \"y\">]>\n"
                                   "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
                                   "<xsl:template match=\"/\"><xsl:message>hello from the sheet</xsl:message><out/>"
                                   "</xsl:template></xsl:stylesheet>");
    const std::string path = dir.WriteFile("doc.xml", "<?xml-stylesheet type=\"text/xsl\" href=\"noisy.xsl\"?><doc/>");
    TST::LogCapture capture;
    // Capture begins only after the files are written, so it covers little besides the load
    // itself.
    testing::internal::CaptureStderr();
    const std::unique_ptr<XML::XMLDocument> document(
        XML::XMLDocument::ParseDocumentWithStyleSheet(path, nullptr, XML::ParsingOptions::GetDefault()));
    // Fetched before the first ASSERT: a failing ASSERT returns from the test, and standard error
    // would otherwise stay redirected for the tests that follow.
    const std::string written = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(document);
    EXPECT_EQ(document->GetRoot()->GetName(), "out");
    // Xalan's own forms of the two; the log's console lines read differently.
    EXPECT_EQ(written.find("XSLT message:"), std::string::npos) << written;
    EXPECT_EQ(written.find("XML warning:"), std::string::npos) << written;

    bool message = false;
    bool warning = false;
    for (const TST::LogEntry& entry : capture.Entries()) {
        if (entry.logger != "Quarrow.XML")
            continue;
        message = message || (entry.level == "INFO" && entry.message.find("hello from the sheet") != std::string::npos);
        warning = warning || (entry.level == "WARN" && StartsWith(entry.message, "In ")
                              && entry.message.find("noisy.xsl(2,") != std::string::npos
                              && entry.message.find("attribute 'a' has already been declared for element 'unused'")
                                     != std::string::npos);
    }
    EXPECT_TRUE(message) << capture.Dump();
    EXPECT_TRUE(warning) << capture.Dump();
}
