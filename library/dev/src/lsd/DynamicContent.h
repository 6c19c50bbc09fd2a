#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "library/dev/src/gaf/DownloadOwner.h"
// Callers of the level start-up reach the uploader through here.
#include "library/dev/src/lsd/AsyncTextureUploader.h"
#include "library/dev/src/lsd/DynamicContentList.h"
#include "library/dev/src/lsd/MainThreadTasks.h"
#include "library/dev/src/sys/Thread.h"

namespace GAF {
class DownloadResult;
class GameInitializer;
class UrlToDownload;
} // namespace GAF
namespace XML { class Document; }

namespace LSD {

class LevelEngine;

// Content published on the update server after the game shipped. Its
// "DynamicContentManager" thread reads "update.xml", then the version's
// "main.xml", keeps the cache folder in step with it and hands each entry
// to the main loop once its file is there. One per process; the cycle runs
// once a start.
class DynamicContentManager : public SYS::Thread, public GAF::DownloadOwner, private DynamicContentSite
{
public:
    static constexpr uint32_t kEngineWaitStep = 100;

    // Where the worker finds the main loop's queue; null while there is no
    // game engine. The current level game engine's unless set (tests).
    using QueueFinder = std::function<MainThreadTaskQueuePtr()>;

    // The one manager, or null.
    static DynamicContentManager* GetInstance();
    // The first call makes the manager (its thread starts); later ones
    // register the recorded search paths again instead.
    static DynamicContentManager* Create(const std::string& updateAddress, const GAF::GameInitializer& initializer);
    static DynamicContentManager* Create(const std::string& updateAddress, const std::string& cacheDirectory,
                                         const std::string& preferredTexturePath);
    // Stops and deletes the manager (the recorded paths stay).
    static void Destroy();
    // The product temporary folder, the product, then "DynamicContent".
    static std::string GetCacheDirectoryFor(const std::string& product);
    static void SetQueueFinder(QueueFinder finder);

    ~DynamicContentManager() override;

    // Ends the worker and waits for it.
    void Stop();
    // Stops the worker, empties the dynamic sublevels and runs the cycle
    // again on a new thread (a login brings new content).
    void Restart();
    // Ends the worker at its next check; also every download's failure handler.
    void RequestStop();
    bool IsStopRequested() const { return stop; }
    // The worker has left its cycle.
    bool IsFinished() const { return finished; }

    const std::string& GetUpdateAddress() const { return updateAddress; }
    const std::string& GetCacheDirectory() const { return cacheDirectory; }
    const std::string& GetPreferredTexturePath() const { return preferredTexturePath; }
    std::string GetContentBase() const;

    // Main loop; each logs its name at DEBUG first.
    static void AddSearchPath(const std::string& kind, const std::string& folder);
    static void SetDynamicSublevels(const std::string& levelName, const std::string& file);
    static void SetDynamicSublevels(const std::string& levelName, const std::string& file, LevelEngine* engine);
    static void AddDynamicProperties(const std::string& file);
    static void AddItems(const std::string& file);
    static void ReapplyProperties();
    // Every recorded search path again, in kind order.
    static void ReapplySearchPaths();

    static const std::map<std::string, std::string>& GetSearchPaths();
    static const std::set<std::string>& GetPropertyFiles();
    // Tests: forgets the recorded paths and property files.
    static void ClearRecorded();

protected:
    void MainLoop() override;

private:
    DynamicContentManager(const std::string& updateAddress, const std::string& cacheDirectory,
                          const std::string& preferredTexturePath);

    void Work();
    void Download(const std::string& url, void (DynamicContentManager::*handler)(const GAF::DownloadResult&));
    void OnVersionFile(const GAF::DownloadResult& result);
    void OnContentList(const GAF::DownloadResult& result);
    void OnContentFile(const GAF::DownloadResult& result);
    void Signal();
    // Auto-reset: false on a stop.
    bool WaitEvent();

    bool IsStopping() const override { return stop; }
    void Fetch(const std::string& relativeName) override;
    bool WaitForSignal() override { return WaitEvent(); }
    bool WaitForEngine() override;
    void RecordPropertyFile(const std::string& path) override;
    void Post(const Call& call) override;

    std::string updateAddress;
    std::string cacheDirectory;
    std::string preferredTexturePath;
    mutable std::mutex stateMutex;
    std::string contentBase;
    std::unique_ptr<XML::Document> contentList;
    std::unique_ptr<DynamicContentList> decisions;
    std::mutex eventMutex;
    std::condition_variable eventCondition;
    bool signalled = false;
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    bool joined = false;
};

// The element-display widgets' registration with the GUI.
bool RegisterElementDisplay();

} // namespace LSD
