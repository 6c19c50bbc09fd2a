#pragma once

#include <cstdint>
#include <string>

namespace BriskServer {

// The client's [Server] keys for this server: both names "127.0.0.1", the
// bound ports, no maintenance name, so that the hub makes no TXT look-up, and
// the back end's BaseUrl when given.
std::string FormatOfflineConfig(std::uint16_t port, std::uint16_t clockPort, const std::string& baseUrl = "");

// The launcher's [Server] LauncherURL for this server's launch path, for a
// launcher folder whose brisk.cfg includes the file.
std::string FormatLauncherConfig(std::uint16_t httpPort);

// "main=P\nclock=P\n", then "http=Q\n" when there is an HTTP port.
std::string FormatReadyFile(std::uint16_t port, std::uint16_t clockPort, std::uint16_t httpPort = 0);

// Written to a temporary file beside the target, then renamed over it, so a
// reader never sees half a file; false and the reason on failure.
bool WriteFileAtomically(const std::string& path, const std::string& content, std::string& reason);

} // namespace BriskServer
