#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/zonemanagement/EventHandlerBase.h"

namespace LuaPlus {
class LuaState;
}

namespace OnlineFramework {

class OnlineClient;

// The zone client's listener: every zone event reaches a global Lua
// function; the hub's club and equipment tables and the avatar cache follow
// the avatars that enter and leave.
class NetworkEventHandler : public ZoneManagement::EventHandlerBase
{
public:
    explicit NetworkEventHandler(OnlineClient& hub) : hub(hub) {}

    void HandleAgentEntry(std::uint32_t avatarId, const SPM::V3d& position, const SPM::V3d& direction,
                          std::uint8_t moveFlags, const MESSAGE::AvatarCharacteristicsMessage& characteristics,
                          const ZoneMessages::ClubSummary& club, const ZoneManagement::EquipmentTable& equipment,
                          bool fromSpawnReply) override;
    void HandleAgentMove(std::uint32_t avatarId, const SPM::V3d& position, const SPM::V3d& direction,
                         std::uint8_t moveFlags) override;
    void HandleAgentEmote(std::uint32_t avatarId, std::uint32_t emoteId, std::uint64_t emoteValue) override;
    void HandleAgentExit(std::uint32_t avatarId) override;
    void HandleChangeDataEvent(std::uint32_t avatarId, std::uint32_t key, std::uint32_t value) override;
    void HandleChangeStringDataEvent(std::uint32_t avatarId, std::uint32_t key, const std::string& value) override;
    void HandleJoinClubEvent(std::uint32_t avatarId, const ZoneMessages::ClubSummary& club) override;
    void HandleLeaveClubEvent(std::uint32_t avatarId, std::uint32_t clubId) override;
    void HandleChangeItemEvent(std::uint32_t avatarId, const std::uint32_t& item, bool flag) override;
    void HandleEnterMachineEvent(std::uint32_t avatarId, const std::string& first, const std::string& second) override;
    void HandleQuitMachineEvent(std::uint32_t avatarId) override;
    void HandleError() override;
    void HandleSpawnACK(const std::string& instanceCode) override;
    void HandleInstanceFull() override;
    void HandleSpawnForbidden() override;
    void HandlePlaneReply(std::uint32_t sequence, std::int32_t value) override;

    // A spawn error is on screen until the next acknowledgement.
    bool IsErrorShown() const { return errorShown; }

private:
    LuaPlus::LuaState* State() const;
    // A club of the zone's summary, kept in the hub's map unless its id is 0.
    void StoreClub(std::uint32_t avatarId, const ZoneMessages::ClubSummary& club);
    void ShowSpawnError(const char* text);

    OnlineClient& hub;
    bool errorShown = false;
};

} // namespace OnlineFramework
