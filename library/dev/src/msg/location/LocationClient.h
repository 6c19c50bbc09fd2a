#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/noncopyable.hpp>

#include "library/dev/src/msg/BaseClient.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/spm/V3d.h"

namespace NET {
class NetworkInterface;
}

namespace LocationService {
namespace EndClient {

// Told when a teleport of the local avatar begins (the city shows it).
class AvatarAnimHandler
{
public:
    virtual ~AvatarAnimHandler() = default;
    virtual void OnTeleportStart() = 0;
};

// The three answers of a teleport; RequestError and RequestTimeout are never called.
class RequestHandler : public MESSAGE::BaseRequestHandler
{
public:
    virtual void HandleLocationGetResponse(unsigned int streamId, std::uint16_t zone, std::uint64_t instanceId) = 0;
    virtual void HandleInstanceServiceIdResponse(const std::string& serviceId) = 0;
    virtual void HandleAvatarPositionResponse(const SPM::V3d& position, const SPM::V3d& orientation) = 0;
};

// Sends each request once and hands each answer on: no correlators, no time-outs.
class Client : private boost::noncopyable
{
public:
    Client();
    virtual ~Client();

    void Initialize(unsigned int streamId, NET::NetworkInterface* networkInterface, RequestHandler* listener);

    void GetAvatarLocation(std::uint32_t avatarId);
    void GetAvatarLocation(std::uint32_t teleportingAvatarId, std::uint32_t destinationAvatarId);
    void GetInstanceServiceId(std::uint16_t zone, std::uint64_t instanceId);
    // Needs both ids of the two-argument GetAvatarLocation.
    void GetAvatarPositionFromServiceId(const std::string& serviceId);
    void GetAvatarPositionFromServiceId(const std::string& serviceId, std::uint32_t avatarId);

    RequestHandler* GetListener() const { return listener; }
    std::uint32_t GetStreamId() const { return streamId; }
    std::weak_ptr<Client> GetHandle() const { return self; }

private:
    template <class T>
    void Send(std::uint8_t command, const T& record, const char* serviceCode);

    NET::NetworkInterface* networkInterface = nullptr;
    std::uint32_t _teleportingAvatarId = 0;
    std::uint32_t _destinationAvatarId = 0;
    std::uint32_t streamId = 0;
    RequestHandler* listener = nullptr;
    std::shared_ptr<Client> self;
};

// Queued; acts only on replies from the stream the client was bound to.
class LocationReplyHandler : public NET::MessageHandler
{
public:
    LocationReplyHandler(NET::NetworkInterface* owner, std::uint8_t filter, Client* client, const char* catalogueName);

protected:
    // The listener when the reply is to be handled (client alive, its stream, a listener).
    RequestHandler* Admit(unsigned int streamId) const;
    void LogFailure(const std::exception& error) const;

    std::weak_ptr<Client> client;
    std::string catalogueName;
};

class LocationGetResponseHandler : public LocationReplyHandler
{
public:
    LocationGetResponseHandler(NET::NetworkInterface* owner, Client* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

class GetInstanceServiceIdResponseHandler : public LocationReplyHandler
{
public:
    GetInstanceServiceIdResponseHandler(NET::NetworkInterface* owner, Client* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

class GetAvatarPositionResponseHandler : public LocationReplyHandler
{
public:
    GetAvatarPositionResponseHandler(NET::NetworkInterface* owner, Client* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

} // namespace EndClient
} // namespace LocationService
