/*
 * Loads model definitions by name on a background thread and hands them to the models that asked.
 * LoadModel or LoadModelNow creates one request per name and queues it; the loading thread pops
 * it, reads the definition and pushes the request back; ProcessLoadedModelDefs then gives the
 * result to the waiting models on its caller's thread. The request owns the definition and stays
 * listed by name until it is unloaded or flushed. The thread takes cacheLink before cacheLock, so
 * code holding cacheLock must not wait for cacheLink. A request counts as done after its dispatch,
 * not once its definition is read.
 */
#include "library/dev/src/mdl/ModelDefCache.h"

#include <algorithm>

#include <boost/bind/bind.hpp>

#include "library/dev/src/mdl/ArchiveItem.h"
#include "library/dev/src/mdl/MdlLog.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/mdl/ModelDef.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace MDL {

// Requests

ModelDefDispatcher::ModelDefDispatcher(const SYS::Symbol& name) : name(name) {}

ModelDefDispatcher::~ModelDefDispatcher()
{
    ReleaseModels();
    delete definition;
}

void ModelDefDispatcher::ReleaseModels()
{
    const std::lock_guard<std::recursive_mutex> lock(modelsLock);
    // Each connection must be cut along with its entry, or a model destroyed later would still
    // call ForgetModel on this request.
    for (auto& entry : waitingModels)
        entry.second.disconnect();
    waitingModels.clear();
}

void ModelDefDispatcher::AddModel(Model* model)
{
    // A null model is accepted, so LoadModel can request a definition with nobody waiting for it
    // yet.
    if (!model)
        return;
    bool isDone = false;
    bool hasFailed = false;
    ModelDef* result = nullptr;
    {
        // The result is copied out so that resultLock is free again before modelsLock is taken or
        // the model is called.
        const std::lock_guard<std::recursive_mutex> lock(resultLock);
        isDone = done;
        hasFailed = failed;
        result = definition;
    }
    if (!isDone) {
        const std::lock_guard<std::recursive_mutex> lock(modelsLock);
        // Adding the same model twice keeps its one entry and one connection. The connection
        // removes the model from the list if it is destroyed before the result arrives, so
        // Dispatch never meets a dead pointer.
        if (!waitingModels.count(model))
            waitingModels[model] = model->OnDestroyed.connect(boost::bind(&ModelDefDispatcher::ForgetModel, this, model));
        return;
    }
    // After a failure the model is left as it is; LoadModel reports the failure through its return
    // value.
    if (!hasFailed)
        model->SetModelDef(result);
}

void ModelDefDispatcher::ForgetModel(Model* model)
{
    const std::lock_guard<std::recursive_mutex> lock(modelsLock);
    const auto found = waitingModels.find(model);
    if (found == waitingModels.end())
        return;
    found->second.disconnect();
    waitingModels.erase(found);
}

void ModelDefDispatcher::Dispatch(ModelDef* result)
{
    {
        // The result is published before the models are served, so a model added from inside a
        // SetModelDef call gets it at once instead of joining the list. A null result marks the
        // request as failed.
        const std::lock_guard<std::recursive_mutex> lock(resultLock);
        definition = result;
        failed = result == nullptr;
        done = true;
    }
    const std::lock_guard<std::recursive_mutex> lock(modelsLock);
    // The first entry is read afresh on each pass, because SetModelDef may add or remove waiting
    // models and would invalidate a held iterator.
    while (!waitingModels.empty()) {
        Model* const model = waitingModels.begin()->first;
        // Disconnected and erased before the call, so the model is no longer listed if it is
        // destroyed in it or by the delete below. A model whose SetModelDef returns false is
        // deleted here.
        waitingModels.begin()->second.disconnect();
        waitingModels.erase(waitingModels.begin());
        if (!model->SetModelDef(result))
            delete model;
    }
}

bool ModelDefDispatcher::IsDone() const
{
    const std::lock_guard<std::recursive_mutex> lock(resultLock);
    return done;
}

bool ModelDefDispatcher::HasFailed() const
{
    const std::lock_guard<std::recursive_mutex> lock(resultLock);
    return failed;
}

ModelDef* ModelDefDispatcher::GetModelDef() const
{
    const std::lock_guard<std::recursive_mutex> lock(resultLock);
    return definition;
}

