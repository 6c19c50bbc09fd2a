/*
 * Feeds documents with entities through the loaders, the plain parse and the style sheet
 * transforms, and checks which are refused, which load and what reaches the result. The first
 * three tests concern how far entities may expand, by count and by characters. The last two set a
 * download cache directory through the fixture and check that a file's place on disk decides
 * whether it is a download, and so whether its external entities are fetched.
 */
#include "library/dev/src/xml/ParserSetup.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/xml/tests/support/NestedEntities.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/xml/Parser.h"
#include "library/dev/src/xml/XMLDocument.h"

namespace {

std::string NestedEntities()
{
    // The appended text closes the declarations the helper leaves open. The root element matches
    // the name passed in, and its single reference starts the expansions.
    return XMLTEST::NestedEntityDeclarations("lolz") + "]>\n<lolz>&lol9;</lolz>\n";
}

std::string WithEntity(const std::string& systemId)
{
    // The system id goes in between double quotes without escaping, so it must not contain one.
    // The lone `&e;` inside `r` is where the entity's content would show up.
    return "<!DOCTYPE r [<!ENTITY e SYSTEM \"" + systemId + "\">]><r>&e;</r>";
}

class DownloadCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { XML::SetDownloadCacheDirectory(dir.Join("user/Cache")); }
    // googletest calls this while `dir` still exists, so the setting is replaced before the object
    // it was taken from is destroyed.
    void TearDown() override { XML::SetDownloadCacheDirectory(""); }

    TST::TempDir dir;
};

} // namespace

TEST(ParserSetupTest, NestedEntitiesInAFileAreRefusedAtOnceByEveryParse)
{
    TST::TempDir dir;
    const std::string path = dir.WriteFile("lolz.xml", NestedEntities());
    // Copies the whole source document to the result, so the sheet itself gives no reason to fail
    // and a null result points at the parse of the source.
    const std::string sheet = dir.WriteFile("copy.xsl",
                                            "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                                            "<xsl:template match=\"/\"><xsl:copy-of select=\".\"/></xsl:template>"
                                            "</xsl:stylesheet>");
    TST::LogCapture capture;
    // Without the cap a load grows to gigabytes for minutes; with it each stops
    // after the parser's expansion limit, well within a second on an idle machine
    // (several under AddressSanitizer, whose allocator the expansions keep busy).
#if defined(__SANITIZE_ADDRESS__)
    constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    // The feature test has its own nested #if because a preprocessor without `__has_feature` would
    // reject the call even after a `defined` check on the same line.
    constexpr bool sanitized = true;
#else
    constexpr bool sanitized = false;
#endif
#else
    constexpr bool sanitized = false;
#endif
    // Generous ceilings, far below the minutes an uncapped load takes.
    const auto bound = std::chrono::seconds(sanitized ? 120 : 60);
    // Times one parse per call, so the bound applies to each and not to their sum. A failed
    // expectation does not end the test, so the remaining parses still run.
    const auto refusedQuickly = [bound](const auto& parse) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(parse());
        EXPECT_LT(std::chrono::steady_clock::now() - start, bound);
    };
    refusedQuickly([&] { return std::unique_ptr<XML::Document>(XML::LoadXmlOrBinaryFile(path)); });
    refusedQuickly([&] { return std::unique_ptr<XML::Document>(XML::XMLDocument::ParseDocumentWithoutStyleSheet(path)); });
    refusedQuickly([&] {
        return std::unique_ptr<XML::Document>(XML::LoadXmlOrBinaryFile(path, XML::ParsingOptions::GetDefault()));
    });
    refusedQuickly(
        [&] { return std::unique_ptr<XML::Document>(XML::XMLDocument::TransformWithExternalStyleSheet(path, sheet)); });
    refusedQuickly([&] { return XML::XMLDocument::ParseStringWithExternalStyleSheet(NestedEntities(), sheet); });
    EXPECT_TRUE(capture.Contains("In " + path +
                                     "(14,13) (with current path=" + boost::filesystem::current_path().string() +
                                     "), parser has encountered more than '50000' entity expansions in the document; "
                                     "this is the limit imposed by the application",
                                 "FATAL", "Quarrow.XML"))
        << capture.Dump();
    EXPECT_GE(capture.Count("Unable to load XML file: " + path, "ERROR"), 2) << capture.Dump();
    // The style sheet refused as well: one of its own parses.
    const std::string sheetPath = dir.WriteFile("lolz.xsl", NestedEntities());
    // The source here is a plain `<r/>`, so the null result is put down to the sheet, whose text
    // is the nested entity document.
    EXPECT_EQ(XML::XMLDocument::TransformWithExternalStyleSheet(dir.WriteFile("r.xml", "<r/>"), sheetPath), nullptr);
}

