#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/net/Timer.h"
#include "library/dev/src/spm/V3d.h"
#include "library/dev/src/zonemanagement/EventHandlerBase.h"
#include "library/dev/src/zonemanagement/InstanceSelection.h"
#include "library/dev/src/zonemanagement/StringData.h"
#include "library/dev/src/zonemanagement/TimeOutTimer.h"

namespace ZoneManagement {

class Client;

// The player's own avatar as the zone sees it: what the other players must
// know of it, and its requests to the zone server and to the instance's
// players, sent through its client. A spawn, zone change or instance change
// is guarded by a time-out that calls the listener's HandleError.
class Avatar
{
public:
    // Milliseconds.
    static const std::uint64_t kSpawnTimeOut = 10000;
    static const std::uint64_t kChangeZoneTimeOut = 15000;
    static const std::uint64_t kChangeInstanceTimeOut = 5000;

    explicit Avatar(std::uint32_t avatarId);
    ~Avatar();
    Avatar(const Avatar&) = delete;
    Avatar& operator=(const Avatar&) = delete;

    void Spawn(std::uint16_t zoneId, const SPM::V3d& position, const SPM::V3d& direction,
               InstanceSelectionPreferences& preferences, std::uint32_t partition);
    // The spawn acknowledgement arrived.
    void SpawnACK();
    // Ends the pending time-out; spawned.
    void ConfirmSpawn();
    void Move(const SPM::V3d& position, const SPM::V3d& direction, std::uint8_t moveFlags, bool stopEmote);
    void JoinClub(const StringData& club);
    void LeaveClub(std::uint32_t clubId);
    void Emote(bool looping, std::uint32_t emoteId);
    void ChangeItem(const std::uint32_t& item, bool flag);
    void ChangeData(std::uint32_t key, std::uint32_t value);
    void ChangeStringData(std::uint32_t key, const std::string& value);
    void EnterMachine(const std::string& first, const std::string& second);
    void ExitMachine();
    // The number the command went with; 0 without client.
    std::uint32_t EatInPlane();
    std::uint32_t RelaxInPlane();
    void ChangeZone(std::uint16_t zoneId, const SPM::V3d& position, const SPM::V3d& direction,
                    InstanceSelectionPreferences& preferences);
    void ChangeInstance(std::uint64_t targetInstance);
    void Exit();
    // The own spawn record, for the broadcast server.
    void SendP2PSpawn(std::uint32_t avatarId);

    // The networkable's when attached, else the last one given.
    SPM::V3d GetPosition() const;

    void SetClient(Client* value) { client = value; }
    Client* GetClient() const { return client; }
    std::uint32_t GetAvatarId() const { return avatarId; }
    void SetNetworkable(Networkable* value) { networkable = value; }
    Networkable* GetNetworkable() const { return networkable; }
    void SetZoneId(std::uint16_t value) { zoneId = value; }
    std::uint16_t GetZoneId() const { return zoneId; }
    void SetInstanceId(std::uint64_t value) { instanceId = value; }
    std::uint64_t GetInstanceId() const { return instanceId; }
    void SetPeerSpawn(bool value) { peerSpawn = value; }
    void SetSpawnAckValue(std::uint64_t value) { spawnAckValue = value; }
    std::uint64_t GetSpawnAckValue() const { return spawnAckValue; }
    void SetHasSpawned(bool value) { hasSpawned = value; }
    bool HasSpawned() const { return hasSpawned; }
    bool IsEmoteLooping() const { return emoteLooping; }
    MESSAGE::AvatarCharacteristicsMessage& GetCharacteristics() { return characteristics; }
    EquipmentTable& GetEquipment() { return equipment; }
    const StringData& GetClub() const { return club; }
    // Stored only: nothing is sent.
    void SetClub(const StringData& value) { club = value; }
    // 0 when no time-out is pending.
    std::uint32_t GetPendingTimeOutId() const { return pendingTimeOutId; }

private:
    bool IsSpawned() const { return client && hasSpawned; }
    // A still pending one is cancelled first.
    void StartTimeOut(std::uint64_t milliseconds);
    void CancelTimeOut();

    Client* client = nullptr;
    std::uint32_t avatarId;
    MESSAGE::AvatarCharacteristicsMessage characteristics;
    EquipmentTable equipment;
    std::uint16_t zoneId = 0;
    std::uint64_t instanceId = 0;
    Networkable* networkable = nullptr;
    bool hasSpawned = false;
    NET::TimerHandler timerHandler;
    std::unique_ptr<TimeOutTimer> pendingTimeOut;
    std::uint32_t pendingTimeOutId = 0;
    bool emoteLooping = false;
    std::uint32_t emoteId = 0;
    bool peerSpawn = true;
    StringData club;
    SPM::V3d position;
    std::uint64_t spawnAckValue = 0;
};

} // namespace ZoneManagement
