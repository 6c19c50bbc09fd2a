#pragma once

#include <memory>
#include <set>
#include <string>

#include "gui/TextureProperties.h"
#include "gui/Widget.h"
#include "sys/Symbol.h"

namespace GUI {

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
    // The frame keeps a copy of the properties.
    void ShowTexture(const TextureProperties& properties, float width, float height)
    {
        shownTexture.reset(properties.Clone());
        shownWidth = width;
        shownHeight = height;
        showsTexture = true;
    }
    bool ShowsTexture() const { return showsTexture; }
    // Null until a texture is shown.
    const TextureProperties* GetShownTexture() const { return shownTexture.get(); }
    float GetShownWidth() const { return shownWidth; }
    float GetShownHeight() const { return shownHeight; }

private:
    std::set<SYS::Symbol> textureSets;
    SYS::Symbol currentSet;
    std::unique_ptr<TextureProperties> shownTexture;
    float shownWidth = 0.0f;
    float shownHeight = 0.0f;
    bool showsTexture = false;
};

} // namespace GUI
