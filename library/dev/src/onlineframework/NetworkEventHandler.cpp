#include "onlineframework/NetworkEventHandler.h"

namespace OnlineFramework {

void NetworkEventHandler::HandleAgentEntry(std::uint32_t, const SPM::V3d&, const SPM::V3d&, std::uint8_t,
                                           const MESSAGE::AvatarCharacteristicsMessage&,
                                           const ZoneMessages::ClubSummary&, const ZoneManagement::EquipmentTable&,
                                           bool)
{
}

void NetworkEventHandler::HandleAgentMove(std::uint32_t, const SPM::V3d&, const SPM::V3d&, std::uint8_t)
{
}

void NetworkEventHandler::HandleAgentEmote(std::uint32_t, std::uint32_t, std::uint64_t)
{
}

void NetworkEventHandler::HandleAgentExit(std::uint32_t)
{
}

void NetworkEventHandler::HandleChangeDataEvent(std::uint32_t, std::uint32_t, std::uint32_t)
{
}

void NetworkEventHandler::HandleJoinClubEvent(std::uint32_t, const ZoneMessages::ClubSummary&)
{
}

void NetworkEventHandler::HandleLeaveClubEvent(std::uint32_t, std::uint32_t)
{
}

void NetworkEventHandler::HandleChangeItemEvent(std::uint32_t, const std::uint32_t&, bool)
{
}

void NetworkEventHandler::HandleEnterMachineEvent(std::uint32_t, const std::string&, const std::string&)
{
}

void NetworkEventHandler::HandleQuitMachineEvent(std::uint32_t)
{
}

void NetworkEventHandler::HandleError()
{
}

void NetworkEventHandler::HandleSpawnACK(const std::string&)
{
}

void NetworkEventHandler::HandleInstanceFull()
{
}

} // namespace OnlineFramework
