/*
 * Runs one download-and-apply cycle on a worker thread: Work requests the version file, its
 * handler requests the content list, and that handler wakes Work to build the decisions and run
 * their passes. Handlers leave results in members guarded by stateMutex and wake the worker
 * through an auto-reset event guarded by eventMutex. Calls meant for the game go through Post,
 * which queues static functions on the main loop. The recorded search paths and property files
 * belong to the process, not to the manager, so they can be applied again later.
 */
#include "library/dev/src/lsd/DynamicContent.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/gaf/DownloadResult.h"
#include "library/dev/src/gaf/FileDownloader.h"
#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gaf/UrlToDownload.h"
#include "library/dev/src/lsd/DefinitionXmlLoader.h"
#include "library/dev/src/lsd/GameEngine.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/mdl/ModelManager.h"
#include "library/dev/src/phy/ElementDefSerializer.h"
#include "library/dev/src/sys/UserFolders.h"
#include "library/dev/src/vfx/EffectDefinitionHandler.h"
#include "library/dev/src/xml/XMLDocument.h"

namespace LSD {

namespace {

std::unique_ptr<DynamicContentManager>& DynamicContentInstance()
{
    static std::unique_ptr<DynamicContentManager> instance;
    return instance;
}

// One folder per kind, kept outside the manager so that Destroy does not lose it and
// ReapplySearchPaths can still hand it out.
std::map<std::string, std::string>& RecordedSearchPaths()
{
    static std::map<std::string, std::string> paths;
    return paths;
}

std::set<std::string>& RecordedPropertyFiles()
{
    static std::set<std::string> files;
    return files;
}

DynamicContentManager::QueueFinder& ContentQueueFinder()
{
    static DynamicContentManager::QueueFinder finder;
    return finder;
}

// A finder that was set replaces the engine lookup entirely, even when it returns null. Otherwise
// the result is null when there is no current engine or it is not an LSD::GameEngine.
MainThreadTaskQueuePtr FindEngineQueue()
{
    if (ContentQueueFinder())
        return ContentQueueFinder()();
    GameEngine* const engine = dynamic_cast<GameEngine*>(GAF::GameEngine::GetCurrent());
    return engine ? engine->GetMainThreadTasks() : nullptr;
}

LevelEngine* CurrentLevelEngine()
{
    GameEngine* const engine = dynamic_cast<GameEngine*>(GAF::GameEngine::GetCurrent());
    return engine ? engine->GetLevelEngine() : nullptr;
}

// Cut after the last "/".
std::string FolderOfAddress(const std::string& address)
{
    // The slash is kept: "updates/update.xml" gives "updates/", and an address without a slash
    // gives an empty string.
    const std::size_t slash = address.rfind('/');
    return slash == std::string::npos ? std::string() : address.substr(0, slash + 1);
}

} // namespace

DynamicContentManager* DynamicContentManager::GetInstance()
{
    return DynamicContentInstance().get();
}

std::string DynamicContentManager::GetCacheDirectoryFor(const std::string& product)
{
    return (std::filesystem::path(SYS::GetTempPath()) / product / "DynamicContent").string();
}

DynamicContentManager* DynamicContentManager::Create(const std::string& updateAddress,
                                                     const GAF::GameInitializer& initializer)
{
    return Create(updateAddress, GetCacheDirectoryFor(initializer.GetProduct()), std::string());
}

DynamicContentManager* DynamicContentManager::Create(const std::string& updateAddress,
                                                     const std::string& cacheDirectory,
                                                     const std::string& preferredTexturePath)
{
    // Once a manager exists the arguments are ignored, so a different address or cache folder
    // takes effect only after Destroy.
    if (DynamicContentInstance()) {
        ReapplySearchPaths();
        return DynamicContentInstance().get();
    }
    DynamicContentInstance().reset(new DynamicContentManager(updateAddress, cacheDirectory, preferredTexturePath));
    return DynamicContentInstance().get();
}

void DynamicContentManager::Destroy()
{
    // This blocks until the worker has ended, because the destructor joins it. The pointer is
    // cleared before the object is deleted, so GetInstance already returns null in the meantime.
    DynamicContentInstance().reset();
}

void DynamicContentManager::SetQueueFinder(QueueFinder finder)
{
    ContentQueueFinder() = std::move(finder);
}

DynamicContentManager::DynamicContentManager(const std::string& updateAddress, const std::string& cacheDirectory,
                                             const std::string& preferredTexturePath)
    : SYS::Thread("DynamicContentManager"),
      updateAddress(updateAddress),
      cacheDirectory(cacheDirectory),
      preferredTexturePath(preferredTexturePath.empty() ? "Models/Textures" : preferredTexturePath)
{
    // Starting comes last because the thread runs MainLoop on this object at once and needs its
    // members initialised.
    Start();
}

DynamicContentManager::~DynamicContentManager()
{
    // The thread has to be joined while the members it uses still exist. Downloads are cancelled
    // afterwards because their callbacks hold a pointer to this object.
    Stop();
    CancelDownloads();
}

void DynamicContentManager::Stop()
{
    RequestStop();
    // The flag keeps a second Stop, such as the one in the destructor after an explicit Stop, from
    // joining the same thread twice.
    if (!joined) {
        joined = true;
        Join();
    }
}

void DynamicContentManager::Restart()
{
    // The old worker must be gone before the flags are reset: clearing the stop flag while it
    // still ran would let it miss the request and carry on. The flags are reset before Start
    // because the new thread reads them straight away.
    Stop();
    LevelEngine::ClearDynamicSublevels();
    {
        std::lock_guard<std::mutex> guard(eventMutex);
        signalled = false;
    }
    stop = false;
    finished = false;
    joined = false;
    Start();
}

void DynamicContentManager::RequestStop()
{
    // The stop flag is set before Signal takes eventMutex, so a worker about to wait either sees
    // the flag or gets the notification. This only asks for the end; Stop also waits for it.
    stop = true;
    Signal();
}

std::string DynamicContentManager::GetContentBase() const
{
    std::lock_guard<std::mutex> guard(stateMutex);
    return contentBase;
}

void DynamicContentManager::Signal()
{
    {
        std::lock_guard<std::mutex> guard(eventMutex);
        signalled = true;
    }
    eventCondition.notify_one();
}

// Signals do not add up: three downloads finishing before the worker waits wake it once, so a
// caller must check the shared state after each wake-up. A stop wins over a pending signal.
bool DynamicContentManager::WaitEvent()
{
    std::unique_lock<std::mutex> lock(eventMutex);
    eventCondition.wait(lock, [this] { return signalled || stop; });
    signalled = false;
    return !stop;
}

void DynamicContentManager::MainLoop()
{
    SYS_LOG_DEBUG(Logger(), "DynamicContentManager", "DynamicContentManager thread started");
    try {
        Work();
    } catch (const std::exception&) {
        SYS_LOG_ERROR(Logger(), "DynamicContentManager", "DynamicContentManager::Work error, maybe some xml are corrupted");
    }
    // Cancelling comes before the state is dropped, as handlers write into it. The decisions were
    // built from the content list's root, so they are released before the list.
    CancelDownloads();
    {
        std::lock_guard<std::mutex> guard(stateMutex);
        decisions.reset();
        contentList.reset();
    }
    // Set last, so whoever sees IsFinished return true knows that the cycle's lists are already
    // released.
    finished = true;
    SYS_LOG_DEBUG(Logger(), "DynamicContentManager", "DynamicContentManager thread ending");
}

// Both callbacks capture this object, and naming it as owner is what ties the request to
// CancelDownloads. Any failed download stops the whole cycle, not just its own file.
void DynamicContentManager::Download(const std::string& url,
                                     void (DynamicContentManager::*handler)(const GAF::DownloadResult&))
{
    GAF::UrlToDownload* const request = new GAF::UrlToDownload(url);
    request->SetOwner(this);
    request->success.connect([this, handler](const GAF::DownloadResult* result, GAF::UrlToDownload*) {
        // An exception from a handler, for instance while storing a file, ends here and becomes a
        // stop request, so it does not travel into the downloader. The result is then deleted on
        // both paths if it asks for that.
        try {
            result->FillContentFromFileIfNeeded();
            (this->*handler)(*result);
        } catch (const std::exception& error) {
            SYS_LOG_ERROR(Logger(), "DynamicContentManager", "Dynamic content download not stored: %s", error.what());
            RequestStop();
        }
        if (result->IsDeleteAfterUse())
            delete result;
    });
    request->failure.connect([this](GAF::UrlToDownload*) { RequestStop(); });
    GAF::FileDownloader::Get().AddDownload(request, GAF::UrlToDownload::kDefaultPriority);
}

void DynamicContentManager::Work()
{
    std::filesystem::create_directories(cacheDirectory);
    {
        // A restart or an earlier cycle may have left the event set; clearing it before the first
        // request means no wake-up from this cycle is lost.
        std::lock_guard<std::mutex> guard(eventMutex);
        signalled = false;
    }
    Download(updateAddress + "update.xml", &DynamicContentManager::OnVersionFile);
    // Until the list is stored, or forever without a version.
    for (;;) {
        if (!WaitEvent())
            return;
        // A wake-up alone does not prove that the list has arrived, so the pointer is checked
        // under the lock that OnContentList stores it with.
        std::lock_guard<std::mutex> guard(stateMutex);
        if (contentList)
            break;
    }
    if (stop)
        return;
    XML::Element* const root = contentList->GetRoot();
    if (!root)
        throw std::runtime_error("Empty content list");
    {
        // The lock matters because OnContentFile tests and uses this pointer from download
        // callbacks.
        std::lock_guard<std::mutex> guard(stateMutex);
        decisions = std::make_unique<DynamicContentList>(*root, cacheDirectory, preferredTexturePath);
    }
    // A false result ends the cycle before anything in the cache is cleaned up or applied.
    if (!decisions->FetchPass(*this))
        return;
    decisions->CleanUpPass();
    decisions->ApplyPass(*this);
}

void DynamicContentManager::OnVersionFile(const GAF::DownloadResult& result)
{
    const std::unique_ptr<XML::Document> version(
        XML::XMLDocument::ParseBufferWithoutStylesheet(result.GetContent(), result.GetContent() ? result.GetContentLength() : 0));
    const XML::Element* const root = version ? version->GetRoot() : nullptr;
    const XML::Element* const current = root ? root->FindChild("current") : nullptr;
    std::string state;
    if (current)
        current->GetAttribute("state", state);
    if (!version) {
        SYS_LOG_ERROR(Logger(), "DynamicContentManager", "DynamicContentManager::Work error, maybe some xml are corrupted");
        RequestStop();
        return;
    }
    // Without a "current" element or its state there is nothing to fetch. No signal is sent, so
    // the worker stays asleep until a stop.
    if (state.empty())
        return;
    std::string base;
    {
        std::lock_guard<std::mutex> guard(stateMutex);
        // With the update address "updates/" and state "12" the base becomes "updates/12/" and the
        // list is requested as "updates/12/main.xml". The update address must end in a slash,
        // since file names are appended to it directly.
        contentBase = FolderOfAddress(updateAddress + "update.xml") + state + "/";
        base = contentBase;
    }
    Download(base + "main.xml", &DynamicContentManager::OnContentList);
}

void DynamicContentManager::OnContentList(const GAF::DownloadResult& result)
{
    const char* const bytes = reinterpret_cast<const char*>(result.GetContent());
    // A null body counts as zero bytes, whatever length the result reports.
    const std::size_t size = bytes ? static_cast<std::size_t>(result.GetContentLength()) : 0;
    {
        std::ofstream out(std::filesystem::path(cacheDirectory) / "main.xml", std::ios::binary | std::ios::trunc);
        out.write(bytes ? bytes : "", static_cast<std::streamsize>(size));
    }
    std::unique_ptr<XML::Document> parsed(XML::XMLDocument::ParseBufferWithoutStylesheet(bytes, size));
    if (!parsed || !parsed->GetRoot()) {
        SYS_LOG_ERROR(Logger(), "DynamicContentManager", "DynamicContentManager::Work error, maybe some xml are corrupted");
        RequestStop();
        return;
    }
    {
        std::lock_guard<std::mutex> guard(stateMutex);
        contentList = std::move(parsed);
    }
    // The list is stored before the signal, so the worker finds it when it wakes.
    Signal();
}

void DynamicContentManager::OnContentFile(const GAF::DownloadResult& result)
{
    const std::string base = GetContentBase();
    const std::string& url = result.GetUrl();
    // The base is cut off to get the name the decisions know: with base "updates/12/", the address
    // "updates/12/a/b.png" is stored as "a/b.png". An address outside the base is not stored, but
    // the worker is still woken.
    if (url.compare(0, base.size(), base) == 0) {
        std::lock_guard<std::mutex> guard(stateMutex);
        if (decisions)
            decisions->Store(url.substr(base.size()), result.GetContent(),
                             result.GetContent() ? static_cast<std::size_t>(result.GetContentLength()) : 0);
    }
    Signal();
}

void DynamicContentManager::Fetch(const std::string& relativeName)
{
    Download(GetContentBase() + relativeName, &DynamicContentManager::OnContentFile);
}

bool DynamicContentManager::WaitForEngine()
{
    // The queue is polled, as nothing here announces a new engine. The wait ends early only for a
    // stop and leaves the signalled flag alone, so a finished download is still noticed by the
    // next WaitEvent.
    while (!FindEngineQueue()) {
        std::unique_lock<std::mutex> lock(eventMutex);
        if (eventCondition.wait_for(lock, std::chrono::milliseconds(kEngineWaitStep), [this] { return stop.load(); }))
            return false;
    }
    return !stop;
}

void DynamicContentManager::RecordPropertyFile(const std::string& path)
{
    RecordedPropertyFiles().insert(path);
}

void DynamicContentManager::Post(const Call& call)
{
    const MainThreadTaskQueuePtr queue = FindEngineQueue();
    // Without an engine the call is dropped, not kept for later, which is why WaitForEngine
    // exists.
    if (!queue)
        return;
    // The task holds its own copy of the call and uses only static functions, because it runs
    // later on the main loop, when the manager may already be gone.
    queue->Post([call](SYS::RealTimeTimer&) {
        switch (call.operation) {
        case Call::AddSearchPath:
            AddSearchPath(call.first, call.second);
            break;
        case Call::SetDynamicSublevels:
            SetDynamicSublevels(call.first, call.second);
            break;
        case Call::AddDynamicProperties:
            AddDynamicProperties(call.first);
            break;
        case Call::AddItems:
            AddItems(call.first);
            break;
        }
    });
}

void DynamicContentManager::AddSearchPath(const std::string& kind, const std::string& folder)
{
    SYS_LOG_DEBUG(Logger(), "DynamicContentManager", "DynamicContentManager::AddSearchPath '%s'", kind.c_str());
    // Recorded before the handler is looked up, so a folder whose handler does not exist yet is
    // kept for ReapplySearchPaths. A second folder of the same kind replaces the first here, and
    // an unknown kind is recorded without further effect.
    RecordedSearchPaths()[kind] = folder;
    if (kind == "Models") {
        if (MDL::ModelManager* const models = MDL::ModelManager::PeekInstance())
            models->AddSearchPath(SYS::Uri(folder));
    } else if (kind == "Physics") {
        // Moved to the front: searched before the shipped data.
        PHY::ElementDefSerializer* const physics = PHY::ElementDefSerializer::GetInstance();
        physics->AddSearchDirectory(folder);
        // Gives back the reference taken by GetInstance above; the two calls must stay paired.
        PHY::ElementDefSerializer::ReleaseInstance();
    } else if (kind == "ModelsDefinitions") {
        SetDynamicDefinitionsDirectory(folder);
    } else if (kind == "Textures") {
        if (DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer())
            renderer->GetTextureHandler().AddSearchPath(SYS::Uri(folder));
    } else if (kind == "Effects") {
        if (VFX::EffectDefinitionHandler* const effects = VFX::EffectDefinitionHandler::PeekInstance())
            effects->AddEffectSearchPath(folder);
    } else if (kind == "EffectsMaps") {
        if (VFX::EffectDefinitionHandler* const effects = VFX::EffectDefinitionHandler::PeekInstance())
            effects->AddEffectMapSearchPath(folder);
    }
}

void DynamicContentManager::SetDynamicSublevels(const std::string& levelName, const std::string& file)
{
    SetDynamicSublevels(levelName, file, CurrentLevelEngine());
}

void DynamicContentManager::SetDynamicSublevels(const std::string& levelName, const std::string& file,
                                                LevelEngine* engine)
{
    SYS_LOG_DEBUG(Logger(), "DynamicContentManager", "DynamicContentManager::SetDynamicSublevels");
    LevelEngine::SetDynamicSublevels(levelName, file, engine);
}

// Looks up InventoryHelper.Dictionary.AddAtomicReadFile step by step and returns quietly if a step
// is missing, since the scripts may not have defined it yet. ReapplyProperties can repeat the call
// for the recorded files once they have.
void DynamicContentManager::AddDynamicProperties(const std::string& file)
{
    SYS_LOG_DEBUG(Logger(), "DynamicContentManager", "DynamicContentManager::AddDynamicProperties");
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    if (!state)
        return;
    try {
        LuaPlus::LuaObject helper = state->GetGlobals()["InventoryHelper"];
        if (!helper.IsTable())
            return;
        LuaPlus::LuaObject dictionary = helper["Dictionary"];
        if (!dictionary.IsTable())
            return;
        LuaPlus::LuaObject function = dictionary["AddAtomicReadFile"];
        if (!function.IsFunction())
            return;
        LUA::GuardedCall(function, file);
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
}

void DynamicContentManager::AddItems(const std::string& file)
{
    SYS_LOG_DEBUG(Logger(), "DynamicContentManager", "DynamicContentManager::AddItems");
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    if (!state)
        return;
    try {
        LuaPlus::LuaObject items = state->GetGlobals()["Items"];
        // Unlike the property lookup, a missing table is reported as an error here.
        if (!items.IsTable()) {
            LUA::ReportError("DynamicContentManager::AddItems: the global Items is not a table");
            return;
        }
        LUA::GuardedCall(items["AddItemsFromJson"], file);
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
}

// Runs over the files noted by RecordPropertyFile; AddDynamicProperties does not change that set,
// so no copy is needed while looping.
void DynamicContentManager::ReapplyProperties()
{
    for (const std::string& file : RecordedPropertyFiles())
        AddDynamicProperties(file);
}

void DynamicContentManager::ReapplySearchPaths()
{
    // A copy: AddSearchPath writes the map.
    const std::map<std::string, std::string> paths = RecordedSearchPaths();
    for (const auto& entry : paths)
        AddSearchPath(entry.first, entry.second);
}

const std::map<std::string, std::string>& DynamicContentManager::GetSearchPaths()
{
    return RecordedSearchPaths();
}

const std::set<std::string>& DynamicContentManager::GetPropertyFiles()
{
    return RecordedPropertyFiles();
}

void DynamicContentManager::ClearRecorded()
{
    RecordedSearchPaths().clear();
    RecordedPropertyFiles().clear();
}

} // namespace LSD
