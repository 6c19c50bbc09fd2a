#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include <ace/Recursive_Thread_Mutex.h>

#include "net/Message.h"
#include "net/Timer.h"

namespace NET {

class NetworkInterface;

// Told by the retransmitter what became of a reliable request.
class RetransmissionListener
{
public:
    virtual ~RetransmissionListener() = default;
    virtual void MessageResent(std::uint32_t correlator) = 0;
    virtual void MessageGivenUp(std::uint32_t correlator) = 0;
};

// Keeps reliable requests under their correlators until acknowledged and
// sends them again, from its timer, once older than the resend delay.
class Retransmitter : public Timer
{
public:
    // The listener is owned; it may be null.
    Retransmitter(NetworkInterface* owner, RetransmissionListener* listener, std::uint32_t resendDelay,
                  std::uint32_t retryLimit);
    ~Retransmitter() override;

    void SetListener(RetransmissionListener* listener);
    // Under the session correlator, sent now.
    void StoreMsg(std::uint32_t streamId, const Message& message);
    void AcknowledgeMsgReception(std::uint32_t correlator);
    std::size_t CountMessages() const;
    void HandleScheduledEvent(std::uint32_t timerId) override;

    std::uint32_t resendDelay;
    std::uint32_t retryLimit;

private:
    struct Entry
    {
        std::uint32_t streamId;
        Message message;
        std::uint32_t tries;
        std::uint64_t sendDate;
    };

    NetworkInterface* owner;
    std::unique_ptr<RetransmissionListener> listener;
    mutable ACE_Recursive_Thread_Mutex mutex;
    std::map<std::uint32_t, Entry> messages;
};

// The receiving side of reliable requests: which correlators are in
// treatment on a stream, and the answers already sent.
class RetransmittableMsgQueue
{
public:
    explicit RetransmittableMsgQueue(NetworkInterface* owner);

    // True for a new request (now in treatment); false for a repetition,
    // which is answered again once an answer was stored.
    bool FilterRequest(std::uint32_t streamId, const Message& message);
    // The answer sent for its correlator.
    void StoreResponseMsg(std::uint32_t streamId, Message& message);
    void ForgetStream(std::uint32_t streamId);
    std::size_t CountRequests() const;

private:
    NetworkInterface* owner;
    mutable ACE_Recursive_Thread_Mutex mutex;
    // (stream, correlator) to the answer, not created while in treatment.
    std::map<std::pair<std::uint32_t, std::uint32_t>, Message> requests;
};

} // namespace NET
