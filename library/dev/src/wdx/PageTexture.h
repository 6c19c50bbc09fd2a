#pragma once

#include <string>

#include "gui/TextureProperties.h"

namespace WDX {

// Texture properties of an image made in memory: a single block whose
// display texture is an empty texture named after the properties.
class InternalTextureProperties : public GUI::TextureProperties
{
public:
    static constexpr const char* kKindName = "SingleBlock";

    const char* GetKindName() const override { return kKindName; }
    TextureProperties* Clone() const override { return new InternalTextureProperties(*this); }
    // Null without a display.
    DPY::AbstractTexture* CreateDpyTexture() const override;
    const std::string& GetFile() const override { return noFile; }
    void Draw(DPY::AbstractTexture* texture, float left, float top, float right, float bottom, float u0, float v0,
              float u1, float v1, uint32_t colour) const override;

private:
    std::string noFile;
};

} // namespace WDX
