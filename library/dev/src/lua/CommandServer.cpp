#include "library/dev/src/lua/CommandServer.h"

#include <cerrno>
#include <exception>
#include <string>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "library/dev/src/lua/CommandHandler.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/LoopbackPeer.h"

namespace LUA {

namespace {

const SYS::LoggerPtr commandServerLogger = SYS::Log::GetLogger("Quarrow.LUA.Server.CommandServer");

constexpr int kPortCount = 64;

// Refusals logged one by one; past them a flood of connections from another
// user is logged once in kRefusalLogPeriod.
constexpr uint64_t kRefusalsLogged = 16;
constexpr uint64_t kRefusalLogPeriod = 1000;

// The console runs whatever it receives as the client's user: a process of
// any other user of this machine is turned away before anything is read.
// Returns the refusal's text, empty for a peer of our user.
std::string RefusalOfPeer(boost::asio::ip::tcp::socket& connection)
{
    boost::system::error_code error;
    const boost::asio::ip::tcp::endpoint peer = connection.remote_endpoint(error);
    const std::string from = "Closed the connection from port " + std::to_string(error ? 0 : peer.port());
    uint32_t uid = 0;
    if (!SYS::FindLoopbackPeerUser(connection.native_handle(), uid))
        return from + ": the user of its process is unknown";
    if (uid != ::geteuid())
        return from + ": it belongs to user " + std::to_string(uid) + ", only user " + std::to_string(::geteuid()) +
               " may connect";
    return std::string();
}

} // namespace

// Boost.Asio makes inheritable sockets: a child process (a script's command,
// the program that replaces this one) would keep the port and the
// connections. The listener and every connection are made close-on-exec at
// creation instead, so that no child started meanwhile on another thread gets one.
struct CommandServer::Acceptor
{
    explicit Acceptor(boost::asio::io_context& ioService) : socket(ioService) {}

    void Open(boost::system::error_code& error)
    {
        const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
        if (descriptor < 0) {
            error.assign(errno, boost::system::system_category());
            return;
        }
        socket.assign(boost::asio::ip::tcp::v4(), descriptor, error);
        if (error) {
            ::close(descriptor);
            return;
        }
        // A connection that goes before it is taken must not block the taking.
        socket.non_blocking(true, error);
    }

