#pragma once

#include <csignal>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace BriskServer {

// The brisk-server program as a child: on a temporary client folder, with
// --port 0, its log lines ("%p %c - %m") kept from its standard error.
class ServerProcess
{
public:
    // Extra arguments go after the ones the process sets.
    explicit ServerProcess(std::vector<std::string> extraArguments = {},
                           std::string dataDir = BRISK_SERVER_DATA_DIR,
                           std::string program = BRISK_SERVER_PROGRAM);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Spawns the program and waits for its ready file; false when it did
    // not start, ended first or was not ready within the time.
    bool Start(int timeoutMs = 60000);
    // The signal (SIGTERM by default), then SIGKILL when it has not ended
    // within the time: its exit code (128 + signal when killed), -1 when it
    // was not running.
    int Stop(int timeoutMs = 30000, int signal = SIGTERM);
    // Its exit code once it has ended by itself, else -1.
    int WaitForExit(int timeoutMs);

    pid_t GetPid() const { return pid; }
    std::uint16_t GetPort() const { return port; }
    std::uint16_t GetClockPort() const { return clockPort; }
    std::uint16_t GetHttpPort() const { return httpPort; }
    const std::string& GetClientDir() const { return clientDir; }
    const std::string& GetReadyFile() const { return readyFile; }
    std::string GetStandardOutput() const;
    std::string GetStandardError() const;
    // The "Quarrow.Server" lines (the logger and its children) as "LEVEL logger - text".
    std::vector<std::string> GetServerLines() const;
    // Waits until a line of standard error holds `text`.
    bool WaitForLine(const std::string& text, int timeoutMs = 30000) const;

private:
    bool ReadReadyFile();
    int Reap(int status);

    std::vector<std::string> extraArguments;
    std::string dataDir;
    std::string program;
    std::string folder;
    std::string clientDir;
    std::string readyFile;
    pid_t pid = -1;
    int exitCode = -1;
    std::uint16_t port = 0;
    std::uint16_t clockPort = 0;
    std::uint16_t httpPort = 0;
};

} // namespace BriskServer
