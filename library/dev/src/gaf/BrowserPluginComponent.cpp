#include "library/dev/src/gaf/BrowserPluginComponent.h"

#include <boost/thread/lock_guard.hpp>

#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Window.h"
#include "platform/winconst/WinConstants.h"

namespace GAF {

BrowserPluginComponent::BrowserPluginComponent(SYS::Win32::Window* window)
    : GameEngineComponentWithLuaBindings("BrowserPlugin"), window(window)
{
    if (window)
        handlerConnection = window->ConnectMessageHandler(
            [this](unsigned message, unsigned wParam, unsigned lParam, int* result) {
                return WindowMsgHandler(message, wParam, lParam, result);
            });
}

BrowserPluginComponent::~BrowserPluginComponent()
{
    if (!window)
        return;
    // The window emits its messages under its lock: once we hold it, no
    // handler of ours runs any more.
    boost::lock_guard<boost::recursive_mutex> hold(window->GetLock());
    handlerConnection.disconnect();
}

bool BrowserPluginComponent::ReadBlockText(const std::vector<uint8_t>& block, std::string& text)
{
    if (block.size() < 4)
        return false;
    const uint32_t length = static_cast<uint32_t>(block[0]) | static_cast<uint32_t>(block[1]) << 8 |
                            static_cast<uint32_t>(block[2]) << 16 | static_cast<uint32_t>(block[3]) << 24;
    if (length > block.size() - 4)
        return false;
    text.assign(reinterpret_cast<const char*>(block.data()) + 4, length);
    return true;
}

BL::CbkReturnType BrowserPluginComponent::WindowMsgHandler(unsigned message, unsigned, unsigned lParam, int*)
{
    if (message != WIN::WM_COPYDATA)
        return 1;
    uint32_t tag = 0;
    std::vector<uint8_t> block;
    if (!SYS::Win32::GetCopyData(lParam, tag, block) || tag != kLuaTag)
        return 1;
    std::string chunk;
    if (!ReadBlockText(block, chunk)) {
        SYS_LOG_WARN(logger, "BrowserPluginComponent",
                     "Dropped a message from browser plugin: %u bytes, shorter than its length field says",
                     static_cast<unsigned>(block.size()));
        return 0;
    }
    SYS_LOG_DEBUG(logger, "BrowserPluginComponent", "Received Lua from browser plugin: '%s'", chunk.c_str());
    std::lock_guard<std::mutex> hold(lock);
    pending.push_back(chunk);
    return 0;
}

void BrowserPluginComponent::Compute()
{
    std::vector<std::string> chunks;
    {
        std::lock_guard<std::mutex> hold(lock);
        chunks.swap(pending);
    }
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    if (!state)
        return;
    lua_State* const L = state->GetCState();
    for (const std::string& chunk : chunks) {
        if (state->LoadBuffer(chunk.data(), chunk.size(), chunk.c_str()) != 0) {
            const char* const error = lua_tostring(L, -1);
            LUA::ReportError(error ? error : "<undefined error>");
            lua_pop(L, 1);
            continue;
        }
        const LuaPlus::LuaObject function(state, -1);
        lua_pop(L, 1);
        try {
            const LuaPlus::LuaFunction<void> call(function);
            call();
        } catch (const LuaPlus::LuaException& e) {
            LUA::ReportException(e);
        }
    }
}

void BrowserPluginComponent::CallJavaScript(const std::string& text)
{
    SYS_LOG_DEBUG(logger, "BrowserPluginComponent", "Sending JavaScript to browser plugin: '%s'", text.c_str());
    if (window)
        window->SendCopyData(std::vector<uint8_t>(text.begin(), text.end()));
}

void BrowserPluginComponent::RegisterLuaFunctions(LuaPlus::LuaObject& table)
{
    table.RegisterObjectDirect("CallJavaScript", static_cast<BrowserPluginComponent*>(nullptr),
                               &BrowserPluginComponent::CallJavaScript);
}

} // namespace GAF
