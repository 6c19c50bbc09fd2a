/*
 * Carries download events from the downloader's threads to Lua functions on the loop thread. The
 * downloader calls OnDownloadStarted and OnDownloadAnswered, which only append the URL to a queue
 * under that queue's mutex. Compute later empties both queues and fires the signals, to which
 * scripts have connected their functions. Initialize makes this object the downloader's watcher,
 * and Release must undo that before the object dies.
 */
#include "library/dev/src/gaf/FileDownloaderWatcherComponent.h"

#include "library/dev/src/gaf/FileDownloader.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaFunction.h"

namespace GAF {

namespace {

// The URLs queued when the step begins; the slots run outside the lock, so
// the downloader never waits for a Lua function. An empty queue hands over
// no storage: this runs every frame.
std::vector<std::string> TakeAll(std::vector<std::string>& queue, std::mutex& mutex)
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> taken;
    taken.swap(queue);
    return taken;
}

// A Lua error is reported here and goes no further: thrown out of the signal, it would keep the
// other connected functions and the remaining URLs of the step from being served.
void CallWithUrl(const LuaPlus::LuaObject& function, const std::string& url)
{
    if (!function.IsFunction())
        return;
    try {
        const LuaPlus::LuaFunction<void> call(function);
        call(url);
    } catch (const LuaPlus::LuaException& e) {
        LUA::ReportException(e);
    }
}

} // namespace

FileDownloaderWatcherComponent::~FileDownloaderWatcherComponent()
{
    // No downloader call may reach a destroyed watcher.
    Release();
}

bool FileDownloaderWatcherComponent::Initialize(GameEngine& engine)
{
    // Get creates the downloader if there is none yet, so the watcher is in place whichever of the
    // two comes first.
    FileDownloader::Get().SetWatcher(this);
    GameEngineComponentWithLuaBindings::Initialize(engine);
    return true;
}

void FileDownloaderWatcherComponent::Release()
{
    // Peeks instead of calling Get, so that shutting down does not create a downloader just to
    // clear its watcher.
    if (FileDownloader* const downloader = FileDownloader::PeekInstance())
        downloader->ClearWatcher();
}

void FileDownloaderWatcherComponent::OnDownloadAnswered(const std::string& url)
{
    std::lock_guard<std::mutex> lock(answeredMutex);
    answeredQueue.push_back(url);
}

void FileDownloaderWatcherComponent::OnDownloadStarted(const std::string& url)
{
    std::lock_guard<std::mutex> lock(startedMutex);
    startedQueue.push_back(url);
}

void FileDownloaderWatcherComponent::Compute()
{
    // Started URLs go first, so a download with both events queued before the step is reported in
    // its natural order.
    for (const std::string& url : TakeAll(startedQueue, startedMutex))
        startedSignal(url);
    for (const std::string& url : TakeAll(answeredQueue, answeredMutex))
        answeredSignal(url);
}

void FileDownloaderWatcherComponent::RegisterLuaFunctions(LuaPlus::LuaObject& table)
{
    table.RegisterObjectDirect("ConnectOnDownloadTextureStarted", static_cast<FileDownloaderWatcherComponent*>(nullptr),
                               &FileDownloaderWatcherComponent::ConnectOnDownloadTextureStarted);
    table.RegisterObjectDirect("ConnectOnDownloadTextureFinished", static_cast<FileDownloaderWatcherComponent*>(nullptr),
                               &FileDownloaderWatcherComponent::ConnectOnDownloadTextureFinished);
}

void FileDownloaderWatcherComponent::ConnectOnDownloadTextureStarted(LuaPlus::LuaObject function)
{
    // The slot holds its own copy of the Lua object. The connection is not kept, so a function
    // connected twice is called twice for each URL.
    startedSignal.connect([function](const std::string& url) { CallWithUrl(function, url); });
}

void FileDownloaderWatcherComponent::ConnectOnDownloadTextureFinished(LuaPlus::LuaObject function)
{
    answeredSignal.connect([function](const std::string& url) { CallWithUrl(function, url); });
}

} // namespace GAF
