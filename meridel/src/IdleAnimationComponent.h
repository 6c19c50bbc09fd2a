#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/lsd/ElementComponent.h"

namespace Meridel {

// Asks for an idle animation (IsIdle, IdleType) once a standing agent has
// completed enough animation cycles, and ends it at the next cycle or when
// the agent moves.
class IdleAnimationComponent : public LSD::ElementComponent
{
public:
    IdleAnimationComponent();

    const std::string& GetName() const override
    {
        static const std::string name = "IdleAnimation";
        return name;
    }
    void Compute() override;

    bool IsIdlePlaying() const { return idlePlaying; }
    int32_t GetThreshold() const { return threshold; }

private:
    bool idlePlaying = false;
    int32_t threshold;
};

} // namespace Meridel
