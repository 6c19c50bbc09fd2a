// 200 small files (10 KB) from a loopback server: requests made directly with
// POCO on one thread, then the same through the downloader without pause,
// without a cache and with the disk cache, and a second pass over the disk
// cache, which must send no request at all.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>

#include "library/dev/src/gaf/tests/support/LoopbackHttpServer.h"
#include "library/dev/src/gaf/DownloadDiskCache.h"
#include "library/dev/src/gaf/DownloadResult.h"
#include "library/dev/src/gaf/FileDownloader.h"
#include "library/dev/src/gaf/UrlToDownload.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Log.h"

namespace {

// One pass is 200 * 10240 = 2,048,000 bytes of bodies.
const int kFiles = 200;
const std::size_t kFileSize = 10 * 1024;

// Created on the first call, with all routes in place before anyone gets the reference. It is held
// by pointer and not destroyed at exit. The route strings must stay the same as those Path builds,
// such as "/files/7.dds" for 7.
GAFTest::LoopbackHttpServer& Server()
{
    static GAFTest::LoopbackHttpServer* const server = [] {
        auto* created = new GAFTest::LoopbackHttpServer;
        const std::string body(kFileSize, 'z');
        for (int i = 0; i < kFiles; ++i)
            created->Route("/files/" + std::to_string(i) + ".dds", GAFTest::LoopbackHttpServer::Body(body, "image/dds"));
        return created;
    }();
    return *server;
}

std::string Path(int i)
{
    return "/files/" + std::to_string(i) + ".dds";
}

// Counts the ends of a batch of downloads.
struct Batch
{
    // Guards both counters, which the handlers update while the benchmark's thread waits.
    std::mutex mutex;
    std::condition_variable changed;
    int done = 0;
    std::size_t bytes = 0;

