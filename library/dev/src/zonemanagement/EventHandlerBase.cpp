/*
 * Gives three events empty default bodies, so a listener overrides them only if it needs them, and
 * defines the interfaces' virtual destructors.
 */
#include "library/dev/src/zonemanagement/EventHandlerBase.h"

namespace ZoneManagement {

EventHandlerBase::~EventHandlerBase() = default;

void EventHandlerBase::HandleChangeStringDataEvent(std::uint32_t, std::uint32_t, const std::string&)
{
}

void EventHandlerBase::HandleSpawnForbidden()
{
}

void EventHandlerBase::HandlePlaneReply(std::uint32_t, std::int32_t)
{
}

AgentManager::~AgentManager() = default;

Networkable::~Networkable() = default;

} // namespace ZoneManagement
