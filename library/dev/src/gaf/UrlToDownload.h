#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include <boost/signals2/signal.hpp>

namespace GAF {

class DownloadOwner;
class DownloadResult;

// One download request. Reference counted: the creator's reference passes to
// the downloader with FileDownloader::AddDownload; the request deletes itself
// when the count reaches zero.
class UrlToDownload
{
public:
    static const uint32_t kDefaultTimeOut = 60;
    static const uint32_t kDefaultPriority = 0xFFFFFFFFu;

    using SuccessSignal = boost::signals2::signal<void(const DownloadResult*, UrlToDownload*)>;
    using RequestSignal = boost::signals2::signal<void(UrlToDownload*)>;

    explicit UrlToDownload(const std::string& url);
    UrlToDownload(const UrlToDownload&) = delete;
    UrlToDownload& operator=(const UrlToDownload&) = delete;

    void AddReference();
    // Deletes the request when this was the last reference.
    void RemoveReference();
    int32_t GetReferenceCount();

    const std::string& GetUrl() const { return url; }
    DownloadOwner* GetOwner() const { return owner; }
    void SetOwner(DownloadOwner* value) { owner = value; }
    uint32_t GetTimeOut() const { return timeOut; }
    void SetTimeOut(uint32_t seconds) { timeOut = seconds; }
    uint32_t GetPriority() const { return priority; }
    void SetPriority(uint32_t value) { priority = value; }
    bool GetDeliverOnDownloaderThread() const { return deliverOnDownloaderThread; }
    void SetDeliverOnDownloaderThread(bool value) { deliverOnDownloaderThread = value; }
    const std::map<std::string, std::string>& GetCookies() const { return cookies; }
    void AddCookie(const std::string& name, const std::string& value) { cookies[name] = value; }

    // Success with the result (failure when it is null), then done. A result
    // that no success handler takes is deleted here when it is to be deleted
    // after use.
    void FireSignals(const DownloadResult* result);

    // The handler of a success deletes the result when its delete-after-use
    // flag is set.
    SuccessSignal success;
    RequestSignal failure;
    RequestSignal done;

protected:
    virtual ~UrlToDownload();

private:
    std::string url;
    DownloadOwner* owner = nullptr;
    uint32_t timeOut = kDefaultTimeOut;
    uint32_t priority = kDefaultPriority;
    bool deliverOnDownloaderThread = true;
    std::map<std::string, std::string> cookies;
    std::recursive_mutex lock;
    int32_t referenceCount = 1;
};

// A download waiting for its owner to collect it. Holds one reference on the
// request; the result is null for a failure.
class FinishedDownload
{
public:
    FinishedDownload(UrlToDownload* request, const DownloadResult* result);
    virtual ~FinishedDownload();
    FinishedDownload(const FinishedDownload&) = delete;
    FinishedDownload& operator=(const FinishedDownload&) = delete;

    UrlToDownload* GetRequest() const { return request; }
    const DownloadResult* GetResult() const { return result; }
    // FireSignals on the calling thread; the result then belongs to the
    // success handlers.
    void Deliver();
    // Drops the result undelivered (deleted when it is to be deleted after use).
    void Discard();

private:
    UrlToDownload* request;
    const DownloadResult* result;
};

} // namespace GAF
