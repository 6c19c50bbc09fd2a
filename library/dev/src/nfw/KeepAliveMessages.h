#pragma once

#include <cstdint>
#include <map>

#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/Serializer.h"

namespace NFW {
namespace Common {

class LagManager;

// Keep-alive (16), both ways: the sender's clock, its idle time, the lag it
// estimates for the receiver and, from the server, lags under numeric keys.
class KeepAliveMessage
{
public:
    virtual ~KeepAliveMessage();

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ar & sentDate & idleTime & lagEstimation;
        if (version >= 1)
            ar & lagMap;
    }

    std::uint64_t sentDate = 0;
    std::uint32_t idleTime = 0;
    std::uint16_t lagEstimation = 0;
    std::map<std::uint32_t, std::uint16_t> lagMap;
};

// Stop-keep-alive (130): the version word alone.
class StopKeepAliveMessage
{
public:
    virtual ~StopKeepAliveMessage();
};

// Written as version 1.
NET::Data WriteKeepAlive(const KeepAliveMessage& message);
// Raises NET::Serializer::Exception on a body that does not decode.
void ReadKeepAlive(const NET::Data& body, KeepAliveMessage& message);
void ReadStopKeepAlive(const NET::Data& body, StopKeepAliveMessage& message);

// Queued handlers of 16 and 130 that hand the decoded message to the lag
// manager; a body that does not decode is logged and dropped.
class KeepAliveMessageHandler : public NET::MessageHandler
{
public:
    KeepAliveMessageHandler(NET::NetworkInterface* owner, LagManager* lagManager);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;

private:
    LagManager* lagManager;
};

class StopKeepAliveMessageHandler : public NET::MessageHandler
{
public:
    StopKeepAliveMessageHandler(NET::NetworkInterface* owner, LagManager* lagManager);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;

private:
    LagManager* lagManager;
};

} // namespace Common
} // namespace NFW
