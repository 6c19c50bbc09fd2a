/*
 * Implements both ends of reliable messaging over a NetworkInterface. On the sending side,
 * Retransmitter holds a request from StoreMsg until AcknowledgeMsgReception, and its timer pass
 * resends or abandons what has waited too long. On the receiving side, RetransmittableMsgQueue
 * moves a correlator from "in treatment" to "answered" when StoreResponseMsg is called, and
 * FilterRequest consults both states to recognise repeats. The two sides share no data; the first
 * locks its own mutex, the second relies on its callers' lock.
 */
#include "library/dev/src/net/Retransmitter.h"

#include <utility>
#include <vector>

#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/NetLog.h"
#include "library/dev/src/net/NetworkInterface.h"

namespace NET {

Retransmitter::Retransmitter(NetworkInterface* owner_, RetransmissionListener* listener_, std::uint32_t resendDelay_,
                             std::uint32_t maxTries_)
    : resendDelay(resendDelay_)
    , maxTries(maxTries_)
    , owner(owner_)
    , listener(listener_)
{
}

Retransmitter::~Retransmitter() = default;

void Retransmitter::SetListener(RetransmissionListener* listener_)
{
    std::lock_guard<std::mutex> guard(mutex);
    listener = listener_;
}

// Files the request in two maps: byTime owns the entry, and byCorrelator holds an iterator to it
// for lookup by acknowledgement. Every change must touch both under the mutex, or byCorrelator
// would keep an iterator to an erased entry.
void Retransmitter::StoreMsg(unsigned int streamId, const Message& message)
{
    const std::uint32_t correlator = message.GetSessionLayer().GetCorrelator();
    std::lock_guard<std::mutex> guard(mutex);
    const std::uint64_t now = GetTime();
    SYS_LOG_DEBUG(GetLogger(), "Retransmitter", "Store Msg (correlator:%u) for retransmission to streamId %u",
                  correlator, streamId);
    // A second request under one correlator replaces the first in both maps:
    // an orphan left in byTime would be resent until it gave up.
    const auto stored = byCorrelator.find(correlator);
    if (stored != byCorrelator.end()) {
        // The entry goes first because its iterator is read from the byCorrelator element erased
        // next.
        byTime.erase(stored->second);
        byCorrelator.erase(stored);
    }
    // The count starts at 1 because the sending that preceded this call is the first try.
    const auto at = byTime.emplace(now, Entry{streamId, now, 1, message});
    byCorrelator.emplace(correlator, at);
}

void Retransmitter::AcknowledgeMsgReception(unsigned int streamId, unsigned int correlator)
{
    // Declared outside the locked block so that this last handle on the message is let go after
    // the mutex is released, not while other threads may be waiting for it.
    Message released;
    {
        std::lock_guard<std::mutex> guard(mutex);
        const auto found = byCorrelator.find(correlator);
        // An unknown correlator is a normal case, such as a second acknowledgement or one that
        // comes after the give-up, and changes nothing.
        if (found == byCorrelator.end() || found->second->second.streamId != streamId)
            return;
        released = found->second->second.message;
        byTime.erase(found->second);
        byCorrelator.erase(found);
        SYS_LOG_DEBUG(GetLogger(), "Retransmitter", "Acknowledge reception of msg (correlator:%u)", correlator);
    }
}

std::size_t Retransmitter::CountMessages() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return byCorrelator.size();
}

