#pragma once

#include <cstdint>
#include <string>

#include "msg/location/LocationClient.h"

namespace OnlineFramework {

// The location listener: the pending teleportation of the script side.
class LocationClientHandler : public LocationService::EndClient::RequestHandler
{
public:
    explicit LocationClientHandler(LocationService::EndClient::Client& client) : client(client) {}

    void RequestError(unsigned int correlator, unsigned int errorCode) override;
    void RequestTimeout(unsigned int correlator) override;
    void HandleLocationGetResponse(unsigned int streamId, std::uint16_t zone, std::uint64_t instanceId) override;
    void HandleInstanceServiceIdResponse(const std::string& serviceId) override;
    void HandleAvatarPositionResponse(const SPM::V3d& position, const SPM::V3d& orientation) override;

    // "CancelTeleportation".
    void CancelTeleportation() { teleportationPending = false; }
    bool IsTeleportationPending() const { return teleportationPending; }
    LocationService::EndClient::Client& GetClient() const { return client; }

private:
    LocationService::EndClient::Client& client;
    bool teleportationPending = false;
};

} // namespace OnlineFramework