TEST(ParserSetupTest, ALargeEntityUsedOftenIsRefusedByEveryParse)
{
    TST::TempDir dir;
    const std::string sheet = dir.WriteFile("copy.xsl",
                                            "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                                            "<xsl:template match=\"/\"><xsl:copy-of select=\".\"/></xsl:template>"
                                            "</xsl:stylesheet>");
    for (const XMLTEST::WideUse use : {XMLTEST::WideUse::Text, XMLTEST::WideUse::Elements, XMLTEST::WideUse::Attribute}) {
        const std::string name = use == XMLTEST::WideUse::Text       ? "text"
                                 : use == XMLTEST::WideUse::Elements ? "elements"
                                                                     : "attribute";
        SCOPED_TRACE(name);
        const std::string text = XMLTEST::WideEntityDocument("r", use);
        const std::string path = dir.WriteFile(name + ".xml", text);
        // A new capture for each form, so refusals logged for one cannot make up the count of the
        // next.
        TST::LogCapture capture;
        EXPECT_FALSE(std::unique_ptr<XML::Document>(XML::LoadXmlOrBinaryFile(path)));
        EXPECT_FALSE(std::unique_ptr<XML::Document>(XML::XMLDocument::ParseDocumentWithoutStyleSheet(path)));
        EXPECT_FALSE(std::unique_ptr<XML::Document>(XML::LoadXmlOrBinaryFile(path, XML::ParsingOptions::GetDefault())));
        EXPECT_FALSE(std::unique_ptr<XML::Document>(XML::XMLDocument::TransformWithExternalStyleSheet(path, sheet)));
        EXPECT_FALSE(std::unique_ptr<char[]>(XML::XMLDocument::ParseStringWithExternalStyleSheet(text, sheet)));
        // Refused by the characters counted, or by the expansion count the
        // entity's length leaves (41 of 100 KB), which also bounds what
        // attribute values receive.
        int refusals = 0;
        // Each matching entry adds one. With 100 KB taken as 102400, 40 expansions give 4096000
        // characters, still within 4194304, while a 41st gives 4198400 and passes it.
        for (const TST::LogEntry& entry : capture.Entries())
            refusals += (entry.level == "ERROR" || entry.level == "FATAL") && entry.logger == "Quarrow.XML" &&
                        (entry.message.find("entities expand to more than 4194304 characters: document refused") !=
                             std::string::npos ||
                         entry.message.find("more than '40' entity expansions") != std::string::npos);
        EXPECT_GE(refusals, 3) << capture.Dump();
    }
}

// The counterpart to the refusals: 1000 uses of the five-character `word ` make 5000 characters,
// far below both 50000 expansions and 4194304 characters.
TEST(ParserSetupTest, ModerateEntityUseStillLoads)
{
    TST::TempDir dir;
    std::string text = "<!DOCTYPE r [<!ENTITY e \"word \">]><r>";
    for (int i = 0; i < 1000; ++i)
        text += "&e;";
    const std::string path = dir.WriteFile("words.xml", text + "</r>");
    const std::unique_ptr<XML::Document> document(XML::LoadXmlOrBinaryFile(path));
    EXPECT_TRUE(document);
}

