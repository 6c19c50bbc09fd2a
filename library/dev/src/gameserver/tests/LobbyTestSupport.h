#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gameserver/RequestBody.h"
#include "library/dev/src/gameserver/testing/RecordingLobby.h"
#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/NetworkInterface.h"

namespace GSTEST {

inline std::string Bytes(const NET::Data& data)
{
    return std::string(data.GetBytes() ? data.GetBytes() : "", data.GetSize());
}

inline NET::Data DataOf(const std::string& bytes)
{
    return NET::Data(static_cast<unsigned int>(bytes.size()), bytes.data());
}

// A reply body: the version word, then the fields.
template <class... Fields>
std::string Reply(unsigned int version, const Fields&... fields)
{
    return Bytes(GameServer::RequestBody(version, fields...));
}

// The packets sent with that code, in order.
inline std::vector<NETTEST::SentPacket> SentWith(const BoundLobby& lobby, std::uint8_t code)
{
    std::vector<NETTEST::SentPacket> found;
    for (const NETTEST::SentPacket& packet : lobby.Sent())
        if (!packet.messages.empty() && packet.messages[0].first == code)
            found.push_back(packet);
    return found;
}

// A bound lobby whose recorded calls a test takes in turns.
class LobbyRepliesFixture : public ::testing::Test
{
protected:
    using Calls = std::vector<std::string>;
    Calls Take()
    {
        Calls taken;
        taken.swap(lobby.calls);
        return taken;
    }
    BoundLobby lobby;
};

// Each code has its own handler with that queued flag, none run at once.
template <std::size_t N>
void ExpectRegistered(BoundLobby& lobby, const std::pair<int, int> (&table)[N])
{
    for (const auto& entry : table) {
        SCOPED_TRACE(entry.first);
        NET::MessageHandler* const handler = lobby.recording.GetMessageHandler(static_cast<std::uint8_t>(entry.first));
        ASSERT_NE(handler, nullptr);
        ASSERT_NE(handler, lobby.recording.GetDefaultMessageHandler());
        EXPECT_EQ(handler->GetQueueFlag(), entry.second);
        EXPECT_FALSE(handler->GetHandleAtOnce());
    }
}

} // namespace GSTEST
