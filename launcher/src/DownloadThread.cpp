/*
 * Downloads the queued update packages one at a time on its own thread, which the first Wake
 * starts. QueuePackages merges a new list with the old one and wakes the thread. InitInstance then
 * takes the first package still marked kPackageQueued, and the object itself serves as the monitor
 * that checks sizes and reports progress. eventMutex guards the stop and wake flags, queueMutex
 * the queue and the byte counters; the atomic abortFlag carries a stop request into a running
 * download. After an abort or a failure the package is queued again and the thread waits for the
 * next wake.
 */
#include "launcher/src/DownloadThread.h"

#include <cstdio>
#include <filesystem>

#include "platform/shell/Shell.h"
#include "launcher/src/LauncherApp.h"
#include "launcher/src/LauncherLog.h"
#include "launcher/src/LauncherView.h"
#include "launcher/src/MessageTemplate.h"
#include "launcher/src/Texts.h"

namespace Launcher {

namespace {

// The error code overload does not throw for a file that is missing or cannot be removed, so the
// destructor can call this too.
void DeleteFile(const std::string& path)
{
    std::error_code error;
    std::filesystem::remove(path, error);
}

std::string Elapsed(std::chrono::steady_clock::time_point start)
{
    return std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

} // namespace

CDownloadThread::CDownloadThread(CLauncherApp& app, ILauncherView& view, std::function<void()> packageDownloaded)
    : app(app), view(view), packageDownloaded(std::move(packageDownloaded))
{
}

// The thread has to be joined before the files go, or a running download could still put one of
// them back.
CDownloadThread::~CDownloadThread()
{
    Stop();
    for (const UpdatePackage& package : queue)
        DeleteFile(package.localFile);
}

// The abort comes first so that a running download ends at its next progress report; stopEvent
// then ends the wait. The joinable test covers a thread that was never started and a second call,
// such as the destructor's after an explicit Stop.
void CDownloadThread::Stop()
{
    abortFlag = true;
    {
        std::lock_guard<std::mutex> lock(eventMutex);
        stopEvent = true;
    }
    eventChanged.notify_all();
    if (thread.joinable())
        thread.join();
}

void CDownloadThread::Abort()
{
    abortFlag = true;
}

void CDownloadThread::Wake()
{
    {
        std::lock_guard<std::mutex> lock(eventMutex);
        // The flag stays set while the thread is busy, so a wake during a download is not lost:
        // the next wait returns at once. Several wakes in that time count as one.
        wakeEvent = true;
        if (!thread.joinable() && !stopEvent)
            thread = std::thread([this] { InitInstance(); });
    }
    eventChanged.notify_all();
}

void CDownloadThread::QueuePackages(PackageList packages, int64_t& installedBytes)
{
    int64_t downloaded = 0;
    int64_t installed = 0;
    int64_t total = 0;
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        // The total covers the new packages and the prerequisites kept from the old queue: new
        // ones of 100 and 200 bytes and an old prerequisite of 50 give 350.
        for (const UpdatePackage& package : packages)
            total += package.length;
        // Stays true unless the package now downloading lives on in the new queue; only then may
        // its download continue.
        bool abortCurrent = true;
        std::vector<bool> passedTo(packages.size(), false);
        for (UpdatePackage& old : queue) {
            if (old.state == kPackageInstalled)
                installed += old.length;
            if (old.IsDependency()) {
                if (old.state == kPackageDownloading)
                    abortCurrent = false;
                total += old.length;
                packages.push_front(old);
                // passedTo grows at the front together with packages, so that an index still means
                // the same entry in both. The true keeps a later old package from passing its
                // state to this prerequisite.
                passedTo.insert(passedTo.begin(), true);
                continue;
            }
            bool passed = false;
            if (old.state == kPackageDownloading || old.state == kPackageDownloaded) {
                std::size_t index = 0;
                for (auto it = packages.begin(); it != packages.end(); ++it, ++index) {
                    // Each new entry takes over the state of one old package at most, so two old
                    // entries of the same url and length need two new ones.
                    if (passedTo[index] || it->IsDependency() || it->url != old.url || it->length != old.length)
                        continue;
                    it->state = old.state;
                    passedTo[index] = true;
                    passed = true;
                    if (old.state == kPackageDownloading)
                        abortCurrent = false;
                    else
                        downloaded += old.length;
                    break;
                }
            }
            // Files nobody took over are deleted here. A download in progress has no finished file
            // yet, as its body goes to the ".part" file first.
            if (!passed && old.state >= kPackageDownloaded)
                DeleteFile(old.localFile);
        }
        downloadedBytes = downloaded;
        totalBytes = total;
        abortFlag = abortCurrent;
        queue.swap(packages);
    }
    installedBytes = installed;
    // The view is called after queueMutex is released, so it may ask for GetTotalBytes without a
    // deadlock.
    view.OnDownloadProgress(downloaded, total);
    view.OnInstallProgress(installed, total);
    Wake();
}

int64_t CDownloadThread::GetTotalBytes()
{
    std::lock_guard<std::mutex> lock(queueMutex);
    return totalBytes;
}

bool CDownloadThread::OnDownloadProgress(int64_t received, int64_t total)
{
    if (abortFlag)
        return false;
    int64_t done = 0;
    int64_t all = 0;
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        // Without an announced size the feed's is binding all the same.
        if (!currentIsDependency && received > expectedLength) {
            SetLastDownloadError(kDownloadBadLength);
            return false;
        }
        // Say the feed lists 1000 bytes and the server announces 1200. An update package fails
        // with kDownloadBadLength; a prerequisite raises totalBytes by 200 and goes on with 1200
        // as its expected length.
        if (total != -1 && total != expectedLength) {
            if (!currentIsDependency) {
                // The size the feed announced is binding.
                SetLastDownloadError(kDownloadBadLength);
                return false;
            }
            totalBytes += total - expectedLength;
            expectedLength = total;
        }
        done = received + downloadedBytes;
        all = totalBytes;
    }
    view.OnDownloadProgress(done, all);
    return !abortFlag;
}

