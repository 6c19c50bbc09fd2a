/*
 * Cuts GUI textures out of display textures, draws them, and finds or makes them by name. A
 * texture pairs a display texture it does not own with properties that hold its name and source
 * rectangle; its pixel size is taken from that rectangle, or from the image once loaded. Drawing
 * turns the rectangle into UVs and hands them to the properties, which do the actual drawing.
 * GetTexture looks among registered textures first, then asks the cache, which falls back on Load,
 * and ends with the default checker. Two sentinel textures share one properties object, so code
 * that frees properties must compare against it first.
 */
#include "library/dev/src/gui/TextureHandler.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <set>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/AtlasGenerator.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/dpy/TextureHandler.h"
#include "library/dev/src/dpy/TextureLoadingMutex.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/RenderParameters.h"
#include "library/dev/src/gui/ResourceFileHandler.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/ObjectWithLuaSide.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace GUI {

namespace {

const char* const kNoTextureName = "nil";

std::mutex& LiveTexturesLock()
{
    static std::mutex lock;
    return lock;
}

// Allocated once and never freed, so a texture destroyed late in program exit can still erase
// itself. Every access happens under LiveTexturesLock.
std::set<const void*>& LiveTextures()
{
    static std::set<const void*>* const live = new std::set<const void*>;
    return *live;
}

void RememberLiveTexture(const void* texture)
{
    const std::lock_guard<std::mutex> guard(LiveTexturesLock());
    LiveTextures().insert(texture);
}

// The caller owns the result. The rectangle starts at the origin: 64 by 32 gives (0, 0)-(64, 32).
TextureProperties* SizedProperties(unsigned width, unsigned height, const std::string& name)
{
    TextureProperties* const properties = new BasicTextureProperties;
    properties->SetName(name);
    properties->SetRectangle(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    return properties;
}

} // namespace

// Null properties become a 0 x 0 block with an empty name, so the size then comes from the display
// texture. Without a display texture the size stays 0 x 0 even if the rectangle is not empty,
// because SetDpyTexture clears it.
Texture::Texture(TextureProperties* properties, DPY::AbstractTexture* dpyTexture)
    : properties(properties ? properties : SizedProperties(0, 0, std::string()))
{
    RememberLiveTexture(this);
    // Capturing this is sound because the watcher is a member and textures cannot be copied or
    // moved.
    loadWatcher.GetChangeSignal().connect([this] { OnDpyTextureLoaded(); });
    SetDpyTexture(dpyTexture);
}

// Keeps the given size although nothing is bound yet. SetDpyTexture is not called here, since with
// null it would reset the size to zero.
Texture::Texture(unsigned width, unsigned height, const std::string& name)
    : properties(SizedProperties(width, height, name)), width(width), height(height)
{
    RememberLiveTexture(this);
    loadWatcher.GetChangeSignal().connect([this] { OnDpyTextureLoaded(); });
}

Texture::~Texture()
{
    {
        // The address goes first, so IsLive already denies it while the rest is torn down. The
        // inner block releases the lock before the display texture is called.
        const std::lock_guard<std::mutex> guard(LiveTexturesLock());
        LiveTextures().erase(this);
    }
    // Must come before the members die, or the display texture would keep a registration for a
    // watcher that no longer exists.
    StopWatchingLoad();
    // The sentinels' properties are shared and outlive every texture.
    if (properties != TextureManager::GetSharedProperties())
        delete properties;
}

// The name lives in the properties, so ReplaceProperties can change it and ends the life of a
// reference obtained earlier.
const std::string& Texture::GetName() const
{
    return properties->GetName();
}

void Texture::SetDpyTexture(DPY::AbstractTexture* texture)
{
    // Has to run before the pointer is overwritten, as it unregisters from the old display
    // texture.
    StopWatchingLoad();
    dpyTexture = texture;
    if (!dpyTexture) {
        width = height = 0;
        return;
    }
    // A rectangle that is not empty decides the size whatever the image measures: 64 x 32 out of a
    // 512 x 512 atlas stays 64 x 32, and no load is awaited.
    UpdateSize();
    if (width != 0 || height != 0)
        return;
    if (dpyTexture->IsLoaded()) {
        OnDpyTextureLoaded();
    } else {
        dpyTexture->RegisterUser(loadWatcher);
        watchingLoad = true;
    }
}

void Texture::StopWatchingLoad()
{
    // Only while a load is awaited: a loaded display texture may go before
    // the GUI textures drawn from it.
    if (watchingLoad && dpyTexture)
        dpyTexture->UnregisterUser(loadWatcher);
    // Cleared on every path, so a second call does nothing.
    watchingLoad = false;
}

void Texture::OnDpyTextureLoaded()
{
    if (!dpyTexture)
        return;
    // One announcement is enough. Ending the watch keeps later changes of the display texture from
    // overwriting the rectangle through the watcher.
    StopWatchingLoad();
    const uint32_t imageWidth = dpyTexture->GetWidth();
    const uint32_t imageHeight = dpyTexture->GetHeight();
    // Rectangle and cached size change together: a 256 x 128 image gives (0, 0)-(256, 128) and the
    // size 256 x 128.
    properties->SetRectangle(0.0f, 0.0f, static_cast<float>(imageWidth), static_cast<float>(imageHeight));
    width = imageWidth;
    height = imageHeight;
}

void Texture::ReplaceProperties(TextureProperties* replacement)
{
    // Passing the current properties must return here, otherwise they would be freed and then
    // kept.
    if (!replacement || replacement == properties)
        return;
    if (properties != TextureManager::GetSharedProperties())
        delete properties;
    properties = replacement;
    // Only the size is refreshed; the display texture stays bound, and an empty rectangle does not
    // start waiting for a load as it would in SetDpyTexture.
    UpdateSize();
}

bool Texture::UpdateFromImage(const DPY::Image& image)
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    DPY::AtlasGenerator* const atlas = renderer ? renderer->GetTextureHandler().GetAtlasGenerator() : nullptr;
    // The writer copies 32-bit rows.
    if (!dpyTexture || !atlas || image.IsEmpty() || image.GetBitsPerPixel() != 32)
        return false;
    if (!atlas->StartPackingToTexture(dpyTexture))
        return false;
    // A mirrored rectangle has its right edge below its left, so the smaller one is the true
    // start: left 96 and right 32 give 32.
    const int left = static_cast<int>(std::nearbyint(std::min(properties->GetLeft(), properties->GetRight())));
    const int top = static_cast<int>(std::nearbyint(std::min(properties->GetTop(), properties->GetBottom())));
    // The rectangle supplies only the position; the extent written is the image's own.
    const bool written = atlas->AddBuffer(reinterpret_cast<const uint32_t*>(image.GetPixels().data()),
                                          image.GetPitch(),
                                          DPY::AtlasGenerator::Rect(left, top, int(image.GetWidth()),
                                                                    int(image.GetHeight())));
    // Runs even when AddBuffer failed, so that each successful start is matched by a finish; the
    // result is kept until after it.
    atlas->FinishPacking();
    return written;
}

