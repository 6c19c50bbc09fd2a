// The disk cache: its database "meta.db3", its files, conditional requests
// through the downloader, and the sanity pass of a start.
#include "library/dev/src/gaf/DownloadDiskCache.h"

#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/gaf/DownloadResult.h"
#include "platform/sqlite/CppSQLite3.h"
#include "library/dev/src/gaf/tests/support/DownloadTestSupport.h"
#include "library/dev/src/gaf/tests/support/LoopbackHttpServer.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using GAFTest::LoopbackHttpServer;
using GAFTest::MakeRequest;
using GAFTest::Outcome;
using GAFTest::RecordedRequest;

// One fixed date serves as the header sent and as input to MakeCacheFileName, so tests can work
// out a stored file's name in advance.
const char* const LastModified = "Wed, 21 Oct 2015 07:28:00 GMT";

// Runs the downloader with the disk cache attached, against a local HTTP server and a temporary
// directory. Closing and reopening the cache on the same directory plays a restart of the program.
// Between the two, tests edit the database and the files behind the cache's back.
class DiskCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        downloader = &GAFTest::FreshDownloader();
        // Only the path is set here; tests that need the directory before the cache opens create
        // it themselves.
        directory = dir.Join("Cache");
    }
    void TearDown() override
    {
        // Closing the cache goes through the downloader, so it has to come before the downloader
        // is released.
        CloseCache();
        GAFTest::ReleaseDownloader();
    }

    // SetDirectory opens the database and starts the sanity pass. The cache is attached to the
    // downloader only afterwards, so requests do not meet a cache without a directory. A database
    // that fails to open does not stop this: the cache is attached all the same, with IsOpen
    // false.
    GAF::DownloadDiskCache& OpenCache()
    {
        cache = GAF::DownloadDiskCache::GetInstance();
        cache->SetDirectory(directory);
        downloader->SetCache(cache);
        return *cache;
    }
    // Detaches the cache first, so the downloader keeps no pointer to an instance about to be
    // destroyed. A test may close the cache itself: TearDown's second call then finds no instance
    // and does nothing more.
    void CloseCache()
    {
        if (downloader)
            downloader->SetCache(nullptr);
        // One release need not be the last, as further GetInstance calls may have added
        // references, so this repeats until no instance remains.
        while (GAF::DownloadDiskCache::PeekInstance())
            GAF::DownloadDiskCache::ReleaseInstance();
        cache = nullptr;
    }

    // Blocks until the request is done. By then the cache has stored or dropped its entry, so
    // callers can look at rows and files right after it.
    std::shared_ptr<Outcome> Fetch(const std::string& url)
    {
        auto outcome = std::make_shared<Outcome>();
        GAF::UrlToDownload* const request = MakeRequest(url, outcome);
        downloader->AddDownload(request, request->GetPriority());
        EXPECT_TRUE(outcome->WaitDone());
        return outcome;
    }

    std::string Database() const { return directory + "/meta.db3"; }
    std::string FilePath(const std::string& name) const { return directory + "/files/" + name; }

    // Reads through a connection of its own, beside the one the cache may hold, and waits up to
    // 2000 ms for a lock. Sorting by URL gives the rows known positions whatever the order of the
    // downloads.
    std::vector<std::pair<std::string, std::string>> Rows()
    {
        CppSQLite3DB db;
        db.Open(Database());
        db.SetBusyTimeout(2000);
        std::vector<std::pair<std::string, std::string>> rows;
        for (CppSQLite3Query q = db.ExecQuery("SELECT url, filename FROM files ORDER BY url"); !q.Eof(); q.NextRow())
            rows.emplace_back(q.GetStringField("url"), q.GetStringField("filename"));
        return rows;
    }

    // Opening creates the database file if there is none, which lets a test build an old schema
    // before the cache starts. The directory has to exist already.
    void Execute(const std::string& sql)
    {
        CppSQLite3DB db;
        db.Open(Database());
        db.SetBusyTimeout(2000);
        db.ExecDML(sql);
    }

    // Rows last confirmed two days ago: the next lookup is not fresh. An open
    // cache's start-up sanity pass ends first: one that came later would see
    // the aged rows and check them with HEAD requests of its own. A closed
    // cache has joined its pass.
    void AgeRows()
    {
        if (cache)
            cache->WaitForSanityPass();
        Execute("UPDATE files SET lastRequest = datetime('now','-2 days')");
    }

    static bool Exists(const std::string& path) { return boost::filesystem::exists(path); }
    static std::string ReadFile(const std::string& path)
    {
        // Binary mode keeps the bytes as stored. A file that cannot be opened reads as an empty
        // string.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Declared first, so destroyed last, long after TearDown has closed the cache that keeps its
    // files there.
    TST::TempDir dir;
    std::string directory;
    LoopbackHttpServer server;
    GAF::FileDownloader* downloader = nullptr;
    // Not owned: it points at the shared instance and is null while the cache is closed, which
    // AgeRows relies on.
    GAF::DownloadDiskCache* cache = nullptr;
};

} // namespace

