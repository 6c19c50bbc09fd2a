#pragma once

#include <cstdint>
#include <exception>

#include "library/dev/src/javanet/ReplyReaders.h"
#include "library/dev/src/javanet/RequestManager.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageHandler.h"

namespace JavaNET {

// What both reply frames hold: the service's listener and the client's
// request manager, neither owned. Replies are queued to the loop thread.
template <class Listener>
class ReplyHandlerBase : public NET::MessageHandler
{
public:
    ReplyHandlerBase(NET::NetworkInterface* owner, std::uint8_t command, Listener* listener_,
                     RequestManager* requestManager_)
        : NET::MessageHandler(owner, command, 0, false)
        , listener(listener_)
        , requestManager(requestManager_)
    {
    }

    Listener* GetListener() const { return listener; }
    RequestManager* GetRequestManager() const { return requestManager; }

protected:
    // Settled before decoding: an unreadable reply never times out later.
    // False when the reply is not the listener's to see as a result: never
    // asked for (dropped), or under another command than its request's (the
    // call fails once, through HandleError).
    bool Settle(const NET::RefCountedMessage& message, std::uint32_t& correlator) const
    {
        correlator = message.GetSessionLayer().GetCorrelator();
        const int command = this->GetType();
        const int asked = requestManager->GetCommand(correlator);
        switch (requestManager->AcceptReply(correlator, command)) {
        case RequestManager::ReplyCheck::Expected:
            return true;
        case RequestManager::ReplyCheck::WrongCommand:
            listener->HandleError(correlator, 0, 2, RequestManager::WrongCommandText(command, asked));
            return false;
        case RequestManager::ReplyCheck::Unasked:
            break;
        }
        return false;
    }

    Listener* listener;
    RequestManager* requestManager;
};

// The reply handler of a call with a result: settles the request, decodes
// the result (the default when the packet has no current message) and hands
// it to the listener's operation. A failure of the decoding or of the
// operation reaches the listener as HandleError(c, 0, 2, text); nothing is
// logged, as the listener decides what a failed call means.
template <class Listener, class Result, void (Listener::*Operation)(unsigned int, const Result&)>
class ResultReplyHandler : public ReplyHandlerBase<Listener>
{
public:
    using ReplyHandlerBase<Listener>::ReplyHandlerBase;

    void HandleMessage(unsigned int, const NET::RefCountedMessage& message) override
    {
        std::uint32_t correlator = 0;
        if (!this->Settle(message, correlator))
            return;
        Result result{};
        try {
            message.Read(result);
            (this->listener->*Operation)(correlator, result);
        } catch (const std::exception& error) {
            this->listener->HandleError(correlator, 0, 2, error.what());
        }
    }
};

// The reply handler of a call without a result: its arrival is the answer,
// the body is never opened.
template <class Listener, void (Listener::*Operation)(unsigned int)>
class EmptyReplyHandler : public ReplyHandlerBase<Listener>
{
public:
    using ReplyHandlerBase<Listener>::ReplyHandlerBase;

    void HandleMessage(unsigned int, const NET::RefCountedMessage& message) override
    {
        std::uint32_t correlator = 0;
        if (!this->Settle(message, correlator))
            return;
        try {
            (this->listener->*Operation)(correlator);
        } catch (const std::exception& error) {
            this->listener->HandleError(correlator, 0, 2, error.what());
        }
    }
};

} // namespace JavaNET
