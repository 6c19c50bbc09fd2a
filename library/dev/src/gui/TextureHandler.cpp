#include "gui/TextureHandler.h"

#include <algorithm>

#include <mutex>
#include <set>

#include "dpy/Core.h"
#include "lua/ErrorReport.h"
#include "lua/ObjectWithLuaSide.h"
#include "luaplus/LuaObject.h"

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

} // namespace

Texture::Texture(unsigned width, unsigned height, const std::string& name) : width(width), height(height), name(name)
{
    const std::lock_guard<std::mutex> guard(LiveTexturesLock());
    LiveTextures().insert(this);
}

Texture::~Texture()
{
    const std::lock_guard<std::mutex> guard(LiveTexturesLock());
    LiveTextures().erase(this);
}

bool Texture::IsLive(const void* address)
{
    const std::lock_guard<std::mutex> guard(LiveTexturesLock());
    return address && LiveTextures().count(address);
}

Texture* TextureHandler::GetNoTexture()
{
    static Texture* const none = new Texture(0, 0, kNoTextureName);
    return none;
}

Texture* TextureHandler::Find(const std::string& name) const
{
    if (name == kNoTextureName)
        return GetNoTexture();
    const auto found = textures.find(name);
    return found == textures.end() ? nullptr : found->second;
}

void TextureHandler::RegisterInternalTexture(Texture* texture)
{
    if (texture && !texture->GetName().empty())
        textures[texture->GetName()] = texture;
}

void TextureHandler::UnregisterInternalTexture(const Texture* texture)
{
    if (!texture)
        return;
    const auto found = textures.find(texture->GetName());
    if (found != textures.end() && found->second == texture)
        textures.erase(found);
}

Texture* GetTexture(const std::string& name)
{
    if (name == kNoTextureName)
        return nullptr;
    const TextureHandler* const handler = TextureHandler::PeekInstance();
    return handler ? handler->Find(name) : nullptr;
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
