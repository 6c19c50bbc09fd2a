#pragma once

#include <string>

#include "library/dev/src/cosplay/DollDef.h"
#include "library/dev/src/sys/Singleton.h"

namespace CosPlay {

// The process-wide entry of the doll layer: its definitions and their
// search paths.
class DollManager : public SYS::Singleton<DollManager>
{
public:
    ~DollManager() override;
    DollManager(const DollManager&) = delete;
    DollManager& operator=(const DollManager&) = delete;

    // The cached definition, else the file read; null when it cannot be had.
    DollDef* GetDollDef(const std::string& name);
    // Null when the definition cannot be had.
    Doll* CreateDoll(const std::string& name);
    void SetLoadSlotModels() { loadSlotModels = true; }
    bool GetLoadSlotModels() const { return loadSlotModels; }
    void AddSearchPath(const std::string& directory) { cache.AddSearchPath(directory); }
    void ResetSearchPaths() { cache.ResetSearchPaths(); }
    void ClearCache() { cache.ClearCache(); }
    DollDefCacheManager& GetCache() { return cache; }

protected:
    virtual void OnStartUp() {}
    virtual void OnShutDown() {}

private:
    friend class SYS::Singleton<DollManager>;
    DollManager() = default;
    void PostInitInstance() override { OnStartUp(); }
    void PreReleaseInstance() override { OnShutDown(); }

    DollDefCacheManager cache;
    bool loadSlotModels = false;
};

} // namespace CosPlay
