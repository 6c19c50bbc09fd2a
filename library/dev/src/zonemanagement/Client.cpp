#include "zonemanagement/Client.h"

#include "p2p/P2pClient.h"
#include "zonemanagement/ZoneLog.h"

namespace ZoneManagement {

Client::Client() = default;

Client::~Client() = default;

void Client::SetP2pClient(P2P::P2pClient* client)
{
    p2pClient.reset(client);
}

bool Client::SetSequenceNumber(unsigned int avatarId, unsigned int sequence)
{
    const auto found = sequenceNumbers.find(avatarId);
    if (found != sequenceNumbers.end() && sequence != 0 && found->second >= sequence) {
        SYS_LOG_DEBUG(GetLogger(), "Client",
                      "Avatar[%u] receive old sequence number %u from avatar[%u], dropping message", localAvatarId,
                      sequence, avatarId);
        return false;
    }
    SYS_LOG_INFO(GetLogger(), "Client", "Avatar[%u] receive sequence number %u from avatar[%u]", localAvatarId,
                 sequence, avatarId);
    sequenceNumbers[avatarId] = sequence;
    return true;
}

} // namespace ZoneManagement
