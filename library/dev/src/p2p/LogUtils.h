#pragma once

#include <cstdint>
#include <list>

namespace P2P {

class ClientInfo;
class DiffusionListState;

// Log lines of the peer-to-peer records on "Quarrow.P2P"; nothing is
// formatted when the level is off.
void LogConnectToP2PServer(const ClientInfo& info);
void LogAddDiffusionList(std::uint32_t id);
void LogAddDiffusionList(const std::list<std::uint32_t>& ids);
void LogRemoveDiffusionList(std::uint32_t id);
void LogRemoveDiffusionList(const std::list<std::uint32_t>& ids);
void LogClientDiffList(const ClientInfo& info);
void LogAddClient(const ClientInfo& info);
void LogStateOf(const DiffusionListState& state);

} // namespace P2P