    void Wait(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition is tested before sleeping and after each wake-up, so a batch that ends
        // before Wait is called does not block it.
        changed.wait(lock, [&] { return done >= count; });
    }
};

void DownloadAll(GAF::FileDownloader& downloader, Batch& batch)
{
    for (int i = 0; i < kFiles; ++i) {
        GAF::UrlToDownload* const request = new GAF::UrlToDownload(Server().Url(Path(i)));
        request->success.connect([&batch](const GAF::DownloadResult* result, GAF::UrlToDownload*) {
            // Brings a body that is in a cache file into memory, so that the passes with a disk
            // cache pay for reading the file too.
            result->FillContentFromFileIfNeeded();
            {
                std::lock_guard<std::mutex> lock(batch.mutex);
                batch.bytes += static_cast<std::size_t>(result->GetContentLength());
            }
            if (result->IsDeleteAfterUse())
                delete result;
        });
        // Done fires after success and after failure alike, so a failed file cannot leave Wait
        // hanging; it shows as missing bytes instead. As success comes first, a file's bytes are
        // already added when it is counted.
        request->done.connect([&batch](GAF::UrlToDownload*) {
            {
                std::lock_guard<std::mutex> lock(batch.mutex);
                ++batch.done;
            }
            batch.changed.notify_all();
        });
        // The request's first reference goes with this call, so nothing here releases it.
        downloader.AddDownload(request, request->GetPriority());
    }
    // The requests are queued first and waited for together, so the time measured is that of the
    // whole batch and not of single files.
    batch.Wait(kFiles);
}

// The settings stay on the shared downloader from one benchmark to the next. The proxy is ignored
// so that requests go straight to the loopback server.
GAF::FileDownloader& Downloader()
{
    GAF::FileDownloader& downloader = GAF::FileDownloader::Get();
    downloader.SetDownloadDelay(0);
    downloader.SetIgnoreHttpProxy(true);
    return downloader;
}

// Expects the bytes of all iterations together: three full passes report 600 items and 6,144,000
// bytes.
void Finish(benchmark::State& state, std::size_t bytes)
{
    state.SetItemsProcessed(state.iterations() * kFiles);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void DirectPoco(benchmark::State& state)
{
    GAFTest::LoopbackHttpServer& server = Server();
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < kFiles; ++i) {
            // A new session for each file means a new connection each time, so this baseline
            // includes the cost of connecting.
            Poco::Net::HTTPClientSession session("127.0.0.1", server.Port());
            // Sixty seconds, the same as the default time-out of a UrlToDownload.
            session.setTimeout(Poco::Timespan(60, 0));
            Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, Path(i), Poco::Net::HTTPMessage::HTTP_1_1);
            session.sendRequest(request);
            Poco::Net::HTTPResponse response;
            std::istream& body = session.receiveResponse(response);
            SYS::ByteBuffer content;
            char block[8192];
            // A short last read sets the stream's fail state yet still delivers bytes, so gcount
            // is appended before the test. A file of 10240 bytes arrives as 8192 and then 2048.
            while (body) {
                body.read(block, sizeof block);
                content.insert(content.end(), block, block + body.gcount());
            }
            bytes += content.size();
        }
    }
    Finish(state, bytes);
}
BENCHMARK(DirectPoco)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void DownloaderNoCache(benchmark::State& state)
{
    GAF::FileDownloader& downloader = Downloader();
    // Without a cache, later passes cannot be served from an earlier one.
    downloader.SetCache(nullptr);
    std::size_t bytes = 0;
    for (auto _ : state) {
        Batch batch;
        DownloadAll(downloader, batch);
        bytes += batch.bytes;
    }
    Finish(state, bytes);
}
// Real time is used because the benchmark's thread mostly sleeps in Wait; its own CPU time would
// leave out the downloader's work.
BENCHMARK(DownloaderNoCache)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Every pass into an empty cache: each file is downloaded and written.
void DownloaderDiskCache(benchmark::State& state)
{
    GAF::FileDownloader& downloader = Downloader();
    const boost::filesystem::path root =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("lumen-bench-cache-%%%%-%%%%");
    std::size_t bytes = 0;
    int pass = 0;
    for (auto _ : state) {
        // Setting up and taking down the cache is kept out of the measurement.
        state.PauseTiming();
        GAF::DownloadDiskCache* const cache = GAF::DownloadDiskCache::GetInstance();
        // Each pass gets its own subdirectory, root/0, root/1 and so on, so files written by one
        // pass are not found by the next.
        cache->SetDirectory((root / std::to_string(pass++)).string());
        downloader.SetCache(cache);
        state.ResumeTiming();
        Batch batch;
        DownloadAll(downloader, batch);
        bytes += batch.bytes;
        state.PauseTiming();
        // The downloader must let go of the cache before the instance is released, or it would be
        // left with a pointer to it.
        downloader.SetCache(nullptr);
        GAF::DownloadDiskCache::ReleaseInstance();
        state.ResumeTiming();
    }
    Finish(state, bytes);
    boost::system::error_code ec;
    // The error code overload does not throw, so a directory that cannot be removed does not end
    // the run.
    boost::filesystem::remove_all(root, ec);
}
BENCHMARK(DownloaderDiskCache)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Entries requested within a day are fresh: a pass over a filled cache.
void DownloaderDiskCacheSecondPass(benchmark::State& state)
{
    GAF::FileDownloader& downloader = Downloader();
    const boost::filesystem::path root =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("lumen-bench-cache-%%%%-%%%%");
    GAF::DownloadDiskCache* const cache = GAF::DownloadDiskCache::GetInstance();
    cache->SetDirectory(root.string());
    downloader.SetCache(cache);
    {
        // Fills the cache before the timed loop, so even the first measured pass finds every file
        // that was stored.
        Batch fill;
        DownloadAll(downloader, fill);
    }
    // Drops the requests recorded during the fill; what the server lists afterwards comes from the
    // timed passes alone.
    Server().ClearRequests();
    std::size_t bytes = 0;
    for (auto _ : state) {
        Batch batch;
        DownloadAll(downloader, batch);
        bytes += batch.bytes;
    }
    // Expected to be 0. Any request means a file was not served from the cache, and the run is
    // then reported as an error instead of a timing.
    state.counters["requests"] = static_cast<double>(Server().Requests().size());
    if (!Server().Requests().empty())
        state.SkipWithError("the second pass sent requests");
    Finish(state, bytes);
    downloader.SetCache(nullptr);
    GAF::DownloadDiskCache::ReleaseInstance();
    boost::system::error_code ec;
    boost::filesystem::remove_all(root, ec);
}
BENCHMARK(DownloaderDiskCacheSecondPass)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    // The collector and the logger are set up before the benchmarks run, as those are what first
    // use the downloader here.
    SYS::GarbageCollector::Initialize();
    if (!SYS::Log::IsInitialized())
        SYS::Log::InitializeLogger();
    // Reading cache files into memory warns once a file.
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getError());
    // Takes the library's own flags out of argv, so it must come before the benchmarks are run for
    // filters and the like to apply.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