TEST_F(DiskCacheTest, DownloadsAreStoredAsRowsAndFiles)
{
    server.Route("/a.dds", LoopbackHttpServer::Body("AAAA", "image/dds", {{"Last-Modified", LastModified}, {"ETag", "\"a\""}}));
    server.Route("/b.xml", LoopbackHttpServer::Body("<b/>", "text/xml"));
    OpenCache();
    EXPECT_TRUE(cache->IsOpen());
    Fetch(server.Url("/a.dds"));
    // The query is part of the cache key, though not of the route: the row must carry the full URL
    // with ?v=2.
    Fetch(server.Url("/b.xml?v=2"));

    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].first, server.Url("/a.dds"));
    // The name depends on the URL and the Last-Modified date, so the test can compute it instead
    // of reading it back.
    EXPECT_EQ(rows[0].second, GAF::DownloadDiskCache::MakeCacheFileName(server.Url("/a.dds"), LastModified));
    EXPECT_EQ(rows[1].first, server.Url("/b.xml?v=2"));
    EXPECT_EQ(ReadFile(FilePath(rows[0].second)), "AAAA");
    EXPECT_EQ(ReadFile(FilePath(rows[1].second)), "<b/>");
    // Characters of a URL such as the colon, slash or question mark must not reach the file name,
    // as they are separators or forbidden on some systems.
    for (const auto& row : rows)
        EXPECT_EQ(row.second.find_first_not_of("-_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"),
                  std::string::npos)
            << row.second;

    // The remaining columns are read directly. The two time stamps vary from run to run, so only
    // their presence is tested; IS NOT NULL yields 1 when a value is there.
    CppSQLite3DB db;
    db.Open(Database());
    CppSQLite3Query q = db.ExecQuery("SELECT contentType, retrievalDate, etag, lastAccess IS NOT NULL, "
                                     "lastRequest IS NOT NULL FROM files WHERE url = '" + server.Url("/a.dds") + "'");
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.GetStringField(0), "image/dds");
    EXPECT_EQ(q.GetStringField(1), LastModified);
    EXPECT_EQ(q.GetStringField(2), "\"a\"");
    EXPECT_EQ(q.GetIntField(3), 1);
    EXPECT_EQ(q.GetIntField(4), 1);
}