void ModelDefDispatcher::SetModelDef(ModelDef* value)
{
    const std::lock_guard<std::recursive_mutex> lock(resultLock);
    // Leaves done and failed alone. The loading thread stores its result this way, and waiters go
    // on waiting until Dispatch.
    definition = value;
}

std::size_t ModelDefDispatcher::GetWaitingModelCount() const
{
    const std::lock_guard<std::recursive_mutex> lock(modelsLock);
    return waitingModels.size();
}

// The loading thread

ModelLoadingThread::ModelLoadingThread() : SYS::Thread("MDL::ModelLoadingThread") {}

ModelLoadingThread::~ModelLoadingThread()
{
    // The thread has to end before the members its loop uses are destroyed.
    WantStopModelLoading();
    ClearSearchPaths();
}

void ModelLoadingThread::SetCache(ModelDefCache* value)
{
    const std::lock_guard<std::mutex> lock(cacheLink);
    cache = value;
    if (cache)
        cache->thread = this;
}

void ModelLoadingThread::DetachCache()
{
    const std::lock_guard<std::mutex> lock(cacheLink);
    cache = nullptr;
}

void ModelLoadingThread::AddSearchPath(const SYS::Uri& directory)
{
    // A missing directory is logged and dropped, so one created later must be added again.
    if (!SYS::MultiFileSystem::Instance().Exists(directory.ToString())) {
        SYS_LOG_ERROR(logger, "ModelLoadingThread", "Model SearchPath does not exist : %s", directory.CStr());
        return;
    }
    const std::lock_guard<std::mutex> lock(searchPathsLock);
    searchPaths.push_back(directory);
}

void ModelLoadingThread::ClearSearchPaths()
{
    const std::lock_guard<std::mutex> lock(searchPathsLock);
    searchPaths.clear();
}

std::vector<SYS::Uri> ModelLoadingThread::GetSearchPaths() const
{
    const std::lock_guard<std::mutex> lock(searchPathsLock);
    // Returns a copy. A load works on the list as it was when it began; later changes count from
    // the next request.
    return searchPaths;
}

void ModelLoadingThread::WantStopModelLoading()
{
    {
        // Released before Join, since MainLoop takes this lock on every pass and could otherwise
        // never finish. The flag is not reset, so a second call returns at once without joining.
        const std::lock_guard<std::recursive_mutex> lock(stopLock);
        if (stopWanted)
            return;
        stopWanted = true;
    }
    SYS_LOG_INFO(logger, "ModelLoadingThread", "ModelLoadingThread received a Stop message");
    Wake();
    Join();
}

void ModelLoadingThread::Wake()
{
    {
        const std::lock_guard<std::mutex> lock(wakeLock);
        // The flag keeps a wake-up that arrives while the thread is busy; a bare notify would be
        // lost then.
        wakeSignalled = true;
    }
    wakeCondition.notify_one();
}

bool ModelLoadingThread::IsLoaderInUse() const
{
    const std::lock_guard<std::recursive_mutex> lock(loaderLock);
    return currentLoader != nullptr;
}

ArchiveItem* ModelLoadingThread::GetLoadedArchiveItem(const SYS::Symbol& key)
{
    const std::lock_guard<std::recursive_mutex> lock(loaderLock);
    // Null when no load is running as well as when the loader has no such item.
    return currentLoader ? currentLoader->GetLoadedArchiveItem(key) : nullptr;
}

void ModelLoadingThread::RegisterLoadedArchiveItem(ArchiveItem* item)
{
    const std::lock_guard<std::recursive_mutex> lock(loaderLock);
    if (currentLoader && item)
        currentLoader->RegisterLoadedArchiveItem(item);
}

void ModelLoadingThread::SetLoadHook(const LoadHook& hook)
{
    const std::lock_guard<std::recursive_mutex> lock(loaderLock);
    loadHook = hook;
}

