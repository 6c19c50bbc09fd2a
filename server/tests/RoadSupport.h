#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/Network.h"

namespace BriskServerTest {

// Every shipped sport opens rooms: a copy of the shipped data in `folder`
// whose lobby gives basketball no start-load writer, for the refusals of a
// closed sport. Answers the copy's path.
inline std::string DataWithBasketClosed(const std::string& folder)
{
    namespace fs = std::filesystem;
    const fs::path copy = fs::path(folder) / "closed-data";
    fs::copy(BRISK_SERVER_DATA_DIR, copy, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::ifstream in(copy / "lobby.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::string writer = ", \"writer\": \"basket\"";
    const std::size_t at = text.find(writer);
    if (at != std::string::npos)
        text.erase(at, writer.size());
    std::ofstream(copy / "lobby.json", std::ios::trunc) << text;
    return copy.string();
}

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

// Runs the pump until the condition holds; false when the time is up first.
inline bool PumpUntil(const std::function<void()>& pump, const std::function<bool()>& condition, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        pump();
    }
    return true;
}

// The same over a test's client programs, each pumped in turn.
template <typename Clients>
bool PumpEachUntil(const Clients& clients, const std::function<bool()>& condition, int milliseconds)
{
    return PumpUntil([&clients] { for (const auto& client : clients) client->Pump(); }, condition, milliseconds);
}

// Whether a client's recorded calls hold this one.
inline bool Holds(const std::vector<std::string>& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

} // namespace BriskServerTest
