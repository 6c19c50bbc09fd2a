/*
 * Encodes and decodes the two keep-alive messages and passes received ones to the lag manager.
 * Each body starts with a version word, which decides the fields that are read after it. The
 * handlers take the body from the message entry, decode it into a local message and call the lag
 * manager with the stream id.
 */
#include "library/dev/src/nfw/KeepAliveMessages.h"

#include <cinttypes>

#include "library/dev/src/net/Message.h"
#include "library/dev/src/nfw/LagManager.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "library/dev/src/nfw/NFWLog.h"

namespace NFW {
namespace Common {

namespace {

const unsigned int kKeepAliveVersion = 1;

// "Exception[10][Read Failed: U16]": the type in hexadecimal.
void LogKeepAliveException(std::uint8_t type, const std::exception& exception)
{
    // The one-byte type is widened to match %x; type 130 prints as 82.
    SYS_LOG_ERROR(GetLogger(), "KeepAliveMessages", "Exception[%x][%s]", static_cast<unsigned int>(type),
                  exception.what());
}

} // namespace

KeepAliveMessage::~KeepAliveMessage() = default;
StopKeepAliveMessage::~StopKeepAliveMessage() = default;

NET::Data WriteKeepAlive(const KeepAliveMessage& message)
{
    NET::Serializer::OArchive ar;
    NET::Serializer::WriteVersion(kKeepAliveVersion, ar);
    // One serialize serves both directions and so is not const; writing to an output archive only
    // reads the fields, which makes the cast harmless.
    const_cast<KeepAliveMessage&>(message).serialize(ar, kKeepAliveVersion);
    return NET::Serializer::GetData(ar);
}

void ReadKeepAlive(const NET::Data& body, KeepAliveMessage& message)
{
    NET::Serializer::IArchive ar(AlignedBody(body));
    NET::Serializer::ReadVersion(ar);
    // A version 0 body carries no lag map, so entries left in a reused message would otherwise
    // look received.
    message.lagMap.clear();
    message.serialize(ar, ar.version);
}

void ReadStopKeepAlive(const NET::Data& body, StopKeepAliveMessage&)
{
    NET::Serializer::IArchive ar(AlignedBody(body));
    NET::Serializer::ReadVersion(ar);
}

// The lag manager is not owned and must outlive the handler's registration.
KeepAliveMessageHandler::KeepAliveMessageHandler(NET::NetworkInterface* owner, LagManager* lagManager)
    : NET::MessageHandler(owner, Client::kKeepAliveMessage, false)
    , lagManager(lagManager)
{
}

void KeepAliveMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    const NET::ApplicationLayer::Entry* const entry = message.GetEntry();
    if (!entry)
        return;
    try {
        KeepAliveMessage keepAlive;
        ReadKeepAlive(entry->second, keepAlive);
        // Inside the try, so an exception derived from std::exception and thrown by the lag
        // manager is also logged here and goes no further.
        lagManager->HandleKeepAliveMessage(streamId, keepAlive);
    } catch (const std::exception& exception) {
        LogKeepAliveException(GetType(), exception);
    }
}

StopKeepAliveMessageHandler::StopKeepAliveMessageHandler(NET::NetworkInterface* owner, LagManager* lagManager)
    : NET::MessageHandler(owner, Client::kStopKeepAliveMessage, false)
    , lagManager(lagManager)
{
}

void StopKeepAliveMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    const NET::ApplicationLayer::Entry* const entry = message.GetEntry();
    if (!entry)
        return;
    try {
        StopKeepAliveMessage stop;
        // Reading the version is the whole decoding; the stop message itself has no fields to
        // fill.
        ReadStopKeepAlive(entry->second, stop);
        lagManager->HandleStopKeepAliveMessage(streamId, stop);
    } catch (const std::exception& exception) {
        LogKeepAliveException(GetType(), exception);
    }
}

} // namespace Common
} // namespace NFW
