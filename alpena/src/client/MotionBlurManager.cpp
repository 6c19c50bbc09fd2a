/*
 * Holds one process-wide blur state and turns speed and boosts into the velocity given to the
 * renderer. Init and SetTarget supply the parameters and the target, TriggerBoost adds to the
 * boost, and Update lets it decay and passes the blur on. Both pointers are borrowed and may be
 * null.
 */
#include "alpena/src/client/MotionBlurManager.h"

#include "alpena/src/client/AlpenaLuaAccessor.h"
#include "alpena/src/common/AlpenaLog.h"
#include "library/dev/src/gametools/MotionBlurRamp.h"
#include "library/dev/src/renderer/MotionBlur.h"

namespace Alpena {

namespace {

const AlpenaLuaAccessor* activeParameters = nullptr;
Renderer::MotionBlur* blurTarget = nullptr;
float blurBoost = 0.0f;

// Built anew at each Update, so that changed design values count from the next one.
GameTools::MotionBlurRamp RampOf(const AlpenaLuaAccessor& design)
{
    GameTools::MotionBlurRamp ramp;
    ramp.minimumBlur = design.minimumBlur;
    ramp.maxSpeedInducedBlur = design.maxSpeedInducedBlur;
    ramp.minBlurSpeedKmh = design.minBlurSpeedKMH;
    ramp.maxBlurSpeedKmh = design.maxBlurSpeedKMH;
    ramp.boostBlurAddition = design.boostBlurAddition;
    ramp.blurLossPerSecond = design.blurLossPerSecond;
    return ramp;
}

} // namespace

void MotionBlurManager::Init(const AlpenaLuaAccessor* parameters)
{
    activeParameters = parameters;
}

void MotionBlurManager::Forget(const AlpenaLuaAccessor* parameters)
{
    // A record that goes after another was installed must not clear the newer one.
    if (activeParameters == parameters)
        activeParameters = nullptr;
}

const AlpenaLuaAccessor* MotionBlurManager::GetParameters()
{
    return activeParameters;
}

void MotionBlurManager::SetTarget(Renderer::MotionBlur* target)
{
    blurTarget = target;
}

void MotionBlurManager::Reset()
{
    blurBoost = 0.0f;
    if (blurTarget)
        blurTarget->SetVelocity(0.0f);
}

void MotionBlurManager::TriggerBoost()
{
    // Adds rather than sets: two boosts before an Update count twice.
    if (activeParameters)
        blurBoost += activeParameters->boostBlurAddition;
    SYS_LOG_INFO(GetLogger(), "MotionBlurManager", "BLUR BOOST !");
}

void MotionBlurManager::Update(float seconds, float speedKmh)
{
    if (!activeParameters)
        return;
    const GameTools::MotionBlurRamp ramp = RampOf(*activeParameters);
    // The boost decays even while there is no target.
    blurBoost = GameTools::DecayMotionBlurBoost(ramp, blurBoost, seconds);
    if (blurTarget)
        blurTarget->SetVelocity(GameTools::MotionBlurAt(ramp, speedKmh, blurBoost));
}

float MotionBlurManager::GetBoost()
{
    return blurBoost;
}

} // namespace Alpena
