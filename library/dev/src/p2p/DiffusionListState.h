#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <utility>

namespace P2P {

// A broadcast server as a list state names it; serverStreamId 0: none.
struct BroadcastServerId
{
    std::uint32_t serverStreamId = 0;
    // Host byte order.
    std::uint32_t ipAddress = 0;
    std::uint16_t port = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & serverStreamId & ipAddress & port;
    }
    bool operator==(const BroadcastServerId& other) const
    {
        return serverStreamId == other.serverStreamId && ipAddress == other.ipAddress && port == other.port;
    }
};

// Who belongs to which lists of a destination and which broadcast server
// serves them (body of type 200).
class DiffusionListState
{
public:
    // The member's serverStreamId and a second value kept as it came.
    using MemberPair = std::pair<std::uint32_t, std::uint32_t>;
    using MemberList = std::list<MemberPair>;
    using Members = std::map<std::uint32_t, MemberList>;

    DiffusionListState() = default;
    explicit DiffusionListState(const std::string& destination);
    virtual ~DiffusionListState() = default;
    DiffusionListState(const DiffusionListState&) = default;
    DiffusionListState& operator=(const DiffusionListState&) = default;

    // Ascending.
    std::list<std::uint32_t> GetDiffusionListIds() const;
    // The empty list for an absent id, which is not added.
    const MemberList& GetMembers(std::uint32_t id) const;
    // No member under any id and no broadcast server.
    bool IsEmpty() const;
    const BroadcastServerId& GetBroadcastServer() const { return broadcastServer; }
    BroadcastServerId& GetBroadcastServer() { return broadcastServer; }
    const std::string& GetDestination() const { return destination; }
    std::string& GetDestination() { return destination; }
    const Members& GetAllMembers() const { return members; }

    // Sending side: no change when present.
    void AddDiffusionList(std::uint32_t id);
    // Nothing when the id is absent.
    void AddMember(std::uint32_t id, const MemberPair& member);
    void SetBroadcastServer(std::uint32_t serverStreamId, std::uint32_t ipAddress, std::uint16_t port);

    bool operator==(const DiffusionListState& other) const;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & members & broadcastServer & destination;
    }

private:
    Members members;
    BroadcastServerId broadcastServer;
    std::string destination;
    MemberList noMembers;
};

} // namespace P2P
