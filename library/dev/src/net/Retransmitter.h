#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Timer.h"

namespace NET {

class NetworkInterface;

// Told by the retransmitter what became of a reliable request.
class RetransmissionListener
{
public:
    virtual ~RetransmissionListener() = default;
    virtual void OnRetry(std::uint32_t correlator) = 0;
    virtual void OnError(std::uint32_t correlator) = 0;
};

// Keeps a copy of each reliable request under its correlator until it is
// answered, and sends it again from its timer once older than the resend
// delay, giving up after maxTries sendings.
class Retransmitter : public Timer
{
public:
    // The listener is not owned (the interface owns it); it may be null.
    Retransmitter(NetworkInterface* owner, RetransmissionListener* listener, std::uint32_t resendDelay,
                  std::uint32_t maxTries);
    ~Retransmitter() override;

    void SetListener(RetransmissionListener* listener);
    // A request just sent, under its session correlator.
    void StoreMsg(unsigned int streamId, const Message& message);
    // Only the entry of that stream is forgotten: correlators of different
    // peers count from 1 each and meet.
    void AcknowledgeMsgReception(unsigned int streamId, unsigned int correlator);
    // The periodic check.
    void HandleScheduledEvent(std::uint32_t timerId) override;
    std::size_t CountMessages() const;

    std::uint32_t resendDelay;
    std::uint32_t maxTries;

private:
    struct Entry
    {
        std::uint32_t streamId;
        std::uint64_t sendTime;
        std::uint32_t tries;
        Message message;
    };
    using ByTime = std::multimap<std::uint64_t, Entry>;

    void NotifyRetry(unsigned int correlator, unsigned int streamId);
    void NotifyError(unsigned int correlator);

    NetworkInterface* owner;
    RetransmissionListener* listener;
    ByTime byTime;
    std::map<std::uint32_t, ByTime::iterator> byCorrelator;
    mutable std::mutex mutex;
};

// The receiving side of reliable requests: per stream, the correlators in
// treatment and the answers already sent (at most `limit` of each), so that
// a repeated request is dropped or answered again rather than acted on twice.
// No lock of its own: every caller holds the interface lock.
class RetransmittableMsgQueue
{
public:
    explicit RetransmittableMsgQueue(NetworkInterface* owner);
    virtual ~RetransmittableMsgQueue();

    // True lets a new request through; false for a repeat.
    bool FilterRequest(unsigned int streamId, const Message& packet);
    // The answer sent for its correlator.
    void StoreResponseMsg(unsigned int streamId, const Message& answer);
    void RemoveStream(unsigned int streamId);

    void AddCorrelatorInfo(unsigned int streamId, unsigned int correlator);
    void HandleMsgInTreatment(unsigned int streamId, const Message& packet);
    void HandleMsgAlreadySent(unsigned int streamId, const Message& storedAnswer);

    std::size_t CountInTreatment(unsigned int streamId) const { return inTreatment.count(streamId); }
    std::size_t CountAnswers(unsigned int streamId) const { return answers.count(streamId); }

private:
    NetworkInterface* owner;
    std::uint32_t limit = 50;
    std::multimap<std::uint32_t, std::uint32_t> inTreatment;
    std::multimap<std::uint32_t, RefCountedMessage> answers;
};

} // namespace NET
