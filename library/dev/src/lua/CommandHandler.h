#pragma once

// One client of the remote script console. Only the console's own sources
// include this header (it brings in Boost.Asio).

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include <boost/asio/ip/tcp.hpp>

#include "library/dev/src/lua/CommandInput.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

namespace LuaPlus {
class LuaState;
}

namespace LUA {

class CommandServer;

class CommandHandler : public std::enable_shared_from_this<CommandHandler>, public virtual LuaPlus::Bound
{
public:
    // Pending input a client may leave without an end of line (or inside an
    // open block) before it is dropped.
    static constexpr std::size_t kMaxPendingInput = 1u << 20;

    CommandHandler(CommandServer& server, boost::asio::io_context& ioService);
    ~CommandHandler();
    CommandHandler(const CommandHandler&) = delete;
    CommandHandler& operator=(const CommandHandler&) = delete;

    boost::asio::ip::tcp::socket& GetSocket() { return socket; }

    // The accepted connection: takes the state, creates the Lua side, sends
    // the prompt and starts reading.
    void Connect(LuaPlus::LuaState* state);
    // Closes the socket and withdraws the Lua side; nothing more is read or
    // written afterwards. Idempotent.
    void Close();
    bool IsClosed() const { return closed; }

    void RunLuaCode(const std::string& code);
    // The Lua method "Send".
    void Send(const std::string& text);
    void SendMessage(const std::string& text);
    void SendError(const std::string& text);
    void SendPrompt();

    void CreateLuaSide();
    void DestroyLuaSide();

private:
    void StartRead();
    void HandleRead(const boost::system::error_code& error, std::size_t size);
    void ProcessInput();
    // Removes this handler from its server; the caller keeps a reference.
    void Remove();

    CommandServer* server;
    boost::asio::ip::tcp::socket socket;
    LuaPlus::LuaState* scriptState = nullptr;
    LuaPlus::LuaObject luaTable;
    std::array<char, 4096> receiveBuffer{};
    CommandInput input;
    bool closed = false;
};

} // namespace LUA
