// Whatever the main connection brings the city's embedded services: the
// first byte picks the message (training 97, 98, 102, 217, 220, flights 9,
// 11, 14), the rest is its body, injected on an interface without sockets
// with the training and cabin scripts' tables in place.
#include <cstddef>
#include <cstdint>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "arbor/src/quillon/AerolisClient.h"
#include "arbor/src/training/Client.h"

namespace {

const std::uint8_t kCodes[] = {97, 98, 102, 217, 220, 9, 11, 14};

struct Fixture
{
    Fixture()
    {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        LuaPlus::LuaState* const lua = LUA::CreateGlobalState();
        training.SetLuaState(lua);
        training.Connect(network, 3);
        training.RegisterLua(lua->GetGlobals());
        lua->DoString("Training.Client = {}\n"
                      "function Training.Client.StartMachine(self, id, code, text, a, b) last = id end\n"
                      "function Training.Client.ReceiveResults(self, id, one, two) last = one .. two end\n"
                      "Training.Engine = {}\n"
                      "function Training.Engine.OnRewardsReceived(self, t) last = #t.RegularItems end\n"
                      "Training.HighScore = {}\n"
                      "Cabin = {}\n"
                      "function Cabin.Server_OnFlightInfo(a, b, c) last = a + b + c end\n"
                      "function Cabin.Server_OnStartFlight(a) last = a end\n"
                      "function Cabin.Server_OnStopFlight() last = 0 end\n");
    }

    NETTEST::RecordingClientInterface network;
    training::client::Client training;
    Quillon::AerolisClient flights{&network};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture* const fixture = new Fixture;
    if (size < 1)
        return 0;
    const std::uint8_t code = kCodes[data[0] % sizeof(kCodes)];
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    fixture->network.Inject(3, NETTEST::LoopbackAddress(4000), code, body);
    fixture->network.HandleQueuedMessages();
    return 0;
}
