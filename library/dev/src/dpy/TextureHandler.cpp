/*
 * Keeps textures by name: the first request creates one through Core and registers it, and later
 * requests for that name get the same pointer. The map holds raw pointers, which DeleteAllTextures
 * deletes, while the checker texture belongs to its own smart pointer. The mutex is recursive
 * because methods holding it call others that take it, as GetTexture does with FindTexture and
 * Register. Compositions are built from these textures, with the one still taking layers at the
 * front of the list.
 */
#include "library/dev/src/dpy/TextureHandler.h"

#include <algorithm>
#include <exception>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/TextureComposer.h"
#include "library/dev/src/dpy/TextureLoadingMutex.h"
#include "library/dev/src/dpy/TextureLoadingThread.h"
#include "library/dev/src/sys/Log.h"

namespace DPY {

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

const uint32_t kCheckerSize = 8;
const uint32_t kCheckerCell = 4;
const uint32_t kCheckerRed = 0xFFFF0000u;
const uint32_t kCheckerBlack = 0xFF000000u;

} // namespace

TextureHandler::TextureHandler() = default;

TextureHandler::~TextureHandler()
{
    DeleteAllTextures();
    // Composers still hold raw pointers to the textures just deleted; this works because their
    // destructor does not touch them.
    for (TextureComposer* composer : compositions)
        delete composer;
    compositions.clear();
}

// A null texture is not stored, so a failed creation is tried again on the next request. The
// loading colour is looked up here, so it has to be set before the name is first requested;
// SetLoadingColour does not update textures already registered.
AbstractTexture* TextureHandler::Register(const std::string& name, AbstractTexture* texture)
{
    if (!texture)
        return nullptr;
    AddTexture(name, texture);
    uint32_t colour = 0;
    if (GetLoadingColour(name, colour))
        texture->SetLoadingColour(colour);
    return texture;
}

AbstractTexture* TextureHandler::GetTexture(const std::vector<SYS::Uri>& candidates, const std::string& name)
{
    // Held from the lookup to the registration, so two threads asking for one new name cannot both
    // create it. The candidates matter just for that creation: a later call with other candidates
    // gets the existing texture.
    Guard guard(lock);
    if (AbstractTexture* const found = FindTexture(name))
        return found;
    Core* const core = Core::PeekInstance();
    return core ? Register(name, core->CreateTexture(candidates, name, 0)) : nullptr;
}

AbstractTexture* TextureHandler::GetTextureFromPath(const std::string& path)
{
    // The name is the file name without directory or last extension, so "a/brick.dds" and
    // "b/brick.png" both become "brick" and share whichever texture was registered first.
    const std::string name = boost::filesystem::path(path).stem().string();
    Guard guard(lock);
    if (AbstractTexture* const found = FindTexture(name))
        return found;
    Core* const core = Core::PeekInstance();
    return core ? Register(name, core->CreateTexture(path, name)) : nullptr;
}

AbstractTexture* TextureHandler::RequestTexture(const std::vector<SYS::Uri>& candidates, const std::string& name,
                                                bool immediate)
{
    // GetTexture has released the handler's lock by the time it returns, so this method does not
    // hold it while loading.
    AbstractTexture* const texture = GetTexture(candidates, name);
    if (texture && !texture->IsLoaded()) {
        if (immediate)
            texture->LoadNow();
        else
            texture->RequestLoad();
    }
    return texture;
}

AbstractTexture* TextureHandler::FindTexture(const std::string& name) const
{
    Guard guard(lock);
    const auto found = textures.find(name);
    return found == textures.end() ? nullptr : found->second;
}

void TextureHandler::AddTexture(const std::string& name, AbstractTexture* texture)
{
    Guard guard(lock);
    textures[name] = texture;
}

// Tells whether a texture is registered under the name, not whether its pixels are there: it can
// be true while the texture's own IsLoaded is false.
bool TextureHandler::IsTextureLoaded(const std::string& name) const
{
    return FindTexture(name) != nullptr;
}

std::size_t TextureHandler::GetTextureCount() const
{
    Guard guard(lock);
    return textures.size();
}

