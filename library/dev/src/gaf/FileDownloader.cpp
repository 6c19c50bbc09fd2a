/*
 * Fetches HTTP and HTTPS URLs on a small pool of threads and hands the outcomes back to the
 * requests. AddDownload queues a request, TakeNextRequest moves it into a thread's slot,
 * DownloadCurrentUrl tries the cache, then the network and its redirects, and Report either fires
 * the request's signals at once or files a record that DeliverFinishedDownloads or WaitEnd
 * delivers on its caller's thread. currentMutex guards the slots, queueMutex the queue and the
 * busy servers, finishedMutex the finished records. Code that needs several of them takes
 * currentMutex first and does not ask for finishedMutex while it holds queueMutex; another order
 * can deadlock.
 */
#include "library/dev/src/gaf/FileDownloader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <istream>
#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <Poco/Exception.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/NameValueCollection.h>
#include <Poco/Net/NetException.h>
#include <Poco/Timespan.h>
#include <Poco/URI.h>

#include "library/dev/src/gaf/DownloadCache.h"
#include "library/dev/src/gaf/DownloadOwner.h"
#include "library/dev/src/gaf/DownloadResult.h"
#include "library/dev/src/gaf/FileDownloaderWatcherComponent.h"
#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/gaf/UrlToDownload.h"
#include "library/dev/src/sys/HttpProxy.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/LoopHandler.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/sys/TlsClientContext.h"
#include "library/dev/src/sys/TransferWatch.h"
#include "library/dev/src/sys/WatchedSocket.h"

namespace GAF {

// The session of one download, plain or over TLS, with the checks of its
// body framing that POCO's readers leave out.
class DownloadSession
{
public:
    // Virtual because sessions are owned and deleted through this interface.
    virtual ~DownloadSession() = default;
    virtual Poco::Net::HTTPClientSession& Http() = 0;
    // Bytes the server sent beyond the announced length.
    virtual bool HasUnreadBytes() = 0;
    using Append = std::function<void(const char* data, std::size_t size)>;
    // A chunked body read straight from the session: POCO's chunked reader
    // takes a connection cut inside a chunk, or a size that is no number, for
    // the end of the body. The bytes go to append as they come, so that a
    // chunk's announced size claims no memory.
    virtual void ReadChunkedBody(const Append& append) = 0;
};

namespace {

// Derives from the POCO session instead of holding one, because get, peek, read and buffered are
// protected there. Base is the plain or the TLS client session.
template <class Base>
class FramedSession : public Base, public DownloadSession
{
public:
    template <class... Arguments>
    explicit FramedSession(Arguments&&... arguments) : Base(std::forward<Arguments>(arguments)...)
    {
    }

    Poco::Net::HTTPClientSession& Http() override { return *this; }

    // Looks at the session's own buffer first, then at the socket. It does not wait, so it sees
    // only what has arrived by now; a socket that cannot be asked counts as having nothing.
    bool HasUnreadBytes() override
    {
        try {
            return this->buffered() > 0 || this->socket().available() > 0;
        } catch (const Poco::Exception&) {
            return false;
        }
    }

    // Each round reads a size line, that many bytes, and the line end after them. The line
    // "1a;name=x" is cut to "1a", which announces 26 bytes. A size of 0 ends the chunks, and only
    // the trailer fields are left to read.
    void ReadChunkedBody(const Append& append) override
    {
        char block[kChunkBlock];
        for (;;) {
            std::string line = ReadLine();
            line = line.substr(0, line.find(';'));
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
                line.pop_back();
            // At most 8 hexadecimal digits, so the largest size is ffffffff, which fits an
            // unsigned long even where that has 32 bits: stoul below can neither overflow nor meet
            // a sign or a prefix.
            if (line.empty() || line.size() > 8 || line.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                throw Poco::Net::MessageException("Invalid chunk size", line);
            const std::size_t size = std::stoul(line, nullptr, 16);
            if (size == 0)
                break;
            std::size_t received = 0;
            while (received < size) {
                // Never asks for more than the rest of this chunk, so the line end and the next
                // size line stay in the session for ReadLine.
                const int n = this->read(block, static_cast<std::streamsize>(std::min(size - received, sizeof block)));
                if (n <= 0)
                    throw Poco::Net::MessageException("Truncated chunked body");
                append(block, static_cast<std::size_t>(n));
                received += static_cast<std::size_t>(n);
            }
            // The data of a chunk is followed by a bare line end. Anything else on that line means
            // the announced size and the data disagree, and the next size line could not be found
            // reliably.
            if (!ReadLine().empty())
                throw Poco::Net::MessageException("Chunk longer than its size");
        }
        // Trailer fields up to the empty line; a server that closes right
        // after the last chunk has sent the whole body.
        while (this->peek() != std::char_traits<char>::eof() && !ReadLine().empty()) {
        }
    }

private:
    // Up to the next line feed, without the line end; the body is cut when
    // the connection ends first.
    std::string ReadLine()
    {
        std::string line;
        for (;;) {
            const int c = this->get();
            if (c == std::char_traits<char>::eof())
                throw Poco::Net::MessageException("Truncated chunked body");
            if (c == '\n')
                break;
            // Bounds the memory a server can claim with a line that never ends. The test comes
            // before the append, so a line may grow to 4097 characters, a carriage return
            // included, and the next one throws.
            if (line.size() > kMaxChunkLine)
                throw Poco::Net::MessageException("Chunk line too long");
            line += static_cast<char>(c);
        }
        // Accepts a line ended by a line feed alone as well as by carriage return and line feed.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }

    static const std::size_t kMaxChunkLine = 4096;
    static const std::size_t kChunkBlock = 8192;
};

// Host and port as one text. An IPv6 host contains colons itself, so it is put in brackets to keep
// its end apart from the port; example.org with port 443 simply gives example.org:443.
std::string PeerOf(const Poco::URI& uri)
{
    const std::string& host = uri.getHost();
    const std::string port = std::to_string(uri.getPort());
    return host.find(':') == std::string::npos ? host + ":" + port : "[" + host + "]:" + port;
}

// A session whose socket the watch shuts down when the download is stopped.
std::unique_ptr<DownloadSession> OpenDownloadSession(const Poco::URI& uri,
                                                     const std::shared_ptr<SYS::TransferWatch>& watch)
{
    watch->SetPeer(PeerOf(uri));
    std::unique_ptr<DownloadSession> session;
    if (uri.getScheme() == "https")
        session = std::make_unique<FramedSession<Poco::Net::HTTPSClientSession>>(
            SYS::MakeWatchedSecureSocket(watch, SYS::TlsClientContext(uri.getHost())));
    else
        session = std::make_unique<FramedSession<Poco::Net::HTTPClientSession>>(SYS::MakeWatchedSocket(watch));
    // The session was built from a socket, not from an address, so it learns here where to
    // connect. The connection itself is made when the first request is sent.
    session->Http().setHost(uri.getHost());
    session->Http().setPort(uri.getPort());
    return session;
}

} // namespace

// A further download thread, serving the queue beside the downloader's own.
class FileDownloader::Worker : public SYS::Thread
{
public:
    // Keeps references only: the downloader and the slot must outlive the thread. The slot is this
    // thread's alone for as long as it runs.
    Worker(FileDownloader& owner, Slot& slot) : SYS::Thread("GAF::FileDownloader"), owner(owner), slot(slot) {}
    // Joined here and not left to the base class, because MainLoop uses members of this class,
    // which are gone once this destructor has ended.
    ~Worker() override { Join(); }

protected:
    void MainLoop() override { owner.WorkLoop(slot); }

private:
    FileDownloader& owner;
    Slot& slot;
};

// The body of one answer, its memory taken from the downloader's budget as
// the buffer grows.
class FileDownloader::BodySink
{
public:
    // Lives on the stack of HandleDownloadOk, so that an exception at any point of the body gives
    // the reserved budget back through the destructor.
    BodySink(FileDownloader& downloader, const std::string& url) : downloader(downloader), url(url) {}
    ~BodySink() { Release(); }
    BodySink(const BodySink&) = delete;
    BodySink& operator=(const BodySink&) = delete;

