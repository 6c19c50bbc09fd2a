#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "library/dev/src/gaf/GameEngineComponent.h"
#include "library/dev/src/sys/CbkReturnType.h"

namespace SYS { namespace Win32 { class Window; } }

namespace GAF {

// GameEngine.BrowserPlugin: in external-window mode the host page sends Lua
// chunks, which run on the loop thread at the next compute step, and scripts
// send it JavaScript texts. Both travel as WM_COPYDATA blocks: a 32-bit
// little-endian length and the text.
class BrowserPluginComponent : public GameEngineComponentWithLuaBindings
{
public:
    static constexpr uint32_t kLuaTag = 0x4C756100;
    static constexpr uint32_t kJavaScriptTag = 0x4A530000;

    explicit BrowserPluginComponent(SYS::Win32::Window* window);
    ~BrowserPluginComponent() override;

    void Compute() override;
    void RegisterLuaFunctions(LuaPlus::LuaObject& table) override;

    // Window thread: takes the host's chunks (0), passes anything else on (1).
    BL::CbkReturnType WindowMsgHandler(unsigned message, unsigned wParam, unsigned lParam, int* result);
    void CallJavaScript(const std::string& text);

    // The texts of a block: false when it is shorter than its length field says.
    static bool ReadBlockText(const std::vector<uint8_t>& block, std::string& text);

private:
    SYS::Win32::Window* window;
    boost::signals2::connection handlerConnection;
    std::mutex lock;
    std::vector<std::string> pending;
};

} // namespace GAF