TEST_F(DiskCacheTest, UrlsSharingTheirFirst128CharactersAreCachedSideBySide)
{
    // The path alone starts with 141 equal characters, so the two URLs differ only beyond the
    // first 128. Names built from a shortened URL would collide, and the second entry would be
    // lost.
    const std::string stem = "/" + std::string(140, 'p');
    server.Route(stem + "/one", LoopbackHttpServer::Body("first", "text/plain", {{"Last-Modified", LastModified}}));
    server.Route(stem + "/two", LoopbackHttpServer::Body("second", "text/plain", {{"Last-Modified", LastModified}}));
    OpenCache();
    TST::LogCapture capture;
    Fetch(server.Url(stem + "/one"));
    Fetch(server.Url(stem + "/two"));
    EXPECT_EQ(capture.Count("Exception adding " + server.Url(stem + "/two") + " in cache: ", "WARN"), 0);

    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].first.substr(0, 128), rows[1].first.substr(0, 128));
    EXPECT_NE(rows[0].second, rows[1].second);
    EXPECT_EQ(rows[0].second, GAF::DownloadDiskCache::MakeCacheFileName(rows[0].first, LastModified));
    // Many file systems allow at most 255 bytes for one name, so a long URL must not go into it in
    // full.
    EXPECT_LT(rows[0].second.size(), 255u);
    EXPECT_EQ(ReadFile(FilePath(rows[0].second)), "first");
    EXPECT_EQ(ReadFile(FilePath(rows[1].second)), "second");
}

TEST_F(DiskCacheTest, FreshEntriesAreServedWithoutAnyRequest)
{
    server.Route("/fresh", LoopbackHttpServer::Body("kept"));
    OpenCache();
    Fetch(server.Url("/fresh"));
    const auto again = Fetch(server.Url("/fresh"));
    EXPECT_EQ(again->successes, 1);
    EXPECT_TRUE(again->fromCache);
    EXPECT_EQ(again->content, "kept");
    EXPECT_EQ(again->fileName, FilePath(Rows().at(0).second));
    // Two fetches but one request: the second was answered from the file alone.
    EXPECT_EQ(server.CountFor("/fresh"), 1u);
}

TEST_F(DiskCacheTest, OlderEntryIsAskedForConditionallyAnd304LeavesTheCachedFile)
{
    // Answers a conditional request with 304 and no body, and a plain one with the document. The
    // Expires date is long past, yet the last fetch of this test must cause no request, so a
    // recent confirmation counts for more than that date.
    server.Route("/doc", [](const RecordedRequest& request, Poco::Net::HTTPServerResponse& response) {
        if (request.HasHeader("If-Modified-Since")) {
            response.setStatus(Poco::Net::HTTPResponse::HTTP_NOT_MODIFIED);
            response.setContentLength(0);
            response.send();
            return;
        }
        response.set("Last-Modified", LastModified);
        response.set("ETag", "\"d1\"");
        response.set("Expires", "Thu, 01 Jan 2015 00:00:00 GMT");
        response.sendBuffer("document", 8);
    });
    OpenCache();
    Fetch(server.Url("/doc"));
    const std::string file = FilePath(Rows().at(0).second);
    // Without this the second fetch would be served as fresh, and no conditional request would be
    // sent.
    AgeRows();

    const auto second = Fetch(server.Url("/doc"));
    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The validators are the stored ones, sent back exactly as received, with the quotes that
    // belong to the ETag.
    EXPECT_EQ(requests[1].Header("If-Modified-Since"), LastModified);
    EXPECT_EQ(requests[1].Header("If-None-Match"), "\"d1\"");
    EXPECT_EQ(second->successes, 1);
    EXPECT_TRUE(second->fromCache);
    EXPECT_EQ(second->fileName, file);
    EXPECT_EQ(second->content, "document");
    EXPECT_TRUE(Exists(file));
    EXPECT_EQ(Rows().size(), 1u);

    // The 304 confirmed the entry: it is fresh again.
    Fetch(server.Url("/doc"));
    // Three fetches but two requests: the full one and the conditional one.
    EXPECT_EQ(server.CountFor("/doc"), 2u);
}

