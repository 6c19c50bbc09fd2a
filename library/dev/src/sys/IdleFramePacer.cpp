#include "sys/IdleFramePacer.h"

namespace SYS {

bool IdleFramePacer::ShouldDraw(uint64_t now, uint64_t messages) const
{
    if (idlePeriod == 0 || !IsIdle() || messages != lastMessages)
        return true;
    return now < lastDrawTime || now - lastDrawTime >= idlePeriod;
}

void IdleFramePacer::Drawn(uint64_t now, uint64_t messages, uint64_t presents, uint64_t drawing)
{
    // A frame that presented nothing new, or came after a message, starts
    // the count again: what the message changes may show a frame later.
    const bool repeated =
        presents != 0 && presents != lastPresents && drawing == lastDrawing && messages == lastMessages;
    if (repeated) {
        if (repeats < kRepeatsBeforeIdle)
            ++repeats;
    } else {
        repeats = 0;
    }
    lastDrawTime = now;
    lastMessages = messages;
    lastPresents = presents;
    lastDrawing = drawing;
}

} // namespace SYS
