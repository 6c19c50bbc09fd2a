#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "library/dev/src/sys/Singleton.h"
#include "library/dev/src/sys/Thread.h"

namespace Poco { namespace Net {
class HTTPClientSession;
class HTTPResponse;
} } // namespace Poco::Net

namespace SYS {
class RealTimeStopWatch;
class TransferWatch;
} // namespace SYS

namespace GAF {

class DownloadCache;
class DownloadSession;
class DownloadOwner;
class DownloadResult;
class FileDownloaderWatcherComponent;
class FinishedDownload;
class UrlToDownload;

// The threads that make every HTTP and HTTPS download of the client: cache
// lookup, conditional GET, redirects, time-outs, cookies, the user's proxy,
// and a pause after each transfer. Downloads of one server (scheme, host and
// port) are made one at a time in queue order; a few servers are served side
// by side (a thread each), so that one that stalls holds up only its own
// downloads.
//
// Locks are taken in this order: current, finished, queue. Callbacks
// delivered on a download thread run under the current lock, so once a
// cancel returns no callback of the cancelled requests is running or will run.
class FileDownloader : public SYS::Thread, public SYS::Singleton<FileDownloader>
{
public:
    static const uint32_t kDefaultDownloadDelay = 100;
    static const unsigned kMaxRedirects = 10;
    // Largest body kept, announced or not: bodies are held in memory.
    static constexpr std::size_t kMaxBodyBytes = 64 * 1024 * 1024;
    // Download threads made at start; more are made, up to the maximum, when
    // a request of an idle server finds every thread on another server, so
    // that stalled servers hold up only their own downloads.
    static const unsigned kInitialDownloadThreads = 4;
    static const unsigned kMaxDownloadThreads = 16;
    // Whatever the servers send, no download outlasts its deadline, none
    // goes on below the minimum rate over a window, and
    // the bodies held in memory by all downloads (being received, or waiting
    // for their owner) stay within the budget.
    static constexpr uint32_t kDefaultDeadlineSeconds = 300;
    static constexpr uint32_t kDefaultMinimumRate = 1024;
    static constexpr uint32_t kDefaultRateWindowSeconds = 30;
    static constexpr std::size_t kDefaultMemoryBudget = 128 * 1024 * 1024;

    ~FileDownloader() override;
    // Ends every download thread, dropping what is queued; what is already
    // finished waits for its owner. Requests added afterwards are dropped.
    void StopThreads();

    // The instance, created when there is none; takes no reference once it exists.
    static FileDownloader& Get();
    // The live instance or null. On the downloader's own thread neither takes
    // the singleton's lock: its callbacks run under the current lock, and the
    // destructor, run under the singleton's lock, waits for them.
    static FileDownloader* PeekInstance();

    // Takes over the caller's reference. A priority below the queue length is
    // the index the request is inserted at (0: the front); others append.
    void AddDownload(UrlToDownload* request, uint32_t priority);
    void CancelDownload(UrlToDownload* request);
    // Queued and current requests of the owner, and its results not yet
    // delivered, which are dropped so that no later object at the same address
    // receives them.
    void CancelOwnerDownloads(const DownloadOwner* owner);
    // The owner's finished downloads, in completion order, on the calling thread.
    void DeliverFinishedDownloads(const DownloadOwner* owner);
    // Moves a queued request to the front and blocks until it has ended; its
    // finished download, if it waits for delivery, is delivered here.
    void WaitEnd(UrlToDownload* request);

    void SetCache(DownloadCache* value);
    DownloadCache* GetCache();
    void SetDownloadDelay(uint32_t percent);
    uint32_t GetDownloadDelay();
    void SetIgnoreHttpProxy(bool value);
    bool GetIgnoreHttpProxy();
    void SetAcceptLanguage(const std::string& value);
    std::string GetAcceptLanguage();
    // Zero turns a bound off; they apply to the downloads started afterwards.
    void SetDeadline(std::chrono::milliseconds value);
    void SetMinimumRate(uint32_t bytesPerSecond, std::chrono::milliseconds window);
    void SetMemoryBudget(std::size_t bytes);
    // Bytes of bodies held now, under the budget.
    std::size_t GetHeldBytes() const { return heldBytes.load(); }
    const std::string& GetProxyHost() const { return proxyHost; }
    uint16_t GetProxyPort() const { return proxyPort; }