TEST_F(DiskCacheTest, EmptyBodyOrNoCacheRemovesTheEntry)
{
    int served = 0;
    // The first answer has a body and gets cached; later ones are empty. The counter lives on the
    // test's stack, and Fetch waits for each answer before the next request starts.
    server.Route("/emptied", [&served](const RecordedRequest&, Poco::Net::HTTPServerResponse& response) {
        if (served++ == 0)
            response.sendBuffer("full", 4);
        else
            response.sendBuffer("", 0);
    });
    // An answer marked no-cache still reaches the caller but must leave no row.
    server.Route("/private", LoopbackHttpServer::Body("secret", "text/plain", {{"Pragma", "no-cache"}}));
    OpenCache();
    Fetch(server.Url("/emptied"));
    const std::string file = FilePath(Rows().at(0).second);
    // The entry has to go stale, or the second fetch would return the cached body and never see
    // the empty one.
    AgeRows();
    const auto emptied = Fetch(server.Url("/emptied"));
    EXPECT_EQ(emptied->successes, 1);
    EXPECT_EQ(emptied->content, "");
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(Exists(file));

    const auto secret = Fetch(server.Url("/private"));
    EXPECT_EQ(secret->content, "secret");
    EXPECT_TRUE(Rows().empty());
}

TEST_F(DiskCacheTest, RowWhoseFileIsGoneIsRemovedAtTheNextLookup)
{
    server.Route("/lost", LoopbackHttpServer::Body("lost"));
    OpenCache();
    Fetch(server.Url("/lost"));
    boost::filesystem::remove(FilePath(Rows().at(0).second));
    // The row is still fresh, so only a check of the file itself can notice the loss. The lookup
    // returns null and removes the row as a side effect.
    EXPECT_EQ(cache->Find(server.Url("/lost")), nullptr);
    EXPECT_TRUE(Rows().empty());
    // And the downloader fetches it again.
    EXPECT_EQ(Fetch(server.Url("/lost"))->content, "lost");
    EXPECT_EQ(server.CountFor("/lost"), 2u);
}

TEST_F(DiskCacheTest, FailedFileWriteRollsTheRowBack)
{
    server.Route("/blocked", LoopbackHttpServer::Body("x", "text/plain", {{"Last-Modified", LastModified}}));
    OpenCache();
    // Its orphan check would take the directory below for a stray file.
    cache->WaitForSanityPass();
    // A directory where the file should go: the write fails after the insert.
    boost::filesystem::create_directories(
        FilePath(GAF::DownloadDiskCache::MakeCacheFileName(server.Url("/blocked"), LastModified)));
    TST::LogCapture capture;
    const auto outcome = Fetch(server.Url("/blocked"));
    // A failure to store must not reach the caller: the body arrives all the same.
    EXPECT_EQ(outcome->content, "x");
    bool logged = false;
    // A match at position 0 is a prefix test: the text after the colon comes from the exception
    // and may differ between systems.
    for (const TST::LogEntry& entry : capture.Entries())
        logged |= entry.level == "WARN" &&
                  entry.message.rfind("Exception adding " + server.Url("/blocked") + " in cache: ", 0) == 0;
    EXPECT_TRUE(logged);
    // The row was inserted before the write failed; left in place it would name a file without
    // content.
    EXPECT_TRUE(Rows().empty());
}

TEST_F(DiskCacheTest, CorruptDatabaseLeavesTheCacheClosed)
{
    boost::filesystem::create_directories(directory);
    // These 4096 bytes do not begin with the SQLite header, so the database is refused when it is
    // opened.
    std::ofstream(Database()) << std::string(4096, 'x');
    server.Route("/c", LoopbackHttpServer::Body("c"));
    TST::LogCapture capture;
    OpenCache();
    EXPECT_FALSE(cache->IsOpen());
    EXPECT_TRUE(capture.Contains("Exception trying to initialize cache in " + directory + ": file is not a database",
                                 "WARN", "Quarrow.GAF"))
        << capture.Dump();
    // Downloads go on without the cache. Nothing is stored, so both fetches reach the server and
    // the count below is 2.
    EXPECT_EQ(Fetch(server.Url("/c"))->content, "c");
    EXPECT_EQ(Fetch(server.Url("/c"))->content, "c");
    EXPECT_EQ(server.CountFor("/c"), 2u);
    EXPECT_EQ(cache->Find(server.Url("/c")), nullptr);
}

