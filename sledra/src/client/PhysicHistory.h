#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "library/dev/src/spm/V3d.h"

namespace Sledra {

// The sled's state at each numbered fixed step, kept in memory so that the
// displayed pose can be interpolated between two steps or one restored.
class PhysicHistory
{
public:
    struct PhysicState
    {
        SPM::V3d position;
        SPM::V3d forward;
        SPM::V3d up;
        SPM::V3d velocity;
    };

    virtual ~PhysicHistory();

    // A step already recorded keeps its first state.
    virtual void AddPhysicState(std::uint32_t step, const SPM::V3d& position, const SPM::V3d& forward,
                                const SPM::V3d& up, const SPM::V3d& velocity);
    virtual void ClearHistory();
    virtual bool IsPhysicStateKnown(std::uint32_t step) const;
    // An unknown step is logged and answered with a zero state; nothing is
    // added.
    virtual const PhysicState& GetPhysicState(std::uint32_t step) const;

private:
    std::map<std::uint32_t, std::unique_ptr<PhysicState>> states;
};

} // namespace Sledra
