// The "GraphicOption" table of the options screens.
#include "library/dev/src/gaf/GraphicOption.h"

#include <set>
#include <utility>

#include <lua.hpp>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/gaf/GafLog.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Log.h"

namespace GAF {

// The renderer is asked about its lock only in fullscreen, so a windowed game gets false whatever
// the renderer says. The pointer test must stay ahead of the call, because the current renderer
// can be null; without a renderer nothing is locked.
bool GraphicOption::LuaShouldLockMsAA() const
{
    const DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    return fullscreen && renderer && renderer->IsMultisampleLocked();
}

// Shading needs three things at once: shaders allowed, a vertex shader level above zero and a
// pixel shader level above zero. With shaders allowed, vertex level 2 and pixel level 0, the
// answer is false. Without a renderer it is false too, as there are no capabilities to ask.
bool GraphicOption::DoesSupportShadingEffect()
{
    const DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (!renderer)
        return false;
    const DPY::HardwareCapabilities& capabilities = renderer->GetHardwareCapabilities();
    return capabilities.AreShadersAllowed() && capabilities.GetVertexShaderLevel() > 0 &&
           capabilities.GetPixelShaderLevel() > 0;
}

// The limit is inclusive: a card with exactly kManagedTexturesMemory still gives true, one with
// more gives false.
bool GraphicOption::LuaCanUseManagedTextures() const
{
    return GetVideoMemory() <= kManagedTexturesMemory;
}

// Leaves one table on the Lua stack and returns 1, the number of results. Without a renderer the
// table is empty rather than nil, so a script can walk it without a test.
int GraphicOption::GetVideoModeListLua(lua_State* L)
{
    lua_newtable(L);
    const DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (!renderer)
        return 1;
    // Keyed by width and height alone, so modes that differ just in colour depth count as one. If
    // 1920x1080x16 comes before 1920x1080x32, the second is dropped and the entry keeps bpp 16.
    std::set<std::pair<uint32_t, uint32_t>> listed;
    int index = 1;
    for (const DPY::VideoMode& mode : renderer->GetHardwareCapabilities().GetVideoModes()) {
        // The size tests run before the insertion, so a mode that is too small never enters the
        // set. 1024x768 passes; 1280x600 fails on its height.
        if (mode.width < 1024 || mode.height < 720 || !listed.insert({mode.width, mode.height}).second)
            continue;
        SYS_LOG_INFO(logger, "GraphicOption", "adding video mode %i %dx%dx%d", index, static_cast<int>(mode.width),
                     static_cast<int>(mode.height), static_cast<int>(mode.bitsPerPixel));
        lua_newtable(L);
        // Each lua_setfield pops the number pushed before it, which puts the mode's table back on
        // top. That is why -2 is the right index for all four fields.
        lua_pushnumber(L, index);
        lua_setfield(L, -2, "i");
        lua_pushnumber(L, mode.width);
        lua_setfield(L, -2, "w");
        lua_pushnumber(L, mode.height);
        lua_setfield(L, -2, "h");
        lua_pushnumber(L, mode.bitsPerPixel);
        lua_setfield(L, -2, "bpp");
        // Pops the mode's table into the list below it, so the stack is level again for the next
        // mode.
        lua_rawseti(L, -2, index);
        // Advances for listed modes alone, which keeps the array free of holes for ipairs and the
        // length operator. From 800x600, 1024x768 and 1280x1024, the last two get indices 1 and 2.
        ++index;
    }
    return 1;
}

// The list holds the supported level numbers, not flags. Levels {true, false, true, false, true}
// give {0, 2, 4} at indices 1 to 3: the position in the vector is the value, while index counts
// just the entries added.
int GraphicOption::GetAntialiasingListLua(lua_State* L)
{
    lua_newtable(L);
    const DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (!renderer)
        return 1;
    const std::vector<bool>& levels = renderer->GetHardwareCapabilities().GetMultisampleTypes();
    int index = 1;
    for (uint32_t level = 0; level < levels.size(); ++level) {
        if (!levels[level])
            continue;
        SYS_LOG_INFO(logger, "GraphicOption", "adding multisample mode %i", static_cast<int>(level));
        lua_pushnumber(L, level);
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

void GraphicOption::RegisterLua(LuaPlus::LuaState* state)
{
    if (!state)
        return;
    // Numbers reach the unsigned setters truncated toward zero, as 32-bit
    // integers would.
    using G = GraphicOption;
    G* const self = this;
    LuaPlus::LuaObject table = state->GetGlobals().CreateTable("GraphicOption");
    // The table is bound to a plain pointer to this object and nothing here undoes it, so the
    // object has to stay alive as long as scripts can call through the table.
    LuaPlus::BindObject(table, self);
    table.RegisterObjectDirect("GetVersion", self, &G::GetVersion);
    table.RegisterObjectDirect("NeedPostProcessCheck", self, &G::NeedPostProcessCheck);
    table.RegisterObjectDirect("SetNeedPostProcessCheck", self, &G::SetNeedPostProcessCheck);
    table.RegisterObjectDirect("ApplyOptions", self, &G::ApplyOptions);
    table.RegisterObjectDirect("CancelChanges", self, &G::CancelChanges);
    table.RegisterObjectDirect("ResetToDefault", self, &G::LuaResetToDefault);
    // The cast names the overload that takes no argument and returns nothing.
    table.RegisterObjectDirect("AutoDetect", self, static_cast<void (G::*)()>(&G::AutoDetect));
    table.RegisterObjectDirect("SaveOptions", self, &G::SaveToXML);
    table.RegisterObjectDirect("SetUseFullScreen", self, &G::SetFullscreen);
    table.RegisterObjectDirect("DoesUseFullScreen", self, &G::IsFullscreen);
    table.RegisterObjectDirect("SetWidth", self, &G::SetWidth);
    table.RegisterObjectDirect("GetWidth", self, &G::GetWidth);
    table.RegisterObjectDirect("SetHeight", self, &G::SetHeight);
    table.RegisterObjectDirect("GetHeight", self, &G::GetHeight);
    table.RegisterObjectDirect("SetAntialiasing", self, &G::SetAntialiasing);
    table.RegisterObjectDirect("GetAntialiasing", self, &G::GetAntialiasing);
    table.RegisterObjectDirect("ShouldLockMsAA", self, &G::LuaShouldLockMsAA);
    table.RegisterObjectDirect("SetForceNoShader", self, &G::SetForceNoShader);
    table.RegisterObjectDirect("DoesForceNoShader", self, &G::DoesForceNoShader);
    table.RegisterObjectDirect("SetUseShadowMap", self, &G::SetUseShadowMap);
    table.RegisterObjectDirect("DoesUseShadowMap", self, &G::DoesUseShadowMap);
    table.RegisterObjectDirect("SetUseBloom", self, &G::SetUseBloom);
    table.RegisterObjectDirect("DoesUseBloom", self, &G::DoesUseBloom);
    table.RegisterObjectDirect("SetUseMotionBlur", self, &G::SetUseMotionBlur);
    table.RegisterObjectDirect("DoesUseMotionBlur", self, &G::DoesUseMotionBlur);
    table.RegisterObjectDirect("SetUseWeather", self, &G::SetUseWeather);
    table.RegisterObjectDirect("DoesUseWeather", self, &G::DoesUseWeather);
    table.RegisterObjectDirect("SetUseLightMap", self, &G::SetUseLightMap);
    table.RegisterObjectDirect("DoesUseLightMap", self, &G::DoesUseLightMap);
    table.RegisterObjectDirect("SetTexturePath", self, &G::SetTexturePath);
    table.RegisterObjectDirect("GetTexturePath", self, &G::GetTexturePath);
    table.RegisterObjectDirect("SetTextureFiltering", self, &G::SetTextureFiltering);
    table.RegisterObjectDirect("GetTextureFiltering", self, &G::GetTextureFilteringName);
    table.RegisterObjectDirect("SetGUIAtlasSize", self, &G::SetGUIAtlasSize);
    table.RegisterObjectDirect("GetGUIAtlasSize", self, &G::GetGUIAtlasSize);
    table.RegisterObjectDirect("SetUseManagedTextures", self, &G::LuaSetUseManagedTextures);
    table.RegisterObjectDirect("DoesUseManagedTextures", self, &G::DoesUseManagedTextures);
    table.RegisterObjectDirect("SetMeshBlendingEnabled", self, &G::SetMeshBlendingEnabled);
    table.RegisterObjectDirect("GetMeshBlendingEnabled", self, &G::GetMeshBlendingEnabled);
    // The two list functions work on the raw lua_State and push their own result, so they are
    // registered as functors; the other entries are plain member functions with typed arguments
    // and results.
    table.RegisterObjectFunctor("GetVideoModeList", &G::GetVideoModeListLua);
    table.RegisterObjectFunctor("GetAntialiasingList", &G::GetAntialiasingListLua);
    table.RegisterObjectDirect("DoesNeedRestart", self, &G::DoesNeedRestart);
    table.RegisterObjectDirect("DoesSupportShadingEffect", self, &G::LuaDoesSupportShadingEffect);
    table.RegisterObjectDirect("CanUseManagedTextures", self, &G::LuaCanUseManagedTextures);
    table.RegisterObjectDirect("MustUseManagedTextures", self, &G::LuaCanUseManagedTextures);
}

} // namespace GAF