TEST_F(DiskCacheTest, OlderDatabaseGetsTheNewColumnsAndACurrentOneKeepsThem)
{
    // Served, so that the sanity pass of the start keeps the row.
    server.Route("/old", LoopbackHttpServer::Status(200));
    boost::filesystem::create_directories(directory + "/files");
    // An old schema without the lastAccess, lastRequest and contentLength columns: opening has to
    // add what it needs and keep the existing row.
    Execute("CREATE TABLE files (url VARCHAR NOT NULL,filename VARCHAR NOT NULL,contentType VARCHAR,"
            "retrievalDate VARCHAR,expirationDate VARCHAR,etag VARCHAR,PRIMARY KEY (url))");
    Execute("INSERT INTO files (url, filename) VALUES ('" + server.Url("/old") + "', 'old_file')");
    std::ofstream(FilePath("old_file")) << "old body";
    OpenCache();
    ASSERT_TRUE(cache->IsOpen());
    cache->WaitForSanityPass();
    // The caller owns the result of Find, hence the unique_ptr.
    const std::unique_ptr<GAF::DownloadResult> old(cache->Find(server.Url("/old")));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->GetFileName(), FilePath("old_file"));
    CloseCache();

    TST::LogCapture capture;
    OpenCache();
    EXPECT_TRUE(cache->IsOpen());
    // Opening tries to add the columns each time. On a current database SQLite reports a duplicate
    // column, which is expected and so logged only at DEBUG level while the cache stays open.
    EXPECT_TRUE(capture.Contains("lastAccess column already exists (duplicate column name: lastAccess)", "DEBUG"));
    EXPECT_TRUE(capture.Contains("lastRequest column already exists (duplicate column name: lastRequest)", "DEBUG"));
}

TEST_F(DiskCacheTest, SanityPassDropsWhatServersNoLongerServeAndOrphanFiles)
{
    server.Route("/kept", LoopbackHttpServer::Body("kept"));
    int goneServed = 0;
    // Serves the body once, so that it gets cached, and then answers 404 as if the resource had
    // been taken down.
    server.Route("/gone", [&goneServed](const RecordedRequest&, Poco::Net::HTTPServerResponse& response) {
        if (goneServed++ == 0) {
            response.sendBuffer("gone", 4);
            return;
        }
        response.setStatus(Poco::Net::HTTPResponse::HTTP_NOT_FOUND);
        response.setContentLength(0);
        response.send();
    });
    OpenCache();
    // The first start's pass must be over before the rows exist, so that the checks seen later
    // belong to the second start.
    cache->WaitForSanityPass();
    Fetch(server.Url("/kept"));
    Fetch(server.Url("/gone"));
    CloseCache();
    // Fresh rows are not checked with the server, so they have to be aged for the pass to ask
    // about them. The cache is closed here, so there is no pass to wait for.
    AgeRows();
    std::ofstream(FilePath("orphan")) << "nobody's";
    const auto before = Rows();
    ASSERT_EQ(before.size(), 2u);

    // The capture starts before the cache opens, as opening starts the thread that logs the first
    // message.
    TST::LogCapture capture;
    // Forget the two downloads, so that the requests counted below are those of the pass and of
    // the last fetch.
    server.ClearRequests();
    OpenCache();
    cache->WaitForSanityPass();
    const auto after = Rows();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].first, server.Url("/kept"));
    EXPECT_TRUE(Exists(FilePath(after[0].second)));
    EXPECT_FALSE(Exists(FilePath("orphan")));
    EXPECT_TRUE(capture.Contains("Started sanity check thread", "DEBUG"));
    EXPECT_TRUE(capture.Contains(server.Url("/gone") + " should not be cached anymore, removing from cache", "DEBUG"));
    // The pass only needs to know whether a URL is still served, so it must not download bodies.
    for (const RecordedRequest& request : server.Requests())
        EXPECT_EQ(request.method, "HEAD");
    // The kept entry was confirmed: it is fresh again.
    Fetch(server.Url("/kept"));
    // That one request is the HEAD of the pass; the fetch just above added none.
    EXPECT_EQ(server.CountFor("/kept"), 1u);
}