// Works in two phases: under the mutex it updates the maps and lists what to do, then without it
// it sends and notifies from that list. The timer id is ignored, since every expiry checks all the
// stored requests.
void Retransmitter::HandleScheduledEvent(std::uint32_t)
{
    struct Due
    {
        std::uint32_t correlator;
        std::uint32_t streamId;
        // Empty for a give-up.
        Message copy;
    };
    std::vector<Due> due;
    {
        std::lock_guard<std::mutex> guard(mutex);
        const std::uint64_t now = GetTime();
        std::vector<ByTime::iterator> visited;
        // Due entries are gathered first because the next loop extracts and erases, which would
        // break a walk over byTime itself. With a resendDelay of 1000, a request stamped 5000 is
        // left alone at 6000 and taken at 6001.
        for (auto entry = byTime.begin(); entry != byTime.end(); ++entry)
            if (now > entry->second.sendTime + resendDelay)
                visited.push_back(entry);
        for (const ByTime::iterator entry : visited) {
            const std::uint32_t correlator = entry->second.message.GetSessionLayer().GetCorrelator();
            // With maxTries at 3, a request stored with tries 1 is resent on two due checks,
            // reaching 2 and then 3, and is given up on the next due check: three sendings in all,
            // counting the original.
            if (entry->second.tries < maxTries) {
                // A copy of its own: the stored one stays on this side while
                // the copy may be sent from another thread.
                due.push_back(Due{correlator, entry->second.streamId, entry->second.message.Clone(true)});
                // A map key cannot be changed in place, so the node is taken out, restamped and
                // put back without copying the message. Extraction invalidates the iterator kept
                // in byCorrelator, hence its replacement by the one insert returns.
                auto node = byTime.extract(entry);
                node.key() = now;
                node.mapped().sendTime = now;
                ++node.mapped().tries;
                byCorrelator[correlator] = byTime.insert(std::move(node));
            } else {
                // The empty message marks a give-up for the sending loop. Both maps drop the
                // request here, so it is no longer kept when OnError is called.
                due.push_back(Due{correlator, entry->second.streamId, Message()});
                byCorrelator.erase(correlator);
                byTime.erase(entry);
            }
        }
    }
    // Sent after the mutex is released: sending takes the interface lock,
    // which StoreMsg's callers hold while they take this mutex.
    for (Due& entry : due) {
        if (entry.copy.IsCreated()) {
            NotifyRetry(entry.correlator, entry.streamId);
            owner->PushMessageToStream(entry.streamId, entry.copy);
        } else {
            NotifyError(entry.correlator);
        }
    }
}

void Retransmitter::NotifyRetry(unsigned int correlator, unsigned int streamId)
{
    SYS_LOG_DEBUG(GetLogger(), "Retransmitter", "Resent Msg (correlator:%u) to streamId %u", correlator, streamId);
    // The listener is read under the mutex but called without it, so its callback may use this
    // object, for instance StoreMsg or SetListener, without deadlocking.
    RetransmissionListener* told = nullptr;
    {
        std::lock_guard<std::mutex> guard(mutex);
        told = listener;
    }
    if (told)
        told->OnRetry(correlator);
}

void Retransmitter::NotifyError(unsigned int correlator)
{
    SYS_LOG_DEBUG(GetLogger(), "Retransmitter", "Max retransmit reached for msg %u, giving up", correlator);
    RetransmissionListener* told = nullptr;
    {
        std::lock_guard<std::mutex> guard(mutex);
        told = listener;
    }
    if (told)
        told->OnError(correlator);
}

RetransmittableMsgQueue::RetransmittableMsgQueue(NetworkInterface* owner_)
    : owner(owner_)
{
}

RetransmittableMsgQueue::~RetransmittableMsgQueue() = default;

// A request without a correlator cannot be matched and always passes. Otherwise a correlator still
// in treatment is dropped, an answered one gets its stored answer again, and an unseen one is
// recorded as in treatment before it is let through, so that its next copy is caught.
bool RetransmittableMsgQueue::FilterRequest(unsigned int streamId, const Message& packet)
{
    const SessionLayer& session = packet.GetSessionLayer();
    if (!session.HasFlag(SessionLayer::kCorrelatorFlag))
        return true;
    const std::uint32_t correlator = session.GetCorrelator();
    const auto treated = inTreatment.equal_range(streamId);
    for (auto entry = treated.first; entry != treated.second; ++entry)
        if (entry->second == correlator) {
            HandleMsgInTreatment(streamId, packet);
            return false;
        }
    const auto answered = answers.equal_range(streamId);
    for (auto entry = answered.first; entry != answered.second; ++entry)
        if (entry->second.GetSessionLayer().GetCorrelator() == correlator) {
            // A handle of its own: sending the answer again stores it again.
            const Message storedAnswer = entry->second;
            HandleMsgAlreadySent(streamId, storedAnswer);
            return false;
        }
    AddCorrelatorInfo(streamId, correlator);
    return true;
}

