/*
 * Runs the client side of a teleport lookup: where an avatar is, which service id serves that zone
 * instance, and where the avatar stands in it. Each request goes through Send, which packs one
 * command for a service code and pushes it onto the stream given to Initialize. The reply handlers
 * registered there check each answer with Admit, decode it and call the listener. The client does
 * not start the next step by itself, so its caller must do that from the answers. The avatar ids
 * stored by the first step are used by the two-id position request.
 */
#include "library/dev/src/msg/location/LocationClient.h"

#include "library/dev/src/msg/ZoneCode.h"
#include "library/dev/src/msg/location/LocLog.h"
#include "library/dev/src/msg/location/LocationMessages.h"
#include "library/dev/src/net/NetworkInterface.h"

namespace LocationService {
namespace EndClient {

// The shared pointer has a deleter that does nothing, so it never frees the client. It exists only
// so that GetHandle can give out weak pointers that expire together with the client.
Client::Client()
    : self(this, [](Client*) {})
{
    SYS_LOG_DEBUG(GetLogger(), "LocationClient", "Client Constructor");
}

// Reply handlers may outlive the client. Dropping the shared pointer makes their weak handles
// expire, and Admit then turns later replies away.
Client::~Client()
{
    self.reset();
}

// Must run before any request, because Send does nothing without an interface. With a null
// interface the other values are still stored but no handler is registered. Each call with an
// interface registers three new handlers.
void Client::Initialize(unsigned int streamId_, NET::NetworkInterface* networkInterface_, RequestHandler* listener_)
{
    SYS_LOG_DEBUG(GetLogger(), "LocationClient", "Client Init... StreamId : %u", streamId_);
    streamId = streamId_;
    networkInterface = networkInterface_;
    listener = listener_;
    if (!networkInterface)
        return;
    networkInterface->AddMessageHandler(new LocationGetResponseHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new GetInstanceServiceIdResponseHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new GetAvatarPositionResponseHandler(networkInterface, this));
}

// Builds a message with one command in the application layer and the target service in the session
// layer. No correlator is set, so a reply cannot be matched to one particular request.
template <class T>
void Client::Send(std::uint8_t command, const T& record, const char* serviceCode)
{
    if (!networkInterface)
        return;
    NET::Data body;
    NET::Serializer::ToData(record, body);
    NET::Message message;
    message.Create();
    message.GetApplicationLayer().AddMessage(command, body);
    message.GetSessionLayer().SetServiceCode(serviceCode);
    networkInterface->PushMessageToStream(streamId, message);
}

// Stores only the destination and leaves _teleportingAvatarId as it was. If no two-id call came
// before, that id is still 0 and the two-id position request is refused.
void Client::GetAvatarLocation(std::uint32_t avatarId)
{
    _destinationAvatarId = avatarId;
    SYS_LOG_DEBUG(GetLogger(), "LocationClient", "GetAvatarLoc command - avatarId %u", avatarId);
    LocationServiceMessages::LocationGetMessage request;
    request.avatarId = avatarId;
    Send(72, request, "LOC");
}

// Only the destination id goes out here. The teleporting id is kept for
// GetAvatarPositionFromServiceId, which sends both.
void Client::GetAvatarLocation(std::uint32_t teleportingAvatarId, std::uint32_t destinationAvatarId)
{
    _teleportingAvatarId = teleportingAvatarId;
    _destinationAvatarId = destinationAvatarId;
    SYS_LOG_DEBUG(GetLogger(), "LocationClient", "GetAvatarLoc command from avatarId %u to avatarId %u",
                  teleportingAvatarId, destinationAvatarId);
    LocationServiceMessages::LocationGetMessage request;
    request.avatarId = destinationAvatarId;
    Send(72, request, "LOC");
}

// Addressed by zone, not by instance: zone 513 (2 * 256 + 1) gives the code 'Z', 1, 2. The
// instance id travels in the body.
void Client::GetInstanceServiceId(std::uint16_t zone, std::uint64_t instanceId)
{
    SYS_LOG_DEBUG(GetLogger(), "LocationClient", "GetInstanceServiceId command. instanceId %llu",
                  static_cast<unsigned long long>(instanceId));
    ZoneMessages::GetInstanceServiceIdMessage request;
    request.instanceId = instanceId;
    Send(185, request, MESSAGE::ZoneCodeFromZoneId(zone).data());
}

namespace {

// Three bytes of the service id, padded with 0 when it is shorter.
std::array<char, 4> InstanceCode(const std::string& serviceId)
{
    std::array<char, 4> code{0, 0, 0, 0};
    // copy() takes at most three characters and adds no terminator, so the fourth byte stays 0.
    // "I42x" becomes "I42", and "Q" becomes 'Q', 0, 0.
    serviceId.copy(code.data(), 3);
    return code;
}

} // namespace

void Client::GetAvatarPositionFromServiceId(const std::string& serviceId)
{
    // 0 stands for an id that was not set, so nothing is sent unless both are known.
    if (_teleportingAvatarId == 0 || _destinationAvatarId == 0) {
        SYS_LOG_ERROR(GetLogger(), "LocationClient", "%s%s%s", "GetAvatarPosition command called and ",
                      " _teleportingAvatarId or", " _destinationAvatarId is null");
        return;
    }
    SYS_LOG_DEBUG(GetLogger(), "LocationClient", "GetAvatarPosition command. from avatarId %u to avatarId %u",
                  _teleportingAvatarId, _destinationAvatarId);
    ZoneMessages::GetAvatarPositionMessage request;
    request.teleportingAvatarId = _teleportingAvatarId;
    request.destinationAvatarId = _destinationAvatarId;
    // The temporary array lives until the end of this statement, so the pointer stays valid for
    // the whole of Send.
    Send(186, request, InstanceCode(serviceId).data());
}

// Uses no stored ids and changes none. The teleporting id goes out as its default 0.
void Client::GetAvatarPositionFromServiceId(const std::string& serviceId, std::uint32_t avatarId)
{
    SYS_LOG_DEBUG(GetLogger(), "LocationClient", "GetAvatarPosition command - avatarId %u", avatarId);
    ZoneMessages::GetAvatarPositionMessage request;
    request.destinationAvatarId = avatarId;
    Send(186, request, InstanceCode(serviceId).data());
}

// Keeps a weak handle instead of the raw pointer, so a reply that comes after the client's end can
// be recognised. The catalogue name is used only in log lines.
LocationReplyHandler::LocationReplyHandler(NET::NetworkInterface* owner, std::uint8_t filter, Client* client_,
                                           const char* catalogueName_)
    : NET::MessageHandler(owner, filter, 0, false)
    , client(client_->GetHandle())
    , catalogueName(catalogueName_)
{
}

// Null means the reply must be dropped. A vanished client is logged at debug level, since it can
// happen in a normal shutdown, and a foreign stream as a warning. A missing listener is not
// logged.
RequestHandler* LocationReplyHandler::Admit(unsigned int streamId) const
{
    const Client* const target = client.lock().get();
    if (!target) {
        SYS_LOG_DEBUG(GetLogger(), "LocationClient", "Dropping %s: its client is gone", catalogueName.c_str());
        return nullptr;
    }
    if (streamId != target->GetStreamId()) {
        SYS_LOG_WARN(GetLogger(), "LocationClient", "Refusing %s from streamId %u: not the service stream",
                     catalogueName.c_str(), streamId);
        return nullptr;
    }
    return target->GetListener();
}

void LocationReplyHandler::LogFailure(const std::exception& error) const
{
    SYS_LOG_ERROR(GetLogger(), "LocationClient", "Exception [%s]", error.what());
}

// Filters on 72, the same number that the request is sent with. The other two pairs, 185 and 186,
// work the same way.
LocationGetResponseHandler::LocationGetResponseHandler(NET::NetworkInterface* owner, Client* client_)
    : LocationReplyHandler(owner, 72, client_, "[Location] Get")
{
}

void LocationGetResponseHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    RequestHandler* const listener = Admit(streamId);
    if (!listener)
        return;
    // The listener is called inside the try block, so a std::exception thrown by it is logged here
    // too, just like a failed read.
    try {
        LocationServiceMessages::LocationGetResponseMessage reply;
        message.Read(reply);
        SYS_LOG_DEBUG(GetLogger(), "LocationClient", "LocGetResponseMessage");
        listener->HandleLocationGetResponse(streamId, reply.zone, reply.instanceId);
    } catch (const std::exception& error) {
        LogFailure(error);
    }
}

GetInstanceServiceIdResponseHandler::GetInstanceServiceIdResponseHandler(NET::NetworkInterface* owner,
                                                                         Client* client_)
    : LocationReplyHandler(owner, 185, client_, "[ZoneManagement] Instance ServiceId request")
{
}

void GetInstanceServiceIdResponseHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    RequestHandler* const listener = Admit(streamId);
    if (!listener)
        return;
    try {
        ZoneMessages::GetInstanceServiceIdResponseMessage reply;
        message.Read(reply);
        // The service id is handed on in full. It is cut to three characters only when a position
        // request is sent to it.
        listener->HandleInstanceServiceIdResponse(reply.serviceId);
    } catch (const std::exception& error) {
        LogFailure(error);
    }
}

GetAvatarPositionResponseHandler::GetAvatarPositionResponseHandler(NET::NetworkInterface* owner, Client* client_)
    : LocationReplyHandler(owner, 186, client_, "[ZoneManagement] Instance's Avatar Position request")
{
}

// Splits the six floats of the record into a position and an orientation vector.
void GetAvatarPositionResponseHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    RequestHandler* const listener = Admit(streamId);
    if (!listener)
        return;
    try {
        ZoneMessages::GetAvatarPositionResponseMessage reply;
        message.Read(reply);
        listener->HandleAvatarPositionResponse(SPM::V3d(reply.positionX, reply.positionY, reply.positionZ),
                                               SPM::V3d(reply.orientationX, reply.orientationY, reply.orientationZ));
    } catch (const std::exception& error) {
        LogFailure(error);
    }
}

} // namespace EndClient
} // namespace LocationService