void TextureHandler::AddSearchPath(const SYS::Uri& directory)
{
    // Removing first keeps a directory from appearing twice and moves it to the front: adding A, B
    // and A again leaves A, B.
    RemoveSearchPath(directory);
    searchPaths.insert(searchPaths.begin(), directory);
}

void TextureHandler::RemoveSearchPath(const SYS::Uri& directory)
{
    searchPaths.erase(std::remove(searchPaths.begin(), searchPaths.end(), directory), searchPaths.end());
}

void TextureHandler::ClearSearchPaths()
{
    searchPaths.clear();
}

void TextureHandler::SetLoadingColour(const std::string& name, uint32_t argb)
{
    Guard guard(lock);
    loadingColours[name] = argb;
}

bool TextureHandler::GetLoadingColour(const std::string& name, uint32_t& argb) const
{
    Guard guard(lock);
    const auto found = loadingColours.find(name);
    if (found == loadingColours.end())
        return false;
    argb = found->second;
    return true;
}

void TextureHandler::SetDefaultFilter(uint32_t flags)
{
    Guard guard(lock);
    // Textures whose filter differs from the old default keep it. When the default goes from 0x011
    // to 0x211, one at 0x011 follows and one at 0x212 stays. A texture given the default value
    // explicitly cannot be told apart and follows too, so the old default must be compared before
    // it is overwritten.
    for (auto& entry : textures)
        if (entry.second && entry.second->GetFilter() == defaultFilter)
            entry.second->SetFilter(flags);
    defaultFilter = flags;
}

AbstractTexture* TextureHandler::GetCheckerTexture()
{
    // Built on first use and then kept; when creation fails nothing is stored, so the next call
    // tries again.
    if (checker)
        return checker.get();
    Core* const core = Core::PeekInstance();
    AbstractTexture* const texture = core ? core->CreateEmptyTexture("(dpy::checker)", 0) : nullptr;
    if (!texture)
        return nullptr;
    texture->LoadFromImage(Image::CreateChecker(kCheckerSize, kCheckerSize, kCheckerCell, kCheckerRed, kCheckerBlack));
    texture->SetAddressMode(1);
    // Filter 0 is point sampling, which keeps the cell edges sharp.
    texture->SetFilter(0);
    checker.reset(texture);
    return texture;
}

void TextureHandler::DeleteAllTextures()
{
    // Textures die under the texture-loading mutex, so the loading thread
    // is never inside one of them.
    TextureLoadingLock loading;
    Guard guard(lock);
    // The checker is skipped because Clear resets the smart pointer that owns it; deleting it here
    // as well would free it twice.
    for (auto& entry : textures)
        if (entry.second != checker.get())
            delete entry.second;
    Clear();
}

// Forgets the registered textures without deleting them; the checker is the one texture destroyed
// here. A caller that wants them freed needs DeleteAllTextures, which deletes before calling this.
void TextureHandler::Clear()
{
    Guard guard(lock);
    textures.clear();
    loadingColours.clear();
    checker.reset();
}

// Pending compositions and the default filter are left as they are.
void TextureHandler::Reset()
{
    ClearSearchPaths();
    Clear();
}

void TextureHandler::UnloadOldTexturesIfPossible()
{
    TextureLoadingThread* const thread = TextureLoadingThread::PeekInstance();
    if (!thread || !thread->IsTimeToUnload())
        return;
    // Textures are unbound from the driver before the thread may unload them, so that none is
    // still bound when it goes.
    const AbstractRenderer* const renderer = CurrentRenderer();
    if (AbstractDriver* const driver = renderer ? renderer->GetDriver() : nullptr)
        driver->UnbindAllTextures();
    SYS_LOG_DEBUG(logger, "TextureHandler", "Unloading old textures (whole list size : %d)",
                  static_cast<int>(textures.size()));
    for (auto& entry : textures)
        if (entry.second)
            thread->UnloadTextureIfPossible(entry.second);
}

void TextureHandler::ReloadIt(const std::string& name, AbstractTexture* texture)
{
    if (!texture) {
        SYS_LOG_WARN(logger, "TextureHandler", "Cannot reload texture: %s (not loaded)", name.c_str());
        return;
    }
    SYS_LOG_DEBUG(logger, "TextureHandler", "Reloading texture: %s", name.c_str());
    texture->Reload();
}

