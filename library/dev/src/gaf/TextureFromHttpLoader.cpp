/*
 * Turns texture requests into URLs under configured roots and downloads them one after another.
 * Load and LoadByName build an entry for Add, which puts it in the pending set and starts it when
 * nothing is under way. The request's handlers, OnSuccess and OnFailure, end in FinishCurrent
 * while the loader is enabled; that frees the entry and starts the next, so the chain drives
 * itself. One mutex covers the enabled flag and the handlers, the other the pending set and the
 * current download.
 */
#include "library/dev/src/gaf/TextureFromHttpLoader.h"

#include <algorithm>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/gaf/DownloadResult.h"
#include "library/dev/src/gaf/FileDownloader.h"
#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/gaf/UrlToDownload.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace GAF {

namespace {

const uint32_t kPlaceholderSize = 8;
const uint32_t kPlaceholderCell = 4;
const uint32_t kPlaceholderRed = 0xFFFF0000u;
const uint32_t kPlaceholderBlack = 0xFF000000u;

TextureToDownload* MakeEntry(DPY::AbstractTexture* texture, const std::string& url, const HttpRoot& root)
{
    TextureToDownload* const entry = new TextureToDownload;
    entry->texture = texture;
    entry->url = url;
    // The signed value wraps: a root left at -1 gives 4294967295, and since the smallest number is
    // started first, its textures come after those of a root with priority 0 or 5.
    entry->priority = static_cast<uint32_t>(root.priority);
    return entry;
}

} // namespace

HttpRoot::HttpRoot(const std::string& localDirectory, const std::string& url, int32_t priority)
    : localDirectory(localDirectory), priority(priority)
{
    SetBaseUrl(url);
}

void HttpRoot::SetBaseUrl(const std::string& url)
{
    baseUrl = url;
    // The empty test has to come first, as back() on an empty string is undefined. An empty
    // address thus becomes "/".
    if (baseUrl.empty() || baseUrl.back() != '/')
        baseUrl += '/';
}

TextureFromHttpLoader::~TextureFromHttpLoader()
{
    // Disabled first: a handler running now finishes before this goes on and
    // starts no further download.
    Disable();
    UrlToDownload* request = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(pendingLock);
        for (TextureToDownload* entry : pending)
            delete entry;
        pending.clear();
        // Taken out under the lock but cancelled after it is released, so that the pending lock is
        // not held while calling into the downloader.
        request = currentRequest;
        currentRequest = nullptr;
    }
    if (request) {
        if (FileDownloader* const downloader = FileDownloader::PeekInstance())
            downloader->CancelDownload(request);
        request->RemoveReference();
    }
    // The handlers hold a bare pointer to this entry, but once the loader is disabled they return
    // before using it.
    delete current;
}

void TextureFromHttpLoader::LoadFromUri(DPY::AbstractTexture* texture, const SYS::Uri& uri)
{
    Load(texture, uri.ToString());
}

void TextureFromHttpLoader::Load(DPY::AbstractTexture* texture, const std::string& path)
{
    // For "a/b/c.dds" the parent is "a/b" and the file "c.dds". The parent must equal a root's
    // directory exactly, so roots "a" and "a/b/" do not match. A path without a slash has an empty
    // parent and matches just a root whose directory is empty.
    const std::string::size_type slash = path.find_last_of('/');
    const std::string parent = slash == std::string::npos ? std::string() : path.substr(0, slash);
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    for (const HttpRoot& root : pathRoots) {
        if (root.localDirectory != parent)
            continue;
        texture->SetSourceUri(path);
        Add(MakeEntry(texture, root.baseUrl + file, root));
        // The first matching root wins, so the order of the AddPathRoot calls matters when two
        // roots share a directory.
        return;
    }
    // No root matched: the path is dropped and the texture's own name decides instead.
    LoadByName(texture);
}

void TextureFromHttpLoader::LoadByName(DPY::AbstractTexture* texture)
{
    const std::string file = texture->GetName() + ".dds";
    SYS::MultiFileSystem& files = SYS::MultiFileSystem::Instance();
    for (const HttpRoot& root : nameRoots) {
        const std::string local = SYS::JoinPath(root.localDirectory, file);
        if (!files.Exists(local))
            continue;
        texture->SetFilePath(files.FindFile(local));
        Add(MakeEntry(texture, root.baseUrl + file, root));
        return;
    }
    // No root took the texture, so it gets a checker of 8 by 8 with cells of 4, two cells each
    // way, and nothing is queued.
    texture->LoadFromImage(
        DPY::Image::CreateChecker(kPlaceholderSize, kPlaceholderSize, kPlaceholderCell, kPlaceholderRed, kPlaceholderBlack));
}

