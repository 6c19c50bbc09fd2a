// What a style sheet reads besides itself (xsl:include, xsl:import,
// document()) goes through the capped parser and the virtual file system.
#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/xml/tests/support/NestedEntities.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/xml/XMLDocument.h"

namespace {

// Every sheet below appends its own templates and the closing tag to this. In laughs.xsl it
// follows the DOCTYPE, because a document type declaration has to come before the root element.
const std::string kSheetStart = "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">";

// Takes the path of a sheet, not its text. The returned array belongs to the caller and is freed
// with delete[], and a null result becomes readable text for the failure output.
std::string Transform(const std::string& sheet)
{
    const std::unique_ptr<char[]> result(XML::XMLDocument::ParseStringWithExternalStyleSheet("<people/>", sheet));
    return result ? std::string(result.get()) : std::string("(refused)");
}

TEST(StyleSheetDocumentsTest, IncludedImportedAndReadDocumentsAreCappedAndLocal)
{
    TST::TempDir dir;
    dir.WriteFile("part.xsl", kSheetStart + "<xsl:template match=\"/\"><part/></xsl:template></xsl:stylesheet>");
    dir.WriteFile("data.xml", "<data>from file</data>");
    // The appended "]>" closes the internal subset, which the declarations leave open. The entity
    // is used inside a template, so it has to be expanded while the included sheet itself is
    // parsed.
    dir.WriteFile("laughs.xsl", XMLTEST::NestedEntityDeclarations("xsl:stylesheet") + "]>\n" + kSheetStart +
                                    "<xsl:template match=\"/\"><x>&lol9;</x></xsl:template></xsl:stylesheet>");
    dir.WriteFile("laughs.xml", XMLTEST::NestedEntityDeclarations("r") + "]>\n<r>&lol9;</r>");
    dir.WriteFile("wide.xml", XMLTEST::WideEntityDocument("r"));
    // The found text is read for working rows only, so refused rows leave it empty. The network
    // rows name the loopback host, so no request could leave the machine even if one were made.
    const struct
    {
        const char* name;
        std::string sheet;
        bool works;
        const char* found;
    } rows[] = {
        {"include", kSheetStart + "<xsl:include href=\"part.xsl\"/></xsl:stylesheet>", true, "<part/>"},
        {"import", kSheetStart + "<xsl:import href=\"part.xsl\"/></xsl:stylesheet>", true, "<part/>"},
        {"document", kSheetStart + "<xsl:template match=\"/\"><xsl:value-of select=\"document('data.xml')\"/>"
                                   "</xsl:template></xsl:stylesheet>",
         true, "from file"},
        {"laughing include", kSheetStart + "<xsl:include href=\"laughs.xsl\"/></xsl:stylesheet>", false, ""},
        {"laughing import", kSheetStart + "<xsl:import href=\"laughs.xsl\"/></xsl:stylesheet>", false, ""},
        {"laughing document", kSheetStart + "<xsl:template match=\"/\"><r><xsl:value-of select="
                                            "\"string-length(document('laughs.xml'))\"/></r></xsl:template>"
                                            "</xsl:stylesheet>",
         false, ""},
        {"wide document", kSheetStart + "<xsl:template match=\"/\"><r><xsl:value-of select="
                                        "\"string-length(document('wide.xml'))\"/></r></xsl:template>"
                                        "</xsl:stylesheet>",
         false, ""},
        {"network include", kSheetStart + "<xsl:include href=\"http://127.0.0.1:9/part.xsl\"/></xsl:stylesheet>",
         false, ""},
        {"network document", kSheetStart + "<xsl:template match=\"/\"><r><xsl:value-of select="
                                           "\"document('http://127.0.0.1:9/data.xml')\"/></r></xsl:template>"
                                           "</xsl:stylesheet>",
         false, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The sheet is written beside part.xsl and data.xml, so that relative references resolve
        // against its own directory.
        const std::string sheet = dir.WriteFile(std::string(row.name) + ".xsl", row.sheet);
        // A new capture for each row keeps a refusal logged by one row from satisfying the next.
        TST::LogCapture capture;
        const auto start = std::chrono::steady_clock::now();
        const std::string result = Transform(sheet);
        // The wide bound catches runaway expansion without depending on the speed of the machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        if (row.works) {
            EXPECT_NE(result.find(row.found), std::string::npos) << result;
        } else {
            // Absent text alone proves little, since an empty or null result passes too. The log
            // must therefore also hold an ERROR entry that speaks of a refusal.
            EXPECT_EQ(result.find("lol"), std::string::npos);
            bool refused = false;
            for (const TST::LogEntry& entry : capture.Entries())
                refused |= entry.level == "ERROR" && entry.message.find("refused") != std::string::npos;
            EXPECT_TRUE(refused) << capture.Dump();
        }
    }
}

} // namespace