void ModelLoadingThread::MainLoop()
{
    SYS::Thread::SetCurrentThreadPriority(0);
    for (;;) {
        {
            // Checked once per pass: a load under way is completed, but requests still queued are
            // left unread.
            const std::lock_guard<std::recursive_mutex> lock(stopLock);
            if (stopWanted)
                return;
        }
        ModelDefDispatcher* request = nullptr;
        {
            // Held while the request is taken, so DetachCache cannot return while this thread is
            // using the cache.
            const std::lock_guard<std::mutex> lock(cacheLink);
            if (cache)
                request = cache->PopPending();
        }
        if (!request) {
            std::unique_lock<std::mutex> lock(wakeLock);
            // Several wake-ups merge into one flag. If three requests arrive during a load, the
            // loop pops all three, passes through here once with the flag set, finds the queue
            // empty and then really sleeps.
            wakeCondition.wait(lock, [this] { return wakeSignalled; });
            wakeSignalled = false;
            continue;
        }
        LoadDispatcher(*request);
        bool pushed = false;
        {
            // The lock is not held during the load, so the cache pointer has to be tested again
            // before the request is given back.
            const std::lock_guard<std::mutex> lock(cacheLink);
            if (cache) {
                cache->PushLoaded(request);
                pushed = true;
            }
        }
        // The cache went away meanwhile: nobody waits for this one any more.
        if (!pushed)
            delete request;
    }
}

void ModelLoadingThread::LoadDispatcher(ModelDefDispatcher& request)
{
    // Held for the whole load, so other threads asking about the loader wait until it ends. It is
    // recursive so that the hook and code run by the loader can call those methods on this thread.
    const std::lock_guard<std::recursive_mutex> lock(loaderLock);
    delete currentLoader;
    currentLoader = new DataArchiveLoader;
    currentLoader->SetSearchDirectories(GetSearchPaths());
    if (loadHook)
        loadHook(request.GetName());
    ModelDef* const definition = currentLoader->LoadModel(request.GetName());
    if (!definition)
        SYS_LOG_ERROR(logger, "ModelLoadingThread", "Unable to load ModelDef %s", request.GetName().ToCString());
    // Stored even when null; Dispatch later turns a null result into a failure.
    request.SetModelDef(definition);
    delete currentLoader;
    currentLoader = nullptr;
}

// The cache

ModelDefCache::ModelDefCache() = default;

ModelDefCache::~ModelDefCache()
{
    if (thread)
        thread->DetachCache();
    Flush();
}

ModelDefDispatcher* ModelDefCache::FindRequest(const SYS::Symbol& name) const
{
    const std::lock_guard<std::recursive_mutex> lock(cacheLock);
    const auto found = requests.find(name);
    return found == requests.end() ? nullptr : found->second;
}

bool ModelDefCache::LoadModel(Model* model, const SYS::Symbol& name)
{
    SYS_LOG_DEBUG(logger, "ModelDefCache", "LoadModel %s", name.ToCString());
    ModelDefDispatcher* request = nullptr;
    bool created = false;
    {
        const std::lock_guard<std::recursive_mutex> lock(cacheLock);
        const auto found = requests.find(name);
        if (found == requests.end()) {
            request = new ModelDefDispatcher(name);
            // The model joins under cacheLock, before the thread can pop the new request.
            request->AddModel(model);
            requests[name] = request;
            pending.push_back(request);
            created = true;
        } else {
            request = found->second;
            request->AddModel(model);
        }
    }
    // Only a new request needs a wake-up; an existing one is already queued, being read or
    // finished.
    if (created && thread)
        thread->Wake();
    // A first request returns true because nothing is known yet. A failed request stays listed, so
    // the name is not read again and later calls return false until Flush.
    return !request->HasFailed();
}

