#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>

#include <boost/signals2/signal.hpp>

namespace boost {
namespace asio {
class io_context;
}
namespace system {
class error_code;
}
} // namespace boost

namespace LuaPlus {
class LuaState;
}

namespace LUA {

class CommandHandler;

// The remote script console: a TCP listener whose clients type Lua code that
// runs in the server's script state. The server has no thread: its owner
// drives the I/O service (Poll once an update, or run it on a thread of its
// own), and every completion runs inside that call.
class CommandServer
{
public:
    CommandServer();
    virtual ~CommandServer();
    CommandServer(const CommandServer&) = delete;
    CommandServer& operator=(const CommandServer&) = delete;

    void SetBasePort(uint16_t port) { basePort = port; }
    uint16_t GetBasePort() const { return basePort; }
    void SetScriptState(LuaPlus::LuaState* state) { scriptState = state; }
    LuaPlus::LuaState* GetScriptState() const { return scriptState; }

    // Listens on the first free port of the 64 from the base port on.
    void Start();
    // Closes every connection and the listener.
    void Stop();

    // Runs the completions that are ready and returns without waiting.
    std::size_t Poll();
    boost::asio::io_context& GetIoService() { return *ioService; }

    // Takes the handler out of the set and closes it.
    void RemoveHandler(CommandHandler* handler);

    bool IsListening() const { return listeningPort.load() != 0; }
    // 0 while not listening.
    uint16_t GetListeningPort() const { return listeningPort.load(); }
    // Readable from any thread.
    std::size_t GetNumConnections() const { return numConnections.load(); }

    // Emitted after every accepted connection, on the thread driving the service.
    boost::signals2::signal<void()>& GetConnectionSignal() { return connectionSignal; }

private:
    struct Acceptor;

    void StartAccept();
    void WaitForConnection(const std::shared_ptr<CommandHandler>& handler);
    void TakeConnection(const std::shared_ptr<CommandHandler>& handler, const boost::system::error_code& waitError);
    void HandleAccept(const std::shared_ptr<CommandHandler>& handler, bool failed);
    void UpdateConnectionCount() { numConnections.store(handlers.size()); }

    uint16_t basePort;
    LuaPlus::LuaState* scriptState;
    std::unique_ptr<boost::asio::io_context> ioService;
    std::unique_ptr<Acceptor> acceptor;
    std::shared_ptr<CommandHandler> pendingHandler;
    // Shared with the completions still queued for them, so that a handler
    // removed while one of its completions waits is only marked closed.
    std::set<std::shared_ptr<CommandHandler>> handlers;
    boost::signals2::signal<void()> connectionSignal;
    std::atomic<uint16_t> listeningPort;
    std::atomic<std::size_t> numConnections;
    uint64_t refusedConnections = 0;
};

} // namespace LUA
