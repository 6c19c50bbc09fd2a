#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "library/dev/src/net/ClientServerNetworkInterface.h"
#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Message.h"

namespace P2PTEST {

// A golden body of tests/data.
inline std::string ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(LUMEN_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string BytesOf(const NET::Data& data)
{
    return std::string(data.GetBytes(), data.GetSize());
}

// A received packet of one entry with those body bytes.
inline NET::RefCountedMessage Received(std::uint8_t type, const std::string& body)
{
    NET::Message message;
    message.Create();
    message.GetApplicationLayer().AddMessage(type, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
    return NET::RefCountedMessage(message, 0);
}

// The main connection without sockets: what is sent is kept.
class RecordingServerInterface : public NET::ClientServerNetworkInterface
{
public:
    using NET::ClientServerNetworkInterface::ClientServerNetworkInterface;

    void PushMessageToStream(std::uint32_t streamId, NET::Message& message) override
    {
        sent.emplace_back(streamId, message);
    }

    using NET::ClientServerNetworkInterface::CloseConnection;
    void CloseConnection(std::uint32_t streamId, bool) override { closed.push_back(streamId); }

    // Type of the first entry of each message sent on that stream.
    std::vector<std::uint8_t> TypesSentOn(std::uint32_t streamId) const
    {
        std::vector<std::uint8_t> types;
        for (const auto& one : sent) {
            if (one.first == streamId && !one.second.GetApplicationLayer().GetMessages().empty())
                types.push_back(one.second.GetApplicationLayer().GetMessages().front().first);
        }
        return types;
    }

    std::vector<std::pair<std::uint32_t, NET::Message>> sent;
    std::vector<std::uint32_t> closed;
};

} // namespace P2PTEST