    // Throws when the body would pass kMaxBodyBytes or the budget has no room. The limit is tested
    // by subtraction, which cannot wrap because the bytes held never exceed the limit, while
    // adding a huge size to them could.
    void Append(const char* data, std::size_t size)
    {
        if (size > kMaxBodyBytes - bytes.size())
            throw Poco::Net::MessageException("Body larger than " + std::to_string(kMaxBodyBytes) + " bytes", url);
        Reserve(bytes.size() + size);
        bytes.insert(bytes.end(), data, data + size);
    }
    std::size_t Size() const { return bytes.size(); }
    // Moves the bytes out but leaves the reservation in place until Release. Size() no longer
    // tells the body's length afterwards, so read it before.
    SYS::ByteBuffer Take() { return std::move(bytes); }
    // The bytes are with their result now.
    void Release()
    {
        // Zeroing the count makes a second call harmless: the destructor runs this again after an
        // explicit Release.
        downloader.GiveBudget(reserved);
        reserved = 0;
    }

private:
    // Asks the budget only for the growth. With 8192-byte blocks and room enough, the first block
    // reserves 65536 bytes; the ninth needs 73728, so 131072 are wanted and TakeBudget is asked
    // for at least 8192 and at most 65536 more.
    void Reserve(std::size_t needed)
    {
        if (needed <= reserved)
            return;
        // Doubling, as the buffer would, or what is left of the budget.
        const std::size_t wanted = std::max(std::min(std::max(2 * reserved, kFirstReservation), kMaxBodyBytes), needed);
        const std::size_t taken = downloader.TakeBudget(needed - reserved, wanted - reserved);
        // The least amount asked for is above zero here, since needed exceeds reserved, so a 0 can
        // only mean that the budget refused.
        if (taken == 0)
            throw Poco::Net::MessageException("Download memory budget of " +
                                                  std::to_string(downloader.memoryBudget.load()) +
                                                  " bytes used up by the downloads under way",
                                              url);
        // Counted before the buffer grows: if the allocation throws, the destructor still returns
        // these bytes to the budget.
        reserved += taken;
        bytes.reserve(reserved);
    }

    static constexpr std::size_t kFirstReservation = 64 * 1024;

