/*
 * Keeps a bounded first-in, first-out queue: storing evicts the front entry once kMaxMessages are
 * held, then appends at the back, so the size stays at 4096 or below. Evictions are reported
 * through a warning whose rate limit is kept separately in each buffer.
 */
#include "library/dev/src/p2p/MessagesBuffer.h"

#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/p2p/P2pLog.h"

namespace P2P {

void MessagesBuffer::StoreMessage(const NET::Message& message)
{
    if (messages.size() >= kMaxMessages)
        DropOldest();
    messages.emplace_back(message);
    if (GetLogger()->isDebugEnabled()) {
        const NET::ApplicationLayer& application = message.GetApplicationLayer();
        const char type = application.GetMessages().empty() ? '0' : static_cast<char>(application.GetMessages()[0].first);
        SYS_LOG_DEBUG(GetLogger(), "MessagesBuffer", "Buffer[%p] Store message %c (size=%zu)",
                      static_cast<const void*>(this), type, messages.size());
    }
}

void MessagesBuffer::DropOldest()
{
    messages.pop_front();
    const std::uint64_t now = NET::GetClockSource().GetTime();
    // warnedOverflow lets the first overflow warn even while the clock still reads under 1000.
    // Afterwards a drop 999 ms after the last warning is silent and one at 1000 ms warns again.
    if (warnedOverflow && now - lastOverflowWarning < 1000)
        return;
    warnedOverflow = true;
    lastOverflowWarning = now;
    SYS_LOG_WARN(GetLogger(), "MessagesBuffer", "Buffer[%p] full (%zu messages), dropping the oldest",
                 static_cast<const void*>(this), kMaxMessages);
}

} // namespace P2P