void TextureHandler::ReloadAll()
{
    Guard guard(lock);
    for (auto& entry : textures)
        ReloadIt(entry.first, entry.second);
}

// The objects stay registered, so pointers to them remain valid and a later RequestTexture finds
// the same texture and loads it again.
void TextureHandler::UnloadAll()
{
    Guard guard(lock);
    for (auto& entry : textures)
        if (entry.second && entry.second->IsLoaded())
            entry.second->Unload();
}

void TextureHandler::DumpTextures(const std::string& directory) const
{
    namespace fs = boost::filesystem;
    // With an error code these calls report failure without throwing; a directory that could not
    // be created is caught by the is_directory test below.
    boost::system::error_code error;
    if (!fs::exists(directory, error))
        fs::create_directories(directory, error);
    if (!fs::is_directory(directory, error))
        return;
    SYS_LOG_WARN(logger, "TextureHandler", "Dumping textures in %s", directory.c_str());
    Guard guard(lock);
    for (const auto& entry : textures) {
        if (!entry.second)
            continue;
        // One file component only: a name holding "../" must not leave the directory.
        std::string file = fs::path(entry.first).filename().string();
        if (file.empty() || file == "." || file == "..")
            file = "unnamed";
        const std::string path = (fs::path(directory) / (file + ".png")).string();
        if (entry.second->SaveToFile(path))
            SYS_LOG_DEBUG(logger, "TextureHandler", "Wrote texture '%s'", entry.first.c_str());
        else
            SYS_LOG_WARN(logger, "TextureHandler", "Could not write texture '%s'", entry.first.c_str());
    }
}

void TextureHandler::ListTextureNames(std::vector<std::string>& names) const
{
    Guard guard(lock);
    // Names are appended, so whatever the caller's vector already holds is kept. An entry with a
    // null texture is listed by its key and a suffix.
    for (const auto& entry : textures)
        names.push_back(entry.second ? entry.second->GetName() : entry.first + " [key only (Not Loaded)]");
}

void TextureHandler::AddCompositionLayer(const std::string& name, uint32_t layerValue)
{
    AbstractTexture* const texture = GetTexture(searchPaths, name);
    // Loaded at once, not merely requested, because the composer takes its size from the first
    // layer and draws with the pixels. A null texture is still added as a layer.
    if (texture && !texture->IsLoaded())
        texture->LoadNow();
    // A composer that has its result name takes no more layers, so a new one goes in front of it.
    // One left waiting for the device therefore keeps its own layers apart from the next
    // composition's.
    if (compositions.empty() || compositions.front()->IsFinished())
        compositions.push_front(new TextureComposer);
    compositions.front()->AddLayer(texture, layerValue);
}

void TextureHandler::FinishComposition(const std::string& resultName, uint32_t value)
{
    if (compositions.empty() || compositions.front()->IsFinished())
        return;
    TextureComposer* const composer = compositions.front();
    // Compose stores the name even when it fails, so a composer left at the front counts as
    // finished and a second call here returns early.
    if (composer->Compose(resultName, value)) {
        compositions.pop_front();
        delete composer;
    }
}

void TextureHandler::RunPendingCompositions()
{
    while (!compositions.empty()) {
        TextureComposer* const composer = compositions.front();
        composer->Compose();
        compositions.pop_front();
        delete composer;
    }
}

bool TextureHandler::HasTextureExtension(const std::string& name)
{
    static const char* const extensions[] = {".dds", ".png", ".jpg", ".jpeg", ".tga", ".tif", ".bmp"};
    std::string extension;
    try {
        extension = boost::filesystem::path(name).extension().string();
    } catch (const std::exception&) {
        SYS_LOG_WARN(logger, "TextureHandler", "invalid texture filename %s", name.c_str());
        return false;
    }
    // The comparison is exact and sees the last extension with its dot: "wood.png" matches,
    // "wood.PNG" and "wood.png.bak" do not.
    for (const char* known : extensions)
        if (extension == known)
            return true;
    return false;
}

} // namespace DPY