    FileDownloader& downloader;
    const std::string url;
    SYS::ByteBuffer bytes;
    std::size_t reserved = 0;
};

namespace {

const std::size_t kCopyBlockSize = 8192;

std::string ExceptionText(const std::exception& e)
{
    // POCO's what() is only the exception's class name.
    if (const Poco::Exception* const poco = dynamic_cast<const Poco::Exception*>(&e))
        return poco->displayText();
    return e.what();
}

// Only HTTP and HTTPS URLs are fetched; anything else would be sent to the
// wrong port or to no host at all.
Poco::URI ParseHttpUri(const std::string& url)
{
    Poco::URI uri(url);
    if (uri.getScheme() != "http" && uri.getScheme() != "https")
        throw Poco::InvalidArgumentException("Unsupported URL scheme", uri.getScheme());
    if (uri.getHost().empty())
        throw Poco::InvalidArgumentException("URL without host", url);
    return uri;
}

// A request line needs a path, so a URL that ends after its host asks for "/".
std::string PathAndQuery(const Poco::URI& uri)
{
    const std::string path = uri.getPathAndQuery();
    return path.empty() ? "/" : path;
}

// Accepts null. A result not marked for deletion after use belongs to somebody else and is left
// alone.
void DropResult(const DownloadResult* result)
{
    if (result && result->IsDeleteAfterUse())
        delete result;
}

} // namespace

namespace {

// Both are set at the start of WorkLoop and stay null on other threads. They tell code that runs
// inside a download, such as a handler, which downloader and which slot it is working for.
thread_local FileDownloader* runningDownloader = nullptr;
thread_local void* runningSlot = nullptr;

// Downloads of one server go one at a time.
std::string ServerOf(const std::string& url)
{
    // Scheme, host and port make the key, so the plain and the TLS port of one host count as two
    // servers. A URL that cannot be parsed is its own key: its request still gets a thread, fails
    // in DownloadCurrentUrl and is reported there, instead of throwing out of the queue's code.
    try {
        const Poco::URI uri(url);
        return uri.getScheme() + "://" + uri.getHost() + ":" + std::to_string(uri.getPort());
    } catch (const Poco::Exception&) {
        return url;
    }
}

} // namespace

// A download thread answers with the downloader that runs it and does not touch the singleton.
FileDownloader* FileDownloader::PeekInstance()
{
    if (runningDownloader)
        return runningDownloader;
    return SYS::Singleton<FileDownloader>::PeekInstance();
}

// Creates the singleton, and with it the download threads, when there is none yet; PeekInstance
// may return null instead.
FileDownloader& FileDownloader::Get()
{
    if (FileDownloader* const existing = PeekInstance())
        return *existing;
    return *GetInstance();
}

FileDownloader::FileDownloader() : SYS::Thread("GAF::FileDownloader")
{
    // Every slot exists from the start, so that the vector never changes
    // under the threads that walk it; the threads are made as needed.
    for (unsigned i = 0; i < kMaxDownloadThreads; ++i)
        slots.push_back(std::make_unique<Slot>());
    // Also the index of the next unused slot: slot 0 belongs to the downloader's own thread, the
    // workers take 1 and up. It is set before the first thread starts, since AddThreadIfAllBusy
    // relies on it.
    startedThreads = kInitialDownloadThreads;
    // The proxy is looked up before Start, so the threads find it settled.
    SYS::HttpProxyDetector detector;
    detector.Detect();
    if (detector.HasProxy()) {
        proxyHost = detector.GetHost();
        proxyPort = detector.GetPort();
    }
    Start();
    for (unsigned i = 1; i < kInitialDownloadThreads; ++i) {
        workers.push_back(std::make_unique<Worker>(*this, *slots[i]));
        workers.back()->Start();
    }
    exitStop = std::make_unique<SYS::ThreadOwnerRegistration>(SYS::ThreadOwnerRank::kFileDownloader,
                                                              [this] { StopThreads(); });
}

FileDownloader::~FileDownloader()
{
    // The registration refers to this object, so it goes first. StopThreads then runs in any case;
    // if it ran before, it finds an empty queue and no workers.
    exitStop.reset();
    StopThreads();
    // No lock is needed, as the threads have ended. HeldBy reads the record's result, so the
    // budget is given back before Discard.
    for (FinishedDownload* record : finished) {
        GiveBudget(HeldBy(record));
        record->Discard();
        delete record;
    }
    finished.clear();
    finishedCount.store(0, std::memory_order_release);
}

// Sets the flags under both locks, then joins without them: a thread needs those locks to finish
// its request, so joining while holding them would never end. Requests still queued are dropped
// unreported.
void FileDownloader::StopThreads()
{
    std::vector<UrlToDownload*> dropped;
    {
        std::lock_guard<std::recursive_mutex> currentLock(currentMutex);
        std::lock_guard<std::recursive_mutex> queueLock(queueMutex);
        // Set under queueMutex, so that a thread between testing its wait condition and going to
        // sleep cannot miss the signal below.
        stop = true;
        for (const std::unique_ptr<Slot>& slot : slots) {
            slot->cancel = true;
            // Ends the downloads' waits on the network at once.
            if (slot->watch)
                slot->watch->Stop("the downloader ends");
        }
        dropped.assign(queue.begin(), queue.end());
        queue.clear();
        queueCondition.notify_all();
    }
    Join();
    // Destroying a worker joins it. The list can be changed without the lock because AddDownload,
    // which extends it, returns early once stop is set.
    workers.clear();
    for (UrlToDownload* request : dropped)
        request->RemoveReference();
}

// Takes over one reference to the request from the caller. The priority is a position in the
// queue: with three requests waiting, 0 puts this one first, 1 puts it second, and 3 or more puts
// it last.
void FileDownloader::AddDownload(UrlToDownload* request, uint32_t priority)
{
    std::lock_guard<std::recursive_mutex> lock(queueMutex);
    if (stop) {
        // Nobody will download it: the reference handed over is dropped.
        request->RemoveReference();
        return;
    }
    if (priority < queue.size())
        queue.insert(queue.begin() + priority, request);
    else
        queue.push_back(request);
    AddThreadIfAllBusy(request);
    // Wakes all waiters, not one: a thread sitting out its pause after a download waits on the
    // same condition and would swallow a single signal.
    queueCondition.notify_all();
}

// Adds one thread if there are more idle servers with queued requests than idle threads. Called
// under queueMutex, with the request already in the queue. With 4 threads started and 2 servers
// busy, 2 threads are idle: requests for two idle servers start nothing, a third idle server
// brings a fifth thread.
void FileDownloader::AddThreadIfAllBusy(const UrlToDownload* request)
{
    // A request for a busy server has to wait for that server anyway, so another thread would not
    // help it.
    if (startedThreads >= kMaxDownloadThreads || IsServerBusy(ServerOf(request->GetUrl())))
        return;
    // A thread is on a server from taking its request until the server is free again.
    const std::size_t idle = startedThreads - std::min<std::size_t>(busyServers.size(), startedThreads);
    // Idle threads take the queued requests of idle servers first.
    std::set<std::string> waiting;
    for (const UrlToDownload* queued : queue) {
        const std::string server = ServerOf(queued->GetUrl());
        if (!IsServerBusy(server))
            waiting.insert(server);
    }
    if (waiting.size() <= idle)
        return;
    workers.push_back(std::make_unique<Worker>(*this, *slots[startedThreads]));
    ++startedThreads;
    workers.back()->Start();
}

// A queued request is taken out and loses the queue's reference. A running one is only flagged:
// its transfer goes on, and its result is dropped at the next test of the flag, after the answer's
// header or in Report.
void FileDownloader::CancelDownload(UrlToDownload* request)
{
    bool removed = false;
    {
        std::lock_guard<std::recursive_mutex> currentLock(currentMutex);
        {
            std::lock_guard<std::recursive_mutex> queueLock(queueMutex);
            const auto found = std::find(queue.begin(), queue.end(), request);
            if (found != queue.end()) {
                queue.erase(found);
                removed = true;
            }
        }
        for (const std::unique_ptr<Slot>& slot : slots)
            if (slot->request == request)
                slot->cancel = true;
    }
    if (removed)
        request->RemoveReference();
}

// currentMutex is held over all three steps. Report holds it too while it turns a running request
// into a finished record, so a request of this owner cannot slip from its slot into the finished
// list unseen. The stable partitions keep the other owners' requests and records in their order.
void FileDownloader::CancelOwnerDownloads(const DownloadOwner* owner)
{
    std::vector<UrlToDownload*> dropped;
    std::vector<FinishedDownload*> droppedFinished;
    {
        std::lock_guard<std::recursive_mutex> currentLock(currentMutex);
        {
            std::lock_guard<std::recursive_mutex> queueLock(queueMutex);
            const auto mine = std::stable_partition(queue.begin(), queue.end(),
                                                    [owner](UrlToDownload* r) { return r->GetOwner() != owner; });
            dropped.assign(mine, queue.end());
            queue.erase(mine, queue.end());
        }
        for (const std::unique_ptr<Slot>& slot : slots)
            if (slot->request && slot->request->GetOwner() == owner)
                slot->cancel = true;
        std::lock_guard<std::mutex> finishedLock(finishedMutex);
        const auto mine = std::stable_partition(finished.begin(), finished.end(), [owner](FinishedDownload* f) {
            return f->GetRequest()->GetOwner() != owner;
        });
        droppedFinished.assign(mine, finished.end());
        finished.erase(mine, finished.end());
        finishedCount.store(finished.size(), std::memory_order_release);
    }
    // Done after the locks are released, so that whatever dropping a request or a record sets off
    // runs outside them.
    for (UrlToDownload* request : dropped)
        request->RemoveReference();
    for (FinishedDownload* record : droppedFinished) {
        GiveBudget(HeldBy(record));
        record->Discard();
        delete record;
    }
}

// Delivers the owner's records in the order they finished, on the calling thread. They are moved
// out first and delivered without a lock, so that a handler may add, cancel or wait for downloads.
void FileDownloader::DeliverFinishedDownloads(const DownloadOwner* owner)
{
    // Spares the lock when nothing has finished. A record added just after this test is picked up
    // by the next call.
    if (finishedCount.load(std::memory_order_acquire) == 0)
        return;
    std::vector<FinishedDownload*> mine;
    {
        std::lock_guard<std::mutex> lock(finishedMutex);
        const auto first = std::stable_partition(finished.begin(), finished.end(), [owner](FinishedDownload* f) {
            return f->GetRequest()->GetOwner() != owner;
        });
        mine.assign(first, finished.end());
        finished.erase(first, finished.end());
        finishedCount.store(finished.size(), std::memory_order_release);
    }
    for (FinishedDownload* record : mine) {
        const std::unique_ptr<FinishedDownload> owned(record);
        // Comes before Deliver, because HeldBy needs the result and delivery may give it away.
        GiveBudget(HeldBy(record));
        try {
            owned->Deliver();
        } catch (const std::exception& e) {
            // One failing handler does not drop the deliveries after it.
            SYS_LOG_ERROR(logger, "FileDownloader", "Exception delivering %s: %s", owned->GetRequest()->GetUrl().c_str(),
                          ExceptionText(e).c_str());
        }
    }
}

// The caller holds currentMutex and finishedMutex. This is more than a test: a request still
// queued is moved to the front, so A, B, C becomes C, A, B when C is awaited.
bool FileDownloader::IsPendingOrCurrent(const UrlToDownload* request)
{
    // Tested before the slots: from Report until WorkLoop clears the slot, a request is both
    // finished and current, and its record is already enough to end the wait.
    for (const FinishedDownload* record : finished)
        if (record->GetRequest() == request)
            return false;
    {
        std::lock_guard<std::recursive_mutex> queueLock(queueMutex);
        const auto found = std::find(queue.begin(), queue.end(), request);
        if (found != queue.end()) {
            UrlToDownload* const moved = *found;
            queue.erase(found);
            queue.push_front(moved);
            return true;
        }
    }
    for (const std::unique_ptr<Slot>& slot : slots)
        if (slot->request == request)
            return true;
    return false;
}

// Blocks until the request is neither queued nor running, then delivers its record on this thread.
void FileDownloader::WaitEnd(UrlToDownload* request)
{
    // The downloader cannot wait for itself.
    if (OwnSlot())
        return;
    FinishedDownload* record = nullptr;
    {
        std::unique_lock<std::recursive_mutex> currentLock(currentMutex);
        std::unique_lock<std::mutex> finishedLock(finishedMutex);
        while (IsPendingOrCurrent(request)) {
            // Every change of the state tested above is made under the current
            // lock and then signalled under the finished lock, which this wait
            // holds until it sleeps: no signal is missed.
            currentLock.unlock();
            finishedCondition.wait(finishedLock);
            finishedLock.unlock();
            currentLock.lock();
            finishedLock.lock();
        }
        // There may be no record: the request was cancelled or never queued, or its signals were
        // fired on the download thread.
        const auto found = std::find_if(finished.begin(), finished.end(),
                                        [request](FinishedDownload* f) { return f->GetRequest() == request; });
        if (found != finished.end()) {
            record = *found;
            finished.erase(found);
            finishedCount.store(finished.size(), std::memory_order_release);
        }
    }
    // The handlers run here without a lock. Unlike in DeliverFinishedDownloads, an exception from
    // one goes on to the caller; the record is deleted either way.
    if (record) {
        const std::unique_ptr<FinishedDownload> owned(record);
        GiveBudget(HeldBy(record));
        owned->Deliver();
    }
}

// The lock covers the pointer only. A download keeps the pointer it fetched for its whole
// transfer, so a replaced cache has to stay alive until the downloads under way have ended.
void FileDownloader::SetCache(DownloadCache* value)
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    cache = value;
}

DownloadCache* FileDownloader::GetCache()
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    return cache;
}

// A percentage of each download's own time, spent as a pause after it in HandleDownloadOk; 0 means
// no pause.
void FileDownloader::SetDownloadDelay(uint32_t percent)
{
    downloadDelay = percent;
}

uint32_t FileDownloader::GetDownloadDelay()
{
    return downloadDelay;
}

void FileDownloader::SetIgnoreHttpProxy(bool value)
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    ignoreProxy = value;
}

