/*
 * Keeps one process-wide blur state: a borrowed ramp, a borrowed target and a boost that tricks
 * raise and time lowers. Update combines them with the speed; none of it is owned or deleted here.
 */
#include "sledra/src/client/MotionBlurManager.h"

#include "sledra/src/common/SledraLog.h"
#include "library/dev/src/renderer/MotionBlur.h"

namespace Sledra {

namespace {

const GameTools::MotionBlurRamp* activeParameters = nullptr;
Renderer::MotionBlur* blurTarget = nullptr;
float blurBoost = 0.0f;

} // namespace

void MotionBlurManager::SetParameters(const GameTools::MotionBlurRamp* parameters)
{
    activeParameters = parameters;
}

const GameTools::MotionBlurRamp* MotionBlurManager::GetParameters()
{
    return activeParameters;
}

void MotionBlurManager::SetTarget(Renderer::MotionBlur* target)
{
    blurTarget = target;
}

void MotionBlurManager::TriggerBoost()
{
    // Boosts add up: two of 0.3 with no update between them raise the level by 0.6. Without a ramp
    // only the log line remains.
    if (activeParameters)
        blurBoost += activeParameters->boostBlurAddition;
    SYS_LOG_INFO(GetLogger(), "MotionBlurManager", "BLUR BOOST !");
}

void MotionBlurManager::Update(float seconds, float speedKmh)
{
    if (!activeParameters)
        return;
    // The decay runs even with no target, so a boost does not wait for one to appear.
    blurBoost = GameTools::DecayMotionBlurBoost(*activeParameters, blurBoost, seconds);
    if (blurTarget)
        blurTarget->SetVelocity(GameTools::MotionBlurAt(*activeParameters, speedKmh, blurBoost));
}

float MotionBlurManager::GetBoost()
{
    return blurBoost;
}

void MotionBlurManager::Reset()
{
    activeParameters = nullptr;
    blurTarget = nullptr;
    blurBoost = 0.0f;
}

} // namespace Sledra
