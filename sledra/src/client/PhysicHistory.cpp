/*
 * Stores one sled state per step number in an ordered map that grows until ClearHistory. Callers
 * ask IsPhysicStateKnown before reading.
 */
#include "sledra/src/client/PhysicHistory.h"

#include "sledra/src/common/SledraLog.h"

namespace Sledra {

PhysicHistory::~PhysicHistory() = default;

void PhysicHistory::AddPhysicState(std::uint32_t step, const SPM::V3d& position, const SPM::V3d& forward,
                                   const SPM::V3d& up, const SPM::V3d& velocity)
{
    // Returning here keeps the recorded state, and any reference to it, unchanged.
    if (states.count(step) != 0)
        return;
    states.emplace(step, std::make_unique<PhysicState>(PhysicState{position, forward, up, velocity}));
}

void PhysicHistory::ClearHistory()
{
    states.clear();
}

bool PhysicHistory::IsPhysicStateKnown(std::uint32_t step) const
{
    return states.count(step) != 0;
}

const PhysicHistory::PhysicState& PhysicHistory::GetPhysicState(std::uint32_t step) const
{
    const auto found = states.find(step);
    if (found != states.end())
        return *found->second;
    SYS_LOG_ERROR(GetLogger(), "PhysicHistory",
                  "Step %d is unknown to the physic history. You should have called 'IsPhysicStateKnown' first!",
                  static_cast<int>(step));
    // Static, so the returned reference outlives the call; all unknown steps share it. References
    // to recorded states end with ClearHistory.
    static const PhysicState unknown;
    return unknown;
}

} // namespace Sledra