bool FileDownloader::GetIgnoreHttpProxy()
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    return ignoreProxy;
}

void FileDownloader::SetAcceptLanguage(const std::string& value)
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    acceptLanguage = value;
}

std::string FileDownloader::GetAcceptLanguage()
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    return acceptLanguage;
}

// Read by StartWatch when a request is taken from the queue, so a download under way keeps the
// deadline it began with.
void FileDownloader::SetDeadline(std::chrono::milliseconds value)
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    deadline = value;
}

void FileDownloader::SetMinimumRate(uint32_t bytesPerSecond, std::chrono::milliseconds window)
{
    // Rate and window change under one lock, so that StartWatch never combines a new rate with an
    // old window.
    std::lock_guard<std::mutex> lock(settingsMutex);
    minimumRate = bytesPerSecond;
    rateWindow = window;
}

// 0 lifts the limit. Lowering it takes nothing back from running downloads: TakeBudget just
// refuses more until enough is returned.
void FileDownloader::SetMemoryBudget(std::size_t bytes)
{
    memoryBudget = bytes;
}

std::shared_ptr<SYS::TransferWatch> FileDownloader::StartWatch()
{
    SYS::TransferLimits limits;
    {
        std::lock_guard<std::mutex> lock(settingsMutex);
        limits.deadline = deadline;
        limits.minimumRate = minimumRate;
        limits.rateWindow = rateWindow;
    }
    return std::make_shared<SYS::TransferWatch>(limits);
}

