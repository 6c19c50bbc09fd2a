// Whatever a server sends as Start Trial or Trial Is Over: the first byte
// picks the code (even 24, odd 25), the rest is the body, handed to that
// code's handler of a sport client's time-trial client with both Lua
// callbacks in place.
#include <cstddef>
#include <cstdint>
#include <string>

#include <log4cxx/logger.h>

#include "arbor/src/client/SportClient.h"
#include "arbor/src/client/TimeTrialActionHandler.h"
#include "arbor/src/client/TimeTrialClient.h"
#include "arbor/src/client/TrialMessageHandlers.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Message.h"

namespace {

struct Fixture
{
    Fixture()
    {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        client.CreateLuaNetworkTable(lua);
        lua->DoString("local n = GameEngine.Network\n"
                      "function n.OnTrialStart(self, t) last = t.avatarId + t.startDateInMs end\n"
                      "function n.OnTrialOver(self, id) last = id end");
    }

    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    Arbor::Client::SportClient client{"Ski"};
    Arbor::Client::TimeTrialActionHandler handler{&client};
    Arbor::Client::TimeTrialClient timeTrial{&client, &handler};
    Arbor::Client::StartTrialMessageHandler start{nullptr, &timeTrial};
    Arbor::Client::TrialOverMessageHandler over{nullptr, &timeTrial};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture* const fixture = new Fixture;
    if (size < 1)
        return 0;
    const bool isStart = (data[0] & 1) == 0;
    NET::Message packet;
    packet.Create();
    packet.GetApplicationLayer().AddMessage(isStart ? Arbor::Client::kStartTrialMessage
                                                    : Arbor::Client::kTrialOverMessage,
                                            NET::Data(static_cast<std::uint32_t>(size - 1),
                                                      reinterpret_cast<const char*>(data + 1)));
    const NET::RefCountedMessage message(packet, 0);
    if (isStart)
        fixture->start.HandleMessage(1, message);
    else
        fixture->over.HandleMessage(1, message);
    return 0;
}