TEST_F(DownloadCacheTest, FilesUnderTheCacheAreDownloads)
{
    // Only directories are created, none of the files asked about, so a true answer cannot depend
    // on the file being there.
    boost::filesystem::create_directories(dir.Join("user/Cache/files"));
    boost::filesystem::create_directories(dir.Join("data"));
    boost::filesystem::create_symlink(dir.Join("user/Cache"), dir.Join("data/link"));
    struct Row
    {
        std::string path;
        bool downloaded;
    };
    // The true rows cover missing directories, another letter case, `..`, a symbolic link and a
    // file URL with `%20`. Among the false ones, the cache directory does not count as lying under
    // itself, and CacheX shows that sharing the leading characters is not enough: the match has to
    // end at a path separator.
    const Row rows[] = {
        {dir.Join("user/Cache/files/a.xml"), true},
        {dir.Join("user/Cache/missing/deeper/b.xml"), true},
        {dir.Join("user/cache/files/a.xml"), true},
        {dir.Join("data/../user/Cache/files/a.xml"), true},
        {dir.Join("data/link/files/a.xml"), true},
        {"file://" + dir.Join("user/Cache/files/a%20b.xml"), true},
        {dir.Join("user/Cache"), false},
        {dir.Join("user/CacheX/a.xml"), false},
        {dir.Join("user/a.xml"), false},
        {dir.Join("data/a.xml"), false},
        {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(XML::IsDownloadedFile(row.path), row.downloaded);
    }
    // Relative paths are judged from the current directory: from user, the first means
    // user/Cache/files/a.xml and the second user/a.xml.
    const TST::ScopedCurrentDir inUser(dir.Join("user"));
    EXPECT_TRUE(XML::IsDownloadedFile("Cache/files/a.xml"));
    EXPECT_FALSE(XML::IsDownloadedFile("a.xml"));

    // The path asked about is the first row's, a download until now, so the answer must follow the
    // present setting and not a remembered result.
    XML::SetDownloadCacheDirectory("");
    EXPECT_FALSE(XML::IsDownloadedFile(dir.Join("user/Cache/files/a.xml")));
}

TEST_F(DownloadCacheTest, DownloadedFilesNeverFetchTheirEntitiesWhileDataFilesDo)
{
    const std::string secret = dir.WriteFile("secret.xml", "<secret>SECRET</secret>");
    // Both pages hold the same text and name the same entity file, so only their directory can
    // explain a different outcome.
    const std::string downloaded = dir.WriteFile("user/Cache/files/page.xml", WithEntity(secret));
    const std::string installed = dir.WriteFile("data/page.xml", WithEntity(secret));
    const std::string sheet = dir.WriteFile("data/copy.xsl",
                                            "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                                            "<xsl:template match=\"/\"><xsl:copy-of select=\".\"/></xsl:template>"
                                            "</xsl:stylesheet>");
    // A null document also gives 0, so a zero count proves nothing alone; that is why each
    // document is asserted to exist before it is counted.
    const auto secretsIn = [](XML::Document* document) {
        XML::ElementList found;
        if (document)
            document->GetElementsByTagName(found, "secret");
        return found.size();
    };

    TST::LogCapture capture;
    const std::unique_ptr<XML::XMLDocument> downloadedDom(XML::XMLDocument::ParseDocumentWithoutStyleSheet(downloaded));
    ASSERT_TRUE(downloadedDom);
    EXPECT_EQ(secretsIn(downloadedDom.get()), 0u);
    EXPECT_EQ(downloadedDom->GetRoot()->GetXml().find("SECRET"), std::string::npos);
    EXPECT_TRUE(capture.Contains("External entity not loaded for downloaded file " + downloaded + ": " + secret, "WARN",
                                 "Quarrow.XML"))
        << capture.Dump();
    const std::unique_ptr<XML::Document> downloadedCompact(XML::LoadXmlOrBinaryFile(downloaded));
    ASSERT_TRUE(downloadedCompact);
    const std::unique_ptr<XML::XMLDocument> downloadedStyled(
        XML::XMLDocument::TransformWithExternalStyleSheet(downloaded, sheet));
    ASSERT_TRUE(downloadedStyled);
    EXPECT_EQ(secretsIn(downloadedStyled.get()), 0u);
    const std::unique_ptr<XML::Document> downloadedCopy(
        XML::LoadXmlOrBinaryFile(downloaded, XML::ParsingOptions::GetDefault()));
    ASSERT_TRUE(downloadedCopy);
    EXPECT_EQ(secretsIn(downloadedCopy.get()), 0u);

    // The control case: a count of 1 shows that the entity does resolve and that the counter finds
    // it, which gives the zeros above their meaning.
    const std::unique_ptr<XML::XMLDocument> installedDom(XML::XMLDocument::ParseDocumentWithoutStyleSheet(installed));
    ASSERT_TRUE(installedDom);
    EXPECT_EQ(secretsIn(installedDom.get()), 1u);
    const std::unique_ptr<XML::XMLDocument> installedStyled(
        XML::XMLDocument::TransformWithExternalStyleSheet(installed, sheet));
    ASSERT_TRUE(installedStyled);
    EXPECT_EQ(secretsIn(installedStyled.get()), 1u);
}
