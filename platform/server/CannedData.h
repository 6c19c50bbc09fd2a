#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace BriskServer {

// server.json: what the login and the session table need of the server.
struct ServerSettings
{
    // The partition the login hands out first.
    std::uint32_t partitionBase = 1;
    // The login reply's connection ticket.
    std::string connectionTicket;
    // Milliseconds since 1970, the login reply's server date; the dates of
    // the deterministic mode.
    std::uint64_t serverDate = 0;
    // Streams at once; further ones are closed at accept.
    std::uint32_t sessionLimit = 64;
    // The servers' version per service code, as the login reply reports them.
    std::map<std::string, std::uint32_t> serviceVersions;
};

// Every canned file, loaded and checked at start.
struct CannedData
{
    ServerSettings server;
};

// The loaders take the file's text: false and the reason for any fault
// (syntax, missing key, wrong type, out of range); `out` is then unchanged.
bool ParseServerSettings(const std::string& text, ServerSettings& out, std::string& reason);

// Loads every canned file of the folder; false with the failing file's path
// and the reason.
bool LoadCannedData(const std::string& folder, CannedData& out, std::string& file, std::string& reason);

} // namespace BriskServer
