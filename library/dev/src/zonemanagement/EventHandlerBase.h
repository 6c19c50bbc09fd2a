#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/msg/inventory/InventoryMessages.h"
#include "library/dev/src/spm/V3d.h"
#include "library/dev/src/zonemanagement/ZoneMessages.h"

namespace ZoneManagement {

// The equipment table: one entry an item id, keyed by it.
using EquipmentTable = MESSAGE::InventoryService::EquippedItems;

// A table of 100 buckets with one entry per id (id and type id set to it).
template <class Ids>
EquipmentTable MakeEquipmentTable(const Ids& itemIds)
{
    EquipmentTable table(100);
    for (const std::uint32_t id : itemIds) {
        MESSAGE::InventoryService::ItemV2& item = table[id];
        item.id = static_cast<std::int32_t>(id);
        item.typeId = id;
    }
    return table;
}

// Where every zone event goes.
class EventHandlerBase
{
public:
    virtual ~EventHandlerBase();

    // fromSpawnReply: announced by the zone service, else by the peer itself.
    virtual void HandleAgentEntry(std::uint32_t avatarId, const SPM::V3d& position, const SPM::V3d& direction,
                                  std::uint8_t moveFlags, const MESSAGE::AvatarCharacteristicsMessage& characteristics,
                                  const ZoneMessages::ClubSummary& club, const EquipmentTable& equipment,
                                  bool fromSpawnReply) = 0;
    virtual void HandleAgentMove(std::uint32_t avatarId, const SPM::V3d& position, const SPM::V3d& direction,
                                 std::uint8_t moveFlags) = 0;
    virtual void HandleAgentEmote(std::uint32_t avatarId, std::uint32_t emoteId, std::uint64_t emoteValue) = 0;
    virtual void HandleAgentExit(std::uint32_t avatarId) = 0;
    virtual void HandleChangeDataEvent(std::uint32_t avatarId, std::uint32_t key, std::uint32_t value) = 0;
    virtual void HandleChangeStringDataEvent(std::uint32_t avatarId, std::uint32_t key, const std::string& value);
    virtual void HandleJoinClubEvent(std::uint32_t avatarId, const ZoneMessages::ClubSummary& club) = 0;
    virtual void HandleLeaveClubEvent(std::uint32_t avatarId, std::uint32_t clubId) = 0;
    virtual void HandleChangeItemEvent(std::uint32_t avatarId, const std::uint32_t& item, bool flag) = 0;
    virtual void HandleEnterMachineEvent(std::uint32_t avatarId, const std::string& first,
                                         const std::string& second) = 0;
    virtual void HandleQuitMachineEvent(std::uint32_t avatarId) = 0;
    // A spawn-like request went unanswered.
    virtual void HandleError() = 0;
    virtual void HandleSpawnACK(const std::string& instanceCode) = 0;
    virtual void HandleInstanceFull() = 0;
    virtual void HandleSpawnForbidden();
    virtual void HandlePlaneReply(std::uint32_t sequence, std::int32_t value);
};

// Where avatar positions come from when the city knows them.
class AgentManager
{
public:
    virtual ~AgentManager();
    // The zero vector for an avatar without agent.
    virtual SPM::V3d GetAgentPosition(std::uint32_t avatarId) = 0;
};

// The local avatar's world element.
class Networkable
{
public:
    virtual ~Networkable();
    // The zero vector when it has no position.
    virtual const SPM::V3d& GetPosition() = 0;
    virtual SPM::V3d& GetDirection(SPM::V3d& out) = 0;
    virtual std::uint8_t GetMoveFlags() = 0;
};

} // namespace ZoneManagement
