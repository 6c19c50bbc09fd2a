#pragma once

#include <cstdint>
#include <list>

namespace P2P {

// One member of the broadcast network: this client, a peer or a broadcast
// server. Inside a body of version 0 a legacy s32 (written as 1, read and
// dropped) stands between localAddress and the lists.
class ClientInfo
{
public:
    ClientInfo() = default;
    ClientInfo(std::uint32_t serverStreamId, std::uint32_t ipAddress, std::uint16_t listeningPort,
               std::uint32_t localAddress, const std::list<std::uint32_t>& diffusionLists, std::uint32_t avatarId);
    virtual ~ClientInfo() = default;
    ClientInfo(const ClientInfo&) = default;
    ClientInfo& operator=(const ClientInfo&) = default;

    // Appends the id unless present.
    void AddDiffusionList(std::uint32_t id);
    void AddDiffusionLists(const std::list<std::uint32_t>& ids);
    void SetDiffusionList(std::uint32_t id);
    // The first occurrence; false when absent.
    bool RemoveDiffusionList(std::uint32_t id);
    void RemoveDiffusionLists(const std::list<std::uint32_t>& ids);
    void ClearDiffusionLists() { diffusionLists.clear(); }
    bool HasDiffusionList(std::uint32_t id) const;
    // 0 when there is none.
    std::uint32_t GetFirstDiffusionList() const;
    // Whether `ids` holds at least one of info's lists.
    static bool SharesDiffusionListWith(const std::list<std::uint32_t>& ids, const ClientInfo& info);

    bool operator==(const ClientInfo& other) const;
    bool operator!=(const ClientInfo& other) const { return !(*this == other); }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ar & serverStreamId & ipAddress & listeningPort & localAddress;
        if (version == 0) {
            std::int32_t legacy = 1;
            ar & legacy;
        }
        ar & diffusionLists & avatarId;
    }

    std::uint32_t serverStreamId = 0;
    // Host byte order.
    std::uint32_t ipAddress = 0;
    // 0: no direct streams accepted.
    std::uint16_t listeningPort = 0;
    std::uint32_t localAddress = 0;
    std::list<std::uint32_t> diffusionLists;
    std::uint32_t avatarId = 0;
};

} // namespace P2P
