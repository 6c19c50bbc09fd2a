#pragma once

namespace Renderer {
class MotionBlur;
}

namespace Alpena {

class AlpenaLuaAccessor;

// The local skier's speed and the tricks' boosts as the renderer's motion
// blur. Process-wide: the parameters are the ski engine's design record,
// the target the running render engine's blur.
class MotionBlurManager
{
public:
    // The record is the engine's, loaded by whoever hands it in; it makes
    // itself forgotten when destroyed.
    static void Init(const AlpenaLuaAccessor* parameters);
    // Clears the parameters when they are this record.
    static void Forget(const AlpenaLuaAccessor* parameters);
    static const AlpenaLuaAccessor* GetParameters();
    static void SetTarget(Renderer::MotionBlur* target);

    // boost := 0 and the renderer's blur := 0.
    static void Reset();
    // boost += the boost addition; "BLUR BOOST !".
    static void TriggerBoost();
    // The boost decays over `seconds`, then the blur at `speedKmh` goes to
    // the renderer. Nothing without parameters.
    static void Update(float seconds, float speedKmh);
    static float GetBoost();
};

} // namespace Alpena
