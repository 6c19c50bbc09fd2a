#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "sys/Singleton.h"
#include "sys/Symbol.h"
#include "sys/Uri.h"

namespace MDL {

class ArchiveItem;
class DataArchiveLoader;

// The process-wide entry of the model layer: how definitions load and where
// they are looked for.
class ModelManager : public SYS::Singleton<ModelManager>
{
public:
    // Definitions load on the caller's thread instead of the loading thread.
    bool IsSynchronousLoading() const { return synchronousLoading; }
    void SetSynchronousLoading(bool value) { synchronousLoading = value; }
    // Definitions no model uses stay loaded.
    bool IsNoUnloading() const { return noUnloading; }
    void SetNoUnloading(bool value) { noUnloading = value; }
    // The loading thread's pause after each load (simulates a slow disk).
    uint32_t GetLoadingDelay() const { return loadingDelay; }
    void SetLoadingDelay(uint32_t ms) { loadingDelay = ms; }

    // Both under the search-path lock; SetSearchPath replaces every path.
    void AddSearchPath(const SYS::Uri& directory);
    void SetSearchPath(const SYS::Uri& directory);
    std::vector<SYS::Uri> GetSearchPaths() const;

    // Item readers reach the loader of the file being read through these,
    // under the loader lock; without a current loader nothing resolves.
    void SetCurrentLoader(DataArchiveLoader* loader);
    DataArchiveLoader* GetCurrentLoader() const;
    void RegisterLoadedArchiveItem(ArchiveItem* item);
    ArchiveItem* GetLoadedArchiveItem(const SYS::Symbol& name);

private:
    friend class SYS::Singleton<ModelManager>;
    ModelManager() = default;

    mutable std::mutex searchPathLock;
    // Recursive: resolving a name may read an animation file that registers items.
    mutable std::recursive_mutex loaderLock;
    DataArchiveLoader* currentLoader = nullptr;
    std::vector<SYS::Uri> searchPaths;
    bool synchronousLoading = false;
    bool noUnloading = false;
    uint32_t loadingDelay = 0;
};

} // namespace MDL
