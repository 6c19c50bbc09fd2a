// The parser's HTTP documents fetched through the program's downloader.
#include "library/dev/src/gaf/XMLNetAccessor.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gaf/DownloadDiskCache.h"
#include "library/dev/src/gaf/StandardComponents.h"
#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/gaf/tests/support/DownloadTestSupport.h"
#include "library/dev/src/gaf/tests/support/LoopbackHttpServer.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/xml/Parser.h"
#include "library/dev/src/xml/XMLDocument.h"

namespace {

using GAFTest::LoopbackHttpServer;
using GAFTest::RecordedRequest;

// Checks that XML documents opened by URL come through the shared FileDownloader, using a loopback
// server whose request log shows what was really fetched. The tests open streams directly, or let
// the XML parser resolve an external entity through the installed accessor, and compare the text
// received. ReadAll drains a stream until Read returns 0, so its block size must be above zero; a
// small one forces several reads. The parser's accessor is a global pointer, so tests that install
// one reset it before the accessor is destroyed.
std::string ReadAll(XML::Stream& stream, std::size_t block)
{
    std::string text;
    std::vector<std::uint8_t> buffer(block);
    while (const std::size_t n = stream.Read(buffer.data(), buffer.size()))
        text.append(reinterpret_cast<const char*>(buffer.data()), n);
    return text;
}

// TearDown runs before the members are destroyed, so the downloader ends while the server still
// answers and the temporary directory still exists.
class NetAccessorTest : public ::testing::Test
{
protected:
    void SetUp() override { GAFTest::FreshDownloader(); }
    void TearDown() override { GAFTest::ReleaseDownloader(); }

    LoopbackHttpServer server;
    TST::TempDir dir;
};

} // namespace

TEST_F(NetAccessorTest, OpenOfAMissingDocumentIsNull)
{
    GAF::XMLNetAccessor accessor;
    EXPECT_EQ(accessor.Open(server.Url("/missing.xml")), nullptr);
}

TEST_F(NetAccessorTest, StreamReadsTheBodyAndThenNothing)
{
    // The body has 5 + 10 + 6 = 21 bytes: the first read takes the 5 of the opening tag, the
    // second asks for 64 and gets the remaining 16, and the third gets 0.
    server.Route("/doc.xml", LoopbackHttpServer::Body("<doc>1234567890</doc>", "text/xml"));
    GAF::XMLNetAccessor accessor;
    const std::unique_ptr<XML::Stream> stream(accessor.Open(server.Url("/doc.xml")));
    ASSERT_TRUE(stream);
    std::uint8_t buffer[64];
    EXPECT_EQ(stream->Read(buffer, 5), 5u);
    EXPECT_EQ(stream->GetPosition(), 5u);
    EXPECT_EQ(stream->Read(buffer, sizeof buffer), 16u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 16), "1234567890</doc>");
    EXPECT_EQ(stream->Read(buffer, sizeof buffer), 0u);
}

TEST_F(NetAccessorTest, CachedDocumentIsReadFromTheCacheFile)
{
    server.Route("/cached.xml", LoopbackHttpServer::Body("<cached/>", "text/xml"));
    GAF::DownloadDiskCache* const cache = GAF::DownloadDiskCache::GetInstance();
    cache->SetDirectory(dir.Join("Cache"));
    GAF::FileDownloader::Get().SetCache(cache);
    GAF::XMLNetAccessor accessor;
    {
        const std::unique_ptr<XML::Stream> first(accessor.Open(server.Url("/cached.xml")));
        ASSERT_TRUE(first);
        EXPECT_EQ(ReadAll(*first, 3), "<cached/>");
    }
    // The first stream is already destroyed here, so this open has to find the document through
    // the cache; the count of 1 below proves that the server was not asked again.
    const std::unique_ptr<XML::Stream> second(accessor.Open(server.Url("/cached.xml")));
    ASSERT_TRUE(second);
    EXPECT_EQ(ReadAll(*second, 100), "<cached/>");
    EXPECT_EQ(server.CountFor("/cached.xml"), 1u);
    // The downloader lets go of the cache before the instance is released, so it keeps no pointer
    // to a destroyed object.
    GAF::FileDownloader::Get().SetCache(nullptr);
    GAF::DownloadDiskCache::ReleaseInstance();
}

