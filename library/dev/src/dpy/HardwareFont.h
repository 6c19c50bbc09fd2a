/*
 * Declares the base class for fonts that draw debug text, which holds a name and leaves the
 * drawing itself to the deriving class.
 */
#pragma once

#include <string>

namespace DPY {

// Debug text drawn by the device.
class HardwareFont
{
public:
    explicit HardwareFont(const std::string& name) : name(name) {}
    virtual ~HardwareFont() = default;
    HardwareFont(const HardwareFont&) = delete;
    HardwareFont& operator=(const HardwareFont&) = delete;

    virtual void DrawText(float x, float y, const std::string& text) = 0;

    const std::string& GetName() const { return name; }

private:
    std::string name;
};

} // namespace DPY
