#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gameserver/RequestBody.h"
#include "gameserver/testing/RecordingLobby.h"
#include "net/Data.h"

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

} // namespace GSTEST