bool ModelDefCache::LoadModelNow(Model* model, const SYS::Symbol& name)
{
    SYS_LOG_DEBUG(logger, "ModelDefCache", "LoadModelNow %s", name.ToCString());
    ModelDefDispatcher* request = nullptr;
    {
        const std::lock_guard<std::recursive_mutex> lock(cacheLock);
        const auto found = requests.find(name);
        if (found == requests.end()) {
            request = new ModelDefDispatcher(name);
            request->AddModel(model);
            requests[name] = request;
            pending.push_front(request);
        } else {
            request = found->second;
            request->AddModel(model);
            // A request still queued moves to the front: with A, B, C pending, asking for C gives
            // C, A, B. One already popped is not found here and keeps its place.
            const auto queued = std::find(pending.begin(), pending.end(), request);
            if (queued != pending.end()) {
                pending.erase(queued);
                pending.push_front(request);
            }
        }
    }
    if (thread)
        thread->Wake();
    const double start = SYS::GetPreciseTime();
    SYS_LOG_DEBUG(logger, "ModelDefCache", "Start waiting model %s to be loaded ", name.ToCString());
    for (;;) {
        bool isDone = false;
        {
            // Both conditions are tested under the lock that PushLoaded takes, so a push cannot
            // slip in between the test and the wait. The wait releases one level of this recursive
            // lock, so the caller must not already hold it. The loading thread must be running for
            // the wait to end.
            std::unique_lock<std::recursive_mutex> lock(cacheLock);
            isDone = request->IsDone();
            if (!isDone && loaded.empty())
                loadedCondition.wait(lock);
        }
        if (isDone)
            break;
        SYS::RealTimeTimer budget;
        const double now = SYS::GetPreciseTime();
        budget.SetStartTime(now);
        // Other finished requests may be dispatched first. The short budget returns here regularly
        // to see whether the wanted one is done.
        budget.SetEndTime(now + 5.0);
        ProcessLoadedModelDefs(budget);
    }
    SYS_LOG_DEBUG(logger, "ModelDefCache", "Model %s waited for %fms", name.ToCString(),
                  SYS::GetPreciseTime() - start);
    return model && model->HasModelDef();
}

void ModelDefCache::ProcessLoadedModelDefs(const SYS::RealTimeTimer& budget)
{
    // The budget is tested before each request, so a spent budget processes nothing, while one
    // slow request can overrun it.
    while (SYS::GetPreciseTime() < budget.GetEndTime()) {
        ModelDefDispatcher* request = nullptr;
        {
            const std::lock_guard<std::recursive_mutex> lock(cacheLock);
            if (loaded.empty())
                return;
            request = loaded.front();
            loaded.pop_front();
        }
        // The lock taken above is released by now, so the loading thread can push while models are
        // being served.
        FinishRequest(request);
    }
}

void ModelDefCache::FinishRequest(ModelDefDispatcher* request)
{
    ModelDef* const definition = request->GetModelDef();
    if (definition) {
        // Connected before Dispatch, so reference changes caused by handing the definition to the
        // models are noticed.
        definition->referencedAgain.connect([this, definition] { OnDefReferenced(definition); });
        definition->unreferenced.connect([this, definition] { OnDefUnreferenced(definition); });
    }
    request->Dispatch(definition);
}

void ModelDefCache::OnDefUnreferenced(const ModelDef* definition)
{
    ModelDefDispatcher* const request = FindRequest(definition->GetKey());
    // Requests leave the name map before they are deleted, so a signal raised during that deletion
    // finds nothing and is ignored.
    if (!request)
        return;
    const std::lock_guard<std::recursive_mutex> lock(unloadLock);
    // Only marks the request. The signal belongs to the definition, so deleting it here would
    // destroy it in the middle of its own notification. The set makes repeated marks harmless.
    unloadable.insert(request);
}

void ModelDefCache::OnDefReferenced(const ModelDef* definition)
{
    ModelDefDispatcher* const request = FindRequest(definition->GetKey());
    if (!request)
        return;
    const std::lock_guard<std::recursive_mutex> lock(unloadLock);
    unloadable.erase(request);
}

void ModelDefCache::UnloadUnreferenced()
{
    const std::lock_guard<std::recursive_mutex> lock(unloadLock);
    while (!unloadable.empty()) {
        ModelDefDispatcher* const request = *unloadable.begin();
        unloadable.erase(unloadable.begin());
        {
            const std::lock_guard<std::recursive_mutex> cache(cacheLock);
            // Forgetting the name first makes a later LoadModel create a new request and read the
            // definition again.
            requests.erase(request->GetName());
        }
        delete request;
    }
}