void Texture::UpdateSize()
{
    // Ties to even, as the packer's rectangles expect.
    width = properties->GetPixelWidth();
    height = properties->GetPixelHeight();
}

void Texture::Render(int32_t x, int32_t y, int32_t destinationWidth, int32_t destinationHeight, uint32_t colour) const
{
    RenderPart(0.0f, 0.0f, 1.0f, 1.0f, colour, x, y, destinationWidth, destinationHeight);
}

namespace {

// The destination's edges moved by the properties' trim offsets.
WidgetRect TrimmedRectangle(const TextureProperties& properties, int64_t x, int64_t y, int64_t width, int64_t height)
{
    WidgetRect trimmed;
    // The left offset moves the origin and also comes off the width, so each edge moves by its own
    // offset. With x 10, width 100, left offset 2 and right offset -3, the result starts at 12, is
    // 95 wide and ends at 107, three short of 110.
    trimmed.x = static_cast<int32_t>(x + properties.offsetLeft);
    trimmed.y = static_cast<int32_t>(y + properties.offsetTop);
    // Clamped while still signed: a trim larger than the width gives 0 rather than wrapping to a
    // huge unsigned value.
    trimmed.width = static_cast<uint32_t>(std::max<int64_t>(0, width + properties.offsetRight - properties.offsetLeft));
    trimmed.height =
        static_cast<uint32_t>(std::max<int64_t>(0, height + properties.offsetBottom - properties.offsetTop));
    return trimmed;
}

// Texels to UVs of the display texture; an image not loaded yet has no
// size, so the fractions stand for the whole.
SPM::V2d TexelsToUV(const DPY::AbstractTexture& image, float u, float v, float fallbackU, float fallbackV)
{
    const float textureWidth = static_cast<float>(image.GetWidth());
    const float textureHeight = static_cast<float>(image.GetHeight());
    if (textureWidth <= 0.0f || textureHeight <= 0.0f)
        return SPM::V2d(fallbackU, fallbackV);
    // Texel 32 of a 128 wide texture becomes 0.25.
    return SPM::V2d(u * (1.0f / textureWidth), v * (1.0f / textureHeight));
}

} // namespace

