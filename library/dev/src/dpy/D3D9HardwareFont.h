#pragma once

#include <memory>
#include <string>

#include "library/dev/src/dpy/DeviceResetHandler.h"
#include "library/dev/src/dpy/HardwareFont.h"

namespace D3D9 {
class Font;
}

namespace DPY {

// Debug text through a helper-library font, 15 pixels high and bold, in
// opaque black. Follows device loss through its reset handler.
class D3D9HardwareFont : public HardwareFont
{
public:
    explicit D3D9HardwareFont(const std::string& name);
    ~D3D9HardwareFont() override;

    // One line from (x, y), as wide as the text's characters at the
    // average width.
    void DrawText(float x, float y, const std::string& text) override;

    D3D9::Font* GetDeviceFont() const { return font; }
    int GetAverageCharacterWidth() const { return averageCharacterWidth; }
    int GetCharacterHeight() const { return characterHeight; }

private:
    void OnLostDevice();
    void OnResetDevice();

    D3D9::Font* font = nullptr;
    std::unique_ptr<DeviceResetHandler<D3D9HardwareFont>> resetHandler;
    int averageCharacterWidth = 0;
    int characterHeight = 0;
};

} // namespace DPY
