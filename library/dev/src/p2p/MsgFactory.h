#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "library/dev/src/net/Message.h"

namespace P2P {

class ClientInfo;
class DiffusionListState;

// Builds the outgoing peer-to-peer messages: one application entry each.
// Only P2pConnect, P2pDisconnect and AddDiffusionList carry the destination
// in the session header (flag 0x10).
class MsgFactory
{
public:
    // Made on first use, kept until exit.
    static MsgFactory& GetInstance();

    NET::Message GenerateP2pConnectMsg(const ClientInfo& info, const std::string& destination) const;
    NET::Message GenerateP2pDisconnectMsg(const std::string& destination) const;
    NET::Message GenerateRemoveDiffusionListMsg(const std::string& destination, std::uint32_t clientId,
                                                std::uint32_t diffusionListId) const;
    NET::Message GenerateAddClientMsg(const ClientInfo& info, const std::string& text, std::uint32_t value) const;
    NET::Message GenerateRemoveClientMsg(const std::string& destination, const ClientInfo& info) const;
    // Version 1, destination included.
    NET::Message GenerateOkConnectMsg(const std::string& destination, std::uint32_t clientId) const;
    NET::Message GenerateAddDiffusionListMsg(const ClientInfo& info, std::uint32_t diffusionListId,
                                             const std::string& destination) const;
    NET::Message GenerateAddDiffusionListMsg(const ClientInfo& info, const std::list<std::uint32_t>& diffusionListIds,
                                             const std::string& destination) const;
    NET::Message GenerateNewConnectMsg(const std::string& destination, const ClientInfo& info) const;
    NET::Message GenerateKeepAliveMsg(bool answerRequested) const;
    NET::Message GenerateDiffusionListStateMsg(const DiffusionListState& state) const;

private:
    MsgFactory() = default;
};

} // namespace P2P
