#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "launcher/src/Download.h"
#include "launcher/src/UpdatePackage.h"

namespace Launcher {

class CLauncherApp;
class ILauncherView;

// Fetches the queued packages one after the other, reports the progress of
// the whole queue to the window, checks the announced sizes, raises the
// download events and tells the worker after each finished package.
class CDownloadThread : public IDownloadMonitor
{
public:
    // packageDownloaded: run once after each finished package (the worker's semaphore).
    CDownloadThread(CLauncherApp& app, ILauncherView& view, std::function<void()> packageDownloaded);
    // Stops the thread and deletes the queued packages with their files.
    ~CDownloadThread() override;
    CDownloadThread(const CDownloadThread&) = delete;
    CDownloadThread& operator=(const CDownloadThread&) = delete;

    // Replaces the queue by the new packages, keeping queued prerequisites in
    // front and what is already downloaded or downloading of the same url
    // and length; installedBytes gets the bytes already installed. Wakes
    // (or starts) the thread.
    void QueuePackages(PackageList packages, int64_t& installedBytes);
    // Wakes the thread: it goes on with the queued packages.
    void Wake();
    // The running download stops at its next progress report.
    void Abort();
    // Ends the thread (the window's destruction).
    void Stop();

    // The worker's view of the queue: lock QueueMutex() around Queue().
    std::mutex& QueueMutex() { return queueMutex; }
    PackageList& Queue() { return queue; }

    int64_t GetTotalBytes();

    bool OnDownloadProgress(int64_t received, int64_t total) override;
    bool OnDownloadComplete(int64_t size) override;

private:
    void InitInstance();
    bool Simulate(int64_t length);
    void ReportFailure(const UpdatePackage& package, uint32_t code);

    CLauncherApp& app;
    ILauncherView& view;
    std::function<void()> packageDownloaded;

    std::mutex eventMutex;
    std::condition_variable eventChanged;
    bool stopEvent = false;
    bool wakeEvent = false;
    std::thread thread;

    std::mutex queueMutex;
    PackageList queue;

    int64_t expectedLength = 0;
    bool currentIsDependency = false;
    std::atomic<bool> abortFlag{false};
    int64_t downloadedBytes = 0;
    int64_t totalBytes = 0;
};

} // namespace Launcher