void ModelDefCache::ProcessAllModelsToLoad()
{
    const double start = SYS::GetPreciseTime();
    for (;;) {
        SYS::RealTimeTimer unlimited;
        const double now = SYS::GetPreciseTime();
        unlimited.SetStartTime(now);
        // An end time this far ahead lets the call below run until the loaded list is empty.
        unlimited.SetEndTime(now + 4294967295.0);
        ProcessLoadedModelDefs(unlimited);
        // Taken after processing, so a request pushed meanwhile shows up in the test and the loop
        // goes round again instead of waiting.
        std::unique_lock<std::recursive_mutex> lock(cacheLock);
        if (loaded.empty()) {
            // One the thread is reading still counts as outstanding.
            if (pending.empty() && !inFlight)
                break;
            loadedCondition.wait(lock);
        }
    }
    SYS_LOG_INFO(logger, "ModelDefCache", "ProcessAllModelsToLoad took %fms", SYS::GetPreciseTime() - start);
}

ModelDef* ModelDefCache::GetModelDef(const SYS::Symbol& name)
{
    // A name already requested is not waited for: the caller gets what the request holds now,
    // which is null while it is still unread.
    ModelDefDispatcher* request = FindRequest(name);
    if (!request) {
        Model* const temporary = new Model(name);
        if (LoadModelNow(temporary, name))
            request = FindRequest(name);
        delete temporary;
    }
    return request ? request->GetModelDef() : nullptr;
}

void ModelDefCache::Flush()
{
    std::vector<ModelDefDispatcher*> doomed;
    {
        // Held until the name map is cleared, so the thread can neither pop nor push a request
        // while they are sorted.
        const std::lock_guard<std::recursive_mutex> lock(cacheLock);
        pending.clear();
        SYS::RealTimeTimer unlimited;
        const double now = SYS::GetPreciseTime();
        unlimited.SetStartTime(now);
        unlimited.SetEndTime(now + 4294967295.0);
        // Emptying the loaded list first ensures it keeps no pointer to a request deleted below.
        ProcessLoadedModelDefs(unlimited);
        UnloadUnreferenced();
        for (const auto& entry : requests) {
            if (entry.second == inFlight) {
                // Freed by the thread when it comes back; its models are let
                // go here, where they live.
                inFlightOrphaned = true;
                entry.second->ReleaseModels();
            }
            else
                doomed.push_back(entry.second);
        }
        requests.clear();
    }
    {
        // These pointers refer to requests about to be deleted, so they have to go first.
        const std::lock_guard<std::recursive_mutex> lock(unloadLock);
        unloadable.clear();
    }
    for (ModelDefDispatcher* const request : doomed)
        delete request;
}

ModelDefDispatcher* ModelDefCache::PopPending()
{
    const std::lock_guard<std::recursive_mutex> lock(cacheLock);
    if (pending.empty())
        return nullptr;
    // One in-flight slot is enough because the thread pushes a request back before it pops the
    // next.
    inFlight = pending.front();
    inFlightOrphaned = false;
    pending.pop_front();
    return inFlight;
}

void ModelDefCache::PushLoaded(ModelDefDispatcher* request)
{
    bool orphaned = false;
    {
        const std::lock_guard<std::recursive_mutex> lock(cacheLock);
        orphaned = request == inFlight && inFlightOrphaned;
        if (request == inFlight) {
            inFlight = nullptr;
            inFlightOrphaned = false;
        }
        if (!orphaned)
            loaded.push_back(request);
    }
    // Also needed for an orphaned request: ProcessAllModelsToLoad may be waiting for the in-flight
    // slot to clear.
    loadedCondition.notify_all();
    if (orphaned)
        delete request;
}

std::vector<SYS::Symbol> ModelDefCache::GetPendingNames() const
{
    const std::lock_guard<std::recursive_mutex> lock(cacheLock);
    std::vector<SYS::Symbol> names;
    // Lists names in loading order, leaving out the request being read and those already loaded.
    for (const ModelDefDispatcher* const request : pending)
        names.push_back(request->GetName());
    return names;
}

std::size_t ModelDefCache::GetRequestCount() const
{
    const std::lock_guard<std::recursive_mutex> lock(cacheLock);
    // Counts requests in every state, including failed ones and the one in flight.
    return requests.size();
}

std::size_t ModelDefCache::GetUnloadableCount() const
{
    const std::lock_guard<std::recursive_mutex> lock(unloadLock);
    return unloadable.size();
}

bool ModelDefCache::HasRequest(const SYS::Symbol& name) const
{
    // True says only that the name was requested; it may be unread or have failed.
    return FindRequest(name) != nullptr;
}

} // namespace MDL
