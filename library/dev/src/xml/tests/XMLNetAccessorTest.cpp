/*
 * Checks which external entities the parser fetches and by what route. The fixture installs a fake
 * accessor that records each URL and serves a fixed body, and the tests then parse text whose
 * DOCTYPE refers to something outside it. In a file, an http entity goes through the installed
 * accessor, and a failed fetch fails the parse. In a buffer nothing external is loaded, yet the
 * document is still accepted. The accessor is state shared by the whole program, so it has to be
 * set before parsing and withdrawn after each test.
 */
#include "library/dev/src/xml/NetAccessor.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/xml/Parser.h"
#include "library/dev/src/xml/XMLDocument.h"

namespace {

// Serves a string as a stream and counts its own destruction. The counter is held by reference, so
// its owner has to outlive the stream.
class StringStream : public XML::Stream
{
public:
    StringStream(std::string content, int& deleted)
        : content(std::move(content))
        , deleted(deleted)
    {
    }
    ~StringStream() override { ++deleted; }

    std::uint64_t GetPosition() const override { return position; }
    std::size_t Read(std::uint8_t* buffer, std::size_t maxBytes) override
    {
        // The position never passes the end, so the subtraction cannot wrap. Once all is read the
        // count is 0, which tells the reader that the stream is finished.
        const std::size_t count = std::min(maxBytes, content.size() - position);
        std::memcpy(buffer, content.data() + position, count);
        position += count;
        return count;
    }

private:
    std::string content;
    std::size_t position = 0;
    int& deleted;
};

// Serves one body for every URL and records what it was asked for.
class FakeAccessor : public XML::NetAccessor
{
public:
    XML::Stream* Open(const std::string& url) override
    {
        urls.push_back(url);
        // An empty body stands for a fetch that failed. Otherwise the new stream passes to the
        // caller, which has to delete it.
        return body.empty() ? nullptr : new StringStream(body, streamsDeleted);
    }

    std::string body;
    std::vector<std::string> urls;
    int streamsDeleted = 0;
};

class XMLNetAccessorTest : public ::testing::Test
{
protected:
    void SetUp() override { XML::SetNetAccessor(&accessor); }
    // The program holds a plain pointer to the fixture's member, so it is withdrawn here, before
    // that member is destroyed.
    void TearDown() override { XML::SetNetAccessor(nullptr); }

    FakeAccessor accessor;
    TST::TempDir dir;
};

// Declaring an external entity does not by itself make a parser load it. The reference in the
// root's content is what calls for the fetch.
std::string WithEntity(const std::string& systemId)
{
    return "<!DOCTYPE r [<!ENTITY e SYSTEM \"" + systemId + "\">]><r>&e;</r>";
}

} // namespace

TEST_F(XMLNetAccessorTest, HttpEntityOfAFileIsFetchedThroughTheProgramsAccessor)
{
    accessor.body = "<inner>served</inner>";
    const std::string path = dir.WriteFile("level.xml", WithEntity("http://127.0.0.1:8080/part.xml"));
    const std::unique_ptr<XML::XMLDocument> document(XML::XMLDocument::ParseDocumentWithoutStyleSheet(path));
    ASSERT_TRUE(document);
    ASSERT_EQ(accessor.urls, std::vector<std::string>{"http://127.0.0.1:8080/part.xml"});
    // The parser has deleted the stream exactly once by the time the document is returned.
    EXPECT_EQ(accessor.streamsDeleted, 1);
    XML::ElementList inner;
    document->GetElementsByTagName(inner, "inner");
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0]->GetText(), "served");
}

TEST_F(XMLNetAccessorTest, OtherSchemesNeverReachTheAccessor)
{
    accessor.body = "<inner/>";
    // Even https is turned away, so plain http is the one scheme seen to reach the accessor in
    // these tests.
    for (const char* url : {"ftp://127.0.0.1/part.xml", "https://127.0.0.1/part.xml", "gopher://127.0.0.1/part"}) {
        SCOPED_TRACE(url);
        TST::LogCapture capture;
        const std::string path = dir.WriteFile("level.xml", WithEntity(url));
        EXPECT_EQ(XML::XMLDocument::ParseDocumentWithoutStyleSheet(path), nullptr);
        EXPECT_TRUE(capture.Contains("Unable to load XML file: " + path, "ERROR"));
    }
    EXPECT_TRUE(accessor.urls.empty());
}

TEST_F(XMLNetAccessorTest, NullStreamFailsTheParse)
{
    // The body was left empty, so the accessor returns null for this URL. The single recorded
    // request shows that the failed fetch is not repeated.
    const std::string path = dir.WriteFile("level.xml", WithEntity("http://127.0.0.1:8080/gone.xml"));
    EXPECT_EQ(XML::XMLDocument::ParseDocumentWithoutStyleSheet(path), nullptr);
    EXPECT_EQ(accessor.urls.size(), 1u);
}