TEST_F(DiskCacheTest, ARowWhoseFileIsShorterThanItsRecordIsDroppedAtStart)
{
    server.Route("/cut", LoopbackHttpServer::Body("0123456789"));
    server.Route("/whole", LoopbackHttpServer::Body("whole"));
    server.Route("/older", LoopbackHttpServer::Body("older"));
    OpenCache();
    cache->WaitForSanityPass();
    Fetch(server.Url("/cut"));
    Fetch(server.Url("/whole"));
    Fetch(server.Url("/older"));
    CloseCache();
    // A write cut by a power loss; a row of a version that kept no length.
    std::string cutFile, olderFile;
    // The generated file names are looked up by URL, as the test has to damage particular files.
    for (const auto& row : Rows()) {
        if (row.first == server.Url("/cut"))
            cutFile = row.second;
        if (row.first == server.Url("/older"))
            olderFile = row.second;
    }
    // Leaves 4 of the 10 recorded bytes.
    std::ofstream(FilePath(cutFile), std::ios::trunc) << "0123";
    // With no recorded length there is nothing to compare, so this entry has to survive although
    // its file shrinks from 5 bytes to 3.
    Execute("UPDATE files SET contentLength = NULL WHERE url = '" + server.Url("/older") + "'");
    std::ofstream(FilePath(olderFile), std::ios::trunc) << "old";

    TST::LogCapture capture;
    OpenCache();
    // Checked without waiting for the sanity pass: the length check has to be finished when
    // opening returns, or a lookup could serve the cut file.
    EXPECT_TRUE(capture.Contains("Cached file of " + server.Url("/cut") + " is shorter than its record, removing it",
                                 "WARN"))
        << capture.Dump();
    EXPECT_EQ(cache->Find(server.Url("/cut")), nullptr);
    EXPECT_FALSE(Exists(FilePath(cutFile)));
    const std::unique_ptr<GAF::DownloadResult> whole(cache->Find(server.Url("/whole")));
    ASSERT_TRUE(whole);
    // The result of a lookup names the file; this call loads its bytes before they are read.
    whole->FillContentFromFileIfNeeded();
    EXPECT_EQ(whole->GetContentAsString(), "whole");
    // The temporary pointer frees the result once it has been tested for null.
    EXPECT_TRUE(std::unique_ptr<GAF::DownloadResult>(cache->Find(server.Url("/older"))));
}

TEST_F(DiskCacheTest, OrphanSweepSparesFilesNewerThanTheNewestRow)
{
    server.Route("/row", LoopbackHttpServer::Body("row"));
    OpenCache();
    cache->WaitForSanityPass();
    Fetch(server.Url("/row"));
    CloseCache();
    // The newest row is an hour old, fresh enough to need no check.
    Execute("UPDATE files SET lastAccess = datetime('now','-1 hour'), lastRequest = datetime('now','-1 hour')");
    std::ofstream(FilePath("stale")) << "nobody's";
    // Three hours old, two hours older than the newest row, so no client can still be about to
    // name it and the sweep removes it. The pending file is written now, an hour after that row,
    // and has to stay.
    boost::filesystem::last_write_time(FilePath("stale"), std::time(nullptr) - 3 * 3600);
    // Written for a row another client has not committed yet.
    std::ofstream(FilePath("pending")) << "about to be named";

    OpenCache();
    cache->WaitForSanityPass();
    EXPECT_FALSE(Exists(FilePath("stale")));
    EXPECT_TRUE(Exists(FilePath("pending")));
    // The row itself must come through the pass untouched, along with the file it names.
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_TRUE(Exists(FilePath(Rows()[0].second)));
}
