#pragma once

#include "library/dev/src/gametools/MotionBlurRamp.h"

namespace Renderer {
class MotionBlur;
}

namespace Sledra {

// The renderer's motion blur from the followed sled's speed and the tricks'
// boosts. Process-wide: the parameters belong to the script interface's
// tuning record, the target to the running render engine.
class MotionBlurManager
{
public:
    // Null when the record goes away; updates then do nothing.
    static void SetParameters(const GameTools::MotionBlurRamp* parameters);
    static const GameTools::MotionBlurRamp* GetParameters();
    static void SetTarget(Renderer::MotionBlur* target);

    // boost += the boost addition; "BLUR BOOST !".
    static void TriggerBoost();
    // The boost decays over `seconds`, then the blur at `speedKmh` goes to
    // the target.
    static void Update(float seconds, float speedKmh);

    static float GetBoost();
    static void Reset();
};

} // namespace Sledra
