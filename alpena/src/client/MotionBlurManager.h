#pragma once

namespace Alpena {

class AlpenaLuaAccessor;

// The local skier's speed and boosts as the renderer's motion blur.
class MotionBlurManager
{
public:
    static void Init(const AlpenaLuaAccessor* parameters) { active = parameters; }
    static void Reset() { boost = 0.0f; }
    static void TriggerBoost() {}
    static void Update(float, float) {}

    static const AlpenaLuaAccessor* GetParameters() { return active; }
    static float GetBoost() { return boost; }

private:
    static inline const AlpenaLuaAccessor* active = nullptr;
    static inline float boost = 0.0f;
};

} // namespace Alpena
