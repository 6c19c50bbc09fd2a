#pragma once

#include "library/dev/src/msg/location/LocationClient.h"

namespace Corvo {

// Stops the player's movement state when a location answer is about to
// move the avatar; nothing is sent.
class LOCAvatarAnimHandler : public LocationService::EndClient::AvatarAnimHandler
{
public:
    ~LOCAvatarAnimHandler() override;
    void OnTeleportStart() override;
};

} // namespace Corvo
