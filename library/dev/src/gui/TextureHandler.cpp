#include "gui/TextureHandler.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <set>

#include "dpy/AbstractTexture.h"
#include "dpy/Core.h"
#include "dpy/Image.h"
#include "dpy/TextureHandler.h"
#include "gui/GuiLog.h"
#include "gui/ResourceFileHandler.h"
#include "gui/TextureProperties.h"
#include "lua/ErrorReport.h"
#include "lua/ObjectWithLuaSide.h"
#include "luaplus/LuaObject.h"
#include "sys/MultiFileSystem.h"

namespace GUI {

namespace {

const char* const kNoTextureName = "nil";

std::mutex& LiveTexturesLock()
{
    static std::mutex lock;
    return lock;
}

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

TextureProperties* SizedProperties(unsigned width, unsigned height, const std::string& name)
{
    TextureProperties* const properties = new BasicTextureProperties;
    properties->SetName(name);
    properties->SetRectangle(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    return properties;
}

} // namespace

Texture::Texture(TextureProperties* properties, DPY::AbstractTexture* dpyTexture)
    : properties(properties ? properties : SizedProperties(0, 0, std::string()))
{
    RememberLiveTexture(this);
    SetDpyTexture(dpyTexture);
}

Texture::Texture(unsigned width, unsigned height, const std::string& name)
    : properties(SizedProperties(width, height, name)), width(width), height(height)
{
    RememberLiveTexture(this);
}

Texture::~Texture()
{
    {
        const std::lock_guard<std::mutex> guard(LiveTexturesLock());
        LiveTextures().erase(this);
    }
    delete properties;
}

const std::string& Texture::GetName() const
{
    return properties->GetName();
}

void Texture::SetDpyTexture(DPY::AbstractTexture* texture)
{
    dpyTexture = texture;
    UpdateSize();
}

void Texture::UpdateSize()
{
    // Ties to even, as the packer's rectangles expect.
    width = static_cast<unsigned>(std::fabs(std::nearbyint(properties->GetRight() - properties->GetLeft())));
    height = static_cast<unsigned>(std::fabs(std::nearbyint(properties->GetBottom() - properties->GetTop())));
    if ((width == 0 || height == 0) && dpyTexture) {
        width = dpyTexture->GetWidth();
        height = dpyTexture->GetHeight();
    }
}

void Texture::Render(int32_t x, int32_t y, int32_t destinationWidth, int32_t destinationHeight, uint32_t colour) const
{
    RenderPart(0.0f, 0.0f, 1.0f, 1.0f, colour, x, y, destinationWidth, destinationHeight);
}

void Texture::RenderPart(float fx0, float fy0, float fx1, float fy1, uint32_t colour, int32_t x, int32_t y,
                         int32_t destinationWidth, int32_t destinationHeight) const
{
    if (!dpyTexture)
        return;
    // UVs are the rectangle's texels over the display texture's size; an
    // image not loaded yet has none, so the rectangle is taken as the whole.
    const float textureWidth = dpyTexture->GetWidth() ? static_cast<float>(dpyTexture->GetWidth()) : 0.0f;
    const float textureHeight = dpyTexture->GetHeight() ? static_cast<float>(dpyTexture->GetHeight()) : 0.0f;
    float u0 = fx0;
    float v0 = fy0;
    float u1 = fx1;
    float v1 = fy1;
    if (textureWidth > 0.0f && textureHeight > 0.0f) {
        const float left = properties->GetLeft();
        const float top = properties->GetTop();
        const float spanX = properties->GetRight() - left;
        const float spanY = properties->GetBottom() - top;
        u0 = (left + fx0 * spanX) / textureWidth;
        u1 = (left + fx1 * spanX) / textureWidth;
        v0 = (top + fy0 * spanY) / textureHeight;
        v1 = (top + fy1 * spanY) / textureHeight;
    }
    const float left = static_cast<float>(x + properties->offsetLeft);
    const float top = static_cast<float>(y + properties->offsetTop);
    const float right = static_cast<float>(x + destinationWidth + properties->offsetRight);
    const float bottom = static_cast<float>(y + destinationHeight + properties->offsetBottom);
    properties->Draw(dpyTexture, left, top, right, bottom, u0, v0, u1, v1, colour);
}

bool Texture::IsLive(const void* address)
{
    const std::lock_guard<std::mutex> guard(LiveTexturesLock());
    return address && LiveTextures().count(address);
}

Texture* TextureManager::GetNoTexture()
{
    static Texture* const none = new Texture(0, 0, kNoTextureName);
    return none;
}

Texture* TextureManager::GetDefaultTexture()
{
    static Texture* const fallback = new Texture(SizedProperties(8, 8, "(null)"));
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    DPY::AbstractTexture* const checker = renderer ? renderer->GetTextureHandler().GetCheckerTexture() : nullptr;
    if (fallback->GetDpyTexture() != checker)
        fallback->SetDpyTexture(checker);
    return fallback;
}

Texture* TextureManager::Find(const std::string& name) const
{
    if (name == kNoTextureName)
        return GetNoTexture();
    const auto found = textures.find(name);
    return found == textures.end() ? nullptr : found->second;
}

void TextureManager::RegisterInternalTexture(Texture* texture)
{
    if (texture && !texture->GetName().empty())
        textures[texture->GetName()] = texture;
}

Texture* TextureManager::PublishImage(const std::string& name, const DPY::Image& image)
{
    std::unique_ptr<Texture>& slot = published[name];
    if (slot)
        UnregisterInternalTexture(slot.get());
    slot = std::make_unique<Texture>(image.GetWidth(), image.GetHeight(), name);
    RegisterInternalTexture(slot.get());
    return slot.get();
}

std::string TextureManager::GetPublishedDescription(const std::string& name) const
{
    return published.count(name) ? "(GUI::screenshot) " + name : std::string();
}

void TextureManager::UnregisterInternalTexture(const Texture* texture)
{
    if (!texture)
        return;
    const auto found = textures.find(texture->GetName());
    if (found != textures.end() && found->second == texture)
        textures.erase(found);
}

TextureProperties* TextureManager::FindProperties(const std::string& name) const
{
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
    texture->SetDpyTexture(properties->CreateDpyTexture());
    return texture;
}

Texture* GetTexture(const std::string& name)
{
    if (name == kNoTextureName)
        return nullptr;
    TextureHandler* const handler = TextureHandler::PeekInstance();
    if (!handler)
        return nullptr;
    Texture* texture = handler->Find(name);
    if (!texture)
        texture = handler->Get(name);
    if (!texture)
        texture = TextureManager::GetDefaultTexture();
    // Every request, so that a texture the display unloaded comes back.
    if (DPY::AbstractTexture* const image = texture->GetDpyTexture())
        image->RequestLoad();
    return texture == TextureManager::GetNoTexture() ? nullptr : texture;
}

Texture* LuaToTexture(const LuaPlus::LuaObject& value)
{
    if (value.IsString()) {
        const std::string name = value.GetString();
        return name == kNoTextureName ? TextureHandler::GetNoTexture() : GetTexture(name);
    }
    // A widget's table carries "__object" too: only a live texture passes.
    void* const object = LUA::GetObjectFromTable(value);
    if (Texture::IsLive(object))
        return static_cast<Texture*>(object);
    LUA::ReportError("LuaToTexture: the value cannot be converted to a texture");
    return nullptr;
}

TexturePacker::TexturePacker()
{
    SetMaxPageSize(kDefaultPageSize);
}

void TexturePacker::SetMaxPageSize(uint32_t size)
{
    const DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (!renderer) {
        maxPageWidth = maxPageHeight = size;
        return;
    }
    const DPY::HardwareCapabilities& capabilities = renderer->GetHardwareCapabilities();
    maxPageWidth = std::min(size, capabilities.GetMaxTextureWidth());
    maxPageHeight = std::min(size, capabilities.GetMaxTextureHeight());
}

} // namespace GUI
