/*
 * Gives the optional hooks of SpecificBehavior empty bodies, so a module overrides just those it
 * needs; AdjustAvatarId then leaves the id unchanged.
 */
#include "library/dev/src/onlineframework/ModuleBehavior.h"

namespace OnlineFramework {

SpecificBehavior::~SpecificBehavior() = default;

void SpecificBehavior::Update(const ACE_Time_Value&)
{
}

void SpecificBehavior::AdjustAvatarId(std::uint32_t&)
{
}

void SpecificBehavior::HandleNotification(int)
{
}

void SpecificBehavior::OnSpawnAck(const std::string&)
{
}

void SpecificBehavior::OnConnectionDrop(std::uint32_t)
{
}

} // namespace OnlineFramework