    // Takes a waiting connection into `connection`.
    void Accept(boost::asio::ip::tcp::socket& connection, boost::system::error_code& error)
    {
        int descriptor;
        do
            descriptor = ::accept4(socket.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
        while (descriptor < 0 && errno == EINTR);
        if (descriptor < 0) {
            error.assign(errno, boost::system::system_category());
            return;
        }
        connection.assign(boost::asio::ip::tcp::v4(), descriptor, error);
        if (error)
            ::close(descriptor);
    }

    boost::asio::ip::tcp::acceptor socket;
};

CommandServer::CommandServer()
    : basePort(1704),
      scriptState(nullptr),
      ioService(std::make_unique<boost::asio::io_context>()),
      listeningPort(0),
      numConnections(0)
{
}

CommandServer::~CommandServer()
{
    Stop();
}

void CommandServer::Start()
{
    Stop();
    acceptor = std::make_unique<Acceptor>(*ioService);
    for (int i = 0; i < kPortCount; ++i) {
        const uint16_t port = static_cast<uint16_t>(basePort + i);
        boost::system::error_code error;
        acceptor->Open(error);
        // The client runs any Lua it receives, which can run commands: only
        // this machine may connect.
        const boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::address_v4::loopback(), port);
        if (!error) {
            // A restarted client gets its port back while old connections linger.
            acceptor->socket.set_option(boost::asio::socket_base::reuse_address(true), error);
            acceptor->socket.bind(endpoint, error);
        }
        if (!error)
            acceptor->socket.listen(boost::asio::socket_base::max_listen_connections, error);
        if (!error) {
            SYS_LOG_INFO(commandServerLogger, "CommandServer", "Command server listening on port %d", static_cast<int>(port));
            listeningPort.store(port);
            StartAccept();
            return;
        }
        SYS_LOG_WARN(commandServerLogger, "CommandServer", "Could not open command server on port %d", static_cast<int>(port));
        // A socket left bound by a failed listen cannot bind again.
        boost::system::error_code ignored;
        acceptor->socket.close(ignored);
    }
}

void CommandServer::Stop()
{
    if (pendingHandler) {
        pendingHandler->Close();
        pendingHandler.reset();
    }
    // Closing withdraws each Lua side while the script state still exists.
    const std::set<std::shared_ptr<CommandHandler>> connected = std::move(handlers);
    handlers.clear();
    UpdateConnectionCount();
    for (const std::shared_ptr<CommandHandler>& handler : connected)
        handler->Close();
    if (acceptor) {
        boost::system::error_code ignored;
        acceptor->socket.close(ignored);
        acceptor.reset();
    }
    listeningPort.store(0);
}

std::size_t CommandServer::Poll()
{
    // A service that ran out of work stays stopped until restarted.
    if (ioService->stopped())
        ioService->restart();
    // The caller is the game loop: a failed completion must not end it.
    try {
        return ioService->poll();
    } catch (const std::exception& e) {
        SYS_LOG_ERROR(commandServerLogger, "CommandServer", "Command server failed: %s", e.what());
        return 0;
    }
}

void CommandServer::RemoveHandler(CommandHandler* handler)
{
    if (!handler)
        return;
    // The caller holds its own reference, so the handler outlives this call.
    const std::shared_ptr<CommandHandler> key(std::shared_ptr<CommandHandler>(), handler);
    handlers.erase(key);
    UpdateConnectionCount();
    handler->Close();
}

void CommandServer::StartAccept()
{
    pendingHandler = std::make_shared<CommandHandler>(*this, *ioService);
    WaitForConnection(pendingHandler);
}

void CommandServer::WaitForConnection(const std::shared_ptr<CommandHandler>& handler)
{
    acceptor->socket.async_wait(boost::asio::ip::tcp::acceptor::wait_read,
                                [this, handler](const boost::system::error_code& error) {
                                    // A wait cancelled by Stop belongs to a handler that is gone already.
                                    if (error != boost::asio::error::operation_aborted && handler == pendingHandler)
                                        TakeConnection(handler, error);
                                });
}

void CommandServer::TakeConnection(const std::shared_ptr<CommandHandler>& handler,
                                   const boost::system::error_code& waitError)
{
    boost::system::error_code error = waitError;
    if (!error)
        acceptor->Accept(handler->GetSocket(), error);
    // The peer left before its connection was taken: wait for the next one.
    if (error == boost::asio::error::would_block || error == boost::asio::error::try_again ||
        error == boost::asio::error::connection_aborted) {
        WaitForConnection(handler);
        return;
    }
    HandleAccept(handler, error.failed());
}

void CommandServer::HandleAccept(const std::shared_ptr<CommandHandler>& handler, bool failed)
{
    pendingHandler.reset();
    if (failed) {
        SYS_LOG_WARN(commandServerLogger, "CommandServer", "Accepting a connection failed");
        handler->Close();
        StartAccept();
        return;
    }
    const std::string refusal = RefusalOfPeer(handler->GetSocket());
    if (!refusal.empty()) {
        ++refusedConnections;
        if (refusedConnections <= kRefusalsLogged || refusedConnections % kRefusalLogPeriod == 0)
            SYS_LOG_WARN(commandServerLogger, "CommandServer", "%s (%llu refused)", refusal.c_str(),
                         static_cast<unsigned long long>(refusedConnections));
        handler->Close();
        StartAccept();
        return;
    }
    handlers.insert(handler);
    UpdateConnectionCount();
    handler->Connect(scriptState);
    connectionSignal();
    // The signal's slots may have stopped the server.
    if (acceptor)
        StartAccept();
}

} // namespace LUA
