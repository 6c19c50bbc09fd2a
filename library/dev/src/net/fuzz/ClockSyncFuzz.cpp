// Clock-sync answers come from the clock server: the hooks and the sample
// must take any body, stamp only complete ones and never read past the end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <log4cxx/logger.h>

#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Synchronizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static NET::SynchronizerEngine* const engine = [] {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        return new NET::SynchronizerEngine(ACE_INET_Addr(static_cast<u_short>(1), "127.0.0.1"));
    }();
    NET::ClientSyncMessageHandler handler(nullptr, engine);

    const NET::Data body(static_cast<unsigned int>(size), reinterpret_cast<const char*>(data));
    NET::Message packet;
    packet.GetApplicationLayer().AddMessage(38, body);
    handler.OnMessageRead(1, packet);
    handler.OnMessageSend(1, packet);
    // The shared original is never written.
    if (size && std::memcmp(body.GetBytes(), data, size) != 0)
        std::abort();
    const NET::Data& stamped = packet.GetApplicationLayer().GetMessages()[0].second;
    if (stamped.GetSize() != size)
        std::abort();

    const std::size_t before = engine->CountSamples();
    handler.HandleMessage(1, NET::RefCountedMessage(packet, 0));
    handler.HandleMessage(1, NET::RefCountedMessage(packet, 1));
    const bool complete = size >= NET::ClockSyncMessage::kSize;
    if (engine->CountSamples() != before + (complete ? 1 : 0) && before != NET::ClockSyncConstants::kWindowSize)
        std::abort();

    // The same answer unstamped: its four times, and so the ping and the
    // delta the engine keeps or discards, are the input's own.
    NET::Message answer;
    answer.GetApplicationLayer().AddMessage(38, body);
    handler.HandleMessage(1, NET::RefCountedMessage(answer, 0));

    boost::unique_lock<boost::recursive_mutex> lock(engine->GetMutex());
    engine->ComputeDeltaValue();
    engine->GetTimeInMs();
    return 0;
}