void RetransmittableMsgQueue::HandleMsgInTreatment(unsigned int streamId, const Message& packet)
{
    SYS_LOG_DEBUG(GetLogger(), "RetransmittableMsgQueue",
                  "RetransmittableMsgQueue: Receiving msg (correlator=%u) from %u during server treatment, "
                  "discarding msg",
                  packet.GetSessionLayer().GetCorrelator(), streamId);
}

void RetransmittableMsgQueue::HandleMsgAlreadySent(unsigned int streamId, const Message& storedAnswer)
{
    SYS_LOG_DEBUG(GetLogger(), "RetransmittableMsgQueue",
                  "RetransmittableMsgQueue: Resending msg (correlator=%u) for stream %u",
                  storedAnswer.GetSessionLayer().GetCorrelator(), streamId);
    // The clone is what gets sent, leaving the kept answer available for a further repeat.
    Message copy = storedAnswer.Clone(true);
    owner->PushResponseMessage(copy, streamId);
}

void RetransmittableMsgQueue::AddCorrelatorInfo(unsigned int streamId, unsigned int correlator)
{
    SYS_LOG_DEBUG(GetLogger(), "RetransmittableMsgQueue", "Store msg (correlator=%u) for stream %u", correlator,
                  streamId);
    // The limit applies to each stream separately: with 50 correlators held for one stream, a new
    // one pushes out one of them and the count stays at 50. A repeat of the one pushed out would
    // pass as new unless its answer is stored.
    if (inTreatment.count(streamId) >= limit)
        inTreatment.erase(inTreatment.find(streamId));
    inTreatment.emplace(streamId, correlator);
}

// Called with the answer to a request that FilterRequest let through. It ends the treatment and
// keeps the answer, so a later repeat is answered from here and does not reach the server code
// again.
void RetransmittableMsgQueue::StoreResponseMsg(unsigned int streamId, const Message& answer)
{
    const SessionLayer& session = answer.GetSessionLayer();
    if (!session.HasFlag(SessionLayer::kCorrelatorFlag)) {
        SYS_LOG_ERROR(GetLogger(), "RetransmittableMsgQueue",
                      "RetransmittableMsgQueue: Reponse msg doesn't contains correlator");
        return;
    }
    const std::uint32_t correlator = session.GetCorrelator();
    SYS_LOG_DEBUG(GetLogger(), "RetransmittableMsgQueue", "StoreResponseMsg for stream %u (correlator=%u)", streamId,
                  correlator);
    const auto treated = inTreatment.equal_range(streamId);
    // Erasing returns the following entry, so the walk goes on without touching the erased one;
    // the stream's other correlators stay in treatment.
    for (auto entry = treated.first; entry != treated.second;)
        entry = entry->second == correlator ? inTreatment.erase(entry) : std::next(entry);
    if (answers.count(streamId) >= limit)
        answers.erase(answers.find(streamId));
    // A copy of its own: the sent answer leaves for the sending thread.
    answers.emplace(streamId, RefCountedMessage(answer.Clone(true)));
}

// Erasing by key removes all the stream's entries at once. Any left behind would make a later
// request with the same stream id and correlator look like a repeat.
void RetransmittableMsgQueue::RemoveStream(unsigned int streamId)
{
    inTreatment.erase(streamId);
    answers.erase(streamId);
}

} // namespace NET
