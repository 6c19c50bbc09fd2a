#pragma once

#include <cstdint>

#include "library/dev/src/net/MessageHandler.h"

namespace NET {
class NetworkInterface;
}

namespace Quillon {

// The partner airline's flight messages on the main connection, handed to
// the cabin scripts (global table "Cabin").
class AerolisClient
{
public:
    enum MessageCode : std::uint8_t
    {
        kFlightInfoMessage = 9,
        kStartFlightMessage = 11,
        kFlightFinishedMessage = 14,
    };

    // Installs one handler of each message on the interface.
    explicit AerolisClient(NET::NetworkInterface* networkInterface);
    // Removes the handlers it installed that are still there.
    virtual ~AerolisClient();
    AerolisClient(const AerolisClient&) = delete;
    AerolisClient& operator=(const AerolisClient&) = delete;

    NET::NetworkInterface* GetNetworkInterface() const { return networkInterface; }

private:
    NET::NetworkInterface* networkInterface;
};

// Base of the three: queued, handled on the loop thread. A body that does not
// decode, or any other failure, is logged "Exception [...]" and the message
// dropped; nothing is called then.
class FlightMessageHandler : public NET::MessageHandler
{
public:
    FlightMessageHandler(NET::NetworkInterface* owner, std::uint8_t code, const AerolisClient* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;

    const AerolisClient* GetClient() const { return client; }

protected:
    // Decodes the body (null without one) and calls the cabin scripts.
    virtual void Process(const NET::Data* body) = 0;

private:
    const AerolisClient* client;
};

// 9: Cabin.Server_OnFlightInfo(U32, U64, U32).
class FlightInfoMessageHandler : public FlightMessageHandler
{
public:
    FlightInfoMessageHandler(NET::NetworkInterface* owner, const AerolisClient* client);

protected:
    void Process(const NET::Data* body) override;
};

// 11: Cabin.Server_OnStartFlight(U64).
class StartFlightMessageHandler : public FlightMessageHandler
{
public:
    StartFlightMessageHandler(NET::NetworkInterface* owner, const AerolisClient* client);

protected:
    void Process(const NET::Data* body) override;
};

// 14: Cabin.Server_OnStopFlight(), whatever the body holds.
class FlightFinishedMessageHandler : public FlightMessageHandler
{
public:
    FlightFinishedMessageHandler(NET::NetworkInterface* owner, const AerolisClient* client);

protected:
    void Process(const NET::Data* body) override;
};

} // namespace Quillon
