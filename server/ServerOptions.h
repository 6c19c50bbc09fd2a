#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace BriskServer {

// The program's command line. No option names a host: everything binds
// 127.0.0.1.
struct ServerOptions
{
    std::string dataDir = "deliverable/server";
    // Main TCP port; the clock server takes UDP on the same number. 0: the
    // system chooses.
    std::uint16_t port = 0;
    // The back end's HTTP listener; 0: the system chooses.
    std::uint16_t httpPort = 0;
    std::string clientDir;
    std::string readyFile;
    bool deterministic = false;
    std::uint32_t seed = 1;
    // Milliseconds added to the clock server's times; unset: 5000 in
    // deterministic mode, else 0.
    bool clockOffsetGiven = false;
    std::int64_t clockOffset = 0;
    // --hash-password[=LOGIN]: print an accounts.json entry for the password
    // read on standard input, and serve nothing.
    bool hashPassword = false;
    std::string hashLogin;
    // --help: print the usage and serve nothing.
    bool help = false;

    std::int64_t GetClockOffset() const { return clockOffsetGiven ? clockOffset : deterministic ? 5000 : 0; }
};

// False with the reason in `error` for an unknown option, a missing or bad
// value, or a stray argument.
bool ParseServerOptions(const std::vector<std::string>& arguments, ServerOptions& out, std::string& error);
std::string GetServerUsage();

} // namespace BriskServer
