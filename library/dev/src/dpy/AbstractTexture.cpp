/*
 * Decides when a texture's pixels are loaded and on which path, and leaves the device work to the
 * back end's virtual methods. RequestLoad loads at once, queues the texture or only marks it;
 * MarkUsed, called on drawing, queues a marked one. A load made here runs from LoadNow through
 * LoadFromFile to LoadFromFileInMemory. The changed-path flag makes a loaded texture count as
 * needing a load again.
 */
#include "library/dev/src/dpy/AbstractTexture.h"

#include <memory>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/dpy/TextureHandler.h"
#include "library/dev/src/dpy/TextureLoadingMutex.h"
#include "library/dev/src/dpy/TextureLoadingThread.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace DPY {

AsynchronouslyLoadableTexture::~AsynchronouslyLoadableTexture()
{
    // Under the texture-loading mutex: the loading thread picks and loads
    // its front entry while holding it, so it never reaches a dead texture.
    TextureLoadingLock lock;
    if (TextureLoadingThread* const thread = TextureLoadingThread::PeekInstance())
        thread->RemoveTexture(this);
}

bool AsynchronouslyLoadableTexture::NeedsLoading() const
{
    if (IsLoaded())
        return false;
    // Without a path there is nothing to load from, so a texture filled from memory or an image
    // never asks for a load here.
    return !GetFilePath().empty();
}

bool AsynchronouslyLoadableTexture::RequestLoad()
{
    // Held to the end of the method, so the test for a needed load and the queueing are one step
    // to others that take this mutex.
    TextureLoadingLock lock;
    // True means that no load failed, not that the pixels are there: it is also the answer for a
    // texture that is only marked.
    if (!NeedsLoading())
        return true;
    TextureLoadingThread* const thread = TextureLoadingThread::PeekInstance();
    if (!thread)
        return LoadNow();
    if (thread->IsLoadingOnFirstAccess() && IsAsynchronous()) {
        unloaded = true;
        return true;
    }
    return thread->AddTextureToLoad(this);
}

void AsynchronouslyLoadableTexture::MarkUsed()
{
    unusedCount = 0;
    if (!unloaded)
        return;
    // Cleared before the request, so the draws that follow while the load is pending do not queue
    // the texture again.
    unloaded = false;
    if (TextureLoadingThread* const thread = TextureLoadingThread::PeekInstance())
        thread->AddTextureToLoad(this);
    else
        LoadNow();
}

namespace {

const TextureHandler* CurrentTextureHandler()
{
    const Core* const core = Core::PeekInstance();
    const AbstractRenderer* const renderer = core ? core->GetRenderer() : nullptr;
    return renderer ? &renderer->GetTextureHandler() : nullptr;
}

} // namespace

AbstractTexture::AbstractTexture(const std::string& name)
    : name(name), addressMode(TextureHandler::kDefaultAddressMode), filter(TextureHandler::kDefaultFilter)
{
    // Only the values are stored. During construction a call to ApplyFilter or ApplyAddressMode
    // would run this class's empty version, not the back end's.
    if (const TextureHandler* const handler = CurrentTextureHandler()) {
        addressMode = handler->GetDefaultAddressMode();
        filter = handler->GetDefaultFilter();
    }
}

AbstractTexture::~AbstractTexture() = default;

bool AbstractTexture::NeedsLoading() const
{
    return filePathChanged || AsynchronouslyLoadableTexture::NeedsLoading();
}

bool AbstractTexture::LoadNow()
{
    // Cleared even when the load then fails: a texture that kept its old device texture is not
    // asked for again until its path changes, while one without still needs loading by the base
    // test.
    filePathChanged = false;
    const bool loaded = LoadFromFile(GetFilePath());
    if (loaded)
        NotifyChange();
    return loaded;
}

bool AbstractTexture::LoadFromFile(const std::string& path)
{
    SYS::MultiFileSystem& files = SYS::MultiFileSystem::Instance();
    if (!files.Exists(path)) {
        SYS_LOG_ERROR(logger, "AbstractTexture", "Unable to load texture from path %s, it doesn't exist", path.c_str());
        return false;
    }
    // The bytes are freed on return, so the back end must have finished with them when
    // LoadFromFileInMemory comes back.
    const std::unique_ptr<SYS_MemFile> file(files.OpenReadOnlyMem(path));
    if (!file || file->GetSize() == 0 || !file->GetData())
        return false;
    return LoadFromFileInMemory(file->GetData(), file->GetSize(), true);
}

void AbstractTexture::Reload()
{
    if (filePath.empty()) {
        SYS_LOG_INFO(logger, "AbstractTexture", "Cannot reload texture: %s (dynamic)", name.c_str());
        return;
    }
    // Must come first: with an unchanged path, RequestLoad does nothing while the texture still
    // counts as loaded.
    Unload();
    RequestLoad();
}

bool AbstractTexture::SaveToFile(const std::string& path)
{
    return SaveRegionToFile(path, 0, 0, width, height);
}

void AbstractTexture::SetFilter(uint32_t flags)
{
    filter = flags;
    ApplyFilter(flags);
}

void AbstractTexture::SetAddressMode(uint32_t mode)
{
    addressMode = mode;
    ApplyAddressMode(mode);
}

void AbstractTexture::SetFilePath(const std::string& path)
{
    // The mark stays until the next LoadNow. Going from "a" to "b" and back to "a" before then
    // still causes a load. Setting the path does not itself request one.
    if (path != filePath)
        filePathChanged = true;
    filePath = path;
}

} // namespace DPY