void Texture::RenderPart(float fx0, float fy0, float fx1, float fy1, uint32_t colour, int32_t x, int32_t y,
                         int32_t destinationWidth, int32_t destinationHeight) const
{
    if (!dpyTexture)
        return;
    const float left = properties->GetLeft();
    const float top = properties->GetTop();
    // The spans are signed, so a mirrored rectangle interpolates backwards and stays mirrored.
    const float spanX = properties->GetRight() - left;
    const float spanY = properties->GetBottom() - top;
    // Fractions go to texels, then to UVs. With left 32, right 96 and fx0 0.25 the texel is 32 +
    // 0.25 * 64 = 48, which on a 128 wide texture is u 0.375.
    const RenderParameters parameters(
        dpyTexture, TexelsToUV(*dpyTexture, left + fx0 * spanX, top + fy0 * spanY, fx0, fy0),
        TexelsToUV(*dpyTexture, left + fx1 * spanX, top + fy1 * spanY, fx1, fy1), colour);
    properties->Draw(parameters, TrimmedRectangle(*properties, x, y, destinationWidth, destinationHeight));
}

void Texture::RenderRotated(const WidgetRect& rectangle, const RotationDescription& rotation, uint32_t colour) const
{
    // Multiplied in 64 bits, because 65536 x 65536 would wrap to 0 in 32 bits and pass for an
    // empty texture.
    if (!dpyTexture || uint64_t(width) * height == 0)
        return;
    RotationRenderParameters parameters;
    parameters.dpyTexture = dpyTexture;
    parameters.colour = colour;
    parameters.angle = rotation.angle;
    parameters.centre = rotation.centre;
    parameters.halfSize = rotation.halfSize;
    // The window is already in texels of the display texture, so the rectangle's left and top are
    // not added as they are in RenderPart.
    parameters.windowTopLeft = TexelsToUV(*dpyTexture, rotation.sourceTopLeft.x, rotation.sourceTopLeft.y, 0.0f, 0.0f);
    parameters.windowBottomRight =
        TexelsToUV(*dpyTexture, rotation.sourceBottomRight.x, rotation.sourceBottomRight.y, 1.0f, 1.0f);
    properties->Draw(parameters, TrimmedRectangle(*properties, rectangle.x, rectangle.y, rectangle.width,
                                                  rectangle.height));
}

void Texture::RenderLine(const SPM::V2d& from, const SPM::V2d& to, float thickness, uint32_t colour) const
{
    if (!dpyTexture)
        return;
    const RenderParameters parameters(dpyTexture, SPM::V2d(0.0f, 0.0f), SPM::V2d(1.0f, 1.0f), colour);
    parameters.DrawSegment(to, from, thickness);
}

