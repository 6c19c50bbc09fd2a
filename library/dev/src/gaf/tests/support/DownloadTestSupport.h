/*
 * Gives download tests a clean downloader and a way to see how a request ended. FreshDownloader
 * replaces the process-wide instance, MakeRequest builds a request whose signal handlers write to
 * a shared Outcome, and the test blocks in WaitDone until the done signal arrives. Handlers may
 * run on the downloader's thread, so the Outcome's mutex guards its fields.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "library/dev/src/gaf/DownloadResult.h"
#include "library/dev/src/gaf/FileDownloader.h"
#include "library/dev/src/gaf/UrlToDownload.h"
#include "library/dev/src/testsupport/WaitUntil.h"

namespace GAFTest {

// Ends the process's downloader, whatever its reference count.
inline void ReleaseDownloader()
{
    while (GAF::FileDownloader::PeekInstance())
        GAF::FileDownloader::ReleaseInstance();
}

// A new downloader without pause and without proxy, so tests stay on loopback.
inline GAF::FileDownloader& FreshDownloader()
{
    // Releasing first makes Get build a new instance, so settings left by an earlier test do not
    // carry over.
    ReleaseDownloader();
    GAF::FileDownloader& downloader = GAF::FileDownloader::Get();
    downloader.SetDownloadDelay(0);
    downloader.SetIgnoreHttpProxy(true);
    return downloader;
}

using TST::WaitUntil;

// What a request's signals reported, from whichever thread they fired on.
struct Outcome
{
    mutable std::mutex mutex;
    std::condition_variable changed;
    int successes = 0;
    int failures = 0;
    int dones = 0;
    std::string url;
    std::string content;
    std::string contentType;
    std::string fileName;
    std::string entityTag;
    bool fromCache = false;
    std::vector<std::string> order;

    bool WaitDone(int milliseconds = 10000)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate also covers a done signal fired before the wait began. True means that
        // some request ended, whether it succeeded or failed; false means the time ran out.
        return changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return dones > 0; });
    }
    int Dones() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return dones;
    }
};

// A request whose handlers copy the result into the outcome and delete it.
inline GAF::UrlToDownload* MakeRequest(const std::string& url, const std::shared_ptr<Outcome>& outcome,
                                       bool onDownloaderThread = true, const std::string& tag = std::string())
{
    GAF::UrlToDownload* const request = new GAF::UrlToDownload(url);
    request->SetDeliverOnDownloaderThread(onDownloaderThread);
    // The handlers hold the outcome by shared_ptr, so it stays alive even if the test returns
    // before the download ends.
    request->success.connect([outcome, tag](const GAF::DownloadResult* result, GAF::UrlToDownload*) {
        std::lock_guard<std::mutex> lock(outcome->mutex);
        ++outcome->successes;
        outcome->url = result->GetUrl();
        // The content may still be in a file only, so it is loaded before it is read as a string.
        result->FillContentFromFileIfNeeded();
        outcome->content = result->GetContentAsString();
        outcome->contentType = result->GetContentType();
        outcome->fileName = result->GetFileName();
        outcome->entityTag = result->GetEntityTag();
        outcome->fromCache = result->IsFromCache();
        outcome->order.push_back(tag);
        if (result->IsDeleteAfterUse())
            delete result;
    });
    request->failure.connect([outcome](GAF::UrlToDownload*) {
        std::lock_guard<std::mutex> lock(outcome->mutex);
        ++outcome->failures;
    });
    request->done.connect([outcome](GAF::UrlToDownload*) {
        {
            std::lock_guard<std::mutex> lock(outcome->mutex);
            ++outcome->dones;
        }
        // Notifying after the lock is released lets the woken waiter take the mutex at once.
        outcome->changed.notify_all();
    });
    return request;
}

} // namespace GAFTest
