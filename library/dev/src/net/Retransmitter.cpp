#include "net/Retransmitter.h"

#include <algorithm>
#include <vector>

#include <ace/Guard_T.h>

#include "net/ClockSource.h"
#include "net/NetLog.h"
#include "net/NetworkInterface.h"

namespace NET {

Retransmitter::Retransmitter(NetworkInterface* owner_, RetransmissionListener* listener_, std::uint32_t resendDelay_,
                             std::uint32_t retryLimit_)
    : resendDelay(resendDelay_)
    , retryLimit(retryLimit_)
    , owner(owner_)
    , listener(listener_)
{
}

Retransmitter::~Retransmitter() = default;

void Retransmitter::SetListener(RetransmissionListener* listener_)
{
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(mutex);
    listener.reset(listener_);
}

void Retransmitter::StoreMsg(std::uint32_t streamId, const Message& message)
{
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(mutex);
    messages[message.GetSessionLayer().GetCorrelator()] = Entry{streamId, message, 0, GetTime()};
}

void Retransmitter::AcknowledgeMsgReception(std::uint32_t correlator)
{
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(mutex);
    messages.erase(correlator);
}

std::size_t Retransmitter::CountMessages() const
{
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(mutex);
    return messages.size();
}

void Retransmitter::HandleScheduledEvent(std::uint32_t)
{
    struct Due
    {
        std::uint64_t sendDate;
        std::uint32_t correlator;
    };
    std::vector<std::pair<std::uint32_t, Message>> resends;
    std::vector<std::uint32_t> resent, givenUp;
    {
        ACE_Guard<ACE_Recursive_Thread_Mutex> guard(mutex);
        const std::uint64_t now = GetTime();
        std::vector<Due> order;
        for (const auto& entry : messages)
            order.push_back(Due{entry.second.sendDate, entry.first});
        std::stable_sort(order.begin(), order.end(),
                         [](const Due& a, const Due& b) { return a.sendDate < b.sendDate; });
        for (const Due& due : order) {
            Entry& entry = messages.at(due.correlator);
            if (now < entry.sendDate + resendDelay)
                continue;
            if (entry.tries < retryLimit) {
                ++entry.tries;
                entry.sendDate = now;
                SYS_LOG_DEBUG(GetLogger(), "Retransmitter", "Resent Msg (correlator:%u) to streamId %u", due.correlator,
                              entry.streamId);
                resends.emplace_back(entry.streamId, entry.message.Clone(false));
                resent.push_back(due.correlator);
            } else {
                SYS_LOG_DEBUG(GetLogger(), "Retransmitter", "Max retransmit reached for msg %u, giving up", due.correlator);
                messages.erase(due.correlator);
                givenUp.push_back(due.correlator);
            }
        }
    }
    // Sent without the retransmitter's mutex: the interface takes its lock.
    for (auto& resend : resends)
        owner->PushMessageToStream(resend.first, resend.second);
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(mutex);
    if (!listener)
        return;
    for (const std::uint32_t correlator : resent)
        listener->MessageResent(correlator);
    for (const std::uint32_t correlator : givenUp)
        listener->MessageGivenUp(correlator);
}

RetransmittableMsgQueue::RetransmittableMsgQueue(NetworkInterface* owner_)
    : owner(owner_)
{
}

bool RetransmittableMsgQueue::FilterRequest(std::uint32_t streamId, const Message& message)
{
    Message answer;
    {
        ACE_Guard<ACE_Recursive_Thread_Mutex> guard(mutex);
        const auto key = std::make_pair(streamId, message.GetSessionLayer().GetCorrelator());
        const auto found = requests.find(key);
        if (found == requests.end()) {
            requests.emplace(key, Message());
            return true;
        }
        if (!found->second.IsCreated())
            return false;
        answer = found->second.Clone(false);
    }
    owner->PushMessageToStream(streamId, answer);
    return false;
}

void RetransmittableMsgQueue::StoreResponseMsg(std::uint32_t streamId, Message& message)
{
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(mutex);
    requests[std::make_pair(streamId, message.GetSessionLayer().GetCorrelator())] = message.Clone(true);
}

void RetransmittableMsgQueue::ForgetStream(std::uint32_t streamId)
{
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(mutex);
    requests.erase(requests.lower_bound(std::make_pair(streamId, 0u)),
                   requests.upper_bound(std::make_pair(streamId, 0xFFFFFFFFu)));
}

std::size_t RetransmittableMsgQueue::CountRequests() const
{
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(mutex);
    return requests.size();
}

} // namespace NET
