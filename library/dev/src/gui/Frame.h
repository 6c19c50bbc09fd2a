#pragma once

#include <set>
#include <string>

#include "gui/Widget.h"
#include "sys/Symbol.h"

namespace GUI {

// A texture shown by a frame: its name and source rectangle in texels.
struct TextureProperties
{
    std::string name;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// The textured widget; its looks come in named texture sets, of which
// "default" always exists.
class Frame : public Widget
{
public:
    Frame();

    const char* GetLuaClassName() const override { return "Frame"; }
    // Until texture sizes reach the layout, a frame takes its minimum size.
    void ComputeWidth(uint32_t) override { SetClampedWidth(GetMinimumWidth()); }
    void ComputeHeight(uint32_t) override { SetClampedHeight(GetMinimumHeight()); }
    // Textures are drawn by the texture layer, not yet here.
    void Draw() override {}

    void AddTextureSet(SYS::Symbol set) { textureSets.insert(set); }
    bool HasTextureSet(SYS::Symbol set) const { return textureSets.count(set) != 0; }
    // A set the frame does not have is ignored.
    void SetTextureSet(SYS::Symbol set);
    SYS::Symbol GetTextureSet() const { return currentSet; }

    static SYS::Symbol DefaultTextureSet();

    // Shows the texture stretched to the size, over the texture sets.
    void ShowTexture(const TextureProperties& properties, float width, float height)
    {
        shownTexture = properties;
        shownWidth = width;
        shownHeight = height;
        showsTexture = true;
    }
    bool ShowsTexture() const { return showsTexture; }
    const TextureProperties& GetShownTexture() const { return shownTexture; }
    float GetShownWidth() const { return shownWidth; }
    float GetShownHeight() const { return shownHeight; }

private:
    std::set<SYS::Symbol> textureSets;
    SYS::Symbol currentSet;
    TextureProperties shownTexture;
    float shownWidth = 0.0f;
    float shownHeight = 0.0f;
    bool showsTexture = false;
};

} // namespace GUI