TEST_F(XMLNetAccessorTest, BufferNeverFetchesExternalEntitiesOrDtds)
{
    accessor.body = "<inner>served</inner>";
    const std::string secret = dir.WriteFile("secret.txt", "SECRET");
    struct Row
    {
        const char* what;
        std::string text;
    };
    // The rows cover the ways to refer outside: a general entity, by URL or by path, a parameter
    // entity, and an external DTD.
    const Row rows[] = {
        {"http entity", WithEntity("http://127.0.0.1:8080/part.xml")},
        {"local file entity", WithEntity(secret)},
        {"file URL entity", WithEntity("file://" + secret)},
        {"parameter entity",
         "<!DOCTYPE r [<!ENTITY % p SYSTEM \"http://127.0.0.1:8080/p.dtd\"> %p;]><r>kept</r>"},
        {"external DTD", "<!DOCTYPE r SYSTEM \"http://127.0.0.1:8080/r.dtd\"><r>kept</r>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::unique_ptr<XML::XMLDocument> document(
            XML::XMLDocument::ParseBufferWithoutStylesheet(row.text.data(), row.text.size()));
        // Unlike in a file, an entity that is not loaded is no error here: the document is
        // returned without its content.
        ASSERT_TRUE(document);
        EXPECT_EQ(document->GetRoot()->GetXml().find("SECRET"), std::string::npos);
        XML::ElementList inner;
        document->GetElementsByTagName(inner, "inner");
        EXPECT_TRUE(inner.empty());
        // The compact form of the same buffer loads as well.
        const std::unique_ptr<XML::Document> compact(XML::LoadXmlBuffer(row.text.data(), row.text.size()));
        EXPECT_TRUE(compact);
    }
    // Checked after the loop, this covers all rows and both loaders.
    EXPECT_TRUE(accessor.urls.empty());
}

TEST_F(XMLNetAccessorTest, RefusedEntityOfABufferIsLogged)
{
    TST::LogCapture capture;
    const std::string text = WithEntity("http://127.0.0.1:8080/part.xml");
    const std::unique_ptr<XML::XMLDocument> document(XML::XMLDocument::ParseBufferWithoutStylesheet(text.data(), text.size()));
    ASSERT_TRUE(document);
    EXPECT_TRUE(capture.Contains("External entity not loaded for a document in memory: http://127.0.0.1:8080/part.xml",
                                 "WARN", "Quarrow.XML"));
}

TEST_F(XMLNetAccessorTest, EntityExpansionOfABufferIsBounded)
{
    // The entity a0 has 3 characters and each level repeats the one below 10 times, so a9 would
    // grow to 3 * 10^9 characters. The parse has to stop long before that.
    std::string text = "<!DOCTYPE r [<!ENTITY a0 \"lol\">";
    for (int i = 1; i <= 9; ++i)
        text += "<!ENTITY a" + std::to_string(i) + " \"" + [&] {
            // Builds ten references to the level below; for i = 1 they all name a0.
            std::string refs;
            for (int k = 0; k < 10; ++k)
                refs += "&a" + std::to_string(i - 1) + ";";
            return refs;
        }() + "\">";
    text += "]><r>&a9;</r>";
    TST::LogCapture capture;
    EXPECT_EQ(XML::XMLDocument::ParseBufferWithoutStylesheet(text.data(), text.size()), nullptr);
    EXPECT_TRUE(capture.Contains("Unable to load XML buffer", "ERROR"));
}

TEST_F(XMLNetAccessorTest, WithoutAnAccessorNothingIsFetched)
{
    XML::SetNetAccessor(nullptr);
    // The body is filled although this accessor is not installed, so the failed parse comes from
    // the missing accessor and not from an empty answer.
    accessor.body = "<inner/>";
    const std::string path = dir.WriteFile("level.xml", WithEntity("http://127.0.0.1:8080/part.xml"));
    EXPECT_EQ(XML::XMLDocument::ParseDocumentWithoutStyleSheet(path), nullptr);
    EXPECT_TRUE(accessor.urls.empty());
}

TEST_F(XMLNetAccessorTest, LatestAccessorReplacesThePreviousOne)
{
    FakeAccessor other;
    other.body = "<inner>other</inner>";
    // Setting an accessor replaces the earlier one and does not chain to it, so only the new one
    // sees the request.
    XML::SetNetAccessor(&other);
    const std::string path = dir.WriteFile("level.xml", WithEntity("http://127.0.0.1:8080/part.xml"));
    const std::unique_ptr<XML::XMLDocument> document(XML::XMLDocument::ParseDocumentWithoutStyleSheet(path));
    ASSERT_TRUE(document);
    EXPECT_TRUE(accessor.urls.empty());
    EXPECT_EQ(other.urls.size(), 1u);
}
