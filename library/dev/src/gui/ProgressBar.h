#pragma once

#include "gui/Frame.h"

namespace GUI {

// Shows value / maximum.
class ProgressBar : public Frame
{
public:
    const char* GetLuaClassName() const override { return "ProgressBar"; }

    void SetMaximum(float value) { maximum = value; }
    float GetMaximum() const { return maximum; }
    void SetValue(float value) { this->value = value; }
    float GetValue() const { return value; }
    // 0 while the maximum is not positive.
    float GetFraction() const { return maximum > 0.0f ? value / maximum : 0.0f; }

private:
    float maximum = 100.0f;
    float value = 0.0f;
};

} // namespace GUI
