#pragma once

#include "library/dev/src/gui/Frame.h"

namespace GUI {

// A frame that shows its texture only as far as its step: a radial wipe
// from twelve o'clock round the centre, whole at step 1. A reload indicator.
class ReloadableFrame : public Frame
{
public:
    void Draw() override;
    void RegisterClassLuaMethods(LuaPlus::LuaObject& methods) override;
    const char* GetLuaClassName() const override { return "ReloadableFrame"; }

    // Clamped to [0, 1], with a warning when that changed it.
    void SetCurrentStep(float step);
    float GetCurrentStep() const { return currentStep; }
    bool IsReloading() const { return currentStep != 0.0f; }
    void SetRenderClockWise(bool value) { renderClockWise = value; }
    bool IsRenderClockWise() const { return renderClockWise; }

private:
    float currentStep = 0.0f;
    bool renderClockWise = false;
};

} // namespace GUI