// A request held open by the server keeps the downloader busy while a second one, owned by the
// accessor, waits in the queue. The accessor's destructor at the end of the inner scope must
// remove that second request, so its path never appears in the server's log.
TEST_F(NetAccessorTest, DestroyingTheAccessorCancelsItsQueuedDownload)
{
    std::atomic<bool> open{false};
    server.Route("/blocker", [&](const RecordedRequest&, Poco::Net::HTTPServerResponse& response) {
        GAFTest::WaitUntil([&] { return open.load(); });
        response.sendBuffer("b", 1);
    });
    server.Route("/queued.xml", LoopbackHttpServer::Body("<q/>"));
    GAF::FileDownloader& downloader = GAF::FileDownloader::Get();
    auto blocker = std::make_shared<GAFTest::Outcome>();
    GAF::UrlToDownload* const first = GAFTest::MakeRequest(server.Url("/blocker"), blocker);
    downloader.AddDownload(first, first->GetPriority());
    // The server logs a request before it runs the handler, so a count of 1 means the blocker is
    // already in flight when the next download is added.
    ASSERT_TRUE(GAFTest::WaitUntil([&] { return server.CountFor("/blocker") == 1; }));
    {
        GAF::XMLNetAccessor accessor;
        GAF::UrlToDownload* const queued = new GAF::UrlToDownload(server.Url("/queued.xml"));
        queued->SetOwner(&accessor);
        queued->SetDeliverOnDownloaderThread(false);
        downloader.AddDownload(queued, 0);
    }
    open = true;
    ASSERT_TRUE(blocker->WaitDone());
    // A further download that completes shows the downloader has gone on working after the
    // blocker; only then does a count of 0 mean something. It is answered at once because open is
    // already true.
    auto after = std::make_shared<GAFTest::Outcome>();
    GAF::UrlToDownload* const sentinel = GAFTest::MakeRequest(server.Url("/blocker"), after);
    downloader.AddDownload(sentinel, sentinel->GetPriority());
    ASSERT_TRUE(after->WaitDone());
    EXPECT_EQ(server.CountFor("/queued.xml"), 0u);
}

TEST_F(NetAccessorTest, ParserFetchesHttpEntitiesThroughTheDownloader)
{
    ASSERT_TRUE(XML::Initialize());
    server.Route("/part.xml", LoopbackHttpServer::Body("<inner>served over http</inner>", "text/xml"));
    GAF::XMLNetAccessor accessor;
    XML::SetNetAccessor(&accessor);
    const std::string path = dir.WriteFile(
        "level.xml", "<!DOCTYPE r [<!ENTITY e SYSTEM \"" + server.Url("/part.xml") + "\">]><r>&e;</r>");
    {
        const std::unique_ptr<XML::XMLDocument> document(XML::XMLDocument::ParseDocumentWithoutStyleSheet(path));
        // The reset comes before the assertions, because a failing ASSERT returns from the test
        // and would leave the parser pointing at the destroyed local accessor.
        XML::SetNetAccessor(nullptr);
        ASSERT_TRUE(document);
        XML::ElementList inner;
        document->GetElementsByTagName(inner, "inner");
        ASSERT_EQ(inner.size(), 1u);
        EXPECT_EQ(inner[0]->GetText(), "served over http");
    }
    XML::Terminate();
}

// Neither XML::Initialize nor SetNetAccessor is called here: the entity text can arrive only if
// the component's Initialize has done the setup. The inner scope destroys the document before
// XML::Terminate.
TEST_F(NetAccessorTest, XmlComponentInstallsTheAccessor)
{
    server.Route("/part.xml", LoopbackHttpServer::Body("<inner>from the start-up accessor</inner>", "text/xml"));
    GAFTest::TestInitializer initializer;
    GAF::XmlInitializer component;
    ASSERT_TRUE(component.Initialize(initializer));
    const std::string path = dir.WriteFile(
        "level.xml", "<!DOCTYPE r [<!ENTITY e SYSTEM \"" + server.Url("/part.xml") + "\">]><r>&e;</r>");
    {
        const std::unique_ptr<XML::XMLDocument> document(XML::XMLDocument::ParseDocumentWithoutStyleSheet(path));
        ASSERT_TRUE(document);
        XML::ElementList inner;
        document->GetElementsByTagName(inner, "inner");
        ASSERT_EQ(inner.size(), 1u);
        EXPECT_EQ(inner[0]->GetText(), "from the start-up accessor");
    }
    XML::SetNetAccessor(nullptr);
    XML::Terminate();
}

TEST_F(NetAccessorTest, OpensFromTwoThreadsEachGetTheirOwnDocument)
{
    server.Route("/left.xml", [this](const RecordedRequest&, Poco::Net::HTTPServerResponse& response) {
        // The delay keeps each left download open for 50 ms, so that opens from the two threads
        // overlap on the one accessor.
        server.Sleep(50);
        response.sendBuffer("left", 4);
    });
    server.Route("/right.xml", LoopbackHttpServer::Body("right"));
    GAF::XMLNetAccessor accessor;
    std::vector<std::string> left, right;
    std::thread other([&] {
        for (int i = 0; i < 5; ++i) {
            const std::unique_ptr<XML::Stream> stream(accessor.Open(server.Url("/left.xml")));
            left.push_back(stream ? ReadAll(*stream, 16) : "null");
        }
    });
    for (int i = 0; i < 5; ++i) {
        const std::unique_ptr<XML::Stream> stream(accessor.Open(server.Url("/right.xml")));
        right.push_back(stream ? ReadAll(*stream, 16) : "null");
    }
    // Each thread fills only its own vector; the join makes left readable here without a lock. A
    // failed open shows up as "null" in the comparison.
    other.join();
    EXPECT_EQ(left, std::vector<std::string>(5, "left"));
    EXPECT_EQ(right, std::vector<std::string>(5, "right"));
}
