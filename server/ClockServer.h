#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/MessageHandler.h"

namespace BriskServer {

// The clock server's answer to one request body: the 40 raw bytes with the
// server receive (offset 8) and send (offset 24) times set to `serverTime`,
// offset 16 cleared; false, and nothing to send, for fewer than 40 bytes.
bool StampClockAnswer(const NET::Data& request, std::uint64_t serverTime, NET::Data& answer);

// Type 38 ("CLK") on the clock listener: answered on the same stream at once,
// so that the receive time is the reading's.
class ClockMessageHandler : public NET::MessageHandler
{
public:
    ClockMessageHandler(NET::NetworkInterface* owner, std::int64_t offset);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;

private:
    std::int64_t offset;
};

} // namespace BriskServer