DPY::Image* Texture::ExtractImage(DPY::Image& destination) const
{
    if (!dpyTexture || width == 0 || height == 0)
        return nullptr;
    // Clamped before the cast, since converting a negative float to an unsigned integer is
    // undefined.
    const float left = std::max(0.0f, std::nearbyint(properties->GetLeft()));
    const float top = std::max(0.0f, std::nearbyint(properties->GetTop()));
    if (!dpyTexture->ReadRegion(destination, static_cast<uint32_t>(left), static_cast<uint32_t>(top), width, height))
        return nullptr;
    // Success returns the caller's own object; nothing is allocated for it to free.
    return &destination;
}

bool Texture::IsLive(const void* address)
{
    // Only the address is compared and nothing behind it is read, so a stale or foreign pointer
    // may be asked about. The answer holds for the moment of the call.
    const std::lock_guard<std::mutex> guard(LiveTexturesLock());
    return address && LiveTextures().count(address);
}

TextureProperties* TextureManager::GetSharedProperties()
{
    // Made once and never freed. Texture's destructor and ReplaceProperties recognise it by its
    // address.
    static TextureProperties* const shared = [] {
        TextureProperties* const made = new RepeatableBlockTextureProperties;
        made->SetName("(null)");
        made->SetRectangle(0.0f, 0.0f, 8.0f, 8.0f);
        return made;
    }();
    return shared;
}

Texture* TextureManager::GetNoTexture()
{
    // Has no display texture, so its size is 0 x 0 although the shared rectangle is 8 x 8. Callers
    // recognise it by its address.
    static Texture* const none = new Texture(GetSharedProperties());
    return none;
}

Texture* TextureManager::GetDefaultTexture()
{
    // The checker tiled over the destination.
    static Texture* const fallback = new Texture(GetSharedProperties());
    // Looked up on each call, because the renderer may appear, change or go. Without one the
    // checker is null and any earlier binding is dropped.
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    DPY::AbstractTexture* const checker = renderer ? renderer->GetTextureHandler().GetCheckerTexture() : nullptr;
    if (fallback->GetDpyTexture() != checker)
        fallback->SetDpyTexture(checker);
    return fallback;
}

TextureManager::TextureManager()
{
    GetNoTexture();
}

TextureManager::~TextureManager()
{
    // The default texture outlives the manager, so it must let go of the checker here.
    GetDefaultTexture()->SetDpyTexture(nullptr);
    ReleaseAll();
    // These textures belong to the manager, unlike the registered ones, whose pointers are merely
    // dropped.
    for (auto& entry : namedTextures)
        delete entry.second;
    namedTextures.clear();
}

// Earlier sources hide later ones: a screenshot wins over a registered texture of the same name.
// Registered names ignore case, while "nil", screenshots and named textures must match exactly.
// The cache is not consulted, so null does not mean that the texture has never been loaded.
Texture* TextureManager::Find(const std::string& name) const
{
    if (name == kNoTextureName)
        return GetNoTexture();
    const auto shot = screenshots.find(name);
    if (shot != screenshots.end() && shot->second.GetTexture())
        return shot->second.GetTexture();
    const auto found = textures.find(name);
    if (found != textures.end())
        return found->second;
    const auto named = namedTextures.find(name);
    return named == namedTextures.end() ? nullptr : named->second;
}

void TextureManager::AddTextureFromFile(const std::string& name, const std::string& file)
{
    std::string path = file;
    std::replace(path.begin(), path.end(), '\\', '/');
    DPY::AbstractTexture* const image = LoadDpyTexture(path);
    if (!image)
        return;
    image->RequestLoad();
    BasicTextureProperties* const properties = new BasicTextureProperties;
    properties->SetPath(path);
    if (!name.empty())
        properties->SetName(name);
    // An image not loaded yet has no size and leaves the rectangle empty; SetDpyTexture then fills
    // it in when the load is announced.
    properties->SetRectangle(0.0f, 0.0f, static_cast<float>(image->GetWidth()), static_cast<float>(image->GetHeight()));
    Texture* const texture = new Texture(properties);
    texture->SetDpyTexture(properties->CreateDpyTexture());
    // The bound texture comes from the properties and need not be the object loaded above, so it
    // gets the filter and the load request itself.
    if (DPY::AbstractTexture* const bound = texture->GetDpyTexture()) {
        bound->SetFilter(kFilter);
        bound->RequestLoad();
    }
    // emplace does not replace an entry, so on a taken name the new texture has no owner and is
    // freed at once.
    if (!namedTextures.emplace(name, texture).second)
        delete texture;
}

