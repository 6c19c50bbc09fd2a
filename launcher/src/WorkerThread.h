#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "launcher/src/DownloadThread.h"
#include "launcher/src/UpdatePackage.h"

namespace Launcher {

class CLauncherApp;
class ILauncherView;

// The launcher's second thread: checks the feed of the chosen server,
// queues its packages, runs each downloaded installer in turn, keeps the
// installed version and the areas in step, restarts the launcher when
// asked or when rights are missing, and starts the game after the last
// update. Its slots, handled in this order: stop, check, install, a
// finished download or the running installer's end, "activate", the splash
// deadline three seconds after the start.
class CWorkerThread
{
public:
    CWorkerThread(CLauncherApp& app, ILauncherView& window);
    ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    void SetUpdateAddress(const std::string& address);
    void SignalCheck();
    void SignalInstall();
    void SignalActivate();
    // Stops the worker and the download thread.
    void Stop();

    // A prerequisite to install (the window thread).
    void InstallDependency(const Prerequisite& record);
    bool IsInstallerRunning() const { return runningFrom != 0 || installerRunning; }
    CDownloadThread& GetDownloadThread() { return downloadThread; }

    // Tests: the error a write probe of the game program gives (0: none).
    using ProgramProbe = std::function<int(const std::string& program)>;
    void SetProgramProbe(ProgramProbe probe) { programProbe = std::move(probe); }

private:
    void InitInstance();
    void Check();
    void Install();
    void PackageDownloaded();
    void InstallerEnded(int exitCode);
    bool StartInstaller(UpdatePackage& package);
    void NotStarted(const UpdatePackage& package, uint32_t code);
    void AutoStart();
    // Never return in the program: the process ends.
    void RestartAsAdmin();
    void RestartLauncher();
    void Exit(int code);
    bool Waiting(std::unique_lock<std::mutex>& lock) const;

    CLauncherApp& app;
    ILauncherView& window;

    mutable std::mutex mutex;
    std::condition_variable changed;
    bool stopEvent = false;
    bool checkEvent = false;
    bool installEvent = false;
    int semaphore = 0;
    bool installerEnded = false;
    int installerExit = 0;
    bool activateEvent = false;
    bool ended = false;

    std::atomic<int32_t> runningFrom{0};
    std::atomic<bool> installerRunning{false};
    std::string updateAddress;
    bool haveItems = false;
    std::vector<FeedItem> items;
    int64_t installedBytes = 0;
    bool rebootFlag = false;
    // After a failed installer nothing more is installed this session.
    bool halted = false;
    UpdatePackage current;
    std::chrono::steady_clock::time_point installerStart;
    std::thread waiter;
    std::thread progressReader;
    ProgramProbe programProbe;

    CDownloadThread downloadThread;
    std::thread thread;
};

// Exit codes of installers: 0 done, 3010 done but a reboot is needed, 3011
// done but the launcher must restart. Exit codes are 8-bit here: 194 and
// 195 stand for 3010 and 3011, and an installer ended by a signal is -1.
int InstallerExitCode(int waitStatus);

} // namespace Launcher
