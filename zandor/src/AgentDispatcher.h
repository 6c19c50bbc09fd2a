#pragma once

#include "hsm/DispatcherLua.h"

namespace Zandor {

// The state-machine dispatcher of a ball match.
class AgentDispatcher : public HSM::DispatcherLua
{
public:
    AgentDispatcher() = default;
};

} // namespace Zandor