// Reserves between least and most bytes, or returns 0 and reserves nothing. With a budget of 1000
// and 900 held, asking for 50 to 200 gives 100, while asking for 150 to 200 gives 0.
std::size_t FileDownloader::TakeBudget(std::size_t least, std::size_t most)
{
    const std::size_t budget = memoryBudget.load();
    std::size_t held = heldBytes.load();
    std::size_t taken = most;
    do {
        if (budget != 0) {
            // More than the budget may be held, for instance after it was lowered; the test keeps
            // the subtraction from wrapping into a huge remainder.
            const std::size_t left = held < budget ? budget - held : 0;
            if (left < least)
                return 0;
            taken = std::min(most, left);
        }
    } while (!heldBytes.compare_exchange_weak(held, held + taken));
    return taken;
}

void FileDownloader::GiveBudget(std::size_t bytes)
{
    heldBytes.fetch_sub(bytes);
}

// The bytes a finished record holds in the budget. Report adds this value and whoever removes the
// record subtracts it, so both calls must come to the same number; otherwise the total drifts. A
// failed download has no result and counts 0.
std::size_t FileDownloader::HeldBy(const FinishedDownload* record)
{
    const DownloadResult* const result = record->GetResult();
    // A cache's results are the cache's memory.
    if (!result || result->IsFromCache() || result->IsContentInFile())
        return 0;
    return static_cast<std::size_t>(std::max<int32_t>(result->GetContentLength(), 0));
}

void FileDownloader::SetWatcher(FileDownloaderWatcherComponent* value)
{
    std::lock_guard<std::mutex> lock(watcherMutex);
    watcher = value;
}

// Waits for a notification in progress, because the callbacks run under this lock. After the
// return the old watcher is not called again and may be destroyed. For the same reason a callback
// must not set or clear the watcher: the mutex is not recursive.
void FileDownloader::ClearWatcher()
{
    std::lock_guard<std::mutex> lock(watcherMutex);
    watcher = nullptr;
}

void FileDownloader::NotifyStarted(const std::string& url)
{
    std::lock_guard<std::mutex> lock(watcherMutex);
    if (watcher)
        watcher->OnDownloadStarted(url);
}

void FileDownloader::NotifyAnswered(const std::string& url)
{
    std::lock_guard<std::mutex> lock(watcherMutex);
    if (watcher)
        watcher->OnDownloadAnswered(url);
}

void FileDownloader::ApplyProxy(Poco::Net::HTTPClientSession& session)
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    if (!proxyHost.empty() && !ignoreProxy)
        session.setProxy(proxyHost, proxyPort);
}

// Null outside the download threads, which WaitEnd uses as its test. The other callers use the
// result unchecked and so must run on a download thread.
FileDownloader::Slot* FileDownloader::OwnSlot()
{
    return static_cast<Slot*>(runningSlot);
}

// Blocks until a request can go, and returns null once the downloader stops. The reference the
// queue held passes to the slot; WorkLoop drops it.
UrlToDownload* FileDownloader::TakeNextRequest(Slot& slot)
{
    // The first queued request of a server no other thread is on.
    const auto ready = [this] {
        // Needs queueMutex. With server A busy and A1, A2, B1 queued, it finds B1: requests for a
        // busy server are passed over without losing their place.
        return std::find_if(queue.begin(), queue.end(),
                            [this](UrlToDownload* request) { return !IsServerBusy(ServerOf(request->GetUrl())); });
    };
    for (;;) {
        {
            std::unique_lock<std::recursive_mutex> queueLock(queueMutex);
            queueCondition.wait(queueLock, [&] { return stop || ready() != queue.end(); });
            if (stop)
                return nullptr;
        }
        // Taken out and made current in one step, so that a cancel never
        // misses a request on its way from the queue to the download.
        std::lock_guard<std::recursive_mutex> currentLock(currentMutex);
        // The wait above held queueMutex alone. It had to be released to take currentMutex first,
        // so another thread may have taken the request meanwhile: stop and the queue are tested
        // again, and an empty search goes back to waiting.
        std::lock_guard<std::recursive_mutex> queueLock(queueMutex);
        if (stop)
            return nullptr;
        const auto found = ready();
        if (found == queue.end())
            continue;
        slot.request = *found;
        queue.erase(found);
        slot.server = ServerOf(slot.request->GetUrl());
        // Keeps the other threads off this server until WorkLoop removes the entry.
        busyServers.insert(slot.server);
        // The flags and the watch belong to one request; left over from the last one, they would
        // drop or misreport this one.
        slot.cancel = false;
        slot.reported = false;
        slot.watch = StartWatch();
        return slot.request;
    }
}

