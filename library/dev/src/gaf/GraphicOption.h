#pragma once

#include <cstdint>
#include <string>
#include "platform/luaplus/LuaKind.h"

struct lua_State;
namespace LuaPlus { class LuaState; }
namespace XML { class Element; }

namespace GAF {

class GameInitializer;

// The player's display settings: kept in "DisplayOptions.xml", chosen from
// the hardware when that file is missing or outdated, and pushed into the
// window, the display layer and the model layer.
class GraphicOption : public virtual LuaPlus::Bound
{
public:
    static constexpr int32_t kCurrentVersion = 2;
    // Video memory at or below which textures stay managed.
    static constexpr uint32_t kManagedTexturesMemory = 128;

    explicit GraphicOption(GameInitializer* owner = nullptr) : owner(owner) {}
    virtual ~GraphicOption() = default;

    // The path is kept for SaveToXML and CancelChanges.
    void LoadFromXML(const std::string& path);
    void SaveToXML();
    void AutoDetect();
    // The same with a given processor clock (MHz; 0 when unknown).
    void AutoDetect(uint32_t processorMhz);
    bool ResetToDefault();
    void Validate();
    void ApplyOptions();
    void CancelChanges() { LoadFromXML(filePath); }

    // "point" is a filter too: only an unknown name is refused.
    void SetTextureFiltering(const std::string& name);
    std::string GetTextureFilteringName() const;
    // Stored as given until something valid was loaded; then lowered to a
    // level the device supports.
    void SetAntialiasing(uint32_t level);
    void SetForceNoShader(bool value);
    // The value stored: false only with more than 128 MB of video memory.
    bool SetUseManagedTextures(bool value);
    // The highest supported level at or below the one asked for.
    static uint32_t LowerToSupportedLevel(uint32_t level);

    void RegisterLua(LuaPlus::LuaState* state);
    int GetVideoModeListLua(lua_State* L);
    int GetAntialiasingListLua(lua_State* L);

    GameInitializer* GetOwner() const { return owner; }
    void SetOwner(GameInitializer* value) { owner = value; }
    int32_t GetVersion() const { return version; }
    void SetVersion(int32_t value) { version = value; }
    bool DoesNeedRestart() const { return needsRestart; }
    bool NeedPostProcessCheck() const { return needPostProcessCheck; }
    void SetNeedPostProcessCheck(bool value) { needPostProcessCheck = value; }
    const std::string& GetFilePath() const { return filePath; }
    bool IsFullscreen() const { return fullscreen; }
    void SetFullscreen(bool value) { fullscreen = value; }
    uint32_t GetWidth() const { return width; }
    void SetWidth(uint32_t value) { width = value; }
    uint32_t GetHeight() const { return height; }
    void SetHeight(uint32_t value) { height = value; }
    uint32_t GetAntialiasing() const { return antialiasing; }
    bool DoesForceNoShader() const { return forceNoShader; }
    bool DoesUseShadowMap() const { return useShadowMap; }
    void SetUseShadowMap(bool value) { useShadowMap = value; }
    bool DoesUseBloom() const { return useBloom; }
    void SetUseBloom(bool value) { useBloom = value; }
    bool DoesUseMotionBlur() const { return useMotionBlur; }
    void SetUseMotionBlur(bool value) { useMotionBlur = value; }
    bool DoesUseWeather() const { return useWeather; }
    void SetUseWeather(bool value) { useWeather = value; }
    bool DoesUseLightMap() const { return useLightMap; }
    void SetUseLightMap(bool value) { useLightMap = value; }
    const std::string& GetTexturePath() const { return texturePath; }
    void SetTexturePath(const std::string& value) { texturePath = value; }
    uint32_t GetTextureFiltering() const { return textureFiltering; }
    uint32_t GetGUIAtlasSize() const { return guiAtlasSize; }
    void SetGUIAtlasSize(uint32_t value) { guiAtlasSize = value; }
    bool DoesUseManagedTextures() const { return useManaged; }
    bool GetMeshBlendingEnabled() const { return useMeshBlending; }
    void SetMeshBlendingEnabled(bool value) { useMeshBlending = value; }

    // The renderer's video memory at start in MB (0 without one).
    static uint32_t GetVideoMemory();
    // Whether the current renderer has the shaders outlines need; false
    // without one.
    static bool DoesSupportShadingEffect();

private:
    // The Lua table's own operations.
    void LuaSetUseManagedTextures(bool value) { SetUseManagedTextures(value); }
    void LuaResetToDefault() { ResetToDefault(); }
    bool LuaShouldLockMsAA() const;
    bool LuaDoesSupportShadingEffect() const { return DoesSupportShadingEffect(); }
    bool LuaCanUseManagedTextures() const;
    // False when the document is of another version.
    bool ReadDocument(const XML::Element& root);

    GameInitializer* owner;
    int32_t version = -1;
    bool needsRestart = false;
    bool needPostProcessCheck = true;
    std::string filePath;
    bool fullscreen = false;
    uint32_t width = 1024;
    uint32_t height = 768;
    uint32_t antialiasing = 0;
    bool forceNoShader = false;
    bool useShadowMap = true;
    bool useBloom = true;
    bool useMotionBlur = true;
    bool useWeather = true;
    bool useLightMap = true;
    std::string texturePath = "Models/Textures";
    uint32_t textureFiltering = 0x212;
    uint32_t guiAtlasSize = 2048;
    bool useManaged = true;
    bool useMeshBlending = true;
};

} // namespace GAF
