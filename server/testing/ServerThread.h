#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "server/CannedData.h"
#include "server/Server.h"
#include "server/ServerOptions.h"

namespace BriskServer {

// A Server in the test's own process, served by a thread of its own, so
// that its log lines reach the test's log capture.
class ServerThread
{
public:
    // The canned data of the given folder (the shipped one by default).
    explicit ServerThread(ServerOptions options = ServerOptions(), const std::string& dataDir = BRISK_SERVER_DATA_DIR);
    ServerThread(ServerOptions options, const CannedData& data);
    ~ServerThread();
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    // Listening and served; false with the reason otherwise.
    bool Start(std::string& reason);
    // Ends the thread and stops the server.
    void Stop();
    std::uint16_t GetPort() const { return server->GetPort(); }
    // For what is set up before Start (services of a test); not while served.
    Server& GetServer() { return *server; }

private:
    std::unique_ptr<Server> server;
    std::thread thread;
    std::atomic<bool> stopping{false};
};

} // namespace BriskServer