void FileDownloader::WorkLoop(Slot& slot)
{
    runningDownloader = this;
    runningSlot = &slot;
    while (!stop) {
        UrlToDownload* const request = TakeNextRequest(slot);
        if (!request)
            return;
        DownloadCurrentUrl(request->GetUrl(), 0);
        // Held to the end of the round, so that a waiter in IsPendingOrCurrent sees the request
        // either still current or completely gone.
        std::lock_guard<std::recursive_mutex> currentLock(currentMutex);
        slot.request = nullptr;
        slot.watch.reset();
        request->RemoveReference();
        {
            // The next request of this server may go now.
            std::lock_guard<std::recursive_mutex> queueLock(queueMutex);
            busyServers.erase(slot.server);
            queueCondition.notify_all();
        }
        // Wakes WaitEnd for requests that left no record, being cancelled or delivered on this
        // thread: they end only when the slot is cleared.
        NotifyFinished();
    }
}

void FileDownloader::MainLoop()
{
    WorkLoop(*slots[0]);
}

// The lock makes the signal fall either before a waiter's test or after it has gone to sleep,
// never between the two.
void FileDownloader::NotifyFinished()
{
    std::lock_guard<std::mutex> lock(finishedMutex);
    finishedCondition.notify_all();
}

bool FileDownloader::IsCurrentCancelled()
{
    std::lock_guard<std::recursive_mutex> lock(currentMutex);
    return stop || OwnSlot()->cancel;
}

// One hop of a download: a fresh cached copy is reported without the network, a stale one is
// offered to the server for confirmation, anything else is fetched. HandleRedirect calls this
// again for the next hop. Exceptions end here, so none reaches WorkLoop.
void FileDownloader::DownloadCurrentUrl(const std::string& url, unsigned redirects)
{
    SYS::RealTimeStopWatch watch;
    DownloadResult* cached = nullptr;
    std::shared_ptr<SYS::TransferWatch> transfer;
    {
        std::lock_guard<std::recursive_mutex> lock(currentMutex);
        // Redirects get the same watch, since only TakeNextRequest makes one: all hops of a
        // request share its limits.
        transfer = OwnSlot()->watch;
    }
    try {
        const Poco::URI uri = ParseHttpUri(url);
        DownloadCache* const cache = GetCache();
        if (cache)
            cached = cache->Find(url);
        if (cached && !cached->IsExpired()) {
            DownloadResult* const fresh = cached;
            // Report now owns the result. Without this, an exception from a handler would make the
            // catch block drop it a second time.
            cached = nullptr;
            OnDownloadSucceeded(fresh);
            return;
        }

        uint32_t timeOut = 0;
        std::map<std::string, std::string> cookies;
        {
            // Copies what is needed, so that currentMutex is not held during the transfer and
            // cancels get through.
            std::lock_guard<std::recursive_mutex> lock(currentMutex);
            timeOut = OwnSlot()->request->GetTimeOut();
            cookies = OwnSlot()->request->GetCookies();
        }
        SYS::ThrowIfStopped(*transfer);
        const std::unique_ptr<DownloadSession> framed = OpenDownloadSession(uri, transfer);
        Poco::Net::HTTPClientSession& session = framed->Http();
        ApplyProxy(session);
        // The watch ends the waits on a connected socket; a connection not
        // made yet ends by its own time-out, no later than the deadline.
        const Poco::Timespan perRead(static_cast<long>(timeOut), 0);
        // At least 1 ms, so the time-out stays above zero when the deadline has just passed. With
        // a time-out of 30 s and 12000 ms left, connecting may take 12 s, while each send and
        // receive may take 30 s.
        const long remainingMs = static_cast<long>(std::max<int64_t>(transfer->GetRemaining().count(), 1));
        session.setTimeout(std::min(perRead, Poco::Timespan(remainingMs * 1000)), perRead, perRead);

        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, PathAndQuery(uri),
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        const std::string language = GetAcceptLanguage();
        if (!language.empty())
            request.set("Accept-Language", language);
        // A stale copy makes the request conditional: the server may answer 304 without a body
        // instead of sending the content again.
        if (cached) {
            // A date the server sent in another form is not echoed as text.
            if (!cached->GetLastModified().is_not_a_date_time())
                request.set("If-Modified-Since", FormatHttpDate(cached->GetLastModified()));
            if (!cached->GetEntityTag().empty())
                request.set("If-None-Match", cached->GetEntityTag());
        }
        if (!cookies.empty()) {
            Poco::Net::NameValueCollection values;
            for (const auto& cookie : cookies)
                values.add(cookie.first, cookie.second);
            request.setCookies(values);
        }

        NotifyStarted(url);
        SYS_LOG_DEBUG(logger, "FileDownloader", "Starting %s download", url.c_str());
        watch.Start();
        session.sendRequest(request);
        Poco::Net::HTTPResponse response;
        std::istream& body = session.receiveResponse(response);
        const int status = static_cast<int>(response.getStatus());
        SYS_LOG_DEBUG(logger, "FileDownloader", "HTTP status %d for url %s", status, url.c_str());
        NotifyAnswered(url);

        // The first look at the flag after the network wait; a cancelled request is spared the
        // reading of its body. Nothing is reported, and WorkLoop still clears the slot and wakes
        // the waiters.
        if (IsCurrentCancelled()) {
            DropResult(cached);
            return;
        }
        if (status == Poco::Net::HTTPResponse::HTTP_NOT_MODIFIED) {
            if (!cached) {
                // Nothing was cached, so nothing was asked conditionally.
                SYS_LOG_WARN(logger, "FileDownloader", "Error %d trying to download %s", status, url.c_str());
                OnDownloadFailed();
                return;
            }
            if (cache)
                cache->Set(*cached);
            // A 304 carries no body, so the cached copy becomes this download's result. As above,
            // the pointer is cleared before Report takes it.
            DownloadResult* const confirmed = cached;
            cached = nullptr;
            OnDownloadSucceeded(confirmed);
            return;
        }
        // The server did not confirm the old copy, so it goes before the new body claims memory;
        // the null keeps the catch block from dropping it again.
        DropResult(cached);
        cached = nullptr;
        if (status == Poco::Net::HTTPResponse::HTTP_OK)
            HandleDownloadOk(url, *framed, response, body, watch);
        else if (status == 301 || status == 302 || status == 303)
            HandleRedirect(url, response, redirects);
        else {
            SYS_LOG_WARN(logger, "FileDownloader", "Error %d trying to download %s", status, url.c_str());
            OnDownloadFailed();
        }
    } catch (const std::exception& e) {
        DropResult(cached);
        // A stopped transfer fails with whatever its cut socket raised: the
        // watch says why.
        const std::string text = transfer && transfer->Check() ? transfer->GetFailure() : ExceptionText(e);
        SYS_LOG_ERROR(logger, "FileDownloader", "Exception trying to download %s: %s in %fms", url.c_str(),
                      text.c_str(), watch.IsStarted() ? watch.GetElapsed() : 0.0);
        // The failure may have come before any answer; the watcher is told here so that a started
        // download does not stay open for it.
        NotifyAnswered(url);
        // A handler that threw after its report must not get a failure too.
        bool reported = false;
        {
            std::lock_guard<std::recursive_mutex> lock(currentMutex);
            reported = OwnSlot()->reported;
        }
        if (!reported)
            OnDownloadFailed();
    }
}

