#pragma once

#include <cstdint>
#include <string>

#include "zonemanagement/EventHandlerBase.h"

namespace OnlineFramework {

// The zone client's listener. The zone's events reach the city through the
// script side, which comes later; until then they are taken and dropped.
class NetworkEventHandler : public ZoneManagement::EventHandlerBase
{
public:
    explicit NetworkEventHandler(bool flag) : flag(flag) {}

    void HandleAgentEntry(std::uint32_t avatarId, const SPM::V3d& position, const SPM::V3d& direction,
                          std::uint8_t moveFlags, const MESSAGE::AvatarCharacteristicsMessage& characteristics,
                          const ZoneMessages::ClubSummary& club, const ZoneManagement::EquipmentTable& equipment,
                          bool fromSpawnReply) override;
    void HandleAgentMove(std::uint32_t avatarId, const SPM::V3d& position, const SPM::V3d& direction,
                         std::uint8_t moveFlags) override;
    void HandleAgentEmote(std::uint32_t avatarId, std::uint32_t emoteId, std::uint64_t emoteValue) override;
    void HandleAgentExit(std::uint32_t avatarId) override;
    void HandleChangeDataEvent(std::uint32_t avatarId, std::uint32_t key, std::uint32_t value) override;
    void HandleJoinClubEvent(std::uint32_t avatarId, const ZoneMessages::ClubSummary& club) override;
    void HandleLeaveClubEvent(std::uint32_t avatarId, std::uint32_t clubId) override;
    void HandleChangeItemEvent(std::uint32_t avatarId, const std::uint32_t& item, bool flag) override;
    void HandleEnterMachineEvent(std::uint32_t avatarId, const std::string& first, const std::string& second) override;
    void HandleQuitMachineEvent(std::uint32_t avatarId) override;
    void HandleError() override;
    void HandleSpawnACK(const std::string& instanceCode) override;
    void HandleInstanceFull() override;

    bool GetFlag() const { return flag; }

private:
    bool flag;
};

} // namespace OnlineFramework
