// What scripts can hand the online hub: every function of "Client", its
// member tables and "GameEngine.Network", as the hub registers them, called
// with arguments from the bytes (hostile numbers, strings, other objects'
// tables and userdata as self and as arguments, released objects, re-entry).
#include <cstddef>
#include <cstdint>

#include <log4cxx/logger.h>

#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/lua/testing/ScriptApiDriver.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/sys/SystemInit.h"

namespace {

LUATEST::ScriptApiDriver* driver = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SYS::Initialize();
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    NET::Initialize();
    LuaPlus::LuaState* const state = LUA::CreateGlobalState();
    OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::GetInstance();
    hub->RegisterLuaObjects(state);
    driver = new LUATEST::ScriptApiDriver(state, {"Client", "GameEngine"});
    LUATEST::ListWhenAsked(*driver);
    LUATEST::WriteSeedsWhenAsked(*driver);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    driver->Run(data, size);
    return 0;
}