void TextureFromHttpLoader::Disable()
{
    // Waits for a running handler, which holds this mutex to its end. The mutex is not recursive,
    // so code called from a handler must call neither this nor IsEnabled.
    std::lock_guard<std::mutex> guard(lock);
    enabled = false;
}

bool TextureFromHttpLoader::IsEnabled()
{
    std::lock_guard<std::mutex> guard(lock);
    return enabled;
}

std::size_t TextureFromHttpLoader::GetPendingCount()
{
    std::lock_guard<std::recursive_mutex> guard(pendingLock);
    return pending.size();
}

void TextureFromHttpLoader::Add(TextureToDownload* entry)
{
    UrlToDownload* next = nullptr;
    {
        // Held across both the insertion and the test of current, so that two threads adding at
        // once cannot both find the loader idle and start a download each. StartNext locks again,
        // which the recursive mutex permits.
        std::lock_guard<std::recursive_mutex> guard(pendingLock);
        pending.insert(entry);
        if (!current)
            next = StartNext();
    }
    Queue(next);
}

void TextureFromHttpLoader::Queue(UrlToDownload* request)
{
    // Outside the pending lock: the downloader's own lock may be taken while
    // a handler of this loader holds it.
    if (request)
        FileDownloader::Get().AddDownload(request, request->GetPriority());
}

// Overwrites current and currentRequest, so both must be null when it is called; Add tests for
// this and FinishCurrent clears them first. With nothing pending it returns null, which Queue
// ignores.
UrlToDownload* TextureFromHttpLoader::StartNext()
{
    std::lock_guard<std::recursive_mutex> guard(pendingLock);
    if (pending.empty())
        return nullptr;
    // The set is ordered by pointer, so the most urgent entry is searched for on each start.
    // Lowest root priority wins, then lowest loading priority: (0, 7) goes before (1, 2). The
    // texture's priority is read now and not when it was added, so a change made while it waited
    // counts. Full ties fall to set order, not to order of arrival.
    const auto next = std::min_element(pending.begin(), pending.end(), [](const TextureToDownload* a, const TextureToDownload* b) {
        if (a->priority != b->priority)
            return a->priority < b->priority;
        return a->texture->GetLoadingPriority() < b->texture->GetLoadingPriority();
    });
    current = *next;
    pending.erase(next);

    TextureToDownload* const entry = current;
    UrlToDownload* const request = new UrlToDownload(entry->url);
    request->SetDeliverOnDownloaderThread(true);
    request->SetPriority(entry->priority);
    request->success.connect([this, entry](const DownloadResult* result, UrlToDownload*) { OnSuccess(entry, result); });
    request->failure.connect([this, entry](UrlToDownload* failed) { OnFailure(entry, failed); });
    // The request now has two references: the one from its creation, which goes to the downloader,
    // and this one for currentRequest, released by FinishCurrent or the destructor.
    request->AddReference();
    currentRequest = request;
    return request;
}

void TextureFromHttpLoader::FinishCurrent()
{
    UrlToDownload* next = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(pendingLock);
        // This is the entry the calling handler was given, so the handler must not touch it after
        // this call.
        delete current;
        current = nullptr;
        if (currentRequest) {
            // The downloader still holds its own reference while it delivers.
            currentRequest->RemoveReference();
            currentRequest = nullptr;
        }
        // If nothing is pending, current stays null and the next Add starts its texture at once.
        next = StartNext();
    }
    Queue(next);
}

void TextureFromHttpLoader::OnSuccess(TextureToDownload* entry, const DownloadResult* result)
{
    std::lock_guard<std::mutex> guard(lock);
    // The entry and the request are left for the destructor to free. As current stays set, no next
    // download is started from here.
    if (!enabled) {
        if (result->IsDeleteAfterUse())
            delete result;
        return;
    }
    DPY::AbstractTexture* const texture = entry->texture;
    // An empty file name means the body is in memory; otherwise the texture is pointed at the file
    // on disk and asked to load it.
    if (result->GetFileName().empty()) {
        texture->LoadFromFileInMemory(result->GetContent(), static_cast<std::size_t>(result->GetContentLength()), false);
        texture->NotifyChange();
    } else {
        texture->SetFilePath(result->GetFileName());
        texture->RequestLoad();
    }
    // Comes after the texture has been given the content, which belongs to the result.
    if (result->IsDeleteAfterUse())
        delete result;
    FinishCurrent();
}

void TextureFromHttpLoader::OnFailure(TextureToDownload* entry, const UrlToDownload* request)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!enabled)
        return;
    // A failure is logged and the queue goes on, so one missing file does not hold up the textures
    // behind it. The log needs the entry's texture, so it must precede FinishCurrent.
    SYS_LOG_ERROR(logger, "TextureFromHttpLoader", "Could not load texture %s from %s", entry->texture->GetName().c_str(),
                  request->GetUrl().c_str());
    FinishCurrent();
}

} // namespace GAF
