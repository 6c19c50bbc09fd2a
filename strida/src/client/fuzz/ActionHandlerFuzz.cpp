// The race bodies come from the match server: every handler entry takes
// arbitrary bytes, refuses what does not decode and never crashes.
#include <cstddef>
#include <cstdint>
#include <exception>

#include <log4cxx/logger.h>

#include "strida/src/client/StridaActionHandler.h"
#include "strida/src/client/StridaNetwork.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Data.h"

namespace {

struct Fixture
{
    Fixture()
    {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        // Unbound: what the scripts send goes nowhere.
        network.CreateLuaNetworkTable(lua);
        lua->DoString("local n = GameEngine.Network\n"
                      "function n:OnPlayerEntry(id, count) end\n"
                      "function n:OnGameStart(date) end\n"
                      "function n:OnPlayerInput(id, time, input, a, b, order) local _ = input .. (a or '') end\n"
                      "function n:OnPlayerEnduranceAction(...) end\n"
                      "function n:OnPlayerMoveAction(id, p) local _ = p[1] + p[2] + p[3] end\n"
                      "function n:OnStartLoading(t) error('scripts may fail') end");
    }

    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    Strida::Network network;
    Strida::ActionHandler handler{network};
};

// What the message dispatch does with a body that does not decode.
template <class Call>
void Dispatch(Call call)
{
    try {
        call();
    } catch (const std::exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture* const fixture = new Fixture;
    const NET::Data body(static_cast<unsigned int>(size), reinterpret_cast<const char*>(data));
    Strida::ActionHandler& handler = fixture->handler;
    if (size > 0) {
        const NET::Data rest(static_cast<unsigned int>(size - 1), reinterpret_cast<const char*>(data + 1));
        Dispatch([&] { handler.HandlePlayerAction(data[0], rest, 1); });
    }
    for (std::uint8_t type = 3; type <= 5; ++type)
        Dispatch([&] { handler.HandlePlayerAction(type, body, 1); });
    Dispatch([&] { handler.HandleGameResult(body, 1); });
    handler.HandleStartLoadGame(body);
    handler.HandlePlayerEntry(size);
    handler.HandleGameStart(1, size);
    fixture->lua->CollectGarbage(LUA_GCCOLLECT);
    return 0;
}
