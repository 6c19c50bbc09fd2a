#include "library/dev/src/lua/CommandHandler.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/write.hpp>

#include "library/dev/src/lua/CommandServer.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Log.h"

namespace LUA {

namespace {

const SYS::LoggerPtr commandHandlerLogger = SYS::Log::GetLogger("Quarrow.LUA.Server.CommandHandler");

const char* const kPrompt = "\n> ";

int NotConnected(lua_State* L)
{
    lua_pushliteral(L, "Not connected");
    return lua_error(L);
}

} // namespace

CommandHandler::CommandHandler(CommandServer& owner, boost::asio::io_context& ioService)
    : server(&owner), socket(ioService)
{
}

CommandHandler::~CommandHandler()
{
    Close();
}

void CommandHandler::Connect(LuaPlus::LuaState* state)
{
    scriptState = state;
    // Answers and prompts are separate small writes: do not hold them back.
    boost::system::error_code ignored;
    socket.set_option(boost::asio::ip::tcp::no_delay(true), ignored);
    if (scriptState)
        CreateLuaSide();
    SendPrompt();
    if (!closed)
        StartRead();
}

void CommandHandler::Close()
{
    if (closed)
        return;
    closed = true;
    boost::system::error_code ignored;
    socket.close(ignored);
    if (!scriptState)
        return;
    try {
        DestroyLuaSide();
    } catch (const LuaPlus::LuaException& exception) {
        ReportException(exception);
    }
}

void CommandHandler::Remove()
{
    server->RemoveHandler(this);
}

void CommandHandler::StartRead()
{
    const std::shared_ptr<CommandHandler> self = shared_from_this();
    socket.async_read_some(boost::asio::buffer(receiveBuffer),
                           [self](const boost::system::error_code& error, std::size_t size) {
                               self->HandleRead(error, size);
                           });
}

void CommandHandler::HandleRead(const boost::system::error_code& error, std::size_t size)
{
    if (closed)
        return;
    if (error) {
        Remove();
        return;
    }
    input.Append(receiveBuffer.data(), size);
    ProcessInput();
}

void CommandHandler::ProcessInput()
{
    CommandInput::Item item;
    while (!closed && input.Next(item)) {
        if (item.kind == CommandInput::Item::kMissingMarker)
            SendError(item.text);
        else
            RunLuaCode(item.text);
    }
    if (closed)
        return;
    // The pending input would otherwise grow without bound.
    if (input.GetPendingSize() > kMaxPendingInput) {
        SYS_LOG_WARN(commandHandlerLogger, "CommandHandler", "Dropping client with %u bytes of pending input",
                     static_cast<unsigned>(input.GetPendingSize()));
        Remove();
        return;
    }
    StartRead();
}

void CommandHandler::RunLuaCode(const std::string& code)
{
    SYS_LOG_DEBUG(commandHandlerLogger, "CommandHandler", "Executing code: '%s'", code.c_str());
    if (!scriptState) {
        SendPrompt();
        return;
    }
    lua_State* L = scriptState->GetCState();
    const int top = lua_gettop(L);
    lua_pushcfunction(L, &LuaPlus::DebugTraceback);
    bool answered = false;
    std::string answer;
    if (scriptState->LoadBuffer(code.data(), code.size(), code.c_str()) != 0) {
        const bool hasText = lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER;
        const std::string message = hasText ? lua_tostring(L, -1) : "<undefined error>";
        lua_settop(L, top);
        SendError(message);
    } else {
        luaTable.Push(L);
        if (lua_pcall(L, 1, LUA_MULTRET, top + 1) != 0) {
            const LuaPlus::LuaException exception(scriptState, L, -1);
            lua_settop(L, top);
            SendError(exception.what());
        } else if (lua_gettop(L) > top + 1 && (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER)) {
            std::size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            answer.assign(text, length);
            answered = true;
        }
    }
    lua_settop(L, top);
    if (answered) {
        SYS_LOG_DEBUG(commandHandlerLogger, "CommandHandler", "Returning '%s'", answer.c_str());
        SendMessage(answer);
    }
    SendPrompt();
}

void CommandHandler::Send(const std::string& text)
{
    // Writing may remove this handler; it stays alive until the call ends.
    const std::shared_ptr<CommandHandler> self = shared_from_this();
    SYS_LOG_DEBUG(commandHandlerLogger, "CommandHandler", "Replying with '%s'", text.c_str());
    SendMessage(text);
    SendPrompt();
}

void CommandHandler::SendMessage(const std::string& text)
{
    if (closed)
        return;
    boost::system::error_code error;
    boost::asio::write(socket, boost::asio::buffer(text), error);
    if (error) {
        SYS_LOG_WARN(commandHandlerLogger, "CommandHandler", "Exception writting: %s", error.message().c_str());
        Remove();
    }
}

void CommandHandler::SendError(const std::string& text)
{
    SendMessage(text + "\n");
    ReportError(text);
}

void CommandHandler::SendPrompt()
{
    SendMessage(kPrompt);
}

void CommandHandler::CreateLuaSide()
{
    luaTable.AssignNewTable(scriptState);
    LuaPlus::BindObject(luaTable, this);
    luaTable.RegisterObjectDirect("Send", this, &CommandHandler::Send);
}

void CommandHandler::DestroyLuaSide()
{
    if (!luaTable.IsTable())
        return;
    luaTable.SetMetaTable(LuaPlus::LuaObject(scriptState));
    luaTable.SetNil("__object");
    luaTable.Register("Send", &NotConnected);
}

} // namespace LUA
