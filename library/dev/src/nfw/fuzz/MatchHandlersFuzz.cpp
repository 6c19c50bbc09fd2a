// Whatever a match server sends to a bound client: the first byte picks one
// of the sixteen handled codes, the second sets the client's state (entered
// or spectator, ready, idle time asked), the rest is the body, handed through
// the interface's receive path to the client's handlers with a recording
// action handler and the Lua table in place.
#include <cstddef>
#include <cstdint>
#include <string>

#include <log4cxx/logger.h>

#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/nfw/ActionHandler.h"
#include "library/dev/src/nfw/testing/BoundClient.h"
#include "library/dev/src/sys/Option.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

const std::uint8_t kCodes[] = {5, 16, 21, 33, 58, 65, 69, 83, 128, 130, 208, 212, 217, 219, 220, 230};

struct Counting : NFW::Client::ActionHandler
{
    void HandlePlayerAction(NFW::Common::ActionBase::Type, const NET::Data& body, std::uint32_t) override
    {
        bytes += body.GetSize();
    }
    void HandleGameResult(const NET::Data& body, std::uint32_t) override { bytes += body.GetSize(); }
    void HandleStartLoadGame(const NET::Data& body) override { bytes += body.GetSize(); }
    std::uint32_t GetIdleTime() override { return 17; }
    std::size_t bytes = 0;
};

struct Fixture
{
    Fixture()
    {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        NET::Initialize();
        options.Load(dir.WriteFile("lag.cfg", "[LagManager]\nMaxAuthorizedPing = 200\nSamplesRequired = 3\n"));
        lua->DoString("GameEngine = { Network = { OnPlayerExit = function(self, t) last = t._avatarId end } }");
    }
    ~Fixture() { LuaPlus::LuaState::Destroy(lua); }

    TST::TempDir dir;
    SYS_Option options;
    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture* const fixture = new Fixture;
    if (size < 2)
        return 0;
    const std::uint8_t code = kCodes[data[0] % sizeof kCodes];
    const std::uint8_t flags = data[1];
    {
        NFWTEST::BoundClient client;
        client.Initialize(nullptr, 3, fixture->lua, fixture->options);
        client.SetActionHandler(new Counting);
        if (flags & 1)
            client.SendSpectatorEntry();
        else if (flags & 2)
            client.SendEntry();
        if (flags & 4)
            client.SendReady();
        client.GetLagManager().SetUseIdleTime((flags & 8) != 0);
        client.Receive(code, std::string(reinterpret_cast<const char*>(data + 2), size - 2));
        client.ProcessNetwork();
    }
    fixture->lua->CollectGarbage(LUA_GCCOLLECT);
    return 0;
}
