#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/net/MessageHandler.h"

namespace JavaNET {

class RequestManager;
class ResponseHandler;

// The back end's error reply of a service: version, category, code, text.
struct ErrorReply
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & category;
        ar & code;
        ar & message;
    }

    std::int32_t category = 0;
    std::int32_t code = 0;
    std::string message;
};

// Command 255 of every service: decodes the error, settles the request and
// tells the listener. A body that does not decode is logged and nothing is
// called; the request then ends by its time-out.
class ErrorMessageHandler : public NET::MessageHandler
{
public:
    static constexpr std::uint8_t kErrorCommand = 255;

    ErrorMessageHandler(NET::NetworkInterface* owner, ResponseHandler* listener, RequestManager* requestManager);

    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;

    ResponseHandler* GetListener() const { return listener; }
    RequestManager* GetRequestManager() const { return requestManager; }

private:
    ResponseHandler* listener;
    RequestManager* requestManager;
};

// Every command of a service that has no handler of its own (the client's
// default handler): a reply to a request in flight fails that call once,
// through HandleError(c, 0, 2, text), with a logged reason, instead of being
// dropped and leaving the call to its time-out. Unasked replies are dropped.
class UnhandledReplyHandler : public NET::MessageHandler
{
public:
    UnhandledReplyHandler(NET::NetworkInterface* owner, ResponseHandler* listener, RequestManager* requestManager);

    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;

private:
    ResponseHandler* listener;
    RequestManager* requestManager;
};

} // namespace JavaNET
