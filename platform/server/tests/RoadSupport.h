#pragma once

#include <cstdint>

#include "net/ConnectionHandler.h"
#include "net/Network.h"

namespace BriskServerTest {

// The network layer is started before the first interface of a test.
struct NetworkStart
{
    NetworkStart() { NET::Initialize(); }
};

// The connect's end, and the stream's (the interface's close handler hears of
// a stream the server closed).
class Completion : public NET::ConnectionHandler, public NET::CloseHandler
{
public:
    void ConnectionError(std::uint32_t) override {}
    void ConnectionAttemptFailed(std::uint32_t) override {}
    void ConnectionDrop(std::uint32_t) override { dropped = true; }
    void ConnectionComplete(std::uint32_t) override { complete = true; }
    void StreamClosed(std::uint32_t) override { dropped = true; }
    void StreamTimedOut(std::uint32_t) override { dropped = true; }
    bool complete = false;
    bool dropped = false;
};

} // namespace BriskServerTest
