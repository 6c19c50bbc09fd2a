#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "library/dev/src/mdl/ModelDefCache.h"
#include "library/dev/src/mdl/VertexColorMapper.h"
#include "library/dev/src/sys/Singleton.h"
#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/sys/Uri.h"

namespace MDL {

class ArchiveItem;
class Model;
class ModelDef;

// The process-wide entry of the model layer: creates models by definition
// name, owns the definition cache and the loading thread, the search paths,
// and unloads definitions no model uses any more.
class ModelManager : public SYS::Singleton<ModelManager>
{
public:
    static const uint32_t kUnloadingPeriodMs = 30000;

    // Acquires the manager (the matching Release gives it back).
    static ModelManager* Initialize(bool synchronous);
    static void Release() { ReleaseInstance(); }

    ~ModelManager() override;

    // Null when the request of that name is known to have failed.
    Model* CreateModel(const std::string& name);

    // Definitions load on the caller's thread instead of the loading thread.
    bool IsSynchronousLoading() const { return synchronousLoading; }
    void SetSynchronousLoading(bool value) { synchronousLoading = value; }
    // Definitions no model uses stay loaded.
    bool IsNoUnloading() const { return noUnloading; }
    void SetNoUnloading(bool value) { noUnloading = value; }
    // The loading thread's pause after each load (simulates a slow disk).
    uint32_t GetLoadingDelay() const { return loadingThread.GetLoadingDelay(); }
    void SetLoadingDelay(uint32_t ms) { loadingThread.SetLoadingDelay(ms); }

    // Both under the search-path lock; SetSearchPath replaces every path.
    void AddSearchPath(const SYS::Uri& directory);
    void SetSearchPath(const SYS::Uri& directory);
    std::vector<SYS::Uri> GetSearchPaths() const { return loadingThread.GetSearchPaths(); }
    bool HasAnimationFile(const std::string& name) const;

    void ProcessLoadedModelDefs(const SYS::RealTimeTimer& budget) { cache.ProcessLoadedModelDefs(budget); }
    void ProcessAllModelsToLoad() { cache.ProcessAllModelsToLoad(); }
    void UpdateUnloading();
    void StopAndFlush();
    virtual void Shutdown();
    ModelDef* GetModelDef(const SYS::Symbol& name) { return cache.GetModelDef(name); }

    // Items read on the loading thread reach its current loader here.
    void RegisterLoadedArchiveItem(ArchiveItem* item) { loadingThread.RegisterLoadedArchiveItem(item); }
    ArchiveItem* GetLoadedArchiveItem(const SYS::Symbol& name) { return loadingThread.GetLoadedArchiveItem(name); }

    ModelDefCache& GetCache() { return cache; }
    // The baked vertex colours of the current level.
    VertexColorMapper& GetVertexColorMapper() { return vertexColorMapper; }
    ModelLoadingThread& GetLoadingThread() { return loadingThread; }
    // The unloading timer's clock (the system's when null); restarts it.
    void SetClock(SYS::TimeSource* clock);

private:
    friend class SYS::Singleton<ModelManager>;
    ModelManager();
    void PreReleaseInstance() override { Shutdown(); }
    double Now() const;

    ModelLoadingThread loadingThread;
    SYS::RealTimeTimer unloadingTimer;
    uint32_t unloadingPeriod = kUnloadingPeriodMs;
    ModelDefCache cache;
    VertexColorMapper vertexColorMapper;
    mutable std::recursive_mutex searchPathLock;
    SYS::TimeSource* clock = nullptr;
    bool synchronousLoading = false;
    // The loading thread ends at exit, the manager kept or not.
    SYS::ThreadOwnerRegistration exitStop{SYS::ThreadOwnerRank::kModelManager,
                                          [this] { loadingThread.WantStopModelLoading(); }};
    bool noUnloading = false;
    bool shutDown = false;
};

} // namespace MDL
