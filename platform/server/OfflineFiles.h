#pragma once

#include <cstdint>
#include <string>

namespace BriskServer {

// The client's [Server] keys for this server: both names "127.0.0.1", the
// bound ports, and no maintenance name, so that the hub makes no TXT look-up.
std::string FormatOfflineConfig(std::uint16_t port, std::uint16_t clockPort);

// "main=P\nclock=P\n".
std::string FormatReadyFile(std::uint16_t port, std::uint16_t clockPort);

// Written to a temporary file beside the target, then renamed over it, so a
// reader never sees half a file; false and the reason on failure.
bool WriteFileAtomically(const std::string& path, const std::string& content, std::string& reason);

} // namespace BriskServer
