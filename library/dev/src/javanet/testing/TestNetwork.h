#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Message.h"

namespace JavaNET {
class Client;
}

namespace NET {
class MessageHandler;
}

namespace JAVANETTEST {

// A reply as a transport hands it on: one entry of that command under the
// correlator, queued on the client's interface for its next Update.
void QueueReply(JavaNET::Client& client, std::uint8_t command, std::uint32_t correlator, const NET::Data& body,
                unsigned int streamId = 0);

// The handler a client has of its own for a command; null where only the
// default one of commands without a handler sits.
NET::MessageHandler* OwnHandler(JavaNET::Client& client, std::uint8_t command);

// An unconnected transport keeps its requests queued: records the request as
// if sent on stream 0 with the client's time-out, so that it can time out.
unsigned int RecordAsSent(JavaNET::Client& client, unsigned int correlator);

// A body from raw bytes.
NET::Data Body(const std::string& bytes);
// A body from hexadecimal ("01 00 00 00", blanks ignored).
NET::Data HexBody(const std::string& hex);
// A string result's reply body of `size` bytes in all (version, length, text):
// 'a's with a 'b' at `mark`, so a shifted or cut text shows. The text goes to `text`.
std::string LongTextReply(std::size_t size, std::size_t mark, std::string& text);

// A reply packet as the network layer hands it to a handler: session header
// with the service code and correlator, one message of the type. Without a
// body (absent) the packet carries no application message at all.
NET::RefCountedMessage Reply(const std::string& serviceCode, std::uint32_t correlator, std::uint8_t type,
                             const std::string& hex);
NET::RefCountedMessage ReplyWithoutMessage(const std::string& serviceCode, std::uint32_t correlator);

// Runs the client's interface until the condition holds; false when the time runs out first.
bool PumpUntil(JavaNET::Client& client, const std::function<bool()>& done, int milliseconds = 5000);

// Starts the network layer once for the test program.
void StartNetwork();

// A first base of fixtures: the network layer replaces the process-wide
// reactor as it starts, so it starts before any member takes that reactor.
struct NetworkStarted
{
    NetworkStarted() { StartNetwork(); }
};

} // namespace JAVANETTEST
