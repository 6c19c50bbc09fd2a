/*
 * Creates models from definitions that a shared cache supplies, loaded either on the loading
 * thread or on the caller's. The thread is given its cache before it starts. A timer limits how
 * often unused definitions are dropped. Replacing the search path and shutting down both wait for
 * the loader to go idle before flushing the cache.
 */
#include "library/dev/src/mdl/ModelManager.h"

#include "library/dev/src/mdl/ArchiveItem.h"
#include "library/dev/src/mdl/MdlLog.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace MDL {

ModelManager::ModelManager()
{
    loadingThread.SetCache(&cache);
    loadingThread.Start();
    const double now = Now();
    unloadingTimer.SetStartTime(now);
    unloadingTimer.SetEndTime(now + unloadingPeriod);
}

ModelManager::~ModelManager()
{
    Shutdown();
}

ModelManager* ModelManager::Initialize(bool synchronous)
{
    ModelManager* const manager = GetInstance();
    manager->SetSynchronousLoading(synchronous);
    return manager;
}

double ModelManager::Now() const
{
    return clock ? clock->GetTime() : SYS::GetPreciseTime();
}

void ModelManager::SetClock(SYS::TimeSource* value)
{
    clock = value;
    const double now = Now();
    unloadingTimer.SetStartTime(now);
    unloadingTimer.SetEndTime(now + unloadingPeriod);
}

Model* ModelManager::CreateModel(const std::string& name)
{
    const SYS::Symbol key = SYS::Symbol::FromString(name);
    Model* const model = new Model(key);
    const bool known = synchronousLoading ? cache.LoadModelNow(model, key) : cache.LoadModel(model, key);
    // The model is already allocated when the cache refuses the name, so it is freed here and the
    // caller gets null.
    if (!known) {
        delete model;
        return nullptr;
    }
    return model;
}

void ModelManager::AddSearchPath(const SYS::Uri& directory)
{
    const std::lock_guard<std::recursive_mutex> lock(searchPathLock);
    loadingThread.AddSearchPath(directory);
}

void ModelManager::SetSearchPath(const SYS::Uri& directory)
{
    // StopAndFlush takes this lock again on the same thread, which works because the mutex is
    // recursive.
    const std::lock_guard<std::recursive_mutex> lock(searchPathLock);
    StopAndFlush();
    loadingThread.ClearSearchPaths();
    loadingThread.AddSearchPath(directory);
}

bool ModelManager::HasAnimationFile(const std::string& name) const
{
    for (const SYS::Uri& directory : loadingThread.GetSearchPaths()) {
        const SYS::Uri path = SYS::Uri::Combine(SYS::Uri::Combine(directory, "bin"), name + ".ani");
        if (SYS::MultiFileSystem::Instance().Exists(path.ToString()))
            return true;
    }
    return false;
}

void ModelManager::UpdateUnloading()
{
    if (noUnloading)
        return;
    const double now = Now();
    if (now < unloadingTimer.GetEndTime())
        return;
    // The next deadline counts from now, so a late call unloads once: with a deadline of 30000 and
    // a call at 95000, the next is 125000.
    unloadingTimer.SetStartTime(now);
    unloadingTimer.SetEndTime(now + unloadingPeriod);
    cache.UnloadUnreferenced();
}

void ModelManager::StopAndFlush()
{
    const std::lock_guard<std::recursive_mutex> lock(searchPathLock);
    while (loadingThread.IsLoaderInUse())
        SYS::Thread::Sleep(5);
    cache.Flush();
}

void ModelManager::Shutdown()
{
    // PreReleaseInstance and the destructor both come here; the flag makes the second call do
    // nothing.
    if (shutDown)
        return;
    shutDown = true;
    loadingThread.WantStopModelLoading();
    StopAndFlush();
    vertexColorMapper.Clear();
}

} // namespace MDL
