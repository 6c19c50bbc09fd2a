#include "library/dev/src/sys/IdleFramePacer.h"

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
    // the count again: what the message changes may show a frame later. So
    // does one after a frame the renderer could not tell (presents 0): there
    // is nothing to compare it with.
    const bool wasIdle = IsIdle();
    const bool fresh = presents != 0 && lastPresents != 0 && presents != lastPresents;
    const bool quiet = messages == lastMessages;
    if (fresh && quiet && drawing == lastDrawing) {
        if (repeats < kRepeatsBeforeIdle)
            ++repeats;
        if (wasIdle)
            idleRedrawChanged = false;
    } else if (wasIdle && fresh && quiet && !idleRedrawChanged) {
        repeats = kRepeatsBeforeIdle - 1;
        idleRedrawChanged = true;
    } else {
        repeats = 0;
        idleRedrawChanged = false;
    }
    lastDrawTime = now;
    lastMessages = messages;
    lastPresents = presents;
    lastDrawing = drawing;
}

} // namespace SYS
