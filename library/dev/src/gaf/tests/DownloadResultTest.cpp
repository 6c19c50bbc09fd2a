// Download records: HTTP dates, expiry, bodies in memory or in a cache file,
// request references and the memory cache.
#include "library/dev/src/gaf/DownloadResult.h"

#include <atomic>
#include <string>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/gaf/DownloadMemoryCache.h"
#include "library/dev/src/gaf/UrlToDownload.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

namespace pt = boost::posix_time;

// Reports its own deletion through a counter owned by the test. The destructor is protected, so a
// test cannot delete the request directly or put it on the stack; it has to go through
// RemoveReference.
class CountedRequest : public GAF::UrlToDownload
{
public:
    CountedRequest(std::atomic<int>& deleted) : UrlToDownload("http://127.0.0.1/x"), deleted(deleted) {}

protected:
    ~CountedRequest() override { ++deleted; }

private:
    // Held by reference, so the counter must outlive the request; the tests declare it first.
    std::atomic<int>& deleted;
};

} // namespace

TEST(HttpDateTest, DatesOfThePatternRoundTripOthersAreNotADate)
{
    struct Row
    {
        const char* text;
        bool valid;
    };
    // Each rejected row breaks one thing: no date at all, no time, day 32, an unknown month, no
    // weekday, hour 25, bytes outside ASCII.
    const Row rows[] = {
        {"Tue, 15 Nov 1994 12:45:26 GMT", true},
        {"Thu, 01 Jan 1970 00:00:00 GMT", true},
        {"Sat, 29 Feb 2020 23:59:59 GMT", true},
        {"yesterday", false},
        {"Tue, 15 Nov 1994", false},
        {"Tue, 32 Nov 1994 12:45:26 GMT", false},
        {"Tue, 15 Foo 1994 12:45:26 GMT", false},
        {"15 Nov 1994 12:45:26 GMT", false},
        {"Tue, 15 Nov 1994 25:45:26 GMT", false},
        {"\xff\xfe", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const pt::ptime time = GAF::ParseHttpDate(row.text);
        // A bad date comes back as not_a_date_time, not as an exception, so callers have to test
        // for it.
        EXPECT_EQ(!time.is_not_a_date_time(), row.valid);
        if (row.valid) {
            EXPECT_EQ(GAF::FormatHttpDate(time), row.text);
        }
    }
    // The round trip would also pass if parser and formatter shared the same error, so one date is
    // compared with known fields.
    EXPECT_EQ(GAF::ParseHttpDate("Tue, 15 Nov 1994 12:45:26 GMT"), pt::ptime(boost::gregorian::date(1994, 11, 15),
                                                                             pt::time_duration(12, 45, 26)));
    // Read before the parse, so an answer taken from the clock cannot lie before it.
    // total_seconds() drops fractions, so the first bound allows just under 2 s.
    const pt::ptime now = pt::microsec_clock::universal_time();
    const pt::ptime empty = GAF::ParseHttpDate("");
    EXPECT_LT((empty - now).total_seconds(), 2);
    EXPECT_GE((empty - now).total_milliseconds(), 0);
}

TEST(DownloadResultTest, ExpiredWithoutDateAtNowAndBeforeNotOneSecondAhead)
{
    GAF::DownloadResult result;
    EXPECT_TRUE(result.IsExpired());
    // A date equal to now counts as expired: IsExpired() looks at the clock at this moment or
    // later.
    result.SetExpires(pt::microsec_clock::universal_time());
    EXPECT_TRUE(result.IsExpired());
    result.SetExpires(pt::microsec_clock::universal_time() + pt::seconds(1));
    EXPECT_FALSE(result.IsExpired());
    // Unreadable text replaces the future date set above instead of leaving it in force, so the
    // result is expired again.
    result.SetExpires("not a date");
    EXPECT_TRUE(result.IsExpired());
    result.SetExpiresInOneDay();
    EXPECT_FALSE(result.IsExpired());
}

TEST(DownloadResultTest, BodyIsLoadedFromItsCacheFileOnceAndOnlyWhenThere)
{
    TST::TempDir dir;
    // The explicit length keeps the two zero bytes; built from the literal alone, the string would
    // end after "a".
    const std::string bytes("a\0b\0c", 5);
    const std::string path = dir.WriteFile("cached.bin", bytes);
    TST::LogCapture capture;

    GAF::DownloadResult inMemory;
    inMemory.SetContent(bytes);
    inMemory.FillContentFromFileIfNeeded();
    EXPECT_TRUE(capture.Entries().empty());
    EXPECT_EQ(inMemory.GetContentAsString(), bytes);

    GAF::DownloadResult inFile;
    inFile.SetContentFile(path);
    EXPECT_TRUE(inFile.IsContentInFile());
    // SetContentFile only notes the path: the body stays null until it is filled from the file.
    EXPECT_EQ(inFile.GetContent(), nullptr);
    inFile.FillContentFromFileIfNeeded();
    // The second call finds the body in memory and does not read again, hence a single warning
    // below.
    inFile.FillContentFromFileIfNeeded();
    EXPECT_EQ(capture.Count("Reading file from cache to buffer, please consider reading directly from disk", "WARN"), 1);
    EXPECT_FALSE(inFile.IsContentInFile());
    EXPECT_EQ(inFile.GetContentLength(), 5);
    EXPECT_EQ(inFile.GetContentAsString(), bytes);
    EXPECT_EQ(inFile.GetFileName(), path);

    // Setting a body in memory forgets the file.
    inFile.SetContent("new");
    EXPECT_TRUE(inFile.GetFileName().empty());
}

TEST(DownloadResultTest, RequestIsDeletedWithItsLastReference)
{
    std::atomic<int> deleted{0};
    GAF::UrlToDownload* const request = new CountedRequest(deleted);
    {
        // The creator holds the first reference and the record adds its own, which makes 2.
        // Releasing the creator's leaves the request alive until the record goes out of scope.
        GAF::FinishedDownload finished(request, nullptr);
        EXPECT_EQ(request->GetReferenceCount(), 2);
        request->RemoveReference();
        EXPECT_EQ(deleted, 0);
    }
    EXPECT_EQ(deleted, 1);
}

TEST(DownloadResultTest, DeliveryFiresSuccessOrFailureThenDone)
{
    std::atomic<int> deleted{0};
    GAF::UrlToDownload* const request = new CountedRequest(deleted);
    std::string trace;
    // The success handler owns the result it receives and has to delete it.
    request->success.connect([&trace](const GAF::DownloadResult* result, GAF::UrlToDownload*) {
        trace += "success(" + result->GetContentAsString() + ")";
        delete result;
    });
    request->failure.connect([&trace](GAF::UrlToDownload*) { trace += "failure"; });
    request->done.connect([&trace](GAF::UrlToDownload*) { trace += " done;"; });
    GAF::DownloadResult* const result = new GAF::DownloadResult;
    result->SetContent("x");
    // The temporary record gives its reference back at the end of the statement. The test's own
    // reference keeps the request alive for the second delivery, where a null result means
    // failure.
    GAF::FinishedDownload(request, result).Deliver();
    GAF::FinishedDownload(request, nullptr).Deliver();
    EXPECT_EQ(trace, "success(x) done;failure done;");
    request->RemoveReference();
    EXPECT_EQ(deleted, 1);
}

TEST(DownloadMemoryCacheTest, KeepsTheSameResultUntilRemoved)
{
    GAF::DownloadMemoryCache* const cache = GAF::DownloadMemoryCache::GetInstance();
    EXPECT_EQ(cache->Find("http://127.0.0.1/a"), nullptr);
    GAF::DownloadResult* const first = new GAF::DownloadResult;
    first->SetUrl("http://127.0.0.1/a");
    // The cache keeps this very object, not a copy, so it must be on the heap. Clearing
    // delete-after-use tells receivers to leave it alone.
    cache->Set(*first);
    EXPECT_TRUE(first->IsFromCache());
    EXPECT_FALSE(first->IsDeleteAfterUse());
    EXPECT_EQ(cache->Find("http://127.0.0.1/a"), first);
    EXPECT_EQ(cache->Find("http://127.0.0.1/a"), first);
    // A result it already keeps (a 304 confirmation) changes nothing.
    cache->Set(*first);
    EXPECT_EQ(cache->Find("http://127.0.0.1/a"), first);

    GAF::DownloadResult* const second = new GAF::DownloadResult;
    second->SetUrl("http://127.0.0.1/a");
    // Another object under the same URL takes the place of the first, which the test does not
    // touch again.
    cache->Set(*second);
    EXPECT_EQ(cache->Find("http://127.0.0.1/a"), second);
    cache->Remove("http://127.0.0.1/a");
    EXPECT_EQ(cache->Find("http://127.0.0.1/a"), nullptr);
    GAF::DownloadMemoryCache::ReleaseInstance();
}
