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

// A client stream's connect: whether it completed.
class Connection : public NET::ConnectionHandler, public NET::CloseHandler
{
public:
    void ConnectionError(std::uint32_t) override {}
    void ConnectionAttemptFailed(std::uint32_t) override {}
    void ConnectionDrop(std::uint32_t) override {}
    void ConnectionComplete(std::uint32_t) override { complete = true; }
    void StreamClosed(std::uint32_t) override {}
    void StreamTimedOut(std::uint32_t) override {}
    bool complete = false;
};

} // namespace BriskServerTest
