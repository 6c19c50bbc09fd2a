#pragma once

#include <cstdint>
#include <string>

#include "net/Data.h"

namespace JavaNET {
class Client;
}

namespace JAVANETTEST {

// A reply as a transport hands it on: one entry of that command under the
// correlator, queued on the client's interface for its next Update.
void QueueReply(JavaNET::Client& client, std::uint8_t command, std::uint32_t correlator, const NET::Data& body,
                unsigned int streamId = 0);

// A body from raw bytes.
NET::Data Body(const std::string& bytes);

// Starts the network layer once for the test program.
void StartNetwork();

// A first base of fixtures: the network layer replaces the process-wide
// reactor as it starts, so it starts before any member takes that reactor.
struct NetworkStarted
{
    NetworkStarted() { StartNetwork(); }
};

} // namespace JAVANETTEST
