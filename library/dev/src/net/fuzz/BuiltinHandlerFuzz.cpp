// The network layer's own messages arrive from any peer: arbitrary bodies and
// forwarding lists go as types 62, 64, 90, 204, 206 and 207 through the
// receive path of a client interface, at once and from its queue.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <log4cxx/logger.h>

#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/NetLog.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"

namespace {

const std::uint8_t kTypes[] = {62, 64, 90, 204, 206, 207};

NETTEST::RecordingClientInterface& Interface()
{
    static NETTEST::RecordingClientInterface* const owner = [] {
        NET::GetLogger()->setLevel(log4cxx::Level::getOff());
        return new NETTEST::RecordingClientInterface();
    }();
    return *owner;
}

std::uint32_t Word(const std::uint8_t* bytes)
{
    std::uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

} // namespace

// Byte 0: the type; byte 1 and 2: the forwarding entries (count, little-endian,
// at most what follows); then the entries; the rest is the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3 || size > 1 << 16)
        return 0;
    const std::uint8_t type = kTypes[data[0] % sizeof kTypes];
    std::size_t entries = data[1] | data[2] << 8;
    std::size_t at = 3;
    entries = std::min(entries, (size - at) / 4);

    NET::Message packet;
    for (std::size_t i = 0; i < entries; ++i, at += 4)
        packet.GetSessionLayer().AddEntry(Word(data + at));
    const std::vector<std::uint32_t> sentEntries = packet.GetSessionLayer().GetEntries();
    packet.GetApplicationLayer().AddMessage(
        type, NET::Data(static_cast<unsigned int>(size - at), reinterpret_cast<const char*>(data + at)));

    NETTEST::RecordingClientInterface& owner = Interface();
    owner.ClearSent();
    const ACE_INET_Addr from = NETTEST::LoopbackAddress(static_cast<std::uint16_t>(1000 + data[0]));
    owner.Inject(1 + data[0] % 4, from, packet);
    owner.HandleQueuedMessages();

    const auto sent = owner.GetSent();
    if (type == 204) {
        // One answer, retracing the last hop only.
        if (sent.size() != 1 || sent[0].messages.size() != 1 || sent[0].messages[0].first != 205)
            __builtin_trap();
        if (!sentEntries.empty() && sent[0].entries != std::vector<std::uint32_t>{sentEntries.back()})
            __builtin_trap();
        if (packet.GetSessionLayer().GetEntryCount() + (sentEntries.empty() ? 0 : 1) != sentEntries.size())
            __builtin_trap();
    }
    if (type == 206 && (sent.size() != 1 || sent[0].messages[0].first != 207
                        || sent[0].messages[0].second.size() != size - at))
        __builtin_trap();
    return 0;
}