// Reads and checks the whole body, then caches and reports it. A body that breaks its framing or a
// limit throws, and the catch block of DownloadCurrentUrl reports the failure, so no partial
// content reaches the cache or a handler.
void FileDownloader::HandleDownloadOk(const std::string& url, DownloadSession& session,
                                      const Poco::Net::HTTPResponse& response, std::istream& body,
                                      const SYS::RealTimeStopWatch& watch)
{
    SYS_LOG_DEBUG(logger, "FileDownloader", "Download OK for %s with content type %s", url.c_str(),
                  response.getContentType().c_str());
    // A length that is no count of bytes frames nothing: POCO would read such
    // a body as empty, or to the end of the connection.
    if (response.has("Content-Length") && !response.getChunkedTransferEncoding()) {
        const std::string& length = response.get("Content-Length");
        // 18 decimal digits always fit a signed 64-bit number, so the conversion below cannot
        // overflow.
        if (length.empty() || length.size() > 18 || length.find_first_not_of("0123456789") != std::string::npos)
            throw Poco::Net::MessageException("Invalid Content-Length", length);
        // Refuses a body by its announced length before a byte of it is read; BodySink enforces
        // the same limit on bodies that announce none.
        if (response.getContentLength64() > static_cast<Poco::Int64>(kMaxBodyBytes))
            throw Poco::Net::MessageException("Body larger than " + std::to_string(kMaxBodyBytes) + " bytes", length);
    }
    BodySink sink(*this, url);
    if (response.getChunkedTransferEncoding()) {
        session.ReadChunkedBody([&sink](const char* data, std::size_t size) { sink.Append(data, size); });
    } else {
        // A failure inside the stream comes out as the exception that caused it.
        body.exceptions(std::ios::badbit);
        char block[kCopyBlockSize];
        // The last read comes up short and sets the end and fail bits, which do not throw here, so
        // its bytes are still taken by gcount: a body of 10000 bytes arrives as 8192 and 1808.
        while (body) {
            body.read(block, sizeof block);
            const std::streamsize count = body.gcount();
            if (count > 0)
                sink.Append(block, static_cast<std::size_t>(count));
        }
    }
    {
        // An unframed body ends at the connection's end, which a stopped
        // transfer reaches early.
        std::lock_guard<std::recursive_mutex> lock(currentMutex);
        SYS::ThrowIfStopped(*OwnSlot()->watch);
    }
    if (response.hasContentLength() && !response.getChunkedTransferEncoding()) {
        const std::streamsize announced = response.getContentLength64();
        // A connection closed early just looks like the end of the stream, so only the count
        // reveals the missing bytes.
        if (static_cast<std::streamsize>(sink.Size()) < announced)
            throw Poco::Net::MessageException("Truncated body", url);
        // The fixed-length reader stops at the announced length; more bytes
        // mean a broken or hostile answer.
        if (session.HasUnreadBytes())
            throw Poco::Net::MessageException("Body longer than its announced length", url);
    }

    const double t = watch.GetElapsed();
    // Taken now because the sink is emptied below.
    const std::size_t size = sink.Size();
    SYS_LOG_DEBUG(logger, "FileDownloader", "Downloaded %s in %fms, at %f bps", url.c_str(), t,
                  t > 0.0 ? static_cast<double>(size) / t / 1000.0 : 0.0);

    DownloadResult* const result = new DownloadResult;
    result->SetUrl(url);
    result->SetContentType(response.getContentType());
    result->SetContent(sink.Take());
    // From here the body is the result's; a finished download that waits for
    // its owner takes it back into the budget.
    sink.Release();
    // The milliseconds the body should have taken at maximumRate bytes per second; the thread
    // sleeps for the difference. At a rate of 1000000, a body of 500000 bytes should take 500 ms,
    // so one that arrived in 200 ms waits 300 more.
    const double m = static_cast<double>(size) / static_cast<double>(maximumRate) * 1000.0;
    if (m > t)
        SYS::Thread::Sleep(static_cast<uint32_t>(m - t));
    // Without a date from the server the present time stands in, so that a later conditional
    // request has a date to send.
    if (response.has("Last-Modified"))
        result->SetLastModified(response.get("Last-Modified"));
    else
        result->SetLastModifiedToNow();
    if (response.has("Expires"))
        result->SetExpires(response.get("Expires"));
    if (response.has("ETag"))
        result->SetEntityTag(response.get("ETag"));

    // Done before the report, which gives the result away. An answer marked no-cache or without
    // content also removes an older entry, so that the old copy is not served in its place.
    if (DownloadCache* const cache = GetCache()) {
        if (response.has("Pragma") && response.get("Pragma") == "no-cache")
            cache->Remove(url);
        else if (result->GetContentLength() != 0)
            cache->Set(*result);
        else
            cache->Remove(url);
    }
    OnDownloadSucceeded(result);

    // Rounded to the nearest millisecond: a delay of 50 percent after 301 ms gives 150.5, plus 0.5
    // and floored 151. The server still counts as busy during the pause, so its next request is
    // held back too, while other threads go on.
    const uint32_t pause = static_cast<uint32_t>(std::floor(downloadDelay * t / 100.0 + 0.5));
    if (pause > 0) {
        std::unique_lock<std::recursive_mutex> lock(queueMutex);
        // The wait releases queueMutex, and StopThreads ends it early; other signals on the
        // condition do not shorten it.
        queueCondition.wait_for(lock, std::chrono::milliseconds(pause), [this] { return stop.load(); });
    }
}

