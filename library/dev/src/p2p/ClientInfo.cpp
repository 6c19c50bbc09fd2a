/*
 * Keeps the record of one network member and edits its diffusion lists, which work as a set that
 * remembers order. Adding several ids goes through the single add, whose membership test keeps
 * duplicates out. Order matters to callers: the front entry is what GetFirstDiffusionList returns,
 * and equality compares the lists in sequence.
 */
#include "library/dev/src/p2p/ClientInfo.h"

#include <algorithm>

namespace P2P {

// Copies the lists as given; only the add methods drop duplicates, so {5, 5} stays two entries.
ClientInfo::ClientInfo(std::uint32_t serverStreamId, std::uint32_t ipAddress, std::uint16_t listeningPort,
                       std::uint32_t localAddress, const std::list<std::uint32_t>& diffusionLists,
                       std::uint32_t avatarId)
    : serverStreamId(serverStreamId)
    , ipAddress(ipAddress)
    , listeningPort(listeningPort)
    , localAddress(localAddress)
    , diffusionLists(diffusionLists)
    , avatarId(avatarId)
{
}

void ClientInfo::AddDiffusionList(std::uint32_t id)
{
    if (!HasDiffusionList(id))
        diffusionLists.push_back(id);
}

void ClientInfo::AddDiffusionLists(const std::list<std::uint32_t>& ids)
{
    for (const std::uint32_t id : ids)
        AddDiffusionList(id);
}

void ClientInfo::SetDiffusionList(std::uint32_t id)
{
    diffusionLists.assign(1, id);
}

bool ClientInfo::RemoveDiffusionList(std::uint32_t id)
{
    const auto found = std::find(diffusionLists.begin(), diffusionLists.end(), id);
    if (found == diffusionLists.end())
        return false;
    // Takes out one entry, so an id that came in twice is still present afterwards.
    // RemoveDiffusionLists removes every copy.
    diffusionLists.erase(found);
    return true;
}

void ClientInfo::RemoveDiffusionLists(const std::list<std::uint32_t>& ids)
{
    diffusionLists.remove_if([&ids](std::uint32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); });
}

bool ClientInfo::HasDiffusionList(std::uint32_t id) const
{
    return std::find(diffusionLists.begin(), diffusionLists.end(), id) != diffusionLists.end();
}

std::uint32_t ClientInfo::GetFirstDiffusionList() const
{
    // A result of 0 does not tell an empty list from one that starts with id 0.
    return diffusionLists.empty() ? 0 : diffusionLists.front();
}

bool ClientInfo::SharesDiffusionListWith(const std::list<std::uint32_t>& ids, const ClientInfo& info)
{
    return std::any_of(info.diffusionLists.begin(), info.diffusionLists.end(), [&ids](std::uint32_t id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    });
}

bool ClientInfo::operator==(const ClientInfo& other) const
{
    // Lists {1, 2} and {2, 1} are unequal, although they hold the same ids.
    return serverStreamId == other.serverStreamId && ipAddress == other.ipAddress
           && listeningPort == other.listeningPort && localAddress == other.localAddress
           && diffusionLists == other.diffusionLists && avatarId == other.avatarId;
}

} // namespace P2P
