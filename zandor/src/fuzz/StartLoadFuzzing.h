#pragma once

// A sport's start-load body comes from the match host: decoded, then made
// into its Lua form; a damaged body is refused and never crashes. Each sport's
// target runs this over its own network and handler.
#include <cstddef>
#include <cstdint>
#include <exception>

#include <log4cxx/logger.h>

#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Data.h"
#include "zandor/src/ActionHandler.h"

namespace ZandorFuzz {

template <class Network, class Handler>
struct StartLoadFixture
{
    StartLoadFixture()
    {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        network.CreateLuaNetworkTable(lua);
        lua->DoString("function GameEngine.Network:StartLoadingOnline(t) local _ = t.gameOptions.gameType end");
    }

    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    Network network;
    Handler handler;
};

template <class Network, class Handler>
int RunStartLoad(const std::uint8_t* data, std::size_t size)
{
    static auto* const fixture = new StartLoadFixture<Network, Handler>;
    const NET::Data body(static_cast<unsigned int>(size), reinterpret_cast<const char*>(data));
    auto& actions = static_cast<Zandor::ActionHandler&>(*fixture->network.GetActionHandler());
    try {
        fixture->handler.Handle(actions, body);
    } catch (const std::exception&) {
        // The action handler logs and drops it.
    }
    fixture->lua->CollectGarbage(LUA_GCCOLLECT);
    return 0;
}

} // namespace ZandorFuzz
