/*
 * Runs a Server on a second thread inside the calling process. Start opens the ports and writes
 * the client files on the caller's thread, then the new thread loops over RunOnce until Stop
 * raises the shared flag.
 */
#include "server/testing/ServerThread.h"

#include <stdexcept>

#include "library/dev/src/net/Network.h"

namespace BriskServer {

namespace {

CannedData LoadOrThrow(const std::string& dataDir)
{
    CannedData data;
    std::string file, reason;
    if (!LoadCannedData(dataDir, data, file, reason))
        throw std::runtime_error(file + ": " + reason);
    return data;
}

} // namespace

ServerThread::ServerThread(ServerOptions options, const std::string& dataDir)
    : ServerThread(std::move(options), LoadOrThrow(dataDir))
{
}

ServerThread::ServerThread(ServerOptions options, const CannedData& data)
{
    NET::Initialize();
    server = std::make_unique<Server>(options, data);
}

ServerThread::~ServerThread()
{
    Stop();
}

bool ServerThread::Start(std::string& reason)
{
    if (!server->Listen(reason) || !server->WriteClientFiles(reason))
        return false;
    thread = std::thread([this] {
        server->ServeFromThisThread();
        while (!stopping.load())
            server->RunOnce(5);
    });
    return true;
}

void ServerThread::Stop()
{
    stopping = true;
    // The flag goes up before the join, or the loop would not end. A second Stop, or one without a
    // started thread, skips the join.
    if (thread.joinable())
        thread.join();
    // After the join, so that no RunOnce is under way.
    server->Stop();
}

} // namespace BriskServer