    void SetWatcher(FileDownloaderWatcherComponent* value);
    void ClearWatcher();

    // Asked by the disk cache's sanity pass: false when the server no longer
    // serves the URL (404) or forbids caching it.
    bool CanKeepInCache(const std::string& url);

protected:
    void MainLoop() override;

private:
    friend class SYS::Singleton<FileDownloader>;
    class Worker;

    // What one download thread is doing.
    struct Slot
    {
        UrlToDownload* request = nullptr;
        bool cancel = false;
        // The request got its success or failure report.
        bool reported = false;
        std::string server;
        // The clock of the whole download, redirects included.
        std::shared_ptr<SYS::TransferWatch> watch;
    };
    class BodySink;

    FileDownloader();

    void WorkLoop(Slot& slot);
    UrlToDownload* TakeNextRequest(Slot& slot);
    // Under the queue lock: one more thread when every one is on a download
    // and the request's server is not among theirs.
    void AddThreadIfAllBusy(const UrlToDownload* request);
    // Under the queue lock.
    bool IsServerBusy(const std::string& server) const { return busyServers.count(server) != 0; }
    // The calling download thread's slot; null on any other thread.
    static Slot* OwnSlot();
    void DownloadCurrentUrl(const std::string& url, unsigned redirects);
    void HandleDownloadOk(const std::string& url, DownloadSession& session,
                          const Poco::Net::HTTPResponse& response, std::istream& body,
                          const SYS::RealTimeStopWatch& watch);
    void HandleRedirect(const std::string& url, const Poco::Net::HTTPResponse& response, unsigned redirects);
    void OnDownloadSucceeded(const DownloadResult* result);
    void OnDownloadFailed();
    void Report(const DownloadResult* result);
    bool IsCurrentCancelled();
    bool IsPendingOrCurrent(const UrlToDownload* request);
    void NotifyFinished();
    void ApplyProxy(Poco::Net::HTTPClientSession& session);
    void NotifyStarted(const std::string& url);
    void NotifyAnswered(const std::string& url);
    std::shared_ptr<SYS::TransferWatch> StartWatch();
    // Takes as much of the budget as is left up to most; none, and zero
    // returned, when less than least is left.
    std::size_t TakeBudget(std::size_t least, std::size_t most);
    // Bytes that exist already: taken whatever is left.
    void ForceBudget(std::size_t bytes) { heldBytes.fetch_add(bytes); }
    void GiveBudget(std::size_t bytes);
    // What a finished download holds against the budget until delivered.
    static std::size_t HeldBy(const FinishedDownload* record);

    std::string proxyHost;
    uint16_t proxyPort = 0;
    std::atomic<uint32_t> downloadDelay{kDefaultDownloadDelay};
    uint32_t maximumRate = 0xFFFFFFFFu;

    std::deque<UrlToDownload*> queue;
    // Servers a download thread is on.
    std::set<std::string> busyServers;
    // Threads running, this one's included; under the queue lock.
    std::size_t startedThreads = 0;
    std::recursive_mutex queueMutex;
    std::condition_variable_any queueCondition;

    std::recursive_mutex currentMutex;
    // One a thread: this one's first, then the workers'.
    std::vector<std::unique_ptr<Slot>> slots;
    std::vector<std::unique_ptr<Worker>> workers;

    std::mutex settingsMutex;
    std::string acceptLanguage;
    DownloadCache* cache = nullptr;
    bool ignoreProxy = false;
    std::chrono::milliseconds deadline{kDefaultDeadlineSeconds * 1000};
    uint32_t minimumRate = kDefaultMinimumRate;
    std::chrono::milliseconds rateWindow{kDefaultRateWindowSeconds * 1000};
    std::atomic<std::size_t> memoryBudget{kDefaultMemoryBudget};
    std::atomic<std::size_t> heldBytes{0};

    std::mutex finishedMutex;
    std::condition_variable finishedCondition;
    std::vector<FinishedDownload*> finished;
    // The size of `finished`, set under its lock, read without it: most
    // owners find nothing most frames and need not take the lock.
    std::atomic<std::size_t> finishedCount{0};

    std::atomic<bool> stop{false};
    std::unique_ptr<SYS::ThreadOwnerRegistration> exitStop;

    FileDownloaderWatcherComponent* watcher = nullptr;
    std::mutex watcherMutex;
};

} // namespace GAF
