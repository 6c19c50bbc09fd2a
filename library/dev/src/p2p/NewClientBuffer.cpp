/*
 * Keeps early introductions in three containers that change together: the record as received, a
 * working copy of its diffusion lists, and the arrival queue that picks whom to evict.
 * RemoveClient shrinks just the working copy, so the record still shows the lists as introduced
 * until Forget drops the peer from all three.
 */
#include "library/dev/src/p2p/NewClientBuffer.h"

#include <algorithm>

#include "library/dev/src/p2p/P2pLog.h"

namespace P2P {

void NewClientBuffer::AddClient(std::uint32_t streamId, const ClientInfo& info)
{
    SYS_LOG_DEBUG(GetLogger(), "NewClientBuffer", "Bufferizing NewConnect response from %u", info.serverStreamId);
    // Tested before the size, so a repeated introduction at the limit evicts nobody.
    if (newClients.count(info.serverStreamId) != 0)
        return;
    if (newClients.size() >= kMaxClients) {
        // Copied out because Forget removes this very node from the queue. At 256 peers the queue
        // cannot be empty.
        const std::uint32_t oldest = arrivalOrder.front();
        SYS_LOG_WARN(GetLogger(), "NewClientBuffer",
                     "NewConnect buffer full (%zu clients), dropping the NewConnect of client %u", kMaxClients,
                     oldest);
        Forget(oldest);
    }
    clientLists.emplace(info.serverStreamId, info.diffusionLists);
    newClients.emplace(info.serverStreamId, NewClientInfo{streamId, info});
    arrivalOrder.push_back(info.serverStreamId);
}

// The reference holds until the peer is forgotten, be it by RemoveClient, Clear or an eviction in
// AddClient.
const NewClientInfo& NewClientBuffer::GetNewClientInfo(std::uint32_t clientId) const
{
    const auto found = newClients.find(clientId);
    if (found == newClients.end()) {
        SYS_LOG_WARN(GetLogger(), "NewClientBuffer", "GetNewClientInfo Not found[%u]", clientId);
        return emptyNewClientInfo;
    }
    return found->second;
}

bool NewClientBuffer::ContainsClientNewConnectResponse(std::uint32_t clientId) const
{
    if (clientLists.count(clientId) == 0)
        return false;
    SYS_LOG_INFO(GetLogger(), "NewClientBuffer", "ContainsClientNewConnectResponse contains [%u]", clientId);
    return true;
}

void NewClientBuffer::RemoveClient(std::uint32_t clientId, const std::list<std::uint32_t>& lists)
{
    const auto found = clientLists.find(clientId);
    if (found == clientLists.end()) {
        SYS_LOG_WARN(GetLogger(), "NewClientBuffer", "RemoveClient, client %u unknown", clientId);
        return;
    }
    SYS_LOG_DEBUG(GetLogger(), "NewClientBuffer", "Removing %zu Bufferized NewConnect for client %u", lists.size(),
                  clientId);
    found->second.remove_if(
        [&lists](std::uint32_t id) { return std::find(lists.begin(), lists.end(), id) != lists.end(); });
    // With lists {3, 5}, removing {3} keeps the peer and removing {5} then forgets it. A peer
    // introduced without lists goes at its first RemoveClient.
    if (found->second.empty())
        Forget(clientId);
}

void NewClientBuffer::Clear()
{
    clientLists.clear();
    newClients.clear();
    arrivalOrder.clear();
}

void NewClientBuffer::Forget(std::uint32_t clientId)
{
    clientLists.erase(clientId);
    newClients.erase(clientId);
    arrivalOrder.remove(clientId);
}

} // namespace P2P
