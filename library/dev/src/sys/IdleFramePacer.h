#pragma once

#include <cstdint>

namespace SYS {

// Whether a frame that is due is drawn. A picture that came out the same
// several frames in a row is not drawn again until something may have
// changed it: a window message (input, focus, size, expose) or, for changes
// nothing announces (timers, scripts, the network), the idle redraw period.
// The frames still run; only their drawing waits. A change an idle redraw
// finds on its own (a caret's blink, a clock) needs one repeat to wait again:
// its picture holds for a while. A second one at the next idle redraw is
// taken for an animation, which is drawn at the full rate.
class IdleFramePacer
{
public:
    // Equal frames in a row after which drawing waits.
    static constexpr uint32_t kRepeatsBeforeIdle = 3;

    // Period 0: every due frame is drawn.
    void SetIdleRedrawPeriod(uint32_t periodMs) { idlePeriod = periodMs; }
    uint32_t GetIdleRedrawPeriod() const { return idlePeriod; }

    // `messages`: a count that grows with every window message handled (the
    // loop's wakes).
    bool ShouldDraw(uint64_t now, uint64_t messages) const;
    // After a drawn frame: what it presented (presents 0: unknown, so the
    // next frame is drawn and counts no repeat) and the message count given
    // to ShouldDraw.
    void Drawn(uint64_t now, uint64_t messages, uint64_t presents, uint64_t drawing);
    bool IsIdle() const { return repeats >= kRepeatsBeforeIdle; }
    // Whether the window still shows the last drawn picture unless the next
    // frame draws another: pacing is on, a frame was drawn and no message
    // came since (an expose or a resize asks for a present of its own).
    bool KeepsTheWindow(uint64_t messages) const
    {
        return idlePeriod != 0 && lastPresents != 0 && messages == lastMessages;
    }
    // Whether the next frame is expected to repeat the last drawn picture: it
    // repeated at least once and no message came since. Such a frame can be
    // digested first and drawn only if it turns out to differ.
    bool ExpectsRepeat(uint64_t messages) const { return KeepsTheWindow(messages) && repeats >= 1; }
    // While idle, the time the picture is drawn again without a message.
    uint64_t GetNextIdleDrawTime() const { return lastDrawTime + idlePeriod; }

private:
    uint32_t idlePeriod = 0;
    uint32_t repeats = 0;
    uint64_t lastDrawTime = 0;
    uint64_t lastMessages = 0;
    uint64_t lastPresents = 0;
    uint64_t lastDrawing = 0;
    // The last idle redraw found the picture changed.
    bool idleRedrawChanged = false;
};

} // namespace SYS