void TextureManager::ReleaseAll()
{
    const std::lock_guard<std::recursive_mutex> guard(GetLock());
    // A set, so a texture cached under two names is unbound once. Gathering first also keeps the
    // unbinding out of the walk over the cache.
    std::set<Texture*> reached;
    ForEachEntry([&reached](const std::string&, Texture* texture) {
        if (texture)
            reached.insert(texture);
    });
    // Must precede Clear, after which the cache could no longer lead to these textures. Holders
    // elsewhere keep a texture of size 0 x 0 that draws nothing.
    for (Texture* texture : reached)
        texture->SetDpyTexture(nullptr);
    Clear();
}

void TextureManager::RegisterInternalTexture(Texture* texture)
{
    if (!texture || texture->GetName().empty())
        return;
    // A later texture takes over the name; the earlier one loses its lookup but stays in the
    // packing order.
    textures[texture->GetName()] = texture;
    if (std::find(internalOrder.begin(), internalOrder.end(), texture) == internalOrder.end())
        internalOrder.push_back(texture);
}

void TextureManager::SetScreenshot(const std::string& name, const DPY::Image& image)
{
    screenshots[name].CreateOrUpdateFromImage(image, "(GUI::screenshot) " + name);
}

bool TextureManager::RemoveScreenshot(const std::string& name)
{
    return screenshots.erase(name) != 0;
}

const ScreenshotTexture* TextureManager::FindScreenshot(const std::string& name) const
{
    const auto found = screenshots.find(name);
    return found == screenshots.end() ? nullptr : &found->second;
}

Texture* TextureManager::PublishImage(const std::string& name, const DPY::Image& image)
{
    SetScreenshot(name, image);
    return screenshots[name].GetTexture();
}

std::string TextureManager::GetPublishedDescription(const std::string& name) const
{
    return screenshots.count(name) ? "(GUI::screenshot) " + name : std::string();
}

void TextureManager::PackAllTextures()
{
    ForEachEntry([this](const std::string&, Texture* texture) {
        if (texture)
            packer.AddCandidate(texture);
    });
    for (const auto& shot : screenshots)
        packer.AddCandidate(shot.second.GetTexture());
    // The list does not own its textures, so one destroyed without being unregistered may still be
    // in it. The address is checked before use.
    for (Texture* texture : internalOrder)
        if (Texture::IsLive(texture))
            packer.AddCandidate(texture);
    packer.Pack();
}

// Reads the texture's name, so it must be called while the texture is alive. The entry is sought
// under the current name, not the one at registration.
void TextureManager::UnregisterInternalTexture(const Texture* texture)
{
    if (!texture)
        return;
    const auto found = textures.find(texture->GetName());
    // If B was registered after A under the same name, unregistering A leaves B's entry alone.
    if (found != textures.end() && found->second == texture)
        textures.erase(found);
    internalOrder.erase(std::remove(internalOrder.begin(), internalOrder.end(), texture), internalOrder.end());
}

TextureProperties* TextureManager::FindProperties(const std::string& name) const
{
    // A definition wins over an image of the same name. It is cloned because the texture frees the
    // properties it is given.
    if (const implementation::ResourceFileHandler* const collections = implementation::ResourceFileHandler::PeekInstance())
        if (TextureProperties* const defined = collections->FindTextureProperties(name))
            return defined->Clone(); // the texture may outlive its collection
    return PropertiesFromFile(name);
}

