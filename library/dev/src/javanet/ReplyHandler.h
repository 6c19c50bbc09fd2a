#pragma once

#include <cstdint>
#include <exception>

#include "javanet/ReplyReaders.h"
#include "javanet/RequestManager.h"
#include "net/Message.h"
#include "net/MessageHandler.h"

namespace JavaNET {

// The reply handler of a call with a result: settles the request, decodes
// the result (the default when the packet has no current message) and hands
// it to the listener's operation. A failure of the decoding or of the
// operation reaches the listener as HandleError(c, 0, 2, text); nothing is
// logged, as the listener decides what a failed call means.
template <class Listener, class Result, void (Listener::*Operation)(unsigned int, const Result&)>
class ResultReplyHandler : public NET::MessageHandler
{
public:
    ResultReplyHandler(NET::NetworkInterface* owner, std::uint8_t command, Listener* listener_,
                       RequestManager* requestManager_)
        : NET::MessageHandler(owner, command, 0, false)
        , listener(listener_)
        , requestManager(requestManager_)
    {
    }

    void HandleMessage(unsigned int, const NET::RefCountedMessage& message) override
    {
        const std::uint32_t correlator = message.GetSessionLayer().GetCorrelator();
        // Settled before decoding: an unreadable reply never times out later.
        requestManager->RegisterResponse(correlator);
        Result result{};
        try {
            message.Read(result);
            (listener->*Operation)(correlator, result);
        } catch (const std::exception& error) {
            listener->HandleError(correlator, 0, 2, error.what());
        }
    }

    Listener* GetListener() const { return listener; }
    RequestManager* GetRequestManager() const { return requestManager; }

private:
    Listener* listener;
    RequestManager* requestManager;
};

// The reply handler of a call without a result: its arrival is the answer,
// the body is never opened.
template <class Listener, void (Listener::*Operation)(unsigned int)>
class EmptyReplyHandler : public NET::MessageHandler
{
public:
    EmptyReplyHandler(NET::NetworkInterface* owner, std::uint8_t command, Listener* listener_,
                      RequestManager* requestManager_)
        : NET::MessageHandler(owner, command, 0, false)
        , listener(listener_)
        , requestManager(requestManager_)
    {
    }

    void HandleMessage(unsigned int, const NET::RefCountedMessage& message) override
    {
        const std::uint32_t correlator = message.GetSessionLayer().GetCorrelator();
        requestManager->RegisterResponse(correlator);
        try {
            (listener->*Operation)(correlator);
        } catch (const std::exception& error) {
            listener->HandleError(correlator, 0, 2, error.what());
        }
    }

    Listener* GetListener() const { return listener; }
    RequestManager* GetRequestManager() const { return requestManager; }

private:
    Listener* listener;
    RequestManager* requestManager;
};

} // namespace JavaNET
