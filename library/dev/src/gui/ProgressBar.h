#pragma once

#include <cstdint>

#include "library/dev/src/gui/Frame.h"

namespace GUI {

class Texture;

// A frame with a bar over it whose length shows where the value lies
// between the minimum and the maximum.
class ProgressBar : public Frame
{
public:
    ProgressBar();

    void ResetToDefaults() override;
    void Draw() override;
    void RegisterClassLuaMethods(LuaPlus::LuaObject& methods) override;
    const char* GetLuaClassName() const override { return "ProgressBar"; }

    void SetValue(float value);
    void SetValueIfNotSetByUser(float value);
    float GetValue() const { return value; }
    void SetMinimum(float value);
    void SetMinValueIfNotSetByUser(float value);
    float MinValue() const { return minimum; }
    void SetMaximum(float value);
    void SetMaxValueIfNotSetByUser(float value);
    float MaxValue() const { return maximum; }
    float GetMaximum() const { return maximum; }
    // 0 vertical, 1 horizontal; anything else is vertical.
    void SetOrientation(uint32_t value) { orientation = value == 1 ? 1 : 0; }
    uint32_t GetOrientation() const { return orientation; }
    void SetReversed(bool value) { reversed = value; }
    bool GetReversed() const { return reversed; }
    // The bar texture is the current texture set's: switching sets switches it.
    void SetBarTexture(const Texture* texture);
    void SetBarTextureIfNotSetByUser(const Texture* texture);
    const Texture* GetBarTexture() const;
    // 0 draws in the widget's state colour.
    void SetBarColor(uint32_t colour) { barColour = colour; }
    uint32_t GetBarColor() const { return barColour; }

    // Public: the loading screen calls it after writing the maximum.
    void UpdateFill();
    // The filled share, within 0..1.
    float GetFraction() const { return fill; }

    // The progress bar's XML properties, into its factory's register; once.
    static void RegisterXMLProperties();

private:
    void StoreBarTexture(const Texture* texture);

    float minimum = 0.0f;
    float maximum = 100.0f;
    float value = 0.0f;
    float fill = 0.0f;
    uint32_t barColour = 0;
    uint32_t orientation = 1;
    bool reversed = false;
    bool valueSetByUser = false;
    bool minimumSetByUser = false;
    bool maximumSetByUser = false;
    bool barTextureSetByUser = false;
};

} // namespace GUI