TextureProperties* TextureManager::PropertiesFromFile(const std::string& name) const
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (!renderer || name.empty())
        return nullptr;
    try {
        DPY::AbstractTexture* const image = renderer->GetTextureHandler().GetTexture(name);
        if (!image)
            return nullptr;
        // The rectangle is the image's size, kept with the texture for good:
        // one the loading thread has only queued (a screen attached after
        // start-up) would give an empty rectangle, a picture never drawn.
        {
            // The check and the load share one lock, which the inner block releases before the
            // properties are built.
            DPY::TextureLoadingLock lock;
            if (image->NeedsLoading())
                image->LoadNow();
        }
        BasicTextureProperties* const properties = new BasicTextureProperties;
        properties->SetName(name);
        properties->SetPath(image->GetFilePath());
        properties->SetRectangle(0.0f, 0.0f, std::nearbyint(static_cast<float>(image->GetWidth())),
                                 std::nearbyint(static_cast<float>(image->GetHeight())));
        return properties;
    } catch (const std::exception& error) {
        SYS_LOG_ERROR(logger, "TextureManager", "%s; textureName=%s", error.what(), name.c_str());
        return nullptr;
    }
}

DPY::AbstractTexture* TextureManager::LoadDpyTexture(const std::string& path) const
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (!renderer || path.empty())
        return nullptr;
    // A path that exists as given is used unchanged. Otherwise base "art" and path "ui/a.png" give
    // "art/ui/a.png".
    const std::string location = baseDirectory.empty() || SYS::MultiFileSystem::Instance().Exists(path)
                                     ? path
                                     : baseDirectory + "/" + path;
    DPY::AbstractTexture* const texture = renderer->GetTextureHandler().GetTextureFromPath(location);
    if (texture) {
        texture->SetFilter(kFilter);
        texture->SetAddressMode(kAddressMode);
    }
    return texture;
}

Texture* TextureManager::Load(const std::string& name)
{
    TextureProperties* const properties = FindProperties(name);
    if (!properties) {
        SYS_LOG_WARN(logger, "TextureManager", "Unable to load texture \"%s\"", name.c_str());
        return nullptr;
    }
    Texture* const texture = new Texture(properties);
    // The texture owns the properties by now, but the pointer is still valid. If no display
    // texture can be made, the texture is returned all the same, with size 0 x 0.
    texture->SetDpyTexture(properties->CreateDpyTexture());
    return texture;
}

Texture* GetTexture(const std::string& name)
{
    // Gives null here, whereas Find and LuaToTexture answer "nil" with the no-texture sentinel.
    if (name == kNoTextureName)
        return nullptr;
    TextureHandler* const handler = TextureHandler::PeekInstance();
    if (!handler)
        return nullptr;
    // Find comes first so that textures registered in memory win over the cache and nothing is
    // loaded for them. The last fallback is never null, so the texture can be used below without a
    // check.
    Texture* texture = handler->Find(name);
    if (!texture)
        texture = handler->Get(name);
    if (!texture)
        texture = TextureManager::GetDefaultTexture();
    // Every request, so that a texture the display unloaded comes back.
    if (DPY::AbstractTexture* const image = texture->GetDpyTexture())
        image->RequestLoad();
    // The sentinel can also be reached under another name it was registered with; callers then get
    // null as they do for "nil".
    return texture == TextureManager::GetNoTexture() ? nullptr : texture;
}

Texture* LuaToTexture(const LuaPlus::LuaObject& value)
{
    if (value.IsString()) {
        const std::string name = value.GetString();
        // A script that passes "nil" gets a real texture that draws nothing, which keeps it apart
        // from the null returned for a bad value.
        return name == kNoTextureName ? TextureHandler::GetNoTexture() : GetTexture(name);
    }
    // A widget's table carries "__object" too: only a live texture passes.
    Texture* const object = LUA::GetObjectFromTable<Texture>(value);
    if (Texture::IsLive(object))
        return object;
    LUA::ReportError("LuaToTexture: the value cannot be converted to a texture");
    return nullptr;
}

} // namespace GUI
