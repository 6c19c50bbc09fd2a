#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "library/dev/src/msg/BaseClient.h"
#include "library/dev/src/msg/RequestMessage.h"
#include "library/dev/src/net/MessageHandler.h"

namespace MESSAGE {

// What a service sends in place of a reply.
class ErrorMessage : public RequestMessage
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        RequestMessage::serialize(ar, version);
        ar & errorCode;
    }

    std::uint32_t errorCode = 0;
};

// "Error during message deserialization: " and the text.
void LogDeserializationError(const std::exception& error);

// Decodes one reply into a T, stops the time-out of the request it answers
// and hands the record on. Queued: runs on the loop thread.
template <class T>
class BaseMessageHandler : public NET::MessageHandler
{
public:
    BaseMessageHandler(NET::NetworkInterface* owner, std::uint8_t filter, BaseClient* client_,
                       std::string catalogueName_)
        : NET::MessageHandler(owner, filter, 0, false)
        , client(client_->GetHandle())
        , catalogueName(std::move(catalogueName_))
    {
    }

    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override
    {
        BaseClient* const target = AdmitReply(client, streamId, catalogueName);
        if (!target)
            return;
        T record;
        try {
            message.Read(record);
            target->RemoveRequestTimer(record.correlator);
            DoHandleMessage(streamId, record);
        } catch (const std::exception& error) {
            LogDeserializationError(error);
        }
    }

    virtual void DoHandleMessage(unsigned int streamId, const T& message) = 0;

    // Null once the client is gone.
    BaseClient* GetClient() const { return client.lock().get(); }

protected:
    std::weak_ptr<BaseClient> client;
    std::string catalogueName;
};

// Reports a client's error replies as RequestError.
class ErrorMessageHandler : public BaseMessageHandler<ErrorMessage>
{
public:
    ErrorMessageHandler(NET::NetworkInterface* owner, std::uint8_t filter, BaseClient* client,
                        BaseRequestHandler* requestHandler);

    void DoHandleMessage(unsigned int streamId, const ErrorMessage& message) override;

    BaseRequestHandler* GetRequestHandler() const { return requestHandler; }

private:
    BaseRequestHandler* requestHandler;
};

} // namespace MESSAGE
