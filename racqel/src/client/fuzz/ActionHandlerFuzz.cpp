// The tennis bodies come from the match server: every handler entry takes
// arbitrary bytes, refuses what does not decode and never crashes.
#include <cstddef>
#include <cstdint>

#include <log4cxx/logger.h>

#include "racqel/src/client/ActionHandler.h"
#include "racqel/src/client/Match.h"
#include "racqel/src/client/Network.h"
#include "library/dev/src/hsm/Dictionary.h"
#include "library/dev/src/hsm/EventDefManager.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Data.h"

namespace {

// Feeds arbitrary bytes to the tennis action handler's entries. One Fixture is built on the first
// input and kept for the life of the process: it wires an event manager, the network table, a
// match and the handler to one Lua state, and defines the script functions the network calls. Each
// input then goes through the handler as player actions, a game result, a load start and an
// in-game status, and the Lua garbage is collected last. What one input changes in the match or
// the Lua state is still there for the next.
struct Fixture
{
    Fixture()
    {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        HSM::Dictionary::GetInstance()->Clear();
        HSM::Dictionary::GetInstance()->SetVersion(1);
        manager.RegisterEventDef("Serve", {{"power", HSM::kNumberType, {}}, {"who", HSM::kAvatarIdType, {}}}, 0,
                                 false, false);
        manager.RegisterEventDef("Say", {{"text", HSM::kStringType, {}}}, 0, false, false);
        HSM::Dictionary::GetInstance()->AddName("Referee");
        // Unbound: what the scripts send goes nowhere.
        network.CreateLuaNetworkTable(lua);
        network.SetMatchSource([this] { return &match; });
        // HandleAvatarEvent raises on purpose, so a script error has to come back through the
        // handler without ending the run.
        lua->DoString("local n = GameEngine.Network\n"
                      "function n:OnPlayerEntry(id) end\n"
                      "function n:OnMatchResult(r) end\n"
                      "function n:OnStartLoading(s) end\n"
                      "function n:OnIngameStatus(s) end\n"
                      "function n:HandleRefereeEvent(e) local _ = e:GetName() end\n"
                      "function n:HandleAvatarEvent(e) error('scripts may fail') end");
    }

    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    // The order of these members matters: network takes the manager's address and handler is built
    // from network.
    HSM::EventDefManager manager{nullptr};
    Racqel::Network network{&manager};
    Racqel::ActionHandler handler{network};
    Racqel::Match match;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture* const fixture = new Fixture;
    const NET::Data body(static_cast<unsigned int>(size), reinterpret_cast<const char*>(data));
    Racqel::ActionHandler& handler = fixture->handler;
    // The first byte picks the action and the rest is its body: bytes 6, 65, 66 give action 6 with
    // a two-byte body. An empty input has no first byte to read.
    if (size > 0)
        handler.HandlePlayerAction(data[0], NET::Data(static_cast<unsigned int>(size - 1), reinterpret_cast<const char*>(data + 1)), 1);
    // Actions 6 and 7 also get the whole input, so every input reaches them whatever its first
    // byte.
    handler.HandlePlayerAction(6, body, 1);
    handler.HandlePlayerAction(7, body, 1);
    handler.HandleGameResult(body, 1);
    handler.HandleStartLoadGame(body);
    handler.HandleIngameStatus(body);
    fixture->lua->CollectGarbage(LUA_GCCOLLECT);
    return 0;
}
