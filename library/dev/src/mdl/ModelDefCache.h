#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/trackable.hpp>

#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/sys/Thread.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/sys/Uri.h"

namespace MDL {

class ArchiveItem;
class DataArchiveLoader;
class Model;
class ModelDef;
class ModelDefCache;

// One definition name's request: its result and the models waiting for it.
class ModelDefDispatcher : public boost::signals2::trackable
{
public:
    explicit ModelDefDispatcher(const SYS::Symbol& name);
    // Deletes the definition; the waiting models are not touched.
    ~ModelDefDispatcher();
    ModelDefDispatcher(const ModelDefDispatcher&) = delete;
    ModelDefDispatcher& operator=(const ModelDefDispatcher&) = delete;

    const SYS::Symbol& GetName() const { return name; }
    void AddModel(Model* model);
    void ForgetModel(Model* model);
    // Stores the result and hands it to every waiting model.
    void Dispatch(ModelDef* definition);
    bool IsDone() const;
    bool HasFailed() const;
    ModelDef* GetModelDef() const;
    void SetModelDef(ModelDef* definition);
    std::size_t GetWaitingModelCount() const;
    // Lets go of the waiting models without telling them (the request will
    // be freed elsewhere).
    void ReleaseModels();

private:
    SYS::Symbol name;
    ModelDef* definition = nullptr;
    mutable std::recursive_mutex resultLock;
    // Each with its connection to the model's destruction.
    std::map<Model*, boost::signals2::connection> waitingModels;
    mutable std::recursive_mutex modelsLock;
    bool done = false;
    bool failed = false;
};

// Reads the requested definitions in the background, one loader a request.
class ModelLoadingThread : public SYS::Thread
{
public:
    // Runs on the thread as a load begins, the loader installed (tests hold
    // a load there).
    using LoadHook = std::function<void(const SYS::Symbol& name)>;

    ModelLoadingThread();
    ~ModelLoadingThread() override;

    // The cache requests are taken from; set before Start.
    void SetCache(ModelDefCache* value);
    void AddSearchPath(const SYS::Uri& directory);
    void ClearSearchPaths();
    std::vector<SYS::Uri> GetSearchPaths() const;
    // Stops the thread and waits for it (a load in progress ends first).
    void WantStopModelLoading();
    void Wake();
    bool IsLoaderInUse() const;
    ArchiveItem* GetLoadedArchiveItem(const SYS::Symbol& key);
    void RegisterLoadedArchiveItem(ArchiveItem* item);
    void SetLoadingDelay(uint32_t ms) { loadingDelay = ms; }
    uint32_t GetLoadingDelay() const { return loadingDelay; }
    void SetLoadHook(const LoadHook& hook);

protected:
    void MainLoop() override;

private:
    friend class ModelDefCache;
    void LoadDispatcher(ModelDefDispatcher& request);
    // The cache is being destroyed: what the thread still loads is its own.
    void DetachCache();

    mutable std::recursive_mutex stopLock;
    bool stopWanted = false;
    mutable std::recursive_mutex loaderLock;
    DataArchiveLoader* currentLoader = nullptr;
    // Guards the cache pointer across taking and giving back a request.
    std::mutex cacheLink;
    ModelDefCache* cache = nullptr;
    mutable std::mutex searchPathsLock;
    std::vector<SYS::Uri> searchPaths;
    std::mutex wakeLock;
    std::condition_variable wakeCondition;
    bool wakeSignalled = false;
    uint32_t loadingDelay = 0;
    LoadHook loadHook;
};

// Definitions by name, the requests waiting for the loading thread and those
// it has finished, and the definitions no model uses any more.
class ModelDefCache
{
public:
    ModelDefCache();
    virtual ~ModelDefCache();
    ModelDefCache(const ModelDefCache&) = delete;
    ModelDefCache& operator=(const ModelDefCache&) = delete;

    // False only when the request of that name is known to have failed.
    bool LoadModel(Model* model, const SYS::Symbol& name);
    // Waits for the definition; true when the model has it on return.
    bool LoadModelNow(Model* model, const SYS::Symbol& name);
    ModelDef* GetModelDef(const SYS::Symbol& name);
    void ProcessLoadedModelDefs(const SYS::RealTimeTimer& budget);
    void ProcessAllModelsToLoad();
    void UnloadUnreferenced();
    void Flush();

    // The loading thread's side. A popped request stays in flight until it
    // is pushed back: it is neither deleted nor reported loaded meanwhile.
    ModelDefDispatcher* PopPending();
    void PushLoaded(ModelDefDispatcher* request);

    // Inspection.
    std::vector<SYS::Symbol> GetPendingNames() const;
    std::size_t GetRequestCount() const;
    std::size_t GetUnloadableCount() const;
    bool HasRequest(const SYS::Symbol& name) const;

private:
    friend class ModelLoadingThread;
    void FinishRequest(ModelDefDispatcher* request);
    void OnDefReferenced(const ModelDef* definition);
    void OnDefUnreferenced(const ModelDef* definition);
    ModelDefDispatcher* FindRequest(const SYS::Symbol& name) const;

    mutable std::recursive_mutex cacheLock;
    std::condition_variable_any loadedCondition;
    std::map<SYS::Symbol, ModelDefDispatcher*> requests;
    std::list<ModelDefDispatcher*> pending;
    std::list<ModelDefDispatcher*> loaded;
    ModelDefDispatcher* inFlight = nullptr;
    // The in-flight request was flushed: it is deleted when it comes back.
    bool inFlightOrphaned = false;
    std::set<ModelDefDispatcher*> unloadable;
    mutable std::recursive_mutex unloadLock;
    ModelLoadingThread* thread = nullptr;
};

} // namespace MDL
