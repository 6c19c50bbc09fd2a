/*
 * Advances all sleds in fixed steps, whatever the frame rate. Update gathers scaled frame time,
 * runs the whole steps it holds through StepOnce and lets the sleds interpolate over the rest; a
 * script may instead call StepFromScript and take over the stepping. The manager owns the sleds by
 * name and keeps a bare pointer to the local one, which must always refer to a sled still in the
 * map.
 */
#include "sledra/src/client/PhysicsManager.h"

#include <algorithm>
#include <cmath>

#include "sledra/src/client/LocatorsManager.h"
#include "sledra/src/client/LuaInterface.h"
#include "sledra/src/client/MotionBlurManager.h"
#include "sledra/src/client/SledPhysics.h"
#include "sledra/src/client/SledraGameEngine.h"
#include "sledra/src/common/SledraLog.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "platform/luaplus/LuaObject.h"

namespace Sledra {

namespace {

// The step as the divisions see it.
constexpr double kStepInDivisions = 0.01666666939854622;
// Limits the work of one slow frame to about a third of a second of simulation.
constexpr int kMaxStepsPerFrame = 20;

} // namespace

PhysicsManager::PhysicsManager() = default;

// The sleds go with the manager: nothing else owns them.
PhysicsManager::~PhysicsManager() = default;

void PhysicsManager::RegisterSled(const LuaPlus::LuaObject& table, const std::string& elementName, bool isLocal,
                                  bool isFollowed)
{
    // Stays null if the script interface, its engine, the level engine or the element is missing,
    // or if the element is of another type. All of these end in the one error below, and a sled
    // already registered under the name is kept.
    LSD::PhysicElement* element = nullptr;
    if (const LuaInterface* const script = LuaInterface::PeekInstance(); script && script->GetGameEngine())
        if (LSD::LevelEngine* const levels = script->GetGameEngine()->GetLevelEngine())
            element = dynamic_cast<LSD::PhysicElement*>(levels->FindElement(elementName));
    if (!element) {
        SYS_LOG_ERROR(GetLogger(), "PhysicsManager", "RegisterSled: no sled element named %s", elementName.c_str());
        return;
    }
    AddSled(SYS::Symbol::FromString(elementName), std::make_unique<SledPhysics>(table, isLocal, element, isFollowed),
            isLocal);
}

void PhysicsManager::AddSled(SYS::Symbol name, std::unique_ptr<SledPhysics> sled, bool isLocal)
{
    // Indexing makes an empty slot for a new name. When a name is reused, the assignment destroys
    // the old sled, so the current pointer is dropped first; a non-local replacement then leaves
    // no current sled, while a local one takes its place.
    std::unique_ptr<SledPhysics>& slot = sleds[name];
    if (slot && currentSled == slot.get())
        currentSled = nullptr;
    slot = std::move(sled);
    if (isLocal)
        currentSled = slot.get();
}

void PhysicsManager::ClearAllSleds()
{
    sleds.clear();
    currentSled = nullptr;
}

void PhysicsManager::ResumeComputing()
{
    // The simulated clock restarts at zero because the acceleration times are compared with it,
    // and the window reopens so that the phase can run again.
    accumulated = 0.0f;
    simulated = 0.0f;
    computing = true;
    accelerationWindow = true;
}

void PhysicsManager::SetSpeed(float value)
{
    // A NaN or infinity would spoil the accumulated time on every frame. Zero is accepted and
    // simply adds no time.
    if (!std::isfinite(value)) {
        SYS_LOG_ERROR(GetLogger(), "PhysicsManager", "SetSpeed: %g is not a finite speed, kept %g", value, speed);
        return;
    }
    speed = value;
}

void PhysicsManager::Update(float seconds)
{
    lastSteps = 0;
    if (!computing)
        return;
    accumulated = speed * seconds + accumulated;
    // A non-finite frame time or an overflow starts the accumulation afresh.
    if (!std::isfinite(accumulated))
        accumulated = 0.0f;
    // 0.04 s gives floor(2.4) = 2 steps. The limit is tested on the double, before the cast, so a
    // huge value never reaches the int conversion.
    const double wanted = std::floor(static_cast<double>(accumulated) / kStepInDivisions);
    int steps = wanted <= 0.0 ? 0 : wanted >= kMaxStepsPerFrame ? kMaxStepsPerFrame : static_cast<int>(wanted);
    // Only the steps actually granted are taken off; time beyond the limit stays and is worked off
    // in later frames.
    accumulated -= static_cast<float>(steps) * kPhysicsStep;
    // Exactly one step runs here, even if the accumulated time held none or several.
    if (stepByStep) {
        StopComputing();
        steps = 1;
    }
    for (auto& entry : sleds)
        entry.second->BeginFrame();
    for (int i = 0; i < steps; ++i)
        StepOnce();
    lastSteps = static_cast<std::uint32_t>(steps);
    // After a capped frame more than one step may be left over. The clamp keeps the interpolation
    // within a single step, while the accumulator itself keeps the full amount.
    const float leftover = std::clamp(accumulated, 0.0f, kPhysicsStep);
    for (auto& entry : sleds) {
        entry.second->Interpolate(leftover);
        entry.second->EndFrame(static_cast<float>(steps) * kPhysicsStep);
    }
    // With nothing followed, the blur is updated for a standstill, using the real frame time and
    // not the time scaled by the speed.
    if (!followingTarget)
        MotionBlurManager::Update(seconds, 0.0f);
}

void PhysicsManager::StepOnce()
{
    // Every sled moves before the triggers run once, so the script sees all of them at the same
    // step.
    for (auto& entry : sleds)
        entry.second->Step();
    if (LuaInterface* const script = LuaInterface::PeekInstance())
        script->ComputeCollisionTriggers();
    simulated += kPhysicsStep;
    if (currentSled) {
        currentSled->OnNewStep();
        // Begin and stop are exclusive within a step, so the stop comes at the earliest one step
        // after the begin. It then closes the window, and these checks rest until ResumeComputing.
        if (accelerationWindow) {
            if (currentSled->IsAccelerationPending() && currentSled->GetAccelerationBeginTime() <= simulated) {
                currentSled->OnBeginAcceleration();
            } else if (currentSled->IsAccelerationRunning() &&
                       currentSled->GetAccelerationEndTime() <= simulated) {
                currentSled->OnStopAcceleration();
                accelerationWindow = false;
            }
        }
    }
}

double PhysicsManager::StepFromScript()
{
    // A race that counts its own fixed steps drives the sleds itself: the
    // frame's accumulation then stays out of the way.
    computing = false;
    // No interpolation and no accumulated time on this path: each call is one whole step, and
    // Update returns early until computing is resumed.
    for (auto& entry : sleds)
        entry.second->BeginFrame();
    StepOnce();
    for (auto& entry : sleds)
        entry.second->EndFrame(kPhysicsStep);
    // The step's length in seconds, so that the script can advance its own clock by the same
    // amount.
    return static_cast<double>(kPhysicsStep);
}

SledPhysics* PhysicsManager::GetSledFromId(SYS::Symbol name) const
{
    // Uses find, since indexing would add an empty slot that the loops over the sleds would then
    // dereference.
    const auto found = sleds.find(name);
    return found == sleds.end() ? nullptr : found->second.get();
}

LSD::PhysicElement* PhysicsManager::GetCurrentSledElement() const
{
    return currentSled ? currentSled->GetElement() : nullptr;
}

std::uint32_t PhysicsManager::GetCurrentPrevLocatorIndex() const
{
    // A negative index, such as -1, is reported as 0, the same answer as with no current sled.
    return currentSled ? static_cast<std::uint32_t>(std::max(currentSled->GetPrevLocatorIndex(), 0)) : 0;
}

double PhysicsManager::GetLocatorCount() const
{
    const LocatorsManager* const locators = LocatorsManager::PeekInstance();
    return locators ? static_cast<double>(locators->GetLocatorCount()) : 0.0;
}

void PhysicsManager::RegisterLuaMethods(LuaPlus::LuaObject& engineTable)
{
    // The entries call back through this object's pointer, so the manager must outlive the
    // scripts' use of the table.
    LuaPlus::LuaObject table = engineTable.CreateTable("PhysicsManager");
    LuaPlus::BindObject(table, this);
    table.RegisterObjectDirect("IsComputing", this, &PhysicsManager::IsComputing);
    table.RegisterObjectDirect("ResumeComputing", this, &PhysicsManager::ResumeComputing);
    table.RegisterObjectDirect("StopComputing", this, &PhysicsManager::StopComputing);
    table.RegisterObjectDirect("IsStepByStepEnabled", this, &PhysicsManager::IsStepByStepEnabled);
    table.RegisterObjectDirect("EnableStepByStep", this, &PhysicsManager::EnableStepByStep);
    table.RegisterObjectDirect("SetSpeed", this, &PhysicsManager::SetSpeed);
    table.RegisterObjectDirect("GetSpeed", this, &PhysicsManager::GetSpeed);
    table.RegisterObjectDirect("FlushAccumulatedDt", this, &PhysicsManager::FlushAccumulatedDt);
    table.RegisterObjectDirect("ClearAllSleds", this, &PhysicsManager::ClearAllSleds);
    table.RegisterObjectDirect("RegisterSled", this, &PhysicsManager::RegisterSled);
    table.RegisterObjectDirect("SetFollowingTarget", this, &PhysicsManager::SetFollowingTarget);
    table.RegisterObjectDirect("GetLocatorCount", this, &PhysicsManager::GetLocatorCount);
    table.RegisterObjectDirect("Step", this, &PhysicsManager::StepFromScript);
}

} // namespace Sledra