void FileDownloader::HandleRedirect(const std::string& url, const Poco::Net::HTTPResponse& response,
                                    unsigned redirects)
{
    const int status = static_cast<int>(response.getStatus());
    if (!response.has("Location")) {
        SYS_LOG_ERROR(logger, "FileDownloader", "Received code %d for %s, but no Location header", status, url.c_str());
        // Reported as a failure, so that callers waiting for an end (the
        // one-at-a-time texture loader, the geolocation) go on.
        OnDownloadFailed();
        return;
    }
    // The first request counts 0, so kMaxRedirects hops are followed and the next one fails. This
    // also ends servers that redirect in a circle.
    if (redirects >= kMaxRedirects) {
        SYS_LOG_ERROR(logger, "FileDownloader", "Too many redirects (%u) for %s", redirects, url.c_str());
        OnDownloadFailed();
        return;
    }
    // Location may be relative and is resolved against the current URL: "c.png" seen from /a/b.png
    // becomes /a/c.png. The next hop checks the scheme and host again, and its result and cache
    // entry carry the new URL.
    const Poco::URI target(Poco::URI(url), response.get("Location"));
    DownloadCurrentUrl(target.toString(), redirects + 1);
}

void FileDownloader::OnDownloadSucceeded(const DownloadResult* result)
{
    Report(result);
}

void FileDownloader::OnDownloadFailed()
{
    Report(nullptr);
}

// Ends a request with its result, or with null for a failure. The flags are tested under the lock
// that the cancels take, so once a cancel has returned, a running request is no longer delivered.
void FileDownloader::Report(const DownloadResult* result)
{
    std::lock_guard<std::recursive_mutex> currentLock(currentMutex);
    Slot* const slot = OwnSlot();
    // Set before the handlers run, so that one that throws is not followed by a failure report
    // from the catch block.
    slot->reported = true;
    UrlToDownload* const current = slot->request;
    if (stop || slot->cancel || !current) {
        DropResult(result);
        return;
    }
    if (current->GetDeliverOnDownloaderThread()) {
        // The handlers run under currentMutex. A cancel from another thread therefore waits until
        // they are done, while one from inside a handler passes, because the mutex is recursive. A
        // slow handler holds up the other download threads.
        current->FireSignals(result);
    } else {
        FinishedDownload* const record = new FinishedDownload(current, result);
        // The waiting body counts against the budget until the record is delivered or discarded.
        ForceBudget(HeldBy(record));
        {
            std::lock_guard<std::mutex> finishedLock(finishedMutex);
            finished.push_back(record);
            finishedCount.store(finished.size(), std::memory_order_release);
        }
        // Delivered on the loop thread: an idling menu shows it now.
        SYS::LoopHandler::Instance().Wake();
    }
    NotifyFinished();
}

bool FileDownloader::CanKeepInCache(const std::string& url)
{
    try {
        const Poco::URI uri = ParseHttpUri(url);
        // A watch of its own, which no slot holds: StopThreads does not cut this request short,
        // only its limits and the session's time-outs do.
        const std::shared_ptr<SYS::TransferWatch> transfer = StartWatch();
        const std::unique_ptr<DownloadSession> framed = OpenDownloadSession(uri, transfer);
        Poco::Net::HTTPClientSession& session = framed->Http();
        ApplyProxy(session);
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_HEAD, PathAndQuery(uri),
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        const std::string language = GetAcceptLanguage();
        if (!language.empty())
            request.set("Accept-Language", language);
        SYS_LOG_DEBUG(logger, "FileDownloader", "Checking url %s", url.c_str());
        session.sendRequest(request);
        Poco::Net::HTTPResponse response;
        session.receiveResponse(response);
        const int status = static_cast<int>(response.getStatus());
        SYS_LOG_DEBUG(logger, "FileDownloader", "HTTP status %d for url %s", status, url.c_str());
        if (status == Poco::Net::HTTPResponse::HTTP_NOT_FOUND)
            return false;
        return !(response.has("Pragma") && response.get("Pragma") == "no-cache");
    } catch (const std::exception& e) {
        SYS_LOG_ERROR(logger, "FileDownloader", "Exception trying to download %s: %s", url.c_str(),
                      ExceptionText(e).c_str());
        return false;
    }
}

} // namespace GAF