bool CDownloadThread::OnDownloadComplete(int64_t size)
{
    // Passing the final size as the total lets a prerequisite without an announced length correct
    // the expected one. An update package listed with 1000 bytes that ends at 900 is refused here.
    if (!OnDownloadProgress(size, size))
        return false;
    std::lock_guard<std::mutex> lock(queueMutex);
    return size == expectedLength;
}

// Plays a download without network or file. A length of 1200000 reports 0, 500000 and 1000000, 10
// ms apart, and then completes; a length of 0 completes at once.
bool CDownloadThread::Simulate(int64_t length)
{
    for (int64_t offset = 0; offset < length; offset += 500000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!OnDownloadProgress(offset, length)) {
            // An abort outranks the size error that OnDownloadProgress may have stored.
            SetLastDownloadError(abortFlag ? kDownloadAborted : GetLastDownloadError());
            return false;
        }
    }
    if (OnDownloadComplete(length)) {
        SetLastDownloadError(kDownloadOk);
        return true;
    }
    SetLastDownloadError(abortFlag ? kDownloadAborted : kDownloadBadLength);
    return false;
}

void CDownloadThread::ReportFailure(const UpdatePackage& package, uint32_t code)
{
    char codeText[16];
    std::snprintf(codeText, sizeof(codeText), "[#%X]", code);
    std::string system = DownloadErrorText(code);
    while (!system.empty() && (system.back() == '\r' || system.back() == '\n'))
        system.pop_back();
    // The reason is kept per thread, so this method has to run on the thread that made the
    // download.
    if (code == kDownloadBadCertificate && !GetLastDownloadFailure().reason.empty())
        system += " (" + GetLastDownloadFailure().reason + ")";
    std::string text = FormatMessageTemplate(LoadText(103), {package.name}) + "\r\n";
    text += system.empty() ? std::string(codeText) : system + " " + codeText;
    text += "\r\n\r\n";
    text += LoadText(package.manualPage.empty() ? 514 : 106);
    view.ShowMessage(text, MessageIcon::Error, true);
    if (!package.manualPage.empty() && !Shell::OpenWebPage(package.manualPage))
        Log("Cannot open the page %s\n", package.manualPage.c_str());
}

void CDownloadThread::InitInstance()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(eventMutex);
            eventChanged.wait(lock, [this] { return stopEvent || wakeEvent; });
            if (stopEvent)
                return;
            // Cleared before the queue is read, so a wake that arrives while the packages are
            // worked through brings another round.
            wakeEvent = false;
        }
        for (;;) {
            UpdatePackage current;
            {
                std::lock_guard<std::mutex> lock(queueMutex);
                abortFlag = false;
                auto next = queue.begin();
                while (next != queue.end() && next->state != kPackageQueued)
                    ++next;
                if (next == queue.end())
                    break;
                // A copy, because QueuePackages may swap the queue during the download and leave
                // no entry to refer to.
                current = *next;
                expectedLength = current.length;
                currentIsDependency = current.IsDependency();
                next->state = kPackageDownloading;
            }
            const std::string fileName = std::filesystem::path(current.localFile).filename().string();
            const std::string from = std::to_string(current.from);
            const std::string to = std::to_string(current.to);
            app.Notify("download_started", {from, fileName, to, app.GetReference(), app.GetTimestamp()});
            const auto start = std::chrono::steady_clock::now();

            const int demo = app.GetDemoNumber();
            const bool ok =
                demo == 1 || demo == 2 ? Simulate(current.length) : DownloadFile(current.url, current.localFile, this, kMaxPackageDownloadBytes);
            // Read before Notify, which makes a web request of its own on this thread.
            const uint32_t code = GetLastDownloadError();
            {
                std::lock_guard<std::mutex> lock(queueMutex);
                // Looked up by state and not by position, since the queue may have been replaced
                // meanwhile. A failed package becomes queued again and is the first candidate at
                // the next wake.
                for (UpdatePackage& package : queue) {
                    if (package.state == kPackageDownloading) {
                        package.state = ok ? kPackageDownloaded : kPackageQueued;
                        break;
                    }
                }
                if (ok)
                    downloadedBytes += current.length;
            }
            // Tested before the failure branch, so a download stopped on purpose shows no error
            // message.
            if (abortFlag) {
                app.Notify("download_aborted",
                           {from, fileName, to, app.GetReference(), Elapsed(start), app.GetTimestamp()});
                break;
            }
            if (ok) {
                int64_t done = 0;
                int64_t all = 0;
                {
                    std::lock_guard<std::mutex> lock(queueMutex);
                    done = downloadedBytes;
                    all = totalBytes;
                }
                view.OnDownloadProgress(done, all);
                // Called only after the state is kPackageDownloaded and the lock is free, so the
                // worker finds the package ready.
                if (packageDownloaded)
                    packageDownloaded();
                app.Notify("download_finished",
                           {from, fileName, to, app.GetReference(), Elapsed(start), app.GetTimestamp()});
                continue;
            }
            app.Notify("download_failed", {from, fileName, to, app.GetReference(), Elapsed(start),
                                           std::to_string(code), app.GetTimestamp()});
            ReportFailure(current, code);
            // The packages behind the failed one are not tried either until something calls Wake.
            break;
        }
    }
}

} // namespace Launcher
