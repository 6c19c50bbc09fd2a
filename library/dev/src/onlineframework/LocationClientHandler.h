#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "library/dev/src/msg/location/LocationClient.h"
#include "library/dev/src/spm/V3d.h"

namespace LSD {
class Agent;
class Element;
} // namespace LSD

namespace ZoneManagement {
class Avatar;
}

namespace LuaPlus {
class LuaState;
}

namespace OnlineFramework {

// The location listener: carries a teleport of the local avatar next to
// another avatar through the three location replies, then moves the avatar
// in its level or has the scripts change level. Also derives city and level
// names from zone names ("CityShortNameMap.cfg", "CityZone.cfg").
class LocationClientHandler : public LocationService::EndClient::RequestHandler
{
public:
    // The player agent of the current level; null when there is none.
    using PlayerAgentFinder = std::function<LSD::Element*()>;

    explicit LocationClientHandler(LocationService::EndClient::Client& client);
    ~LocationClientHandler() override;
    LocationClientHandler(const LocationClientHandler&) = delete;
    LocationClientHandler& operator=(const LocationClientHandler&) = delete;

    void RequestError(unsigned int correlator, unsigned int errorCode) override;
    void RequestTimeout(unsigned int correlator) override;
    void HandleLocationGetResponse(unsigned int avatarId, std::uint16_t zone, std::uint64_t instanceId) override;
    void HandleInstanceServiceIdResponse(const std::string& serviceId) override;
    void HandleAvatarPositionResponse(const SPM::V3d& position, const SPM::V3d& orientation) override;

    void ResetTeleport();
    // Every spawn acknowledgement; true when a teleport was completed.
    bool ChangeAvatarInstance();
    bool CheckTeleportTargetZone(std::uint16_t zoneId);
    void TeleportAvatar(std::uint32_t avatarId, std::uint16_t zoneId, std::uint64_t instanceId);
    void ReturnZoneAndInstanceToLua(std::uint32_t avatarId, std::uint16_t zoneId, std::uint64_t instanceId);
    bool ChangeAvatarZone(std::uint16_t zoneId, const SPM::V3d& position, const SPM::V3d& orientation);
    bool DoLoadLevel(const std::string& targetName, const std::string& departureName, std::uint16_t zoneId,
                     const SPM::V3d& position, const SPM::V3d& orientation);
    bool ChangeAvatarPosition(const SPM::V3d& position, const SPM::V3d& orientation);
    void LoadCityFromZoneNameInLua(const std::string& zoneName);
    void ChangeLevelFromZoneNameInLua(const std::string& zoneName);
    void SetTeleportingAgent(LSD::Agent* agent);

    // "CancelTeleportation".
    void CancelTeleportation() { ResetTeleport(); }

    // Zone and city names.
    void InitializeCityShortnameMap();
    void InitializeRestrictedAreaMap();
    std::string GetCityNameFromShortName(const std::string& shortName) const;
    std::string GetLuaCityNameFromZoneName(const std::string& zoneName) const;
    std::string GetLuaLevelNameFromZoneName(const std::string& zoneName) const;
    bool LevelNameContainsOut(const std::string& zoneName) const;
    std::string GetRestrictedAreaName(std::uint16_t zoneId) const;
    bool IsInOtherCity(const std::string& first, const std::string& second) const;

    // What the starters write before they send the location request.
    void SetTargetAvatarName(const std::string& name) { targetAvatarName = name; }
    const std::string& GetTargetAvatarName() const { return targetAvatarName; }
    void SetTargetAvatarId(std::uint32_t id) { targetAvatarId = id; }
    std::uint32_t GetTargetAvatarId() const { return targetAvatarId; }
    void SetSummon(bool value) { summon = value; }
    bool IsSummon() const { return summon; }
    void SetPending(bool value) { pending = value; }
    bool IsTeleportationPending() const { return pending; }
    void SetDirect(bool value) { direct = value; }
    bool IsDirect() const { return direct; }
    bool IsActive() const { return active; }
    // Owned from here on; null removes it.
    void SetAvatarAnimHandler(LocationService::EndClient::AvatarAnimHandler* handler) { animHandler.reset(handler); }
    LSD::Agent* GetTeleportingAgent() const { return teleportingAgent; }
    // That agent is going: it is held no longer.
    void ForgetTeleportingAgent(const LSD::Agent* agent)
    {
        if (teleportingAgent == agent)
            teleportingAgent = nullptr;
    }
    // Tests and tools stand in for the level engine.
    void SetPlayerAgentFinder(PlayerAgentFinder finder) { playerAgentFinder = std::move(finder); }

    std::uint16_t GetTargetZoneId() const { return targetZoneId; }
    std::uint64_t GetTargetInstanceId() const { return targetInstanceId; }
    const std::map<std::string, std::string>& GetCityShortNames() const { return cityShortNames; }
    const std::map<std::uint16_t, std::string>& GetRestrictedZones() const { return restrictedZones; }
    LocationService::EndClient::Client& GetClient() const { return *client; }

private:
    ZoneManagement::Avatar* LocalAvatar() const;
    LSD::Element* PlayerAgent() const;
    LuaPlus::LuaState* ScriptState() const;
    std::string ZoneName(std::uint16_t zoneId) const;
    void PopApology();
    // The short name (four characters) and level type of a zone name; false when malformed.
    bool SplitLazy(const std::string& zoneName, std::string& shortName, std::string& levelType) const;

    LSD::Agent* teleportingAgent = nullptr;
    std::uint16_t targetZoneId = 0;
    std::uint64_t targetInstanceId = 0;
    SPM::V3d targetPosition;
    SPM::V3d targetOrientation;
    std::string targetAvatarName;
    std::uint32_t targetAvatarId = 0;
    // The avatar the last location reply was about.
    std::uint32_t askedAvatarId = 0;
    std::uint16_t departureZoneId = 0;
    std::uint64_t departureInstanceId = 0;
    SPM::V3d departurePosition;
    SPM::V3d departureOrientation;
    bool active = false;
    bool direct = false;
    bool pending = false;
    bool summon = false;
    LocationService::EndClient::Client* client;
    std::map<std::string, std::string> cityShortNames;
    std::map<std::uint16_t, std::string> restrictedZones;
    std::unique_ptr<LocationService::EndClient::AvatarAnimHandler> animHandler;
    PlayerAgentFinder playerAgentFinder;
};

} // namespace OnlineFramework
